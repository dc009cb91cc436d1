#pragma once

// The names of cpio files with several links, grouped by device and inode
// in the order the archive gives them. newc gives a file's data with its
// last name only and the others come empty, so the first name made with
// data holds it, names made before it wait empty to be linked to it, and a
// name passed over may bring the data for names taken before it. The
// groups decide which name is which; the extraction makes them on disk.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/member_reader.h"

namespace ostrel {

class LinkGroups {
public:
    // A group still without a holder when the run ends: its names made
    // empty, in the order met. When all of them came, the first holds the
    // file, which is empty, and the others become links to it; otherwise
    // its data was never read and they are copies of nothing.
    struct Unfilled {
        std::vector<std::string> names;
        bool complete = false;
    };

    // Every name of a file of several links that the reader meets, taken
    // or passed over, so that a group knows when all its names have come.
    void CountName(const ArchiveMember& member);
    // The name already made with the member's data; the member becomes a
    // link to it. Nothing when none holds it yet.
    std::optional<std::string> HolderOf(const ArchiveMember& member);
    // `name` was made empty, for the data of a later name of its file.
    void AwaitData(const ArchiveMember& member, const std::string& name);
    // `name` was made with the member's data: the names that waited for it,
    // to be linked to it.
    std::vector<std::string> HoldData(const ArchiveMember& member, const std::string& name);
    // The name taken earlier that the data of a member passed over belongs
    // to; nothing when the member brings no data a taken name waits for.
    std::optional<std::string> FirstAwaiting(const ArchiveMember& member) const;
    // A later member made its own entry at `name`: no data touches it.
    void ReleaseName(const std::string& name);
    // Some names wait for data that a member still to come may bring.
    bool AwaitingLaterData() const;
    // The groups still without a holder, in the order of their files.
    std::vector<Unfilled> EndRun();

private:
    using Key = std::pair<uint32_t, uint32_t>;  // device, inode
    struct Group {
        std::string holder;                // the name made with the data
        std::vector<std::string> waiting;  // names made empty, for the data to come
        int32_t seen = 0;                  // names of the group read so far
        int32_t links = 0;                 // names the group has in all
    };

    static Key KeyOf(const ArchiveMember& member) { return {member.stat.dev, member.stat.ino}; }
    void ForgetIfPlaced(const Key& key);

    std::map<Key, Group> m_groups;
    // The names waiting in groups, for a later member that takes one.
    std::unordered_map<std::string, Key> m_waitingNames;
};

}  // namespace ostrel
