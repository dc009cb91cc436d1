#include "stream/deflate_blocks.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrel::deflate {

namespace {

constexpr int kCodeLengthCodes = 19;
constexpr int kCodeLengthBits = 7;  // the longest code of the code-length code
constexpr int kLongestCode = 15;
constexpr int kEndOfBlock = 256;
// The order in which the code-length code's lengths are stored.
constexpr std::array<int, kCodeLengthCodes> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                               11, 4, 12, 3, 13, 2, 14, 1, 15};

class BitReader {
public:
    BitReader(std::span<const unsigned char> bytes, uint64_t bit) : m_bytes(bytes), m_bit(bit) {}

    // The next `count` bits (at most 25), lowest first; false past the end.
    bool Peek(int count, uint32_t& value) const
    {
        if (m_bit + static_cast<uint64_t>(count) > m_bytes.size() * uint64_t{8})
            return false;
        const size_t at = static_cast<size_t>(m_bit >> 3);
        uint32_t word = 0;
        for (size_t i = 0; i < 4 && at + i < m_bytes.size(); ++i)
            word |= uint32_t{m_bytes[at + i]} << (8 * i);
        value = (word >> (m_bit & 7)) & ((uint32_t{1} << count) - 1);
        return true;
    }
    bool Take(int count, uint32_t& value)
    {
        if (!Peek(count, value))
            return false;
        m_bit += static_cast<uint64_t>(count);
        return true;
    }
    void Skip(int count) { m_bit += static_cast<uint64_t>(count); }
    uint64_t Bit() const { return m_bit; }

private:
    std::span<const unsigned char> m_bytes;
    uint64_t m_bit;
};

// Whether code lengths make a prefix code the decoders accept: complete,
// or a single code of one bit.
template <size_t N>
bool WellFormed(const std::array<uint8_t, N>& lengths, size_t count, int longest)
{
    std::array<int, kLongestCode + 1> perLength{};
    for (size_t i = 0; i < count; ++i)
        ++perLength[lengths[i]];
    int left = 1, used = 0;
    for (int length = 1; length <= longest; ++length) {
        left = left * 2 - perLength[length];
        used += perLength[length];
        if (left < 0)
            return false;  // over-subscribed
    }
    return left == 0 || (used == 1 && perLength[1] == 1) || used == 0;
}

// A table of every 7-bit pattern to its symbol and length, for the
// code-length code; false when the lengths make no usable code.
bool CodeLengthTable(const std::array<uint8_t, kCodeLengthCodes>& lengths,
                     std::array<uint16_t, 1 << kCodeLengthBits>& table)
{
    if (!WellFormed(lengths, lengths.size(), kCodeLengthBits))
        return false;
    table.fill(0);
    uint32_t code = 0;
    bool any = false;
    for (int length = 1; length <= kCodeLengthBits; ++length) {
        for (int symbol = 0; symbol < kCodeLengthCodes; ++symbol) {
            if (lengths[static_cast<size_t>(symbol)] != length)
                continue;
            // Codes are stored from their highest bit; the table is looked
            // up by the bits as they come.
            uint32_t reversed = 0;
            for (int i = 0; i < length; ++i)
                reversed |= ((code >> i) & 1) << (length - 1 - i);
            for (uint32_t fill = reversed; fill < (1u << kCodeLengthBits); fill += 1u << length)
                table[fill] = static_cast<uint16_t>(symbol | length << 8);
            ++code;
            any = true;
        }
        code <<= 1;
    }
    return any;
}

}  // namespace

HeaderAt ReadDynamicHeader(std::span<const unsigned char> bytes, uint64_t bit, DynamicCodes& codes)
{
    BitReader in(bytes, bit);
    uint32_t head = 0;
    if (!in.Take(17, head))
        return HeaderAt::NeedMore;
    // The final flag may be either; the type must be 2.
    if (((head >> 1) & 3) != 2)
        return HeaderAt::No;
    const uint32_t literals = 257 + ((head >> 3) & 31), distances = 1 + ((head >> 8) & 31);
    const uint32_t codeLengths = 4 + ((head >> 13) & 15);
    if (literals > kMostLiterals || distances > kMostDistances)
        return HeaderAt::No;
    std::array<uint8_t, kCodeLengthCodes> codeLengthLengths{};
    for (uint32_t i = 0; i < codeLengths; ++i) {
        uint32_t length = 0;
        if (!in.Take(3, length))
            return HeaderAt::NeedMore;
        codeLengthLengths[static_cast<size_t>(kCodeLengthOrder[i])] = static_cast<uint8_t>(length);
    }
    std::array<uint16_t, 1 << kCodeLengthBits> table;
    if (!CodeLengthTable(codeLengthLengths, table))
        return HeaderAt::No;

    std::array<uint8_t, kMostLiterals + kMostDistances>& lengths = codes.lengths;
    lengths.fill(0);
    const uint32_t total = literals + distances;
    for (uint32_t i = 0; i < total;) {
        uint32_t peek = 0;
        if (!in.Peek(kCodeLengthBits, peek)) {
            // Near the end fewer bits may do; a short code still decodes.
            int have = kCodeLengthBits;
            while (have > 0 && !in.Peek(have, peek))
                --have;
            if (have == 0 || (table[peek] >> 8) == 0 || (table[peek] >> 8) > have)
                return HeaderAt::NeedMore;
        }
        const uint16_t entry = table[peek & ((1u << kCodeLengthBits) - 1)];
        if ((entry >> 8) == 0)
            return HeaderAt::No;
        in.Skip(entry >> 8);
        const uint32_t symbol = entry & 0xff;
        uint32_t repeat = 0, extra = 0;
        uint8_t value = 0;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        if (symbol == 16) {
            if (i == 0)
                return HeaderAt::No;
            if (!in.Take(2, extra))
                return HeaderAt::NeedMore;
            repeat = 3 + extra;
            value = lengths[i - 1];
        } else if (symbol == 17) {
            if (!in.Take(3, extra))
                return HeaderAt::NeedMore;
            repeat = 3 + extra;
        } else {
            if (!in.Take(7, extra))
                return HeaderAt::NeedMore;
            repeat = 11 + extra;
        }
        if (i + repeat > total)
            return HeaderAt::No;
        for (; repeat > 0; --repeat)
            lengths[i++] = value;
    }
    if (lengths[kEndOfBlock] == 0)
        return HeaderAt::No;
    codes.literals = literals;
    codes.distances = distances;
    codes.end = in.Bit();
    return HeaderAt::Maybe;
}

HeaderAt DynamicHeaderAt(std::span<const unsigned char> bytes, uint64_t bit)
{
    DynamicCodes codes;
    const HeaderAt header = ReadDynamicHeader(bytes, bit, codes);
    if (header != HeaderAt::Maybe)
        return header;
    std::array<uint8_t, kMostLiterals> literalLengths{};
    std::array<uint8_t, kMostDistances> distanceLengths{};
    std::memcpy(literalLengths.data(), codes.lengths.data(), codes.literals);
    std::memcpy(distanceLengths.data(), codes.lengths.data() + codes.literals, codes.distances);
    if (!WellFormed(literalLengths, codes.literals, kLongestCode) ||
        !WellFormed(distanceLengths, codes.distances, kLongestCode))
        return HeaderAt::No;
    return HeaderAt::Maybe;
}

namespace {

// The code space that four 3-bit code lengths take, out of 128.
constexpr std::array<uint8_t, 4096> kSpaceOfFour = [] {
    std::array<uint8_t, 4096> table{};
    for (uint32_t lengths = 0; lengths < table.size(); ++lengths) {
        uint32_t space = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t length = (lengths >> (3 * i)) & 7;
            if (length > 0)
                space += 1u << (kCodeLengthBits - length);
        }
        table[lengths] = static_cast<uint8_t>(std::min<uint32_t>(space, 255));
    }
    return table;
}();

// Whether the header's first fields and its code-length code, as far as
// the 120 bits from `bit` on tell, rule a dynamic header out there: the
// test that most offsets fail, made on a word rather than bit by bit.
bool RuledOut(std::span<const unsigned char> bytes, uint64_t bit)
{
    uint64_t low, high;
    const size_t at = static_cast<size_t>(bit >> 3);
    std::memcpy(&low, bytes.data() + at, 8);
    std::memcpy(&high, bytes.data() + at + 8, 8);
    const unsigned __int128 word = ((static_cast<unsigned __int128>(high) << 64) | low) >> (bit & 7);
    const auto head = static_cast<uint32_t>(word);
    if (((head >> 3) & 31) > 29 || ((head >> 8) & 31) > 29)
        return true;
    // The code-length code must be complete: its lengths fill the code
    // space of seven bits exactly.
    const uint32_t codeLengths = 4 + ((head >> 13) & 15);
    const uint64_t lengths = static_cast<uint64_t>(word >> 17) & ((uint64_t{1} << (3 * codeLengths)) - 1);
    const uint32_t space = kSpaceOfFour[lengths & 0xfff] + kSpaceOfFour[(lengths >> 12) & 0xfff] +
                           kSpaceOfFour[(lengths >> 24) & 0xfff] + kSpaceOfFour[(lengths >> 36) & 0xfff] +
                           kSpaceOfFour[(lengths >> 48) & 0xfff];
    return space != 1u << kCodeLengthBits;
}

}  // namespace

std::optional<uint64_t> FindDynamicHeader(std::span<const unsigned char> bytes, uint64_t from,
                                          uint64_t to)
{
    const uint64_t end = bytes.size() * uint64_t{8};
    // Where 16 bytes can still be loaded at the bit's byte.
    const uint64_t wordsEnd = bytes.size() >= 16 ? (bytes.size() - 15) * uint64_t{8} : 0;
    uint64_t bit = from;
    while (bit < to && bit < end) {
        if (bit < wordsEnd) {
            // The offsets of one byte at a time whose block type is 2
            // (bits 0 then 1 after the final flag); three in four are not.
            const size_t at = static_cast<size_t>(bit >> 3);
            uint32_t pair = bytes[at] | uint32_t{bytes[at + 1]} << 8;
            uint32_t typed = (~pair >> 1) & (pair >> 2) & 0xff & (0xffu << (bit & 7));
            for (; typed != 0; typed &= typed - 1) {
                const uint64_t offset = uint64_t{at} * 8 + static_cast<uint64_t>(__builtin_ctz(typed));
                if (offset >= to)
                    return std::nullopt;
                if (RuledOut(bytes, offset))
                    continue;
                switch (DynamicHeaderAt(bytes, offset)) {
                case HeaderAt::No: break;
                case HeaderAt::Maybe: return offset;
                case HeaderAt::NeedMore: return std::nullopt;
                }
            }
            bit = uint64_t{at + 1} * 8;
            continue;
        }
        switch (DynamicHeaderAt(bytes, bit)) {
        case HeaderAt::No: break;
        case HeaderAt::Maybe: return bit;
        case HeaderAt::NeedMore: return std::nullopt;
        }
        ++bit;
    }
    return std::nullopt;
}

}  // namespace ostrel::deflate
