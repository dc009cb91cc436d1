#pragma once
// Reading an archive stream to its end, as the stream tests do.

#include <memory>
#include <string>

#include "stream/archive_stream.h"

namespace ostrel::test {

inline std::unique_ptr<ArchiveStream> OpenRead(const std::string& path)
{
    return ArchiveStream::Open(path, ArchiveStream::Mode::Read, 512);
}

// What is left of the stream, read `piece` bytes at a time.
inline std::string ReadRest(ArchiveStream& stream, size_t piece = 1 << 16)
{
    std::string all, buffer(piece, '\0');
    for (size_t got; (got = stream.Read(buffer.data(), piece)) > 0;)
        all.append(buffer, 0, got);
    return all;
}

}  // namespace ostrel::test
