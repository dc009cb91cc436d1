// Decodes arbitrary bytes as gzip twice, by one decoder in order and in
// stretches side by side (stretches of a few hundred bytes, so that small
// inputs have many): both give the same bytes, the same outcome and the
// same place up to which the data passed its checks. Bytes that do not
// begin as gzip are taken for the deflate data of a member.

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "fuzz_platform.h"
#include "stream/decode_ahead.h"
#include "stream/parallel_gunzip.h"

namespace {

using namespace ostrel;

struct Outcome {
    std::string bytes;
    Decompressor::Status status = Decompressor::Status::Ok;
    int64_t checked = 0;
};

Outcome ReadAll(DecodedSource& source)
{
    Outcome o;
    std::string buffer(3000, '\0');
    size_t got = 0;
    while ((o.status = source.Decode(reinterpret_cast<unsigned char*>(buffer.data()), buffer.size(), got)) ==
           Decompressor::Status::Ok) {
        o.bytes.append(buffer, 0, got);
        // A bomb of a few KiB is read far enough to compare.
        if (o.bytes.size() > (64u << 20))
            break;
    }
    o.checked = source.CheckedUpTo();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.compare(0, 3, "\x1f\x8b\x08") != 0)
        input = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + input;
    fuzz::MemoryFile file(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    const int fd = ::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    Outcome inOrder, sideBySide;
    {
        RestartPoints points;
        auto decoder = Decompressor::Make(Compression::Gzip, fd);
        decoder->KeepRestartPoints(&points);
        DecodeAhead ahead(std::move(decoder));
        inOrder = ReadAll(ahead);
    }
    {
        ParallelGunzip::Settings settings;
        settings.threads = 3;
        settings.stretch = 300;
        settings.memory = 4 << 20;
        settings.sizes.piece = 4096;
        settings.sizes.boundaryEvery = 8192;
        RestartPoints points;
        ParallelGunzip parallel(fd, static_cast<int64_t>(input.size()), &points, settings);
        sideBySide = ReadAll(parallel);
    }
    ::close(fd);
    const bool bombed = inOrder.bytes.size() > (64u << 20) || sideBySide.bytes.size() > (64u << 20);
    if (bombed) {
        const size_t common = std::min(inOrder.bytes.size(), sideBySide.bytes.size());
        if (inOrder.bytes.compare(0, common, sideBySide.bytes, 0, common) != 0)
            std::abort();
        return 0;
    }
    if (inOrder.bytes != sideBySide.bytes || inOrder.status != sideBySide.status ||
        inOrder.checked != sideBySide.checked)
        std::abort();
    return 0;
}
