#pragma once
// Compressed archives, read as a stream: gzip, bzip2, xz and zstd, each
// through its reference library. A decompressor reads the file forward in
// large blocks and never holds more than its buffers, whatever the size of
// the archive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace ostrel {

enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// Bytes at the start of a file that DetectCompression looks at.
inline constexpr size_t kCompressionMagicSize = 10;

// The compression whose magic begins the file; None for anything else,
// also for a head too short to tell.
Compression DetectCompression(std::span<const unsigned char> head);

// As the tools call it: "gzip", "bzip2", "xz", "zstd"; empty for None.
std::string_view CompressionName(Compression compression);

class Decompressor {
public:
    enum class Status {
        Ok,          // bytes arrived
        End,         // the compressed data ended whole; nothing more comes
        Corrupt,     // the data is broken, fails its check, or the file ends inside it
        ReadFailed,  // the file could not be read
    };

    // Reads the file open at `fd` from its first byte; the descriptor stays
    // the caller's. Nothing when the library cannot start.
    static std::unique_ptr<Decompressor> Make(Compression compression, int fd);
    virtual ~Decompressor();
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Fills `out` as far as the data goes; `got` tells how far. Ok whenever
    // bytes arrived; once End, Corrupt or ReadFailed is told it stays.
    Status Decode(unsigned char* out, size_t count, size_t& got);

    // Bytes of the file read and decoded so far.
    int64_t Consumed() const { return m_consumed; }

protected:
    // One step of the library over the input and output it is given.
    enum class Step {
        Going,      // moved on, or needs more input
        StreamEnd,  // a compressed stream ended
        Broken,     // the data cannot be decoded
    };
    struct Window {
        const unsigned char* in;
        size_t inLeft;
        unsigned char* out;
        size_t outLeft;
        bool inputEnds;  // no input follows what is given
    };

    // `magic` begins each of several streams that the library decodes one
    // at a time; empty when the library goes on from one to the next itself.
    Decompressor(int fd, std::span<const unsigned char> magic);
    virtual Step Run(Window& window) = 0;
    // Makes the library ready for another stream.
    virtual bool Restart() = 0;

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
    bool m_fileEnded = false;
    bool m_betweenStreams = false;
    Status m_status = Status::Ok;
};

}  // namespace ostrel
