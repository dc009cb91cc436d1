#pragma once
// The parts of a gzip member around its deflate data, which ISA-L inflates
// raw so that decoding can begin at a block inside a member: the header,
// the trailer, and ISA-L's state where a block begins.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <isa-l/igzip_lib.h>

namespace ostrel::gzip {

inline constexpr std::array<unsigned char, 3> kMagic = {0x1f, 0x8b, 0x08};  // deflate, the only method
inline constexpr size_t kTrailerSize = 8;  // CRC-32 and size, little endian
inline constexpr size_t kWindow = 32768;   // how far back deflate refers

// A gzip member's header, read as its bytes come: the fixed ten, then the
// fields its flags announce, each of any length.
class Header {
public:
    enum class Result { More, Done, Broken };

    void Reset() { *this = Header(); }

    // Takes bytes from `in` as far as the header goes.
    Result Feed(const unsigned char*& in, size_t& left);

private:
    enum class Field { Fixed, ExtraLength, Extra, Name, Comment, HeaderCheck, Done };
    static constexpr size_t kFixed = 10;
    static constexpr unsigned kHeaderCheck = 2, kExtra = 4, kName = 8, kComment = 16;
    static constexpr unsigned kReserved = 0xe0;

    bool Take(unsigned char byte);
    // The first field from `stage` on (extra, name, comment, header
    // check) that the flags announce.
    void Next(int stage);

    Field m_field = Field::Fixed;
    size_t m_have = 0;
    unsigned m_flags = 0;
    uint32_t m_left = 0;    // of the extra field
    uint32_t m_check = 0;   // of the header's bytes, for its own check
    uint32_t m_stored = 0;  // that check as the header holds it
};


// The member's check and size as its trailer holds them.
struct Trailer {
    uint32_t check = 0;
    uint32_t size = 0;
};
Trailer ReadTrailer(const std::array<unsigned char, kTrailerSize>& bytes);

// The trailer's bytes that ISA-L read ahead into its bit buffer past the
// last block, after the bits that fill its byte, put at `have` on; how many
// the trailer then has.
size_t TrailerFromBits(const inflate_state& state, std::array<unsigned char, kTrailerSize>& trailer,
                       size_t have);

// Whether ISA-L, given input up to the byte that holds a block's first bit,
// stopped exactly there, with nothing of the block decoded: it holds the
// `bitsAfter` bits of that byte from the block's first on.
bool StoppedAtBlock(const inflate_state& state, uint64_t bitsAfter);

// ISA-L made ready (after isal_inflate_init) to decode from a block inside
// a member: the member's last bytes before it, and the `bits` high bits of
// `byteBefore` that begin the block. False when ISA-L refuses the window.
bool StartAtBlock(inflate_state& state, std::span<const unsigned char> window,
                  unsigned char byteBefore, int bits);

}  // namespace ostrel::gzip
