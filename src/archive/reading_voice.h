#pragma once
// What the passes that walk an archive make of the member reader's outcomes:
// the listing, extraction and Append's search for the end each say it in
// their own words, all of them here.

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "archive/member_reader.h"
#include "archive/shown_name.h"
#include "resources/resources.h"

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
ReadOutcome CheckDataAfterEnd(ReadOutcome outcome, ArchiveStream& stream);

// The damaged headers a walk passed, said once at its end: how many, and
// the first one as the listing shows its name, with where it begins.
class DamagedHeaders {
public:
    void Note(const std::string& name, int64_t at)
    {
        if (m_count++ == 0) {
            m_first = ShownName(name);
            m_firstAt = at;
        }
    }
    int Count() const { return m_count; }
    std::string Message(const std::string& path) const
    {
        return msg::DamagedHeaders(path, m_count, m_first, m_firstAt);
    }

private:
    int m_count = 0;
    std::string m_first;
    int64_t m_firstAt = 0;
};

}  // namespace ostrel
