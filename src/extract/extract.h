#pragma once
// The extraction of each format family, tar and cpio, below the current
// directory: the members the Read options and the listing choose, or every
// member in one walk over the archive.

#include <cstdint>

namespace ostrel {

class ArchiveStream;
class COstrelDoc;
struct ArchiveFormat;

// Writes the listed members that the document's Read options choose below
// the current directory, from the stream's start.
void CpioExtract(COstrelDoc& doc, ArchiveStream& stream);
void TarExtract(COstrelDoc& doc, ArchiveStream& stream);

// The extraction of the family that serves `format`.
using ExtractOperation = void (*)(COstrelDoc& doc, ArchiveStream& stream);
ExtractOperation ExtractionOf(const ArchiveFormat& format);

// Extraction of every member in one walk over the archive, as tar does: no
// listing is read first and none is kept, so memory does not grow with the
// member count. The member reader, the checks and the messages are those of
// the listing and of Read; the Read options are the document's. Extracts
// below the current directory from the stream's start; the entries
// extracted.
int64_t ExtractEveryMember(COstrelDoc& doc, const ArchiveFormat& archive, ArchiveStream& stream);

}  // namespace ostrel
