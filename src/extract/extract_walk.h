#pragma once
// Extraction of every member in one walk over the archive, as tar does: no
// listing is read first and none is kept, so memory does not grow with the
// member count. The member reader, the checks and the messages are those of
// the listing and of Read; the Read options are the document's.

#include <cstdint>

namespace ostrel {

class ArchiveStream;
class COstrelDoc;
struct ArchiveFormat;

// Extracts below the current directory from the stream's start; the
// entries extracted.
int64_t ExtractEveryMember(COstrelDoc& doc, const ArchiveFormat& archive, ArchiveStream& stream);

}  // namespace ostrel
