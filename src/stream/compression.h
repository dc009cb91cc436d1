#pragma once
// Compressed archives, written as a stream: gzip, bzip2, xz and zstd, each
// through its reference library at the level its own tool takes by
// default, on all the cores there are. What is given is compressed in
// blocks and written to the file; memory stays bounded, whatever the size
// of the archive.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "stream/decompression.h"

namespace ostrel {

// The compression that an archive's name asks for by its last extension
// (".gz" and ".tgz", ".bz2" and ".tbz2", ".xz" and ".txz", ".zst" and
// ".tzst", in any case); None for any other name.
Compression CompressionOfName(std::string_view name);

// The name made to say `compression`: another compression's extension goes
// (".tgz" and its kin become ".tar"), and the compression's own is added,
// so that big.tar with gzip becomes big.tar.gz and big.tar.gz with none
// big.tar. A name that says it already stays as it is.
std::string NameForCompression(std::string_view name, Compression compression);

// The threads a compression takes: the cores this process may run on.
unsigned CompressionThreads();

class Compressor {
public:
    // Writes to the file open at `fd`, which stays the caller's, from where
    // it stands, on `threads` threads: one compresses on the caller's
    // thread as the data comes. Nothing for None, or when the library
    // cannot start.
    static std::unique_ptr<Compressor> Make(Compression compression, int fd,
                                            unsigned threads = CompressionThreads());
    virtual ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Compresses the bytes; false when the file did not take the output
    // (errno tells why) or the library failed. A failure stays.
    virtual bool Write(std::span<const unsigned char> data) = 0;
    // Ends the compressed data and writes out all of it.
    virtual bool Finish() = 0;
    // Restart points of the data, kept from now on as it is written, for
    // the passes that read it later; null for a compression that has none.
    virtual std::shared_ptr<const RestartPoints> KeepRestartPoints() { return nullptr; }

protected:
    Compressor() = default;
    // Writes all the bytes to the file; false with errno when it would not
    // take them.
    static bool WriteAll(int fd, std::span<const unsigned char> bytes);
};

}  // namespace ostrel
