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
#include "stream/block_compression.h"
#include "stream/codec_step.h"

namespace ostrel {

using codec::Clamp;
using codec::Started;
using codec::StepOver;

namespace {

// Compressed output goes to the file in blocks this large.
constexpr size_t kOutputBlock = 1 << 20;
// The memory a compression on several threads may take: this much, and
// as much again for each thread.
constexpr uint64_t kSharedMemory = 48 << 20;
constexpr uint32_t kThreadMemory = 8 << 20;
// Smaller dictionaries would cost xz more than its threads gain.
constexpr uint32_t kLeastDictionary = 256 << 10;

}  // namespace

namespace {

struct Extension {
    std::string_view text;
    Compression compression;
    bool holdsTar;  // ".tgz": the ".tar" is in it
};

constexpr Extension kExtensions[] = {
    {"gz", Compression::Gzip, false},   {"tgz", Compression::Gzip, true},
    {"bz2", Compression::Bzip2, false}, {"tbz2", Compression::Bzip2, true},
    {"tbz", Compression::Bzip2, true},  {"xz", Compression::Xz, false},
    {"txz", Compression::Xz, true},     {"zst", Compression::Zstd, false},
    {"tzst", Compression::Zstd, true},
};

// The extension of the name's last component that says a compression, and
// where its dot stands; a dot in a folder's name says nothing.
const Extension* ExtensionOf(std::string_view name, size_t& dot)
{
    const size_t slash = name.rfind('/');
    dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return nullptr;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = LowerAscii(c);
    for (const Extension& known : kExtensions)
        if (known.text == extension)
            return &known;
    return nullptr;
}

std::string_view ExtensionFor(Compression compression)
{
    for (const Extension& known : kExtensions)
        if (known.compression == compression && !known.holdsTar)
            return known.text;
    return {};
}

}  // namespace

Compression CompressionOfName(std::string_view name)
{
    size_t dot = 0;
    const Extension* extension = ExtensionOf(name, dot);
    return extension ? extension->compression : Compression::None;
}

std::string NameForCompression(std::string_view name, Compression compression)
{
    size_t dot = 0;
    const Extension* extension = ExtensionOf(name, dot);
    if ((extension ? extension->compression : Compression::None) == compression)
        return std::string(name);
    std::string made(extension ? name.substr(0, dot) : name);
    if (extension && extension->holdsTar)
        made += ".tar";
    if (compression != Compression::None)
        made += "." + std::string(ExtensionFor(compression));
    return made;
}

unsigned CompressionThreads()
{
    return DecodingThreads();
}

Compressor::~Compressor() = default;

bool Compressor::WriteAll(int fd, std::span<const unsigned char> bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = ENOSPC;  // a file that takes nothing has no room
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

namespace {

// A compressor that the library drives itself, step by step, on the
// caller's thread and on any workers of its own.
class LibraryCompressor : public Compressor {
public:
    bool Write(std::span<const unsigned char> data) override { return Pump(data, false); }
    bool Finish() override { return Pump({}, true); }

protected:
    enum class Step {
        Going,  // took input or gave output; call again while either is left
        Done,   // the compressed data is complete
        Broken,
    };
    struct Window {
        const unsigned char* in;
        size_t inLeft;
        unsigned char* out;
        size_t outLeft;
    };

    explicit LibraryCompressor(int fd)
        : m_fd(fd), m_output(std::make_unique_for_overwrite<unsigned char[]>(kOutputBlock))
    {
    }
    // One step of the library; `finish` once all input has been given.
    virtual Step Run(Window& window, bool finish) = 0;

private:
    bool Pump(std::span<const unsigned char> data, bool finish);

    int m_fd;
    std::unique_ptr<unsigned char[]> m_output;
    size_t m_used = 0;  // compressed bytes in the output block, not yet written
    bool m_failed = false;
};

bool LibraryCompressor::Pump(std::span<const unsigned char> data, bool finish)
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
            if (!WriteAll(m_fd, std::span(m_output.get(), m_used))) {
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

}  // namespace

namespace {

class GzipCompressor : public LibraryCompressor {
public:
    explicit GzipCompressor(int fd) : LibraryCompressor(fd) {}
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

class Bzip2Compressor : public LibraryCompressor {
public:
    explicit Bzip2Compressor(int fd) : LibraryCompressor(fd) {}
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

class XzCompressor : public LibraryCompressor {
public:
    explicit XzCompressor(int fd) : LibraryCompressor(fd) {}
    ~XzCompressor() override { lzma_end(&m_stream); }
    bool Start(unsigned threads)
    {
        if (threads <= 1)
            return lzma_easy_encoder(&m_stream, LZMA_PRESET_DEFAULT, LZMA_CHECK_CRC64) == LZMA_OK;
        lzma_options_lzma options;
        if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT))
            return false;
        lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_mt mt{};
        mt.threads = threads;
        mt.filters = filters;
        mt.check = LZMA_CHECK_CRC64;
        // The level's own dictionary takes some 100 MiB a thread: the
        // largest one whose threads keep to the bound, each block twice its
        // size so that most of a block can refer back that far.
        const uint64_t budget = kSharedMemory + uint64_t{kThreadMemory} * threads;
        for (;; options.dict_size /= 2) {
            mt.block_size = 2 * uint64_t{options.dict_size};
            if (options.dict_size <= kLeastDictionary || lzma_stream_encoder_mt_memusage(&mt) <= budget)
                break;
        }
        return lzma_stream_encoder_mt(&m_stream, &mt) == LZMA_OK;
    }

protected:
    Step Run(Window& w, bool finish) override
    {
        const lzma_action action = finish ? LZMA_FINISH : LZMA_RUN;
        const int result = StepOver(m_stream, w, [action](lzma_stream* s) { return lzma_code(s, action); });
        if (result == LZMA_STREAM_END)
            return Step::Done;
        return result == LZMA_OK || result == LZMA_BUF_ERROR ? Step::Going : Step::Broken;
    }

private:
    lzma_stream m_stream = LZMA_STREAM_INIT;
};

class ZstdCompressor : public LibraryCompressor {
public:
    explicit ZstdCompressor(int fd) : LibraryCompressor(fd) {}
    ~ZstdCompressor() override { ZSTD_freeCCtx(m_context); }
    bool Start()
    {
        m_context = MakeZstdContext();
        return m_context != nullptr;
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

}  // namespace

std::unique_ptr<Compressor> Compressor::Make(Compression compression, int fd, unsigned threads)
{
    // Gzip, bzip2 and zstd are cut into blocks here, which a reader decodes
    // side by side again; xz has workers of its own.
    const bool parallel = threads > 1;
    switch (compression) {
    case Compression::None: break;
    case Compression::Gzip:
        return parallel ? MakeBlockCompressor(compression, fd, threads) : Started<GzipCompressor>(fd);
    case Compression::Bzip2:
        return parallel ? MakeBlockCompressor(compression, fd, threads) : Started<Bzip2Compressor>(fd);
    case Compression::Xz: return Started<XzCompressor>(fd, threads);
    case Compression::Zstd:
        return parallel ? MakeBlockCompressor(compression, fd, threads) : Started<ZstdCompressor>(fd);
    }
    return nullptr;
}

}  // namespace ostrel
