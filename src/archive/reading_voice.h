#pragma once
// What the passes that walk an archive make of the member reader's outcomes:
// the listing, extraction and Append's search for the end each say it in
// their own words, all of them here.

#include <string>

#include "archive/archive_format.h"
#include "archive/member_reader.h"

namespace ostrel {

enum class ReadingPass { Listing, Extraction, Append };

struct PassStep {
    bool takesMember = false;  // the member read is the pass's to use; else it stops
    std::string message;       // shown when not empty
};

// The step of `pass` after Next gave `outcome`, `members` members into the
// archive at `path`; a message names the archive when the path is given.
PassStep StepFor(ReadingPass pass, ReadOutcome outcome, CutPlace cut, const ArchiveFormat& format,
                 int members, const std::string& path);

// The end record's outcome once the compressed data after it has been
// checked to its end: a fault there is the archive's.
ReadOutcome CheckedEnd(ReadOutcome outcome, ArchiveStream& stream);

}  // namespace ostrel
