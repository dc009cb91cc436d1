#include "stream/decompression.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include <bzlib.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include "stream/codec_step.h"
#include "stream/deflate_blocks.h"
#include "stream/gzip_member.h"

namespace ostrel {

using codec::Clamp;
using codec::Started;
using codec::StepOver;

namespace {

// The compressed file is read in blocks this large.
constexpr size_t kInputBlock = 1 << 20;

constexpr std::array<unsigned char, 3> kBzip2Magic = {'B', 'Z', 'h'};
constexpr std::array<unsigned char, 6> kXzMagic = {0xfd, '7', 'z', 'X', 'Z', 0x00};
constexpr std::array<unsigned char, 4> kZstdMagic = {0x28, 0xb5, 0x2f, 0xfd};
// A skippable frame, which the library passes, begins 0x184d2a5? (little
// endian) and its length; a stream may begin with one (zstd --patch-from,
// seekable and pzstd output).
constexpr std::array<unsigned char, 3> kZstdSkippableTail = {0x2a, 0x4d, 0x18};
constexpr size_t kZstdSkippableHeader = 8;
// After "BZh" and the block size digit: the first block's magic, or that
// of the end of an empty stream. Text that begins "BZh1" is no bzip2.
constexpr std::array<unsigned char, 6> kBzip2Block = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
constexpr std::array<unsigned char, 6> kBzip2End = {0x17, 0x72, 0x45, 0x38, 0x50, 0x90};

}  // namespace

uint32_t DecodingThreads()
{
    // The cores this process may run on, which taskset or a container may
    // make fewer than the machine's.
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0)
        return static_cast<uint32_t>(std::max(1, CPU_COUNT(&cores)));
    return std::max(1u, std::thread::hardware_concurrency());
}

uint64_t DecodingMemory(uint32_t threads)
{
    return (uint64_t{64} << 20) + (uint64_t{8} << 20) * threads;
}

namespace {

template <size_t N>
bool StartsWith(std::span<const unsigned char> bytes, const std::array<unsigned char, N>& magic,
                size_t at = 0)
{
    return bytes.size() >= at + N && std::equal(magic.begin(), magic.end(), bytes.begin() + at);
}

bool IsZstdSkippable(std::span<const unsigned char> head)
{
    return head.size() >= kZstdSkippableHeader && (head[0] & 0xf0) == 0x50
        && StartsWith(head, kZstdSkippableTail, 1);
}

// Inflate by ISA-L, over raw deflate: the member's header, CRC-32, size
// and trailer are this class's, so that decoding can begin again at a
// block inside a member.
class GzipDecompressor : public Decompressor {
public:
    explicit GzipDecompressor(int fd)
        : Decompressor(fd, gzip::kMagic), m_state(std::make_unique<inflate_state>())
    {
    }

    bool Start()
    {
        isal_inflate_init(m_state.get());
        m_state->crc_flag = ISAL_DEFLATE;
        return true;
    }

    // At a block inside a member, after its header.
    bool StartAt(int fd, const RestartPoint& point)
    {
        Start();
        unsigned char byte = 0;
        if (point.bits > 0 && ::pread(fd, &byte, 1, point.in - 1) != 1)
            return false;
        if (!gzip::StartAtBlock(*m_state, point.window, byte, point.bits))
            return false;
        m_phase = Phase::Deflate;
        m_check = point.check;
        m_memberSize = point.memberSize;
        Decompressor::StartAt(point);
        return true;
    }

protected:
    Step Run(Window& w) override
    {
        if (m_phase == Phase::Header) {
            switch (m_header.Feed(w.in, w.inLeft)) {
            case gzip::Header::Result::Broken: return Step::Broken;
            case gzip::Header::Result::More: return w.inputEnds ? Step::Cut : Step::Going;
            case gzip::Header::Result::Done: m_phase = Phase::Deflate; break;
            }
        }
        if (m_phase == Phase::Trailer)
            return ReadTrailer(w);
        return Inflate(w);
    }

    bool ChecksAs(const RestartPoint& point) const override
    {
        return m_check == point.check && m_memberSize == point.memberSize;
    }

    bool Restart() override
    {
        isal_inflate_reset(m_state.get());
        m_state->crc_flag = ISAL_DEFLATE;
        m_phase = Phase::Header;
        m_header.Reset();
        m_check = 0;
        m_memberSize = 0;
        m_trailerHave = 0;
        m_history.clear();
        return true;
    }

private:
    enum class Phase { Header, Deflate, Trailer };
    static constexpr size_t kWindow = gzip::kWindow;
    // How far ahead of a due point a block is looked for before the search
    // waits for the next stretch: files of stored or fixed blocks have few
    // that the search can tell.
    static constexpr uint64_t kSearchBudget = 256 * 1024;
    static constexpr int64_t kSearchPause = 4 << 20;

    Step Inflate(Window& w)
    {
        const Window before = w;
        inflate_state& s = *m_state;
        // Once the last block is read the decoder may still hold bytes to
        // give: it takes no more input then.
        const bool lastRead = s.block_state == ISAL_BLOCK_INPUT_DONE;
        const std::optional<uint64_t> candidate = lastRead ? std::nullopt : BlockAhead(w);
        const uint64_t bit = candidate.value_or(0);
        const size_t feed = lastRead ? 0 : candidate ? static_cast<size_t>((bit + 7) / 8) : w.inLeft;
        s.next_in = const_cast<unsigned char*>(w.in);
        s.avail_in = Clamp(feed);
        s.next_out = w.out;
        s.avail_out = Clamp(w.outLeft);
        const size_t given = s.avail_in, room = s.avail_out;
        const int result = isal_inflate(&s);
        const size_t used = given - s.avail_in, made = room - s.avail_out;
        w.in += used;
        w.inLeft -= used;
        w.out += made;
        w.outLeft -= made;
        m_check = crc32_gzip_refl(m_check, before.out, made);
        m_memberSize += static_cast<uint32_t>(made);
        if (result < 0)
            return Step::Broken;
        if (s.block_state == ISAL_BLOCK_FINISH) {
            m_trailerHave = gzip::TrailerFromBits(s, m_trailer, m_trailerHave);
            m_phase = Phase::Trailer;
            return ReadTrailer(w);
        }
        // Stopped where the candidate begins, with nothing of it decoded:
        // a block ended there.
        const bool atBlock = candidate && gzip::StoppedAtBlock(s, feed * 8 - bit);
        if (atBlock)
            KeepPoint(w, before, bit);
        if (Points())
            KeepHistory(before.out, made);
        return Step::Going;
    }

    // Where a block may begin in the input, when a point is due; its bit
    // from `w.in`. A candidate found before and not reached yet (the
    // output filled first) is kept rather than searched for again.
    std::optional<uint64_t> BlockAhead(const Window& w)
    {
        RestartPoints* points = Points();
        if (!points || m_memberSize == 0 || w.outAt < m_searchFrom || !points->Due(w.outAt))
            return std::nullopt;
        const uint64_t here = static_cast<uint64_t>(w.inAt) * 8;
        if (m_candidate > here && m_candidate - here <= w.inLeft * uint64_t{8})
            return m_candidate - here;
        const uint64_t limit = std::min<uint64_t>(w.inLeft * uint64_t{8}, kSearchBudget * 8 - m_searched);
        // Not at the first bit: there nothing would be fed to stop at.
        const std::optional<uint64_t> found = deflate::FindDynamicHeader(std::span(w.in, w.inLeft), 1, limit);
        m_searched += found ? *found : limit;
        if (m_searched >= kSearchBudget * 8) {
            m_searched = 0;
            m_searchFrom = w.outAt + kSearchPause;
        }
        m_candidate = found ? here + *found : 0;
        return found;
    }

    void KeepPoint(const Window& w, const Window& before, uint64_t bit)
    {
        RestartPoint point;
        point.in = before.inAt + static_cast<int64_t>((bit + 7) / 8);
        point.bits = static_cast<int>((8 - bit % 8) % 8);
        point.out = before.outAt + (w.out - before.out);
        point.check = m_check;
        point.memberSize = m_memberSize;
        // The member's last 32 KiB: what came before this step, then its own.
        const size_t made = static_cast<size_t>(w.out - before.out);
        const size_t want = std::min<size_t>(kWindow, m_memberSize);
        const size_t fromHistory = want > made ? std::min(want - made, m_history.size()) : 0;
        point.window.assign(m_history.end() - static_cast<std::ptrdiff_t>(fromHistory), m_history.end());
        point.window.insert(point.window.end(), w.out - std::min(made, want), w.out);
        m_searched = 0;
        Points()->Add(std::move(point));
    }

    // The member's last 32 KiB of decoded bytes, for the next point's window.
    void KeepHistory(const unsigned char* made, size_t count)
    {
        if (count >= kWindow) {
            m_history.assign(made + count - kWindow, made + count);
            return;
        }
        if (m_history.size() + count > kWindow)
            m_history.erase(m_history.begin(),
                            m_history.begin() + static_cast<std::ptrdiff_t>(m_history.size() + count - kWindow));
        m_history.insert(m_history.end(), made, made + count);
    }

    // The member's trailer, in as many steps as its bytes take to come.
    Step ReadTrailer(Window& w)
    {
        while (m_trailerHave < gzip::kTrailerSize && w.inLeft > 0) {
            m_trailer[m_trailerHave++] = *w.in++;
            --w.inLeft;
        }
        if (m_trailerHave < gzip::kTrailerSize)
            return w.inputEnds ? Step::Cut : Step::Going;
        const gzip::Trailer trailer = gzip::ReadTrailer(m_trailer);
        return trailer.check == m_check && trailer.size == m_memberSize ? Step::StreamEnd : Step::Broken;
    }

    std::unique_ptr<inflate_state> m_state;
    Phase m_phase = Phase::Header;
    gzip::Header m_header;
    uint32_t m_check = 0;       // the member's CRC-32 so far
    uint32_t m_memberSize = 0;  // the member's decoded bytes so far, modulo 2^32
    std::array<unsigned char, gzip::kTrailerSize> m_trailer{};
    size_t m_trailerHave = 0;
    std::vector<unsigned char> m_history;  // only while points are kept
    uint64_t m_searched = 0;               // bits looked through for the point due
    int64_t m_searchFrom = 0;              // no search before this decoded offset
    uint64_t m_candidate = 0;              // the file's bit where a block may begin
};

class Bzip2Decompressor : public Decompressor {
public:
    explicit Bzip2Decompressor(int fd) : Decompressor(fd, kBzip2Magic) {}
    ~Bzip2Decompressor() override
    {
        if (m_started)
            BZ2_bzDecompressEnd(&m_bz);
    }

    bool Start()
    {
        m_started = BZ2_bzDecompressInit(&m_bz, 0, 0) == BZ_OK;
        return m_started;
    }

protected:
    Step Run(Window& w) override
    {
        const int result = StepOver(m_bz, w, BZ2_bzDecompress);
        if (result == BZ_STREAM_END)
            return Step::StreamEnd;
        return result == BZ_OK ? Step::Going : Step::Broken;
    }

    bool Restart() override
    {
        BZ2_bzDecompressEnd(&m_bz);
        m_bz = bz_stream{};
        return Start();
    }

private:
    bz_stream m_bz{};
    bool m_started = false;
};

// The threaded xz decoder's buffers are as large as a block's data (24 MiB
// for xz -6), made and freed block after block. Taken from the heap, whose
// threshold for mapping rises with each one freed, their pages would stay
// with the process; mapped each on its own, they go back as they are freed.
struct XzMemory {
    size_t size;  // of the whole mapping or allocation
    size_t pad;   // keeps what follows aligned as malloc aligns it
};
constexpr size_t kXzMappedFrom = 1 << 20;

void* XzAllocate(void*, size_t count, size_t size)
{
    if (size != 0 && count > (SIZE_MAX - sizeof(XzMemory)) / size)
        return nullptr;
    const size_t total = count * size + sizeof(XzMemory);
    void* at = nullptr;
    if (total >= kXzMappedFrom) {
        at = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return nullptr;
    } else if (!(at = std::malloc(total))) {
        return nullptr;
    }
    auto* memory = static_cast<XzMemory*>(at);
    memory->size = total;
    return memory + 1;
}

void XzFree(void*, void* at)
{
    if (!at)
        return;
    XzMemory* memory = static_cast<XzMemory*>(at) - 1;
    if (memory->size >= kXzMappedFrom)
        ::munmap(memory, memory->size);
    else
        std::free(memory);
}

const lzma_allocator kXzAllocator{XzAllocate, XzFree, nullptr};

// The xz decoder's threads keep within this as well. A block of xz -6
// takes some 40 MiB on its thread (its input, its output and the window),
// and four go side by side here. What DecodingMemory allows beyond on many
// cores went to a block's output kept for the next one: it took the whole
// process past 200 MiB and gained no speed.
constexpr uint64_t kXzThreadsMemory = uint64_t{176} << 20;

class XzDecompressor : public Decompressor {
public:
    explicit XzDecompressor(int fd) : Decompressor(fd, {}) { m_lzma.allocator = &kXzAllocator; }
    ~XzDecompressor() override { lzma_end(&m_lzma); }

    // Streams one after another, and the padding between them, are the
    // library's to pass.
    // Told of each stream's check type, that is of each stream's start, so
    // that the one before is known to have ended whole.
    // The blocks of a stream that say their sizes (as threaded writers
    // write them) are decoded side by side on the machine's cores, in no
    // more memory than DecodingMemory(threads) and kXzThreadsMemory allow;
    // the library gives the same bytes, and the same error after them, as
    // one thread would.
    bool Start()
    {
        constexpr uint32_t kFlags = LZMA_CONCATENATED | LZMA_TELL_ANY_CHECK;
        const uint32_t threads = DecodingThreads();
        if (threads < 2)
            return lzma_stream_decoder(&m_lzma, UINT64_MAX, kFlags) == LZMA_OK;
        lzma_mt options{};
        options.flags = kFlags;
        options.threads = threads;
        options.memlimit_threading = std::min(DecodingMemory(threads), kXzThreadsMemory);
        options.memlimit_stop = UINT64_MAX;
        return lzma_stream_decoder_mt(&m_lzma, &options) == LZMA_OK;
    }

protected:
    Step Run(Window& w) override
    {
        const lzma_action action = w.inputEnds ? LZMA_FINISH : LZMA_RUN;
        switch (StepOver(m_lzma, w, [action](lzma_stream* s) { return lzma_code(s, action); })) {
        case LZMA_OK:
        case LZMA_BUF_ERROR: return Step::Going;
        case LZMA_GET_CHECK: return Step::Checked;
        case LZMA_STREAM_END: return Step::StreamEnd;
        default: return Step::Broken;
        }
    }

    bool Restart() override { return false; }

private:
    lzma_stream m_lzma = LZMA_STREAM_INIT;
};

class ZstdDecompressor : public Decompressor {
public:
    explicit ZstdDecompressor(int fd) : Decompressor(fd, {}) {}
    ~ZstdDecompressor() override { ZSTD_freeDStream(m_zstd); }

    bool Start()
    {
        m_zstd = ZSTD_createDStream();
        return m_zstd && !ZSTD_isError(ZSTD_initDStream(m_zstd));
    }

    // A window of 4 MiB at most: what levels up to 12 need.
    bool KeepSmall() override
    {
        constexpr int kWindowLog = 22;
        return !ZSTD_isError(ZSTD_DCtx_setParameter(m_zstd, ZSTD_d_windowLogMax, kWindowLog));
    }

protected:
    // The library goes on from one frame to the next itself; the data ends
    // whole only where a frame ends.
    Step Run(Window& w) override
    {
        if (w.inLeft == 0 && w.inputEnds && m_frameEnded)
            return Step::StreamEnd;
        // A call that fails reports none of the output it wrote: given the
        // input a piece at a time, a check that fails at a frame's end keeps
        // back little of the data before it.
        constexpr size_t kPiece = 16 * 1024;
        ZSTD_inBuffer in{w.in, std::min(w.inLeft, kPiece), 0};
        ZSTD_outBuffer out{w.out, w.outLeft, 0};
        const size_t result = ZSTD_decompressStream(m_zstd, &out, &in);
        w.in += in.pos;
        w.inLeft -= in.pos;
        w.out += out.pos;
        w.outLeft -= out.pos;
        if (ZSTD_isError(result))
            return Step::Broken;
        m_frameEnded = result == 0;
        return m_frameEnded ? Step::Checked : Step::Going;
    }

    bool Restart() override { return false; }

private:
    ZSTD_DStream* m_zstd = nullptr;
    bool m_frameEnded = true;
};

}  // namespace

bool IsBzip2Start(std::span<const unsigned char> head)
{
    return StartsWith(head, kBzip2Magic) && head.size() >= 4 && head[3] >= '1' && head[3] <= '9'
        && (StartsWith(head, kBzip2Block, 4) || StartsWith(head, kBzip2End, 4));
}

std::optional<bool> DecodeZstdFrame(std::span<const unsigned char> frame, size_t most,
                                    std::vector<unsigned char>& out)
{
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR || size > most)
        return std::nullopt;
    out.resize(static_cast<size_t>(size));
    const size_t got = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
    return !ZSTD_isError(got) && got == size;
}

Compression DetectCompression(std::span<const unsigned char> head)
{
    if (StartsWith(head, gzip::kMagic))
        return Compression::Gzip;
    if (IsBzip2Start(head))
        return Compression::Bzip2;
    if (StartsWith(head, kXzMagic))
        return Compression::Xz;
    if (StartsWith(head, kZstdMagic) || IsZstdSkippable(head))
        return Compression::Zstd;
    return Compression::None;
}

std::string_view CompressionName(Compression compression)
{
    switch (compression) {
    case Compression::None: break;
    case Compression::Gzip: return "gzip";
    case Compression::Bzip2: return "bzip2";
    case Compression::Xz: return "xz";
    case Compression::Zstd: return "zstd";
    }
    return {};
}

bool RestartPoints::Due(int64_t out) const
{
    std::lock_guard lock(m_mutex);
    return m_points.empty() ? out >= m_spacing : out - m_points.back().out >= m_spacing;
}

void RestartPoints::Add(RestartPoint point)
{
    std::lock_guard lock(m_mutex);
    m_points.push_back(std::move(point));
    if (m_points.size() < kMostPoints)
        return;
    size_t kept = 0;
    for (size_t i = 1; i < m_points.size(); i += 2)
        m_points[kept++] = std::move(m_points[i]);
    m_points.resize(kept);
    m_spacing *= 2;
}

std::vector<RestartPoint>::const_iterator RestartPoints::FirstAfter(int64_t out) const
{
    return std::upper_bound(m_points.begin(), m_points.end(), out,
                            [](int64_t at, const RestartPoint& p) { return at < p.out; });
}

std::optional<RestartPoint> RestartPoints::Before(int64_t out) const
{
    std::lock_guard lock(m_mutex);
    const auto after = FirstAfter(out);
    if (after == m_points.begin())
        return std::nullopt;
    return *(after - 1);
}

std::optional<RestartPoint> RestartPoints::After(int64_t out) const
{
    std::lock_guard lock(m_mutex);
    const auto after = FirstAfter(out);
    if (after == m_points.end())
        return std::nullopt;
    return *after;
}

bool RestartPoints::Empty() const
{
    std::lock_guard lock(m_mutex);
    return m_points.empty();
}

std::unique_ptr<Decompressor> Decompressor::Resume(Compression compression, int fd,
                                                   const RestartPoint& point)
{
    if (compression != Compression::Gzip)
        return nullptr;
    auto codec = std::make_unique<GzipDecompressor>(fd);
    if (!codec->StartAt(fd, point))
        return nullptr;
    return codec;
}

std::unique_ptr<Decompressor> Decompressor::AtStream(Compression compression, int fd, int64_t in,
                                                     int64_t out, int64_t end)
{
    if (compression != Compression::Bzip2 && compression != Compression::Zstd)
        return nullptr;
    std::unique_ptr<Decompressor> codec = Make(compression, fd);
    if (!codec)
        return nullptr;
    codec->m_fileEnd = end;
    RestartPoint start;
    start.in = in;
    start.out = out;
    codec->StartAt(start);
    // All that comes before a stream's start has ended whole.
    codec->m_checkedUpTo = out;
    // Between streams, as one that came there would be: the next must
    // begin with the magic. zstd's library goes from frame to frame itself.
    codec->m_betweenStreams = !codec->m_magic.empty();
    if (codec->Bounded() && !codec->KeepSmall())
        return nullptr;
    return codec;
}

std::unique_ptr<Decompressor> Decompressor::Make(Compression compression, int fd)
{
    switch (compression) {
    case Compression::None: break;
    case Compression::Gzip: return Started<GzipDecompressor>(fd);
    case Compression::Bzip2: return Started<Bzip2Decompressor>(fd);
    case Compression::Xz: return Started<XzDecompressor>(fd);
    case Compression::Zstd: return Started<ZstdDecompressor>(fd);
    }
    return nullptr;
}

Decompressor::Decompressor(int fd, std::span<const unsigned char> magic)
    : m_fd(fd), m_magic(magic), m_input(std::make_unique_for_overwrite<unsigned char[]>(kInputBlock))
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

Decompressor::~Decompressor() = default;

// Moves what is left to the front and reads after it; false on a read error.
bool Decompressor::ReadMore()
{
    if (m_inBegin > 0) {
        std::memmove(m_input.get(), m_input.get() + m_inBegin, m_inEnd - m_inBegin);
        m_inEnd -= m_inBegin;
        m_inBegin = 0;
    }
    size_t want = kInputBlock - m_inEnd;
    if (m_fileEnd >= 0)
        want = static_cast<size_t>(std::clamp<int64_t>(m_fileEnd - m_fileOffset, 0, static_cast<int64_t>(want)));
    ssize_t got = 0;
    do {
        got = want == 0 ? 0 : ::pread(m_fd, m_input.get() + m_inEnd, want, m_fileOffset);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return false;
    if (got == 0)
        m_fileEnded = true;
    m_inEnd += static_cast<size_t>(got);
    m_fileOffset += got;
    return true;
}

bool Decompressor::HaveInput(size_t count)
{
    while (m_inEnd - m_inBegin < count && !m_fileEnded)
        if (!ReadMore())
            return false;
    return true;
}

// After a stream: another of the same kind, or the end of the data. Bytes
// that begin no stream are left alone, as the tools leave them.
Decompressor::Status Decompressor::NextStream()
{
    if (!HaveInput(m_magic.size()))
        return Fail(Status::ReadFailed);
    const std::span<const unsigned char> rest(m_input.get() + m_inBegin, m_inEnd - m_inBegin);
    if (rest.size() < m_magic.size() || !std::equal(m_magic.begin(), m_magic.end(), rest.begin()))
        return Fail(Status::End);
    if (!Restart())
        return Fail(Status::Corrupt);
    m_betweenStreams = false;
    return Status::Ok;
}

Decompressor::Status Decompressor::Decode(unsigned char* out, size_t count, size_t& got)
{
    got = 0;
    while (got < count && m_status == Status::Ok) {
        if (m_inBegin == m_inEnd && !m_fileEnded && !ReadMore()) {
            Fail(Status::ReadFailed);
            break;
        }
        if (m_betweenStreams) {
            if (m_magic.empty())
                Fail(Status::End);
            else
                NextStream();
            continue;
        }
        Window w{m_input.get() + m_inBegin, m_inEnd - m_inBegin, out + got, count - got,
                 m_fileEnded, m_consumed, m_produced};
        const size_t inBefore = w.inLeft, outBefore = w.outLeft;
        const Step step = Run(w);
        const size_t used = inBefore - w.inLeft, made = outBefore - w.outLeft;
        m_inBegin += used;
        m_consumed += static_cast<int64_t>(used);
        m_produced += static_cast<int64_t>(made);
        got += made;
        if (step == Step::StreamEnd || step == Step::Checked)
            m_checkedUpTo = m_produced;
        if (step == Step::Broken) {
            Fail(Status::Corrupt);
        } else if (step == Step::Cut) {
            Fail(Status::Cut);
        } else if (step == Step::StreamEnd) {
            m_betweenStreams = true;
        } else if (used == 0 && made == 0) {
            // Nothing moves: the file ended inside the data, or the library
            // wants more than the block holds.
            if (m_fileEnded)
                Fail(Status::Cut);
            else if (m_inEnd - m_inBegin == kInputBlock)
                Fail(Status::Corrupt);
            else if (!ReadMore())
                Fail(Status::ReadFailed);
        }
    }
    return got > 0 ? Status::Ok : m_status;
}

}  // namespace ostrel
