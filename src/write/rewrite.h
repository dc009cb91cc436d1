#pragma once
// Writing an archive afresh from the one the listing shows: its members,
// all or all but some, copied byte for byte (extension records, long names
// and sparse maps go with their member) into a new archive beside it,
// compressed as it is. The caller goes on writing the new archive and puts
// it in place; until then the old one is untouched. Delete, and Append to a
// compressed archive, are made so.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "stream/archive_stream.h"
#include "write/archive_file.h"
#include "write/write_session.h"

namespace ostrel {

class COstrelDoc;

// A file that the Write must never take as a member: the archive, and
// what stands in for it while it is written.
void NoteArchive(WriteSession& session, const std::string& path);

// A new archive, made beside the file at `path` that it is to replace,
// compressed as asked; nothing, with the message shown, when it cannot be
// made.
std::unique_ptr<ArchiveStream> CreateBeside(const std::string& path, const ArchiveFormat& format,
                                            Compression compression, ReplacementFile& replacement,
                                            WriteSession& session);

// Whether the file at `path` holds compressed data.
bool IsCompressedFile(const std::string& path);

// The record size an archive was padded to: its members end at `end`, its
// end records take `records` bytes, and the file (its decoded bytes) is
// `length` long: a multiple of 512 that the length is made of and that
// leaves less than one such record after the end records, the writers'
// usual sizes first, else the smallest; 0 when the archive stops at its
// end records or before, or was padded to no size a writer uses.
int64_t PaddedRecordSize(int64_t end, int64_t records, int64_t length);

// The end records of `format` for an archive whose members end at `end`,
// padded with zeros to a multiple of `recordSize` (0: not padded).
std::string EndRecordsPadded(const ArchiveFormat& format, int64_t end, int64_t recordSize);

struct Rewritten {
    std::unique_ptr<ArchiveStream> stream;  // after the members copied
    int64_t recordSize = 0;                 // that the old archive was padded to
};

// Copies the members of the listed archive, but those of the listing lines
// in `dropped` (ascending), into a new archive made as `replacement`, in
// the archive's format and compression. The listing must have read the
// whole archive and found it sound: `unsound` is said otherwise. Nothing,
// with the message shown, when it fails, and nothing without a message when
// the user stopped it.
Rewritten RewriteMembers(COstrelDoc& doc, const std::vector<int>& dropped, const std::string& unsound,
                         ReplacementFile& replacement, WriteSession& session);

}  // namespace ostrel
