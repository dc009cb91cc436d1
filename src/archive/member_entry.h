#pragma once
// What the writers hand to a header writer: one file as it is to be stored,
// of any kind the formats hold.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/member_stat.h"

namespace ostrel {

// The bytes of a member that lie in the file, and where.
struct SparseRegion {
    int64_t offset = 0;
    int64_t size = 0;
    bool operator==(const SparseRegion&) const = default;
};

enum class EntryKind {
    File,
    Directory,
    Symlink,   // `link` holds the target, stored as it is
    HardLink,  // another name of a file already written: `link` names its member
    Fifo,
};

struct MemberEntry {
    std::string name;  // "/" between components; a directory's without a final "/"
    MemberStat stat;   // the whole mode, owner, group, size and times
    EntryKind kind = EntryKind::File;
    std::string link;
    // The owner's and the group's names; empty where the system has none.
    std::string uname;
    std::string gname;
    // A file with holes, written sparse where the format can: the regions
    // that hold its data, in order, the last an empty one at its end.
    std::vector<SparseRegion> sparse;
};

}  // namespace ostrel
