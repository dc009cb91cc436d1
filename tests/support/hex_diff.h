#pragma once
// Where two byte strings differ, for the message of a failed comparison of
// written headers.

#include <string>
#include <string_view>

namespace ostrel::test {

// The 16-byte rows that differ, each as its offset, the wanted and the got
// bytes in hex.
std::string HexDiff(std::string_view want, std::string_view got);

template <typename Bytes>
std::string_view AsBytes(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace ostrel::test
