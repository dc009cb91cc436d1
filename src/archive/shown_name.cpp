#include "archive/shown_name.h"

#include <cstdint>
#include <cstring>

namespace ostrel {

namespace {

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that starts at `at`, or 0 when the byte
// there starts none: overlong forms, surrogates and values past U+10FFFF
// are not UTF-8.
size_t SequenceLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!IsContinuation(static_cast<unsigned char>(text[at + i])))
            return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned char byte)
{
    out += '\\';
    switch (byte) {
    case '\n': out += 'n'; return;
    case '\t': out += 't'; return;
    case '\r': out += 'r'; return;
    default:
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    }
}

// Whether every byte is printable ASCII, eight at a time: most names are.
bool PlainAscii(std::string_view name)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, name.data() + at, sizeof word);
        // A byte from 0x80, one below 0x20 (exact once no byte is from
        // 0x80), or 0x7F: a zero byte after the xor.
        const uint64_t del = word ^ (0x7F * kOnes);
        if ((word | ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del)) & kHigh)
            break;
    }
    for (; at < name.size(); ++at) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte >= 0x7F || byte < 0x20)
            return false;
    }
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

void AppendShownName(std::string& out, std::string_view name)
{
    if (PlainAscii(name)) {
        out.append(name);
        return;
    }
    // Runs that need no escape are appended whole: a listing makes a line
    // for each of a million members.
    size_t run = 0;
    for (size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        const size_t length = byte >= 0x80 ? SequenceLength(name, at) : IsControl(byte) ? 0 : 1;
        if (length != 0) {
            at += length;
            continue;
        }
        out.append(name.substr(run, at - run));
        AppendEscape(out, byte);
        run = ++at;
    }
    out.append(name.substr(run));
}

std::string ShownName(std::string_view name)
{
    std::string shown;
    AppendShownName(shown, name);
    return shown;
}

}  // namespace ostrel
