#include "stream/decompression.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include "stream/codec_step.h"

namespace ostrel {

using codec::Clamp;
using codec::StepOver;

namespace {

// The compressed file is read in blocks this large.
constexpr size_t kInputBlock = 1 << 20;

constexpr std::array<unsigned char, 3> kGzipMagic = {0x1f, 0x8b, 0x08};  // deflate, the only method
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

bool IsBzip2(std::span<const unsigned char> head)
{
    return StartsWith(head, kBzip2Magic) && head.size() >= 4 && head[3] >= '1' && head[3] <= '9'
        && (StartsWith(head, kBzip2Block, 4) || StartsWith(head, kBzip2End, 4));
}

class GzipDecompressor : public Decompressor {
public:
    explicit GzipDecompressor(int fd) : Decompressor(fd, kGzipMagic) {}
    ~GzipDecompressor() override
    {
        if (m_started)
            inflateEnd(&m_z);
    }

    bool Start()
    {
        // 16 above the largest window: a gzip wrapper, checked with its CRC.
        m_started = inflateInit2(&m_z, MAX_WBITS + 16) == Z_OK;
        return m_started;
    }

    // Inside a member, after its header: raw deflate, whose check and
    // trailer are then this class's to make and read.
    bool StartAt(int fd, const RestartPoint& point)
    {
        m_started = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
        if (!m_started)
            return false;
        if (point.bits > 0) {
            unsigned char byte;
            if (::pread(fd, &byte, 1, point.in - 1) != 1)
                return false;
            if (inflatePrime(&m_z, point.bits, byte >> (8 - point.bits)) != Z_OK)
                return false;
        }
        if (inflateSetDictionary(&m_z, point.window.data(), Clamp(point.window.size())) != Z_OK)
            return false;
        m_raw = true;
        m_check = point.check;
        m_memberSize = point.memberSize;
        Decompressor::StartAt(point);
        return true;
    }

protected:
    Step Run(Window& w) override
    {
        if (m_trailerHave < 0)
            return ReadTrailer(w);
        const Window before = w;
        // Block by block where restart points are kept: each block's start
        // is a place to keep one.
        int result = StepOver(m_z, w, [this](z_stream* z) { return inflate(z, Points() ? Z_BLOCK : Z_NO_FLUSH); });
        if (result == Z_OK && w.in == before.in && w.out == before.out)
            result = StepOver(m_z, w, [](z_stream* z) { return inflate(z, Z_NO_FLUSH); });
        const auto made = static_cast<size_t>(w.out - before.out);
        m_memberSize += static_cast<uint32_t>(made);
        if (m_raw)
            m_check = static_cast<uint32_t>(crc32_z(m_check, before.out, made));
        switch (result) {
        case Z_OK:
        case Z_BUF_ERROR:
            KeepPointAtBlockStart(w, before);
            return Step::Going;
        case Z_STREAM_END:
            if (!m_raw)
                return Step::StreamEnd;
            m_trailerHave = -static_cast<int>(kTrailer);
            return ReadTrailer(w);
        default: return Step::Broken;
        }
    }

    bool ChecksAs(const RestartPoint& point) const override
    {
        return Check() == point.check && m_memberSize == point.memberSize;
    }

    bool Restart() override
    {
        m_raw = false;
        m_memberSize = 0;
        return inflateReset2(&m_z, MAX_WBITS + 16) == Z_OK;
    }

private:
    static constexpr size_t kTrailer = 8;  // CRC-32 and size, little endian

    uint32_t Check() const { return m_raw ? m_check : static_cast<uint32_t>(m_z.adler); }

    void KeepPointAtBlockStart(const Window& w, const Window& before)
    {
        // Bit 7: at the end of a block; bit 6: the last block of the member.
        // None at a member's start: the data before it would end before
        // the trailer and header that precede the point.
        RestartPoints* points = Points();
        const int64_t out = before.outAt + (w.out - before.out);
        if (!points || !(m_z.data_type & 128) || (m_z.data_type & 64) || m_memberSize == 0 ||
            !points->Due(out))
            return;
        RestartPoint point;
        point.in = before.inAt + (w.in - before.in);
        point.bits = m_z.data_type & 7;
        point.out = out;
        point.check = Check();
        point.memberSize = m_memberSize;
        point.window.resize(32768);
        uInt size = 0;
        if (inflateGetDictionary(&m_z, point.window.data(), &size) != Z_OK)
            return;
        point.window.resize(size);
        points->Add(std::move(point));
    }

    // The raw member's trailer, in as many steps as its bytes take to come.
    Step ReadTrailer(Window& w)
    {
        while (m_trailerHave < 0 && w.inLeft > 0) {
            m_trailer[kTrailer + m_trailerHave++] = *w.in++;
            --w.inLeft;
        }
        if (m_trailerHave < 0)
            return w.inputEnds ? Step::Cut : Step::Going;
        m_trailerHave = 0;
        auto word = [this](size_t at) {
            return uint32_t{m_trailer[at]} | uint32_t{m_trailer[at + 1]} << 8 |
                   uint32_t{m_trailer[at + 2]} << 16 | uint32_t{m_trailer[at + 3]} << 24;
        };
        return word(0) == m_check && word(4) == m_memberSize ? Step::StreamEnd : Step::Broken;
    }

    z_stream m_z{};
    bool m_started = false;
    bool m_raw = false;
    uint32_t m_check = 0;       // the raw member's CRC-32 so far
    uint32_t m_memberSize = 0;  // the member's decoded bytes so far, modulo 2^32
    unsigned char m_trailer[kTrailer] = {};
    int m_trailerHave = 0;      // minus the trailer bytes still to come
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

class XzDecompressor : public Decompressor {
public:
    explicit XzDecompressor(int fd) : Decompressor(fd, {}) {}
    ~XzDecompressor() override { lzma_end(&m_lzma); }

    // Streams one after another, and the padding between them, are the
    // library's to pass.
    // Told of each stream's check type, that is of each stream's start, so
    // that the one before is known to have ended whole.
    bool Start()
    {
        return lzma_stream_decoder(&m_lzma, UINT64_MAX, LZMA_CONCATENATED | LZMA_TELL_ANY_CHECK)
            == LZMA_OK;
    }

protected:
    Step Run(Window& w) override
    {
        m_lzma.next_in = w.in;
        m_lzma.avail_in = w.inLeft;
        m_lzma.next_out = w.out;
        m_lzma.avail_out = w.outLeft;
        const lzma_ret result = lzma_code(&m_lzma, w.inputEnds ? LZMA_FINISH : LZMA_RUN);
        w.in = m_lzma.next_in;
        w.inLeft = m_lzma.avail_in;
        w.out = m_lzma.next_out;
        w.outLeft = m_lzma.avail_out;
        switch (result) {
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

template <typename Codec>
std::unique_ptr<Decompressor> Started(int fd)
{
    auto codec = std::make_unique<Codec>(fd);
    if (!codec->Start())
        return nullptr;
    return codec;
}

}  // namespace

Compression DetectCompression(std::span<const unsigned char> head)
{
    if (StartsWith(head, kGzipMagic))
        return Compression::Gzip;
    if (IsBzip2(head))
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
    ssize_t got;
    do {
        got = ::pread(m_fd, m_input.get() + m_inEnd, kInputBlock - m_inEnd, m_fileOffset);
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
