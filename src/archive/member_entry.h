#pragma once
// What the writers hand to a header writer: one file as it is to be stored,
// of any kind the formats hold.

#include <string>

#include "platform/member_stat.h"

namespace ostrel {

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
};

}  // namespace ostrel
