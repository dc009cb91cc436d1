/*
 * Reads a gzip member's header and trailer, and carries ISA-L's bit buffer across a block
 * boundary. The header is a state machine: Feed hands Take one byte at a time, and Take uses Next
 * to pass over fields whose flags are clear, so the input may be split anywhere. The remaining
 * functions keep no state of their own; the read-ahead bits live in the caller's inflate_state.
 */
#include "stream/gzip_member.h"

#include <isa-l/crc.h>

namespace ostrel::gzip {

Header::Result Header::Feed(const unsigned char*& in, size_t& left)
{
    while (left > 0 && m_field != Field::Done) {
        const unsigned char byte = *in;
        // The stored check covers only the bytes before it, so its own two stay out of the sum.
        if (m_field != Field::HeaderCheck)
            m_check = crc32_gzip_refl(m_check, in, 1);
        ++in;
        --left;
        if (!Take(byte))
            return Result::Broken;
    }
    return m_field == Field::Done ? Result::Done : Result::More;
}

bool Header::Take(unsigned char byte)
{
    switch (m_field) {
    case Field::Fixed:
        if (m_have == 2 && byte != 8)
            return false;  // deflate is the only method
        if (m_have == 3) {
            m_flags = byte;
            if (m_flags & kReserved)
                return false;
        }
        // m_have starts again at 0 because the two-byte fields count their bytes, and so their
        // shifts, with it.
        if (++m_have == kFixed) {
            m_have = 0;
            Next(0);
        }
        return true;
    case Field::ExtraLength:
        m_left |= uint32_t{byte} << (8 * m_have);
        if (++m_have == 2) {
            m_have = 0;
            // An empty extra field has no byte to wait for: in Extra, --m_left would wrap from 0.
            if (m_left == 0)
                Next(1);
            else
                m_field = Field::Extra;
        }
        return true;
    case Field::Extra:
        if (--m_left == 0)
            Next(1);
        return true;
    case Field::Name:
    case Field::Comment:
        if (byte == 0)
            Next(m_field == Field::Name ? 2 : 3);
        return true;
    case Field::HeaderCheck:
        m_stored |= uint32_t{byte} << (8 * m_have);
        if (++m_have < 2)
            return true;
        m_field = Field::Done;
        return m_stored == (m_check & 0xffff);
    case Field::Done: break;
    }
    return true;
}

void Header::Next(int stage)
{
    constexpr Field kFields[] = {Field::ExtraLength, Field::Name, Field::Comment, Field::HeaderCheck};
    constexpr unsigned kFlags[] = {kExtra, kName, kComment, kHeaderCheck};
    for (; stage < 4; ++stage) {
        if (m_flags & kFlags[stage]) {
            m_field = kFields[stage];
            return;
        }
    }
    m_field = Field::Done;
}

Trailer ReadTrailer(const std::array<unsigned char, kTrailerSize>& bytes)
{
    auto word = [&bytes](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    return {word(0), word(4)};
}

size_t TrailerFromBits(const inflate_state& state, std::array<unsigned char, kTrailerSize>& trailer,
                       size_t have)
{
    // The odd bits only fill up the deflate data's last byte. With 35 bits held, 3 are dropped and
    // 4 whole trailer bytes follow.
    uint64_t bits = state.read_in >> (state.read_in_length % 8);
    for (int bytes = state.read_in_length / 8; bytes > 0 && have < kTrailerSize; --bytes) {
        trailer[have++] = static_cast<unsigned char>(bits & 0xff);
        bits >>= 8;
    }
    return have;
}

bool StoppedAtBlock(const inflate_state& state, uint64_t bitsAfter)
{
    return state.avail_in == 0 &&
           (state.block_state == ISAL_BLOCK_NEW_HDR || state.block_state == ISAL_BLOCK_HDR) &&
           state.tmp_in_size == 0 && static_cast<uint64_t>(state.read_in_length) == bitsAfter;
}

bool StartAtBlock(inflate_state& state, std::span<const unsigned char> window, unsigned char byteBefore,
                  int bits)
{
    if (!window.empty() &&
        isal_inflate_set_dict(&state, const_cast<unsigned char*>(window.data()),
                              static_cast<uint32_t>(window.size())) != COMP_OK)
        return false;
    if (bits > 0) {
        // Deflate takes bits from the lowest up, so the block's first bits are the byte's high
        // ones: for 0xb3 and 3 bits, 0xb3 >> 5 leaves 5.
        state.read_in = byteBefore >> (8 - bits);
        state.read_in_length = bits;
    }
    return true;
}

}  // namespace ostrel::gzip
