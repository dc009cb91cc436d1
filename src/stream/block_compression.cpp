#include "stream/block_compression.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include "stream/block_pipeline.h"
#include "stream/codec_step.h"
#include "stream/side_by_side.h"

namespace ostrel {

using codec::Clamp;

namespace {

// Blocks this large cost gzip's level 6 a few tenths of a per cent over one
// stream; a smaller one would cost more for what it primes and flushes.
constexpr size_t kGzipBlock = 128 << 10;
// Deflate refers back this far at most.
constexpr size_t kGzipWindow = 32 << 10;
// What one bzip2 block of the largest size takes in, bzip2's own default.
constexpr size_t kBzip2Block = 900000 - 19;
// The input of one zstd frame: half what a reader decoding frames side by
// side holds of one. Each frame begins without the window before it, which
// costs level 3 some 0.5 per cent over one frame; a frame this small is
// compressed faster, in tables that stay in the cache.
constexpr size_t kZstdFrame = SideBySide::kMostHeld / 2;

// Raw deflate at gzip's default level, each block primed with the window
// before it and ended on a byte boundary, so that the blocks joined make
// one deflate stream; only the last one ends it.
class GzipBlockEncoder : public BlockEncoder {
public:
    ~GzipBlockEncoder() override
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    bool Start()
    {
        m_ready = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8,
                               Z_DEFAULT_STRATEGY) == Z_OK;
        return m_ready;
    }
    bool Encode(Block& block) override
    {
        if (deflateReset(&m_stream) != Z_OK)
            return false;
        if (!block.before.empty() &&
            deflateSetDictionary(&m_stream, block.before.data(), Clamp(block.before.size())) != Z_OK)
            return false;
        block.check = static_cast<uint32_t>(crc32_z(0, block.in.data(), block.in.size()));
        const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
        m_stream.next_in = block.in.data();
        m_stream.avail_in = Clamp(block.in.size());
        // Room for the bound and the flush's marker, so that one call does.
        block.out.resize(deflateBound(&m_stream, block.in.size()) + 64);
        size_t used = 0;
        for (;;) {
            m_stream.next_out = block.out.data() + used;
            m_stream.avail_out = Clamp(block.out.size() - used);
            const unsigned room = m_stream.avail_out;
            const int result = deflate(&m_stream, flush);
            used += room - m_stream.avail_out;
            if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && m_stream.avail_out != 0))
                return false;
            if (block.last ? result == Z_STREAM_END
                           : m_stream.avail_in == 0 && m_stream.avail_out != 0)
                break;
            if (m_stream.avail_out == 0)
                block.out.resize(block.out.size() * 2);
        }
        block.out.resize(used);
        return true;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

// A whole bzip2 stream of each block, in blocks of 900 kB.
class Bzip2BlockEncoder : public BlockEncoder {
public:
    bool Encode(Block& block) override
    {
        bz_stream stream{};
        if (BZ2_bzCompressInit(&stream, 9, 0, 0) != BZ_OK)
            return false;
        // bzip2's own bound: 1 % more and 600 bytes.
        block.out.resize(block.in.size() + block.in.size() / 100 + 600);
        stream.next_in = reinterpret_cast<char*>(block.in.data());
        stream.avail_in = Clamp(block.in.size());
        size_t used = 0;
        int result;
        do {
            if (used == block.out.size())
                block.out.resize(block.out.size() * 2);
            stream.next_out = reinterpret_cast<char*>(block.out.data() + used);
            stream.avail_out = Clamp(block.out.size() - used);
            const unsigned room = stream.avail_out;
            result = BZ2_bzCompress(&stream, BZ_FINISH);
            used += room - stream.avail_out;
        } while (result == BZ_FINISH_OK);
        BZ2_bzCompressEnd(&stream);
        block.out.resize(used);
        return result == BZ_STREAM_END;
    }
};

// A whole zstd frame of each block, at zstd's default level with the
// check of its data, which says the size of its content.
class ZstdBlockEncoder : public BlockEncoder {
public:
    ~ZstdBlockEncoder() override { ZSTD_freeCCtx(m_context); }
    bool Start()
    {
        m_context = MakeZstdContext();
        return m_context != nullptr;
    }
    bool Encode(Block& block) override
    {
        if (ZSTD_isError(ZSTD_CCtx_reset(m_context, ZSTD_reset_session_only)) ||
            ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(m_context, block.in.size())))
            return false;
        // Text takes a third of its size or less; only the pages written
        // count, so the room grows as it is needed rather than to the bound.
        block.out.resize(std::max<size_t>(block.in.size() / 2, ZSTD_CStreamOutSize()));
        ZSTD_inBuffer in{block.in.data(), block.in.size(), 0};
        ZSTD_outBuffer out{block.out.data(), block.out.size(), 0};
        for (;;) {
            const size_t left = ZSTD_compressStream2(m_context, &out, &in, ZSTD_e_end);
            if (ZSTD_isError(left))
                return false;
            if (left == 0)
                break;
            block.out.resize(block.out.size() + std::max(left, block.out.size() / 2));
            out.dst = block.out.data();
            out.size = block.out.size();
        }
        block.out.resize(out.pos);
        return true;
    }

private:
    ZSTD_CCtx* m_context = nullptr;
};

// Takes the data in blocks, has them compressed on the pipeline's threads
// and writes them out in their order as they come back.
class BlockCompressor : public Compressor {
public:
    // At most `bound` blocks are out at once.
    BlockCompressor(int fd, size_t blockSize, size_t window, size_t bound, BlockPipeline::Encoders encoders)
        : m_fd(fd), m_blockSize(blockSize), m_window(window), m_bound(bound),
          m_pipeline(std::move(encoders)), m_filling(m_pipeline.Fresh())
    {
        m_filling->in.reserve(m_blockSize);
    }

    bool Write(std::span<const unsigned char> data) override
    {
        if (m_failed)
            return false;
        while (!data.empty()) {
            // A full block goes only once more data shows it is not the last.
            if (m_filling->in.size() == m_blockSize && !Submit(false))
                return false;
            const size_t take = std::min(data.size(), m_blockSize - m_filling->in.size());
            m_filling->in.insert(m_filling->in.end(), data.begin(), data.begin() + take);
            data = data.subspan(take);
        }
        return true;
    }

    bool Finish() override
    {
        if (m_failed || !Submit(true) || !Retire(true))
            return false;
        const std::vector<unsigned char> closing = Closing();
        m_failed = !WriteAll(m_fd, closing);
        return !m_failed;
    }

protected:
    // What goes before the first block and after the last.
    virtual std::vector<unsigned char> Opening() { return {}; }
    virtual std::vector<unsigned char> Closing() { return {}; }
    // Called for each block as it is written, in order.
    virtual void Account(const Block&) {}
    // Bytes written to the file so far.
    int64_t Written() const { return m_written; }

private:
    bool Submit(bool last)
    {
        std::unique_ptr<Block> next = m_pipeline.Fresh();
        next->in.reserve(m_blockSize);
        const std::vector<unsigned char>& in = m_filling->in;
        const size_t keep = std::min(m_window, in.size());
        next->before.assign(in.end() - static_cast<std::ptrdiff_t>(keep), in.end());
        m_filling->last = last;
        m_pipeline.Put(std::move(m_filling));
        m_filling = std::move(next);
        return Retire(false);
    }

    // Writes the blocks that are back, and waits for the oldest while too
    // many are out, or for all of them when `all`.
    bool Retire(bool all)
    {
        while (m_pipeline.Outstanding() > 0) {
            std::unique_ptr<Block> block = m_pipeline.TakeOldest(all || m_pipeline.Outstanding() >= m_bound);
            if (!block)
                return true;
            if (!block->ok) {
                errno = EIO;
                m_failed = true;
                return false;
            }
            if (!m_opened) {
                m_opened = true;
                const std::vector<unsigned char> opening = Opening();
                if (!WriteAll(m_fd, opening)) {
                    m_failed = true;
                    return false;
                }
                m_written += static_cast<int64_t>(opening.size());
            }
            Account(*block);
            if (!WriteAll(m_fd, block->out)) {
                m_failed = true;
                return false;
            }
            m_written += static_cast<int64_t>(block->out.size());
            m_pipeline.Recycle(std::move(block));
        }
        return true;
    }

    int m_fd;
    size_t m_blockSize;
    size_t m_window;
    size_t m_bound;
    BlockPipeline m_pipeline;
    std::unique_ptr<Block> m_filling;
    int64_t m_written = 0;
    bool m_opened = false;
    bool m_failed = false;
};

// One gzip member around the blocks: the header zlib writes at this level,
// and the CRC-32 and size of all the data, combined from the blocks'.
class GzipBlockCompressor : public BlockCompressor {
public:
    GzipBlockCompressor(int fd, size_t bound, BlockPipeline::Encoders encoders)
        : BlockCompressor(fd, kGzipBlock, kGzipWindow, bound, std::move(encoders))
    {
    }

protected:
    std::vector<unsigned char> Opening() override
    {
        // Deflate, no name or time, no extra flags, written on Unix.
        return {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    }
    std::vector<unsigned char> Closing() override
    {
        std::vector<unsigned char> trailer;
        for (const uint32_t word : {m_crc, static_cast<uint32_t>(m_size)})
            for (int shift = 0; shift < 32; shift += 8)
                trailer.push_back(static_cast<unsigned char>(word >> shift));
        return trailer;
    }
    std::shared_ptr<const RestartPoints> KeepRestartPoints() override
    {
        m_points = std::make_shared<RestartPoints>();
        return m_points;
    }
    void Account(const Block& block) override
    {
        // A block after the first starts on a byte boundary and refers back
        // only to the 32 KiB before it: decoding can start there again.
        const auto out = static_cast<int64_t>(m_size);
        if (m_points && out > 0 && m_points->Due(out))
            m_points->Add({Written(), 0, out, m_crc, static_cast<uint32_t>(m_size), block.before});
        m_crc = static_cast<uint32_t>(
            crc32_combine(m_crc, block.check, static_cast<z_off_t>(block.in.size())));
        m_size += block.in.size();
    }

private:
    uint32_t m_crc = 0;
    uint64_t m_size = 0;
    std::shared_ptr<RestartPoints> m_points;
};

}  // namespace

ZSTD_CCtx* MakeZstdContext()
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    if (context &&
        (ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, ZSTD_CLEVEL_DEFAULT)) ||
         ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1)))) {
        ZSTD_freeCCtx(context);
        return nullptr;
    }
    return context;
}

std::unique_ptr<Compressor> MakeBlockCompressor(Compression compression, int fd, unsigned threads)
{
    BlockPipeline::Encoders encoders;
    for (unsigned i = 0; i < threads; ++i) {
        if (compression == Compression::Gzip) {
            auto encoder = std::make_unique<GzipBlockEncoder>();
            if (!encoder->Start())
                return nullptr;
            encoders.push_back(std::move(encoder));
        } else if (compression == Compression::Bzip2) {
            encoders.push_back(std::make_unique<Bzip2BlockEncoder>());
        } else if (compression == Compression::Zstd) {
            auto encoder = std::make_unique<ZstdBlockEncoder>();
            if (!encoder->Start())
                return nullptr;
            encoders.push_back(std::move(encoder));
        } else {
            return nullptr;
        }
    }
    // Four gzip blocks a thread, which are small, keep every thread busy
    // while the oldest is compressed and written.
    if (compression == Compression::Gzip)
        return std::make_unique<GzipBlockCompressor>(fd, 4 * size_t{threads}, std::move(encoders));
    // As many zstd frames again as threads: a thread that ends while the
    // oldest frame is still compressed finds the next one waiting.
    if (compression == Compression::Zstd)
        return std::make_unique<BlockCompressor>(fd, kZstdFrame, 0, 2 * size_t{threads} + 2, std::move(encoders));
    // Likewise bzip2, whose threads hold some 7 MiB each of their own
    // besides the blocks.
    return std::make_unique<BlockCompressor>(fd, kBzip2Block, 0, 2 * size_t{threads} + 2, std::move(encoders));
}

}  // namespace ostrel
