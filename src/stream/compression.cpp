#include "stream/compression.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include "platform/ascii.h"
#include "stream/codec_step.h"

namespace ostrel {

using codec::Clamp;
using codec::StepOver;

namespace {

// Compressed output goes to the file in blocks this large.
constexpr size_t kOutputBlock = 1 << 20;

}  // namespace

Compression CompressionOfName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return Compression::None;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = LowerAscii(c);
    if (extension == "gz" || extension == "tgz")
        return Compression::Gzip;
    if (extension == "bz2" || extension == "tbz2" || extension == "tbz")
        return Compression::Bzip2;
    if (extension == "xz" || extension == "txz")
        return Compression::Xz;
    if (extension == "zst" || extension == "tzst")
        return Compression::Zstd;
    return Compression::None;
}

Compressor::Compressor(int fd)
    : m_fd(fd), m_output(std::make_unique_for_overwrite<unsigned char[]>(kOutputBlock))
{
}

Compressor::~Compressor() = default;

bool Compressor::Write(std::span<const unsigned char> data) { return Pump(data, false); }

bool Compressor::Finish() { return Pump({}, true); }

bool Compressor::Pump(std::span<const unsigned char> data, bool finish)
{
    if (m_failed)
        return false;
    Window w{data.data(), data.size(), m_output.get() + m_used, kOutputBlock - m_used};
    for (;;) {
        const Step step = Run(w, finish);
        m_used = kOutputBlock - w.outLeft;
        if (step == Step::Broken) {
            errno = EIO;
            m_failed = true;
            return false;
        }
        // Output goes to the file in whole blocks, and the rest at the end.
        if (w.outLeft == 0 || step == Step::Done) {
            if (!WriteOut(m_used)) {
                m_failed = true;
                return false;
            }
            m_used = 0;
            w.out = m_output.get();
            w.outLeft = kOutputBlock;
        }
        if (step == Step::Done || (!finish && w.inLeft == 0))
            return true;
    }
}

bool Compressor::WriteOut(size_t count)
{
    for (size_t done = 0; done < count;) {
        const ssize_t put = ::write(m_fd, m_output.get() + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

namespace {

class GzipCompressor : public Compressor {
public:
    explicit GzipCompressor(int fd) : Compressor(fd) {}
    ~GzipCompressor() override
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    bool Start()
    {
        // 15 bits of window and 16 for a gzip wrapper, as gzip writes it.
        m_ready = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                               Z_DEFAULT_STRATEGY) == Z_OK;
        return m_ready;
    }

protected:
    Step Run(Window& w, bool finish) override
    {
        const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
        const int result = StepOver(m_stream, w, [flush](z_stream* s) { return deflate(s, flush); });
        if (result == Z_STREAM_END)
            return Step::Done;
        return result == Z_OK || result == Z_BUF_ERROR ? Step::Going : Step::Broken;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

class Bzip2Compressor : public Compressor {
public:
    explicit Bzip2Compressor(int fd) : Compressor(fd) {}
    ~Bzip2Compressor() override
    {
        if (m_ready)
            BZ2_bzCompressEnd(&m_stream);
    }
    bool Start()
    {
        // Blocks of 900 kB, bzip2's default; the default work factor.
        m_ready = BZ2_bzCompressInit(&m_stream, 9, 0, 0) == BZ_OK;
        return m_ready;
    }

protected:
    Step Run(Window& w, bool finish) override
    {
        const int action = finish ? BZ_FINISH : BZ_RUN;
        const int result = StepOver(m_stream, w, [action](bz_stream* s) { return BZ2_bzCompress(s, action); });
        if (result == BZ_STREAM_END)
            return Step::Done;
        return result == BZ_RUN_OK || result == BZ_FINISH_OK ? Step::Going : Step::Broken;
    }

private:
    bz_stream m_stream{};
    bool m_ready = false;
};

class XzCompressor : public Compressor {
public:
    explicit XzCompressor(int fd) : Compressor(fd) {}
    ~XzCompressor() override { lzma_end(&m_stream); }
    bool Start()
    {
        return lzma_easy_encoder(&m_stream, LZMA_PRESET_DEFAULT, LZMA_CHECK_CRC64) == LZMA_OK;
    }

protected:
    Step Run(Window& w, bool finish) override
    {
        m_stream.next_in = w.in;
        m_stream.avail_in = w.inLeft;
        m_stream.next_out = w.out;
        m_stream.avail_out = w.outLeft;
        const lzma_ret result = lzma_code(&m_stream, finish ? LZMA_FINISH : LZMA_RUN);
        w.in = m_stream.next_in;
        w.inLeft = m_stream.avail_in;
        w.out = m_stream.next_out;
        w.outLeft = m_stream.avail_out;
        if (result == LZMA_STREAM_END)
            return Step::Done;
        return result == LZMA_OK || result == LZMA_BUF_ERROR ? Step::Going : Step::Broken;
    }

private:
    lzma_stream m_stream = LZMA_STREAM_INIT;
};

class ZstdCompressor : public Compressor {
public:
    explicit ZstdCompressor(int fd) : Compressor(fd) {}
    ~ZstdCompressor() override { ZSTD_freeCCtx(m_context); }
    bool Start()
    {
        // The level and the checksum of the data that zstd gives by default.
        m_context = ZSTD_createCCtx();
        return m_context &&
               !ZSTD_isError(ZSTD_CCtx_setParameter(m_context, ZSTD_c_compressionLevel,
                                                    ZSTD_CLEVEL_DEFAULT)) &&
               !ZSTD_isError(ZSTD_CCtx_setParameter(m_context, ZSTD_c_checksumFlag, 1));
    }

protected:
    Step Run(Window& w, bool finish) override
    {
        ZSTD_inBuffer in{w.in, w.inLeft, 0};
        ZSTD_outBuffer out{w.out, w.outLeft, 0};
        const size_t left =
            ZSTD_compressStream2(m_context, &out, &in, finish ? ZSTD_e_end : ZSTD_e_continue);
        w.in += in.pos;
        w.inLeft -= in.pos;
        w.out += out.pos;
        w.outLeft -= out.pos;
        if (ZSTD_isError(left))
            return Step::Broken;
        return finish && left == 0 ? Step::Done : Step::Going;
    }

private:
    ZSTD_CCtx* m_context = nullptr;
};

template <typename Codec>
std::unique_ptr<Compressor> Started(int fd)
{
    auto codec = std::make_unique<Codec>(fd);
    if (!codec->Start())
        return nullptr;
    return codec;
}

}  // namespace

std::unique_ptr<Compressor> Compressor::Make(Compression compression, int fd)
{
    switch (compression) {
    case Compression::None: break;
    case Compression::Gzip: return Started<GzipCompressor>(fd);
    case Compression::Bzip2: return Started<Bzip2Compressor>(fd);
    case Compression::Xz: return Started<XzCompressor>(fd);
    case Compression::Zstd: return Started<ZstdCompressor>(fd);
    }
    return nullptr;
}

}  // namespace ostrel
