#pragma once
// What extraction gives an entry after making it, beyond its data and mode:
// its owner and group when the program runs as the superuser, as GNU tar
// does for root, and its times to the nanosecond where the member has them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "extract/extract_report.h"
#include "platform/file_services.h"
#include "platform/member_stat.h"

namespace ostrel {

// The member's owner and times, as extraction keeps them until a directory
// has its contents.
struct OwnerAndTimes {
    uint32_t uid = 0, gid = 0;
    std::string uname, gname;
    int64_t atime = 0, mtime = 0;
    uint32_t atimeNsec = 0, mtimeNsec = 0;
};

OwnerAndTimes OwnerAndTimesOf(const MemberStat& st, const std::string& uname, const std::string& gname);

class OwnerRestorer {
public:
    // Owners are given only when the program runs as root.
    OwnerRestorer();
    explicit OwnerRestorer(bool superuser) : m_superuser(superuser) {}
    bool Superuser() const { return m_superuser; }

    // Gives the entry `name` of `parent` (a link itself, never followed)
    // its owner and group: by name where this system knows the name, else
    // by number; then, with `times`, access and modification time where
    // the seconds already set do not say all. What could not be given is
    // kept for Problems().
    void Give(const DirHandle& parent, const std::string& base, const std::string& shownName,
              const OwnerAndTimes& owner, bool times);
    // One text for the end of the run ("x.bin: owner out of range", a line
    // each, the first few); empty when every owner was given.
    std::string Problems() const;

private:
    uint32_t UserId(const OwnerAndTimes& owner);
    uint32_t GroupId(const OwnerAndTimes& owner);

    bool m_superuser;
    ShownLines m_problems;
    // Names looked up before, and what they gave: nothing when unknown.
    std::map<std::string, std::optional<uint32_t>> m_users, m_groups;
};

}  // namespace ostrel
