/*
 * Decodes deflate from a block's start into 16-bit symbols, where a match reaching back before the
 * first symbol yields marks instead of bytes. CompressedInput keeps a sliding piece of the file in
 * memory; MarkedInflate asks it for bits through Enough, and Run moves from StartBlock to Stored
 * or Coded until a stop. Positions in the data are bit offsets in the file, while positions in the
 * output count from the first symbol decoded. Between runs the user takes Fresh() and calls
 * Taken(), which keeps the last 32 KiB as the source of later matches.
 */
#include "stream/marked_inflate.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ostrel {

namespace {

constexpr size_t kReadBlock = 256 * 1024;

}  // namespace

CompressedInput::CompressedInput(int fd, int64_t from, int64_t end)
    : m_fd(fd), m_begin(from), m_end(end)
{
}

// With m_fileEnded set from the start, Want returns before it could read from m_fd, which stays -1
// here.
CompressedInput::CompressedInput(std::span<const unsigned char> bytes)
    : m_bytes(bytes.size() + kPadding), m_size(bytes.size()), m_end(static_cast<int64_t>(bytes.size())),
      m_final(true), m_fileEnded(true)
{
    std::memcpy(m_bytes.data(), bytes.data(), bytes.size());
}

void CompressedInput::SetEnd(int64_t end, bool final)
{
    m_end = end;
    m_final = final;
}

bool CompressedInput::Want(int64_t at, size_t count)
{
    // The wish is cut to m_end, so true does not promise `count` bytes: callers look at Held()
    // afterwards.
    const int64_t want = std::min(m_end, at + static_cast<int64_t>(count));
    if (want <= Held() || m_fileEnded)
        return true;
    if (at > m_begin && at <= Stored()) {
        // Keeps what is still wanted at the front.
        const auto drop = static_cast<size_t>(at - m_begin);
        // This moves the bytes, so a pointer got from At() does not outlast a call to Want.
        std::memmove(m_bytes.data(), m_bytes.data() + drop, m_size - drop);
        m_size -= drop;
        m_begin = at;
    } else if (at > Stored()) {
        m_size = 0;
        m_begin = at;
    }
    const size_t room = static_cast<size_t>(std::max<int64_t>(want - Stored(), static_cast<int64_t>(kReadBlock)));
    // The buffer only grows; the padding is kept out of the room that reads may fill.
    m_bytes.resize(std::max(m_bytes.size(), m_size + room + kPadding));
    while (Held() < want) {
        const auto count = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(m_bytes.size() - kPadding - m_size), m_end - Stored()));
        // pread takes its own offset and leaves the descriptor's position alone. Short reads are
        // made up by the loop.
        const ssize_t got = ::pread(m_fd, m_bytes.data() + m_size, count, Stored());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            // The file is shorter than the end said: it ends here.
            m_fileEnded = true;
            m_end = std::min(m_end, Stored());
            m_final = true;
            break;
        }
        m_size += static_cast<size_t>(got);
    }
    // Older data may lie behind m_size after the move to the front, so the zeros are written anew.
    std::memset(m_bytes.data() + m_size, 0, kPadding);
    return true;
}

namespace deflate {

namespace {

constexpr int kLongestCode = 15;
// Ten bits make a table of 1024 entries. An entry keeps the length in its low 4 bits and the
// symbol, at most 287, above them.
constexpr int kFastBits = 10;
constexpr uint16_t kEndOfBlock = 256;
// The most bits one length and distance take, codes and extra bits.
constexpr uint64_t kMostMatchBits = 15 + 5 + 15 + 13;
// A dynamic header is at most this long: 17 + 19 * 3 + 316 * (7 + 7) bits.
constexpr uint64_t kMostHeaderBits = 4500;

// Indexed by symbol - 257. Symbol 266 is index 9: base 13 and one extra bit, so a length of 13 or
// 14.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                    1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// memcpy allows any alignment. The lowest byte must come first in the word, as on a little-endian
// machine, for the bits to be in deflate's order.
uint64_t Load(const unsigned char* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

// A prefix code by its canonical lengths: codes of up to kFastBits looked
// up at once, longer ones found a bit at a time.
struct MarkedInflate::Code {
    std::array<uint16_t, 1 << kFastBits> fast{};  // symbol << 4 | length; 0: longer
    std::array<uint16_t, kLongestCode + 1> count{};
    std::array<uint16_t, 288> sorted{};  // the symbols in the order of their codes

    // False for lengths that over-subscribe the code space. An incomplete
    // code is taken, as ISA-L takes it; a code it lacks fails when met.
    bool Build(const uint8_t* lengths, size_t n)
    {
        count.fill(0);
        for (size_t s = 0; s < n; ++s)
            ++count[lengths[s]];
        // Length 0 means the symbol has no code, so it must not use up code space.
        count[0] = 0;
        int left = 1;
        for (int length = 1; length <= kLongestCode; ++length) {
            // `left` is the number of codes still free at this length. Lengths 1, 2, 2 give 1,
            // then 0, a full code; three codes of length 1 give 2 - 3 = -1.
            left = 2 * left - count[static_cast<size_t>(length)];
            if (left < 0)
                return false;
        }
        // Where each length's symbols begin in `sorted`. For lengths 1, 2, 2, offset[1] is 0 and
        // offset[2] is 1; length 15 still writes offset[16], hence the extra place.
        std::array<uint16_t, kLongestCode + 2> offset{};
        for (int length = 1; length <= kLongestCode; ++length)
            offset[static_cast<size_t>(length) + 1] = offset[static_cast<size_t>(length)] + count[static_cast<size_t>(length)];
        // Going through the symbols in rising order keeps those of equal length in the order of
        // their canonical codes.
        for (size_t s = 0; s < n; ++s)
            if (lengths[s] != 0)
                sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);
        fast.fill(0);
        uint32_t code = 0;
        size_t index = 0;
        for (int length = 1; length <= kFastBits; ++length) {
            for (uint16_t i = 0; i < count[static_cast<size_t>(length)]; ++i, ++code) {
                // Codes are stored from their highest bit; the table is
                // looked up by the bits as they come.
                uint32_t reversed = 0;
                for (int b = 0; b < length; ++b)
                    reversed |= ((code >> b) & 1) << (length - 1 - b);
                const auto entry = static_cast<uint16_t>(sorted[index++] << 4 | length);
                // Every index whose low bits are the code gets the entry, whatever bits follow.
                // Code 110 reversed is 011, which fills 3, 11, 19 and so on.
                for (uint32_t fill = reversed; fill < (1u << kFastBits); fill += 1u << length)
                    fast[fill] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The symbol that `bits` (the next bits of the data, lowest first)
    // begin with and the length of its code; -1 for a code it lacks.
    int Decode(uint64_t bits, int& length) const
    {
        const uint16_t entry = fast[bits & ((1u << kFastBits) - 1)];
        if (entry != 0) {
            length = entry & 15;
            return entry >> 4;
        }
        // The walk starts over from the first bit. `first` is the first code of the current length
        // and `index` its place in `sorted`. With lengths 1, 2, 2, the bits 1, 0 fail at length 1,
        // then give code 2, first 2, index 1: the second symbol.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kLongestCode; ++len) {
            code |= static_cast<int>((bits >> (len - 1)) & 1);
            const int here = count[static_cast<size_t>(len)];
            if (code - first < here) {
                length = len;
                return sorted[static_cast<size_t>(index + code - first)];
            }
            index += here;
            first = (first + here) << 1;
            code <<= 1;
        }
        return -1;
    }
};

MarkedInflate::MarkedInflate(CompressedInput& input, uint64_t bit)
    : m_input(input), m_bit(bit), m_codes(2)
{
}

MarkedInflate::~MarkedInflate() = default;

std::span<const Symbol> MarkedInflate::Fresh() const
{
    return std::span(m_out.data() + m_fresh, m_size - m_fresh);
}

// Must follow the use of Fresh(), whose span points into m_out. With 100000 symbols held, the last
// 32768 go to the front and m_fresh becomes 32768; memmove is needed because the two ranges can
// overlap. m_produced stays, so output positions keep their meaning.
void MarkedInflate::Taken()
{
    if (m_size > kWindowSize) {
        std::memmove(m_out.data(), m_out.data() + (m_size - kWindowSize), kWindowSize * sizeof(Symbol));
        m_size = kWindowSize;
    }
    m_fresh = m_size;
}

std::span<const Symbol> MarkedInflate::Window() const
{
    const size_t size = std::min(m_size, kWindowSize);
    return std::span(m_out.data() + m_size - size, size);
}

bool MarkedInflate::Enough(uint64_t bits, Stop& stop)
{
    const uint64_t want = m_bit + bits;
    if (want <= static_cast<uint64_t>(m_input.Held()) * 8)
        return true;
    const auto byte = static_cast<int64_t>(m_bit / 8);
    // Asks for a whole read block rather than the few bits needed, and lets go of the input before
    // m_bit's byte.
    if (!m_input.Want(byte, std::max<size_t>(kReadBlock, bits / 8 + 1))) {
        stop = m_failed = Stop::Broken;
        return false;
    }
    if (want <= static_cast<uint64_t>(m_input.Held()) * 8 || m_input.Final())
        return true;  // at the end, the zeros after the data are looked at, never taken
    stop = Stop::NeedMore;
    return false;
}

// May move m_out, which ends the validity of pointers into it; doubling keeps repeated growth
// cheap.
void MarkedInflate::MakeRoom(size_t count)
{
    if (m_out.size() < m_size + count)
        m_out.resize(std::max(m_size + count, 2 * m_out.size()));
}

MarkedInflate::Stop MarkedInflate::Run(size_t most)
{
    // Full doubles as "no failure yet" in m_failed.
    if (m_failed != Stop::Full)
        return m_failed;
    for (;;) {
        Stop stop = Stop::Full;
        // From StartBlock, Full means that a block is now in hand.
        if (m_block == Block::None && (stop = StartBlock()) != Stop::Full)
            return stop;
        stop = m_block == Block::Stored ? Stored(most) : Coded(most);
        if (stop == Stop::Cut || stop == Stop::Broken)
            m_failed = stop;
        // Full and NeedMore leave m_block set, so the next Run goes on inside the same block; only
        // a block that ended clears it.
        if (stop != Stop::Block)
            return stop;
        m_block = Block::None;
        return m_last ? Stop::Final : Stop::Block;
    }
}

MarkedInflate::Stop MarkedInflate::StartBlock()
{
    Stop stop = Stop::Full;
    if (!Enough(kMostHeaderBits, stop))
        return stop;
    const int64_t held = m_input.Held();
    const unsigned char* at = m_input.At(static_cast<int64_t>(m_bit / 8));
    // The shift drops at most 7 bits of the 64. At the data's very end the padding reads as a
    // stored block, which the check against `held` turns into Cut.
    const uint64_t head = Load(at) >> (m_bit % 8);
    m_last = head & 1;
    switch ((head >> 1) & 3) {
    case 0: {
        // Stored: from the next whole byte, its length and that length's complement.
        const uint64_t byte = (m_bit + 3 + 7) / 8;
        // Three header bits, then rounding up: from bit 13 they end at bit 16, so the length is at
        // byte 2; from bit 14 it is at byte 3.
        if (static_cast<int64_t>(byte + 4) > held)
            return Stop::Cut;
        const unsigned char* length = m_input.At(static_cast<int64_t>(byte));
        const uint32_t size = length[0] | uint32_t{length[1]} << 8;
        const uint32_t check = length[2] | uint32_t{length[3]} << 8;
        if ((size ^ 0xffff) != check)
            return Stop::Broken;
        m_storedLeft = size;
        m_bit = (byte + 4) * 8;
        m_block = Block::Stored;
        return Stop::Full;
    }
    case 1: {
        // Built once, on first use, and copied into m_codes. The distance code has 30 of the 32
        // possible five-bit codes, so the other two fail in Decode.
        static const std::array<Code, 2> fixed = [] {
            std::array<uint8_t, 288> literals{};
            std::fill(literals.begin(), literals.begin() + 144, 8);
            std::fill(literals.begin() + 144, literals.begin() + 256, 9);
            std::fill(literals.begin() + 256, literals.begin() + 280, 7);
            std::fill(literals.begin() + 280, literals.end(), 8);
            std::array<uint8_t, 30> distances;
            distances.fill(5);
            std::array<Code, 2> codes;
            codes[0].Build(literals.data(), literals.size());
            codes[1].Build(distances.data(), distances.size());
            return codes;
        }();
        m_codes[0] = fixed[0];
        m_codes[1] = fixed[1];
        m_bit += 3;
        m_block = Block::Coded;
        return Stop::Full;
    }
    case 2: {
        DynamicCodes codes;
        const auto bytes = std::span(m_input.At(m_input.Begin()), static_cast<size_t>(held - m_input.Begin()));
        // The header is read from a span that starts at Begin(), so the bit offset is made
        // relative to it here and turned back into a file offset after the codes are built.
        const uint64_t from = m_bit - static_cast<uint64_t>(m_input.Begin()) * 8;
        switch (ReadDynamicHeader(bytes, from, codes)) {
        case HeaderAt::No: return Stop::Broken;
        // Enough has already made the longest header's bits available unless the input is final,
        // so a header that still lacks bits is cut off.
        case HeaderAt::NeedMore: return Stop::Cut;
        case HeaderAt::Maybe: break;
        }
        // One array holds both sets of lengths, the distances right after the literals.
        if (!m_codes[0].Build(codes.lengths.data(), codes.literals) ||
            !m_codes[1].Build(codes.lengths.data() + codes.literals, codes.distances))
            return Stop::Broken;
        m_bit = codes.end + static_cast<uint64_t>(m_input.Begin()) * 8;
        m_block = Block::Coded;
        return Stop::Full;
    }
    default: return Stop::Broken;
    }
}

MarkedInflate::Stop MarkedInflate::Stored(size_t most)
{
    while (m_storedLeft > 0) {
        if (Fresh().size() >= most)
            return Stop::Full;
        Stop stop = Stop::Full;
        if (!Enough(8, stop))
            return stop;
        const int64_t byte = static_cast<int64_t>(m_bit / 8);
        // Limited by three things: what the block still has, what input is held, and what is left
        // of `most`. The first and last are above 0 here, so a zero means that the input is at its
        // end.
        const auto take = static_cast<size_t>(
            std::min<int64_t>({m_storedLeft, m_input.Held() - byte, static_cast<int64_t>(most - Fresh().size())}));
        if (take == 0)
            return Stop::Cut;
        const unsigned char* from = m_input.At(byte);
        MakeRoom(take);
        // Bytes widen to symbols below kMarked, so m_lastMark needs no change.
        std::copy(from, from + take, m_out.data() + m_size);
        m_size += take;
        m_produced += static_cast<int64_t>(take);
        m_storedLeft -= static_cast<uint32_t>(take);
        m_bit += take * 8;
    }
    return Stop::Block;
}

MarkedInflate::Stop MarkedInflate::Coded(size_t most)
{
    const Code& literals = m_codes[0];
    const Code& distances = m_codes[1];
    // `most` is checked only between symbols: a match begun one short of it may add 258. Making
    // the room now also keeps `first` and `out` valid throughout, as nothing below resizes m_out.
    MakeRoom(most + 258);
    Symbol* const first = m_out.data();
    Symbol* out = first + m_size;
    Symbol* const full = first + m_fresh + most;
    // m_produced and m_size move together: out - first is m_size.
    const int64_t base = m_produced - static_cast<int64_t>(m_size);
    Stop stop = Stop::Full;
    while (out < full) {
        // Written back before Enough can return, so that a later Run resumes at this symbol.
        m_size = static_cast<size_t>(out - first);
        m_produced = base + static_cast<int64_t>(m_size);
        if (!Enough(kMostMatchBits, stop))
            return stop;
        const uint64_t end = static_cast<uint64_t>(m_input.Held()) * 8;
        // Fetched again on each round, since Enough may have moved the input's bytes.
        const unsigned char* const bytes = m_input.At(m_input.Begin());
        const uint64_t begin = static_cast<uint64_t>(m_input.Begin()) * 8;
        // Without looking at the input's end while a whole match's bits are there.
        const uint64_t safe = end >= kMostMatchBits ? end - kMostMatchBits : 0;
        uint64_t bit = m_bit;
        do {
            uint64_t bits = Load(bytes + ((bit - begin) >> 3)) >> (bit & 7);
            int length = 0;
            const int symbol = literals.Decode(bits, length);
            if (symbol < 0) {
                stop = Stop::Broken;
                break;
            }
            bit += static_cast<uint64_t>(length);
            if (symbol < kEndOfBlock) {
                *out++ = static_cast<Symbol>(symbol);
                // In a do-while loop this goes to the condition at the bottom, so the limits are
                // still checked after a literal.
                continue;
            }
            if (symbol == kEndOfBlock) {
                stop = Stop::Block;
                break;
            }
            bits >>= length;
            const size_t code = static_cast<size_t>(symbol - 257);
            // The fixed code also has symbols 286 and 287, which stand for no length and fall
            // outside the table.
            if (code >= kLengthBase.size()) {
                stop = Stop::Broken;
                break;
            }
            // The word holds at least 57 bits: enough for the whole match.
            const int extra = kLengthExtra[code];
            const int count = kLengthBase[code] + static_cast<int>(bits & ((1u << extra) - 1));
            bits >>= extra;
            int distanceLength = 0;
            const int distanceCode = distances.Decode(bits, distanceLength);
            if (distanceCode < 0 || distanceCode >= static_cast<int>(kDistanceBase.size())) {
                stop = Stop::Broken;
                break;
            }
            bits >>= distanceLength;
            const int distanceExtra = kDistanceExtra[static_cast<size_t>(distanceCode)];
            const int distance = kDistanceBase[static_cast<size_t>(distanceCode)] +
                                 static_cast<int>(bits & ((1u << distanceExtra) - 1));
            bit += static_cast<uint64_t>(extra + distanceLength + distanceExtra);
            // The copy's first source, counted as m_produced is.
            const int64_t produced = base + (out - first);
            const int64_t from = produced - distance;
            // All sources lie after the last mark, so they are plain bytes and can be copied
            // unlooked at. As m_lastMark starts at -1, this also rules out sources before the
            // first symbol.
            if (from > m_lastMark) {
                const Symbol* source = out - distance;
                if (distance >= count) {
                    std::memcpy(out, source, static_cast<size_t>(count) * sizeof(Symbol));
                } else {
                    // An overlapping match repeats what it has just written, so it must go forward
                    // one symbol at a time: distance 1 and count 5 give five copies of the last
                    // symbol.
                    for (int i = 0; i < count; ++i)
                        out[i] = source[i];
                }
            } else {
                for (int i = 0; i < count; ++i) {
                    const int64_t source = from + i;
                    // With 10 symbols produced and distance 100, source is -90 and the mark 256 +
                    // 32768 - 90 = 32934, for window byte 32678. The largest distance, 32768,
                    // gives at least kMarked + 0.
                    const Symbol s = source < 0 ? static_cast<Symbol>(kMarked + kWindowSize + source)
                                                : first[source - base];
                    out[i] = s;
                    // A copied mark counts like a new one, for it is just as unknown; MarkFree and
                    // the fast path above both rely on this position.
                    if (s >= kMarked)
                        m_lastMark = produced + i;
                }
            }
            out += count;
        } while (out < full && bit <= safe);
        m_bit = bit;
        m_size = static_cast<size_t>(out - first);
        m_produced = base + static_cast<int64_t>(m_size);
        // Comes before `stop` is looked at, because the zeros of the padding can decode as
        // symbols: seven zero bits are the fixed code's end of block, and that must not pass for a
        // real end.
        if (bit > end)
            return Stop::Cut;
        if (stop != Stop::Full)
            return stop;
    }
    return Stop::Full;
}

}  // namespace deflate
}  // namespace ostrel
