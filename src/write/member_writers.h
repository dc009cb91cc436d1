#pragma once
// The member writers of each format family, tar and cpio.

#include "platform/framework.h"

namespace ostrel {

class ArchiveStream;
class COstrelDoc;
struct ArchiveFormat;

// The matching files of the current directory and, when descending, of its
// subdirectories, as the document's Write options say. False when the
// write failed (message shown).
BOOL CpioWriteFiles(COstrelDoc& doc, ArchiveStream& stream);
BOOL TarWriteFiles(COstrelDoc& doc, ArchiveStream& stream);

// The member writer of the family that serves `format`.
using WriteFilesOperation = BOOL (*)(COstrelDoc& doc, ArchiveStream& stream);
WriteFilesOperation WriterOf(const ArchiveFormat& format);

}  // namespace ostrel
