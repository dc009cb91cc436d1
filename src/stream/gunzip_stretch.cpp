#include "stream/gunzip_stretch.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "stream/deflate_blocks.h"

namespace ostrel {

namespace {

// The compressed bytes a candidate must decode before it is taken for a
// block's start: false ones fail long before.
constexpr int64_t kTrial = 16 * 1024;
// How far ahead a block start is looked for, once one is due.
constexpr int64_t kSearchReach = 256 * 1024;
constexpr size_t kReadAhead = 256 * 1024;
constexpr uint64_t kNoCandidate = UINT64_MAX;

// Whether the gzip magic begins at `at`: another member follows there.
// Read whatever the stretch's end, as the decoder in order looks there
// too; nothing there (fewer bytes than the magic) is the data's end.
bool MemberFollows(int fd, int64_t at)
{
    unsigned char head[gzip::kMagic.size()];
    ssize_t got;
    do {
        got = ::pread(fd, head, sizeof head, at);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof head) && std::equal(gzip::kMagic.begin(), gzip::kMagic.end(), head);
}

class StretchDecoder {
public:
    StretchDecoder(int fd, uint64_t bit, int64_t end, StretchRun& run, const StretchSizes& sizes)
        : m_fd(fd), m_input(fd, static_cast<int64_t>(bit / 8), end), m_bit(bit), m_run(run), m_sizes(sizes)
    {
    }

    StretchEnd Run()
    {
        if (m_bit == 0)
            return Members(0);
        return Marked();
    }

private:
    struct Inflated {
        StretchEnd end = StretchEnd::Failed;
        bool memberEnded = false;  // else `end` tells how the stretch ended
        int64_t at = 0;            // after the member's trailer
    };

    // Moves the input's end on, once the decoding has used all it may;
    // false when the stop or the file's end is reached.
    bool Widen()
    {
        if (m_input.Final())
            return false;
        const StretchRun::Reach reach = m_run.After(m_input.End());
        m_stop = reach.stop;
        if (m_stop)
            m_input.SetEnd(static_cast<int64_t>((*m_stop + 7) / 8), true);
        else
            m_input.SetEnd(reach.end, reach.fileEnd);
        return true;
    }

    // Makes `count` bytes at `at` available, moving the end on as far as
    // needed; false when they are not there to use.
    bool Have(int64_t at, size_t count)
    {
        for (;;) {
            if (!m_input.Want(at, std::max(count, kReadAhead)))
                return false;
            if (m_input.Held() >= at + static_cast<int64_t>(count))
                return true;
            if (m_input.Held() < m_input.End() || !Widen())
                return false;
        }
    }

    bool Hand(GunzipPiece& piece, GunzipPiece::Then then, int64_t in)
    {
        piece.then = then;
        piece.in = in;
        if (piece.marks.empty())
            piece.check = crc32_gzip_refl(0, piece.bytes.data(), piece.bytes.size());
        m_sinceBoundary = then == GunzipPiece::Then::Block ? 0 : m_sinceBoundary;
        const bool wanted = m_run.Hand(std::move(piece));
        piece = GunzipPiece();
        return wanted;
    }

    bool BoundaryDue() const { return m_sinceBoundary >= m_sizes.boundaryEvery; }

    StretchEnd Marked()
    {
        deflate::MarkedInflate inflate(m_input, m_bit);
        GunzipPiece piece;
        auto handFresh = [&](GunzipPiece::Then then, uint64_t bit) {
            const auto fresh = inflate.Fresh();
            piece.bytes = m_run.Buffer(fresh.size());
            std::transform(fresh.begin(), fresh.end(), piece.bytes.begin(),
                           [](deflate::Symbol symbol) { return static_cast<unsigned char>(symbol); });
            piece.marks.reserve(inflate.FreshMarks().size());
            for (const uint32_t at : inflate.FreshMarks())
                piece.marks.emplace_back(at, fresh[at] - deflate::kMarked);
            piece.bit = bit;
            m_sinceBoundary += fresh.size();
            inflate.Taken();
            return Hand(piece, then, static_cast<int64_t>(inflate.Bit() / 8));
        };
        for (;;) {
            const deflate::MarkedInflate::Stop stop =
                inflate.Run(std::min(m_sizes.piece, GunzipPiece::Mark::kMostAt - 258));
            using Stop = deflate::MarkedInflate::Stop;
            if (stop == Stop::NeedMore) {
                if (!Widen())
                    return StretchEnd::Failed;
                continue;
            }
            if (stop == Stop::Cut || stop == Stop::Broken)
                return StretchEnd::Failed;
            if (stop == Stop::Full) {
                if (!handFresh(GunzipPiece::Then::Nothing, 0))
                    return StretchEnd::Dropped;
                continue;
            }
            const uint64_t bit = inflate.Bit();
            if (m_stop && bit >= *m_stop) {
                if (stop != Stop::Block || bit != *m_stop)
                    return StretchEnd::Failed;
                return handFresh(GunzipPiece::Then::Nothing, 0) ? StretchEnd::AtStop : StretchEnd::Dropped;
            }
            if (stop == Stop::Final) {
                const int64_t trailer = static_cast<int64_t>((bit + 7) / 8);
                if (!Have(trailer, gzip::kTrailerSize))
                    return StretchEnd::Failed;
                std::array<unsigned char, gzip::kTrailerSize> bytes;
                std::copy_n(m_input.At(trailer), bytes.size(), bytes.begin());
                piece.trailer = gzip::ReadTrailer(bytes);
                if (!handFresh(GunzipPiece::Then::MemberEnd, 0))
                    return StretchEnd::Dropped;
                return Members(trailer + static_cast<int64_t>(gzip::kTrailerSize));
            }
            // ISA-L goes on once the last 32 KiB are known: free of marks,
            // or with the window before the stretch now told.
            std::vector<unsigned char> window;
            const bool handOver = inflate.MarkFree() || WindowKnown(inflate, window);
            if (handOver && window.empty())
                window.assign(inflate.Window().begin(), inflate.Window().end());
            if (m_broken)
                return StretchEnd::Failed;
            if (handOver || BoundaryDue()) {
                if (!handFresh(GunzipPiece::Then::Block, bit))
                    return StretchEnd::Dropped;
            }
            if (handOver) {
                const Inflated inflated = Inflate(bit, window);
                if (!inflated.memberEnded)
                    return inflated.end;
                return Members(inflated.at);
            }
        }
    }

    // The last 32 KiB decoded, with their marks put in, once the stretch
    // before has told its window; false while it has not. A mark before
    // the member's start breaks the stretch.
    bool WindowKnown(const deflate::MarkedInflate& inflate, std::vector<unsigned char>& window)
    {
        const auto symbols = inflate.Window();
        if (symbols.size() < deflate::kWindowSize)
            return false;
        std::span<const unsigned char> before;
        size_t member = 0;
        if (!m_run.Before(before, member))
            return false;
        window.resize(symbols.size());
        for (size_t i = 0; i < symbols.size(); ++i) {
            const deflate::Symbol symbol = symbols[i];
            if (symbol >= deflate::kMarked && static_cast<size_t>(symbol - deflate::kMarked) < member) {
                m_broken = true;
                return false;
            }
            window[i] = symbol < deflate::kMarked ? static_cast<unsigned char>(symbol) : before[symbol - deflate::kMarked];
        }
        return true;
    }

    // From a member's end (or the file's start) at `at`: the members that
    // follow, each from its header.
    StretchEnd Members(int64_t at)
    {
        for (;;) {
            if (!MemberFollows(m_fd, at))
                return StretchEnd::AtDataEnd;
            gzip::Header header;
            for (;;) {
                if (!Have(at, 1))
                    return StretchEnd::Failed;
                const unsigned char* bytes = m_input.At(at);
                size_t left = static_cast<size_t>(m_input.Held() - at);
                const gzip::Header::Result result = header.Feed(bytes, left);
                at = m_input.Held() - static_cast<int64_t>(left);
                if (result == gzip::Header::Result::Broken)
                    return StretchEnd::Failed;
                if (result == gzip::Header::Result::Done)
                    break;
            }
            const uint64_t first = static_cast<uint64_t>(at) * 8;
            if (m_stop && first >= *m_stop)
                return first == *m_stop ? StretchEnd::AtStop : StretchEnd::Failed;
            const Inflated inflated = Inflate(first, {});
            if (!inflated.memberEnded)
                return inflated.end;
            at = inflated.at;
        }
    }

    // By ISA-L from a block's start at `bit`, with the member's window
    // before it; to the stop, the data's end or the member's end.
    Inflated Inflate(uint64_t bit, std::span<const unsigned char> window)
    {
        auto state = std::make_unique<inflate_state>();
        inflate_state& s = *state;
        isal_inflate_init(&s);
        s.crc_flag = ISAL_DEFLATE;
        int64_t at = static_cast<int64_t>((bit + 7) / 8);
        const int bits = static_cast<int>((8 - bit % 8) % 8);
        if (bits > 0 && !Have(at - 1, 1))
            return {};
        if (!gzip::StartAtBlock(s, window, bits > 0 ? *m_input.At(at - 1) : 0, bits))
            return {};
        GunzipPiece piece;
        size_t made = 0;
        uint64_t candidate = kNoCandidate;
        auto hand = [&](GunzipPiece::Then then) {
            piece.bytes.resize(made);
            made = 0;
            return Hand(piece, then, at);
        };
        for (;;) {
            if (piece.bytes.empty())
                piece.bytes = m_run.Buffer(m_sizes.piece);
            if (candidate == kNoCandidate && BoundaryDue())
                candidate = BlockAhead(at);
            if (!m_input.Want(at, kReadAhead)) {
                return {};
            }
            int64_t feedEnd = m_input.Held();
            const int64_t stopByte = m_stop ? static_cast<int64_t>((*m_stop + 7) / 8) : feedEnd;
            const int64_t candidateByte = candidate != kNoCandidate ? static_cast<int64_t>((candidate + 7) / 8) : feedEnd;
            feedEnd = std::min({feedEnd, stopByte, candidateByte});
            s.next_in = const_cast<unsigned char*>(m_input.At(at));
            s.avail_in = static_cast<uint32_t>(feedEnd - at);
            s.next_out = piece.bytes.data() + made;
            s.avail_out = static_cast<uint32_t>(piece.bytes.size() - made);
            const uint32_t given = s.avail_in, room = s.avail_out;
            const int result = isal_inflate(&s);
            at += given - s.avail_in;
            made += room - s.avail_out;
            m_sinceBoundary += room - s.avail_out;
            // Nothing moves though input and room are left: ISA-L wants
            // more than it may be given.
            if (result < 0 || (s.avail_in > 0 && s.avail_out > 0 && given == s.avail_in && room == s.avail_out))
                return {};
            if (s.block_state == ISAL_BLOCK_FINISH) {
                std::array<unsigned char, gzip::kTrailerSize> trailer;
                const size_t fromBits = gzip::TrailerFromBits(s, trailer, 0);
                const size_t rest = gzip::kTrailerSize - fromBits;
                if (!Have(at, rest))
                    return {};
                std::copy_n(m_input.At(at), rest, trailer.begin() + static_cast<std::ptrdiff_t>(fromBits));
                at += static_cast<int64_t>(rest);
                piece.trailer = gzip::ReadTrailer(trailer);
                if (!hand(GunzipPiece::Then::MemberEnd))
                    return {StretchEnd::Dropped};
                return {StretchEnd::Failed, true, at};
            }
            if (s.avail_out == 0) {
                if (!hand(GunzipPiece::Then::Nothing))
                    return {StretchEnd::Dropped};
                continue;
            }
            if (s.avail_in > 0)
                continue;
            const uint64_t here = static_cast<uint64_t>(at) * 8;
            if (m_stop && at == stopByte) {
                if (!gzip::StoppedAtBlock(s, here - *m_stop))
                    return {};
                return {hand(GunzipPiece::Then::Nothing) ? StretchEnd::AtStop : StretchEnd::Dropped};
            }
            if (candidate != kNoCandidate && at == candidateByte) {
                const bool atBlock = gzip::StoppedAtBlock(s, here - candidate);
                piece.bit = candidate;
                candidate = kNoCandidate;
                if (atBlock && !hand(GunzipPiece::Then::Block))
                    return {StretchEnd::Dropped};
                continue;
            }
            // All the input given is used: more, or the end.
            if (at == m_input.Held() && !Have(at, 1))
                return {};
        }
    }

    // A candidate for the next block start in the bytes ahead, within the
    // stretch; kNoCandidate when there is none near.
    uint64_t BlockAhead(int64_t at)
    {
        if (!m_input.Want(at, static_cast<size_t>(kSearchReach)))
            return kNoCandidate;
        const auto bytes = std::span(m_input.At(at), static_cast<size_t>(m_input.Held() - at));
        const uint64_t limit = std::min<uint64_t>(bytes.size() * uint64_t{8}, kSearchReach * 8);
        // Not at the first bit: ISA-L would be fed nothing to stop at.
        const std::optional<uint64_t> found = deflate::FindDynamicHeader(bytes, 1, limit);
        const uint64_t bit = found ? static_cast<uint64_t>(at) * 8 + *found : kNoCandidate;
        if (!found || (m_stop && bit >= *m_stop)) {
            m_sinceBoundary = 0;
            return kNoCandidate;
        }
        return bit;
    }

    const int m_fd;
    CompressedInput m_input;
    const uint64_t m_bit;
    StretchRun& m_run;
    const StretchSizes& m_sizes;
    std::optional<uint64_t> m_stop;
    size_t m_sinceBoundary = 0;  // bytes decoded since the last block start told of
    bool m_broken = false;
};

// Whether decoding from `bit` goes well for kTrial bytes of the file, or
// to the end of a member followed by another or by the file's end.
bool DecodesFrom(int fd, uint64_t bit, int64_t fileSize)
{
    const int64_t from = static_cast<int64_t>(bit / 8);
    const int64_t end = std::min(fileSize, from + kTrial + 4096);
    CompressedInput input(fd, from, end);
    input.SetEnd(end, true);
    deflate::MarkedInflate inflate(input, bit);
    for (;;) {
        const deflate::MarkedInflate::Stop stop = inflate.Run(1 << 16);
        inflate.Taken();
        using Stop = deflate::MarkedInflate::Stop;
        if (inflate.Bit() >= bit + kTrial * 8)
            return true;
        if (stop == Stop::Cut || stop == Stop::Broken || stop == Stop::NeedMore)
            return false;
        if (stop == Stop::Final) {
            const int64_t next = static_cast<int64_t>((inflate.Bit() + 7) / 8) + static_cast<int64_t>(gzip::kTrailerSize);
            return next == fileSize || (next < fileSize && MemberFollows(fd, next));
        }
    }
}

}  // namespace

StretchEnd DecodeStretch(int fd, uint64_t bit, int64_t end, StretchRun& run, const StretchSizes& sizes)
{
    return StretchDecoder(fd, bit, end, run, sizes).Run();
}

std::optional<uint64_t> FindStretchStart(int fd, int64_t from, int64_t to, int64_t fileSize)
{
    // The header of a block that begins just before the bytes looked
    // through reaches past them.
    constexpr int64_t kHeaderReach = 1024;
    const int64_t end = std::min(fileSize, to + kHeaderReach);
    CompressedInput input(fd, from, end);
    input.SetEnd(end, true);
    for (int64_t at = from; at < to;) {
        if (!input.Want(at, kReadAhead + kHeaderReach))
            return std::nullopt;
        const auto bytes = std::span(input.At(at), static_cast<size_t>(input.Held() - at));
        const int64_t through = std::min(to, input.Held() == end ? end : input.Held() - kHeaderReach);
        if (through <= at)
            return std::nullopt;
        for (uint64_t bit = 0;;) {
            const std::optional<uint64_t> found =
                deflate::FindDynamicHeader(bytes, bit, static_cast<uint64_t>(through - at) * 8);
            if (!found)
                break;
            const uint64_t candidate = static_cast<uint64_t>(at) * 8 + *found;
            if (DecodesFrom(fd, candidate, fileSize))
                return candidate;
            bit = *found + 1;
        }
        at = through;
    }
    return std::nullopt;
}

}  // namespace ostrel
