#pragma once
// Gzip, bzip2 and zstd written on several threads: the data is cut into
// blocks, which are compressed side by side and written in their order. A
// gzip file is then one member, each block primed with the 32 KiB before
// it and ended on a byte boundary, as pigz writes it; a bzip2 file is a
// stream a block, one after the other, as pbzip2 writes it; a zstd file a
// frame a block, as pzstd writes it, so that frames decode side by side.

#include <memory>

#include <zstd.h>

#include "stream/compression.h"

namespace ostrel {

// Nothing for another compression, or when the library cannot start.
std::unique_ptr<Compressor> MakeBlockCompressor(Compression compression, int fd, unsigned threads);

// A zstd context at the level and with the check of the data that zstd
// gives by default, the caller's to free; null when the library cannot
// start.
ZSTD_CCtx* MakeZstdContext();

}  // namespace ostrel
