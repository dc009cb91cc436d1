#pragma once
// The tree of every kind a folder holds that the writers are tried on, and
// the compressions of Create.

#include <cstdint>
#include <fstream>
#include <span>
#include <string>

#include "stream/compression.h"
#include "stream/decompression.h"
#include "resources/write_resources.h"
#include "support/fixtures.h"

namespace ostrel::test {

inline const std::string kLong300Dir = "long300/" + std::string(200, 'm');
inline const std::string kLong300 = kLong300Dir + "/" + std::string(91, 'k');
inline constexpr int64_t kSparseSize = (int64_t{8} << 30) + 1;

// Makes, in the current directory: an empty directory, nested ones (one of
// mode 0750), a symbolic link to a file, a dangling one and an absolute
// one, a hard link pair (setuid), a FIFO, names with spaces and UTF-8, a
// path of 300 bytes and "sparse", 8 GiB and a byte with "end" at its end.
inline std::string WriteTreeCommand()
{
    return "mkdir -p empty nested/deeper " + Quote(kLong300Dir) + " && "
           "printf 'spaced\\n' > 'a file with spaces.txt' && "
           "printf 'utf\\n' > '\xc3\xbcn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9.txt' && "
           "printf 'leaf\\n' > nested/deeper/leaf.txt && chmod 0750 nested/deeper && "
           "head -c 70000 /dev/urandom > " + Quote(kLong300) + " && "
           "printf 'linked\\n' > hard1 && ln hard1 hard2 && chmod 4755 hard1 && "
           "ln -s 'a file with spaces.txt' link && ln -s nowhere/at/all dangling && "
           "ln -s /etc/hostname abs && mkfifo -m 0640 fifo && "
           "truncate -s " + std::to_string(kSparseSize) + " sparse && "
           "printf 'end' | dd status=none of=sparse bs=1 seek=" +
           std::to_string(kSparseSize - 3) + " conv=notrunc";
}

// Each compression of Create: the button, the tool that undoes it, and the
// first bytes of what it writes.
struct CompressionCase {
    const char* what;
    int button;
    std::string undo;
    Compression magic;
};

inline const CompressionCase kCompressions[] = {
    {"none", IDC_WRITE_NONE, "cat", Compression::None},
    {"gzip", IDC_WRITE_GZIP, "gzip -dc", Compression::Gzip},
    {"bzip2", IDC_WRITE_BZIP2, "bzip2 -dc", Compression::Bzip2},
    {"xz", IDC_WRITE_XZ, "xz -dc", Compression::Xz},
    {"zstd", IDC_WRITE_ZSTD, "zstd -dcq", Compression::Zstd},
};

// By its first bytes alone: the file may be gigabytes.
inline Compression CompressionOfFile(const std::string& path)
{
    unsigned char head[kCompressionMagicSize] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(head), sizeof head);
    return DetectCompression(std::span(head, static_cast<size_t>(file.gcount())));
}

}  // namespace ostrel::test
