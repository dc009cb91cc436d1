#pragma once
// Deflate data written by hand, bit by bit, for tests that need blocks no
// compressor writes: codes at the edge of what a decoder accepts, blocks
// forged inside stored data, references before the data's start.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::test {

class DeflateWriter {
public:
    // Canonical codes of a block, from their lengths (0: no code).
    struct Code {
        std::vector<uint8_t> lengths;
        std::vector<uint32_t> codes;
        explicit Code(std::vector<uint8_t> bits) : lengths(std::move(bits)), codes(lengths.size())
        {
            std::array<uint32_t, 16> perLength{}, next{};
            for (uint8_t length : lengths)
                ++perLength[length];
            perLength[0] = 0;
            for (int length = 1, code = 0; length < 16; ++length) {
                code = (code + static_cast<int>(perLength[static_cast<size_t>(length) - 1])) << 1;
                next[static_cast<size_t>(length)] = static_cast<uint32_t>(code);
            }
            for (size_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] != 0)
                    codes[s] = next[lengths[s]]++;
        }
    };

    // The fixed codes of block type 1.
    static Code FixedLiterals()
    {
        std::vector<uint8_t> lengths(288, 8);
        for (size_t s = 144; s < 256; ++s)
            lengths[s] = 9;
        for (size_t s = 256; s < 280; ++s)
            lengths[s] = 7;
        return Code(lengths);
    }
    static Code FixedDistances() { return Code(std::vector<uint8_t>(30, 5)); }

    // `count` bits of `value`, lowest first, as deflate packs its fields.
    void Bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1);
    }
    // A Huffman code goes highest bit first.
    void Symbol(const Code& code, size_t symbol)
    {
        for (int i = code.lengths[symbol] - 1; i >= 0; --i)
            Bit((code.codes[symbol] >> i) & 1);
    }
    void AlignToByte()
    {
        while (m_bits % 8 != 0)
            Bit(0);
    }

    void Stored(const std::string& data, bool final, bool brokenLength = false)
    {
        Bits(final ? 1 : 0, 1);
        Bits(0, 2);
        AlignToByte();
        const auto length = static_cast<uint32_t>(data.size());
        Bits(length, 16);
        Bits(brokenLength ? length : ~length & 0xffff, 16);
        for (unsigned char c : data)
            Bits(c, 8);
    }

    // A dynamic block's header: the code-length code gives every length
    // 0-15 four bits, so that the lengths are written one by one.
    void DynamicHeader(const Code& literals, const Code& distances, bool final)
    {
        Bits(final ? 1 : 0, 1);
        Bits(2, 2);
        Bits(static_cast<uint32_t>(literals.lengths.size() - 257), 5);
        Bits(static_cast<uint32_t>(distances.lengths.size() - 1), 5);
        Bits(19 - 4, 4);
        constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (int symbol : kOrder)
            Bits(symbol < 16 ? 4 : 0, 3);
        const Code lengthCode(std::vector<uint8_t>{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
        for (uint8_t length : literals.lengths)
            Symbol(lengthCode, length);
        for (uint8_t length : distances.lengths)
            Symbol(lengthCode, length);
    }
    void FixedHeader(bool final)
    {
        Bits(final ? 1 : 0, 1);
        Bits(1, 2);
    }

    // A match of deflate's lengths 3-258 and distances 1-32768 in the codes given.
    void Match(const Code& literals, const Code& distances, int length, int distance)
    {
        static constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr int kDistanceBase[] = {1,   2,   3,   4,    5,    7,    9,    13,   17,   25,
                                                33,  49,  65,  97,   129,  193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        int code = 28;
        while (kLengthBase[code] > length)
            --code;
        Symbol(literals, 257 + static_cast<size_t>(code));
        Bits(static_cast<uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
        int d = 29;
        while (kDistanceBase[d] > distance)
            --d;
        Symbol(distances, static_cast<size_t>(d));
        Bits(static_cast<uint32_t>(distance - kDistanceBase[d]), d < 4 ? 0 : d / 2 - 1);
    }
    void Literals(const Code& literals, const std::string& text)
    {
        for (unsigned char c : text)
            Symbol(literals, c);
    }

    uint64_t BitCount() const { return m_bits; }
    const std::string& Bytes() const { return m_bytes; }
    // The data with the last byte's bits completed.
    std::string Finished()
    {
        AlignToByte();
        return m_bytes;
    }

private:
    void Bit(uint32_t bit)
    {
        if (m_bits % 8 == 0)
            m_bytes += '\0';
        if (bit)
            m_bytes.back() = static_cast<char>(static_cast<unsigned char>(m_bytes.back()) | 1u << (m_bits % 8));
        ++m_bits;
    }

    std::string m_bytes;
    uint64_t m_bits = 0;
};

}  // namespace ostrel::test
