#pragma once
// Letter case of ASCII A to Z only, the one folding the program does: the
// bytes of UTF-8 names stay as they are.

#include <string>

namespace ostrel {

constexpr char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

}  // namespace ostrel
