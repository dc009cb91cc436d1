#pragma once
// Compressed archives, read as a stream: gzip, bzip2, xz and zstd, each
// through its reference library. A decompressor reads the file forward in
// large blocks and never holds more than its buffers, whatever the size of
// the archive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ostrel {

enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// Bytes at the start of a file that DetectCompression looks at.
inline constexpr size_t kCompressionMagicSize = 10;

// Whether `head` begins a bzip2 stream: its magic, a block size digit, then
// the first block's magic or an empty stream's end.
bool IsBzip2Start(std::span<const unsigned char> head);

// The compression whose magic begins the file; None for anything else,
// also for a head too short to tell.
Compression DetectCompression(std::span<const unsigned char> head);

// As the tools call it: "gzip", "bzip2", "xz", "zstd"; empty for None.
std::string_view CompressionName(Compression compression);

// A zstd frame, or a skippable one, that says the size of its content,
// at most `most`, decoded in one call into `out`, without the window and
// the copy out of it that decoding a piece at a time takes: whether it is
// whole and passes its check. Nothing for a frame that does not say its
// size or says a larger one.
std::optional<bool> DecodeZstdFrame(std::span<const unsigned char> frame, size_t most,
                                    std::vector<unsigned char>& out);

// Threads that decode one compressed file side by side: the cores the
// process may run on. They and their buffers take at most DecodingMemory(threads).
uint32_t DecodingThreads();
uint64_t DecodingMemory(uint32_t threads);

// A place where decoding can begin again without what lies before it, kept
// while a pass decodes so that a later pass need not decode that part
// again. gzip: a deflate block's start, with the 32 KiB that the block may
// refer back to and the member's check so far.
struct RestartPoint {
    int64_t in = 0;           // file offset of the first whole byte of the block
    int bits = 0;             // bits of the byte before it that belong to the block
    int64_t out = 0;          // offset in the decoded data
    uint32_t check = 0;       // the CRC-32 of the gzip member's bytes so far
    uint32_t memberSize = 0;  // and their count, modulo 2^32, as its trailer holds it
    std::vector<unsigned char> window;
};

// The restart points of one file, in order, a few MiB of decoded data
// apart. Past kMostPoints every other one goes and the spacing doubles, so
// they never take more than kMostPoints windows, whatever the file's size.
// One pass adds while another may look.
class RestartPoints {
public:
    static constexpr size_t kMostPoints = 1024;
    // Whether a point at this decoded offset would be kept.
    bool Due(int64_t out) const;
    void Add(RestartPoint point);
    // The last point at or before the decoded offset; nothing if none.
    std::optional<RestartPoint> Before(int64_t out) const;
    // The first point after the decoded offset; nothing if none.
    std::optional<RestartPoint> After(int64_t out) const;
    bool Empty() const;

private:
    // With the mutex held.
    std::vector<RestartPoint>::const_iterator FirstAfter(int64_t out) const;

    mutable std::mutex m_mutex;
    std::vector<RestartPoint> m_points;
    int64_t m_spacing = 8 << 20;
};

class Decompressor {
public:
    enum class Status {
        Ok,          // bytes arrived
        End,         // the compressed data ended whole; nothing more comes
        Corrupt,     // the data is broken or fails its check
        Cut,         // the file ends inside the data
        ReadFailed,  // the file could not be read
    };

    // Reads the file open at `fd` from its first byte; the descriptor stays
    // the caller's. Nothing when the library cannot start.
    static std::unique_ptr<Decompressor> Make(Compression compression, int fd);
    // Reads on from a restart point that a decompressor of the same file
    // kept; nothing when the library cannot start or the file's byte before
    // the point cannot be read.
    static std::unique_ptr<Decompressor> Resume(Compression compression, int fd,
                                                const RestartPoint& point);
    // Reads on from the start of a stream (bzip2) or frame (zstd) at file
    // offset `in`, `out` decoded bytes into the data, as a decompressor that
    // came there from the file's first byte would. With `end` at or above
    // zero the file is taken to end there, and the decoder keeps to a small
    // memory (a zstd frame that needs a larger window fails): one stream of
    // several decoded side by side.
    static std::unique_ptr<Decompressor> AtStream(Compression compression, int fd, int64_t in,
                                                  int64_t out, int64_t end = -1);
    virtual ~Decompressor();
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Fills `out` as far as the data goes; `got` tells how far. Ok whenever
    // bytes arrived; once End, Corrupt or ReadFailed is told it stays.
    Status Decode(unsigned char* out, size_t count, size_t& got);

    // Bytes of the file read and decoded so far.
    int64_t Consumed() const { return m_consumed; }
    // The decoded offset up to which the data has passed its checks: where
    // the last compressed stream (or frame) that ended whole ends. A check
    // that fails covers what lies after it.
    int64_t CheckedUpTo() const { return m_checkedUpTo; }

    // Keeps restart points there as the data is decoded, where the format
    // has them (gzip); before the first Decode.
    void KeepRestartPoints(RestartPoints* points) { m_points = points; }
    // Whether the check of the data so far is that which a restart point
    // holds, where the format keeps points.
    virtual bool ChecksAs(const RestartPoint& point) const
    {
        (void)point;
        return true;
    }

protected:
    // One step of the library over the input and output it is given.
    enum class Step {
        Going,      // moved on, or needs more input
        Checked,    // moved on, and what came before has passed its checks
        StreamEnd,  // a compressed stream ended
        Cut,        // the file ends inside the data
        Broken,     // the data cannot be decoded
    };
    struct Window {
        const unsigned char* in;
        size_t inLeft;
        unsigned char* out;
        size_t outLeft;
        bool inputEnds;   // no input follows what is given
        int64_t inAt;     // the file offset of `in` when the step began
        int64_t outAt;    // the decoded offset of `out` when the step began
    };

    // `magic` begins each of several streams that the library decodes one
    // at a time; empty when the library goes on from one to the next itself.
    Decompressor(int fd, std::span<const unsigned char> magic);
    virtual Step Run(Window& window) = 0;
    // Makes the library ready for another stream.
    virtual bool Restart() = 0;
    // Keeps the library's memory small, where it can grow with the data.
    virtual bool KeepSmall() { return true; }
    // Where restart points go; null when none are kept.
    RestartPoints* Points() const { return m_points; }
    // Reading begins at a restart point's offsets.
    void StartAt(const RestartPoint& point)
    {
        m_fileOffset = m_consumed = point.in;
        m_produced = point.out;
    }
    // Whether the decoder keeps to a small memory (AtStream with an end).
    bool Bounded() const { return m_fileEnd >= 0; }

private:
    bool ReadMore();
    bool HaveInput(size_t count);
    Status NextStream();
    Status Fail(Status status)
    {
        m_status = status;
        return status;
    }

    int m_fd;
    std::span<const unsigned char> m_magic;
    std::unique_ptr<unsigned char[]> m_input;
    size_t m_inBegin = 0;
    size_t m_inEnd = 0;
    int64_t m_fileOffset = 0;
    int64_t m_consumed = 0;
    int64_t m_produced = 0;
    int64_t m_checkedUpTo = 0;
    int64_t m_fileEnd = -1;  // where the file is taken to end; -1: at its real end
    RestartPoints* m_points = nullptr;
    bool m_fileEnded = false;
    bool m_betweenStreams = false;
    Status m_status = Status::Ok;
};

}  // namespace ostrel
