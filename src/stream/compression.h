#pragma once
// Compressed archives, written as a stream: gzip, bzip2, xz and zstd, each
// through its reference library at the level its own tool takes by
// default. What is given is compressed in blocks and written to the file;
// memory stays that of the library, whatever the size of the archive.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "stream/decompression.h"

namespace ostrel {

// The compression that an archive's name asks for by its last extension
// (".gz" and ".tgz", ".bz2" and ".tbz2", ".xz" and ".txz", ".zst" and
// ".tzst", in any case); None for any other name.
Compression CompressionOfName(std::string_view name);

class Compressor {
public:
    // Writes to the file open at `fd`, which stays the caller's, from where
    // it stands. Nothing for None, or when the library cannot start.
    static std::unique_ptr<Compressor> Make(Compression compression, int fd);
    virtual ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Compresses the bytes; false when the file did not take the output
    // (errno tells why) or the library failed. A failure stays.
    bool Write(std::span<const unsigned char> data);
    // Ends the compressed data and writes out all of it.
    bool Finish();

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

    explicit Compressor(int fd);
    // One step of the library; `finish` once all input has been given.
    virtual Step Run(Window& window, bool finish) = 0;

private:
    bool Pump(std::span<const unsigned char> data, bool finish);
    bool WriteOut(size_t count);

    int m_fd;
    std::unique_ptr<unsigned char[]> m_output;
    size_t m_used = 0;  // compressed bytes in the output block, not yet written
    bool m_failed = false;
};

}  // namespace ostrel
