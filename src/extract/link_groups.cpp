/*
 * Decides which name of a multiply linked cpio file holds the data and which names are linked to
 * it. Two maps must agree: m_groups by device and inode, and m_waitingNames from a waiting name
 * back to its group. A member has to be counted by CountName before its other calls, because
 * ForgetIfPlaced compares names seen with links expected. EndRun hands back the unfilled groups
 * and empties both maps.
 */
#include "extract/link_groups.h"

#include <algorithm>

#include "extract/member_kind.h"

namespace ostrel {

void LinkGroups::CountName(const ArchiveMember& member)
{
    if (member.stat.nlink <= 1 || CpioMemberKind(member.stat.mode) != MemberKind::File)
        return;
    Group& group = m_groups[KeyOf(member)];
    ++group.seen;
    group.links = member.stat.nlink;
}

std::optional<std::string> LinkGroups::HolderOf(const ArchiveMember& member)
{
    const Key key = KeyOf(member);
    const auto found = m_groups.find(key);
    if (found == m_groups.end() || found->second.holder.empty())
        return std::nullopt;
    // Copied first, because ForgetIfPlaced may erase the group that owns the string.
    std::string holder = found->second.holder;
    ForgetIfPlaced(key);
    return holder;
}

void LinkGroups::AwaitData(const ArchiveMember& member, const std::string& name)
{
    const Key key = KeyOf(member);
    m_groups[key].waiting.push_back(name);
    m_waitingNames.insert_or_assign(name, key);
}

std::vector<std::string> LinkGroups::HoldData(const ArchiveMember& member, const std::string& name)
{
    const Key key = KeyOf(member);
    Group& group = m_groups[key];
    group.holder = name;
    // The name may itself have been waiting, and must not be returned as a link to itself.
    std::erase(group.waiting, name);
    m_waitingNames.erase(name);
    for (const std::string& waiting : group.waiting)
        m_waitingNames.erase(waiting);
    // Taken out of the group before ForgetIfPlaced, which may leave the reference to it dangling.
    std::vector<std::string> links = std::move(group.waiting);
    group.waiting.clear();
    ForgetIfPlaced(key);
    return links;
}

std::optional<std::string> LinkGroups::FirstAwaiting(const ArchiveMember& member) const
{
    if (member.stat.nlink <= 1 || member.dataSize == 0)
        return std::nullopt;
    const auto found = m_groups.find(KeyOf(member));
    if (found == m_groups.end() || !found->second.holder.empty() || found->second.waiting.empty())
        return std::nullopt;
    return found->second.waiting.front();
}

void LinkGroups::ReleaseName(const std::string& name)
{
    if (m_waitingNames.empty())
        return;
    const auto found = m_waitingNames.find(name);
    if (found == m_waitingNames.end())
        return;
    // Both maps drop the name, so a later HoldData cannot return it for linking over the newer
    // entry.
    if (const auto group = m_groups.find(found->second); group != m_groups.end())
        std::erase(group->second.waiting, name);
    m_waitingNames.erase(found);
}

bool LinkGroups::AwaitingLaterData() const
{
    return std::any_of(m_groups.begin(), m_groups.end(), [](const auto& entry) {
        const Group& group = entry.second;
        // With three links and two empty names seen, the third may still bring data; once it is
        // counted, nothing more can come.
        return group.holder.empty() && !group.waiting.empty() && group.seen < group.links;
    });
}

std::vector<LinkGroups::Unfilled> LinkGroups::EndRun()
{
    std::vector<Unfilled> unfilled;
    for (auto& [key, group] : m_groups)
        if (group.holder.empty() && !group.waiting.empty())
            unfilled.push_back({std::move(group.waiting), group.seen >= group.links});
    m_groups.clear();
    m_waitingNames.clear();
    return unfilled;
}

// Nothing later needs a group whose names have all come with its data
// placed.
void LinkGroups::ForgetIfPlaced(const Key& key)
{
    // A holder with two of three names seen stays, since the third must still find it.
    const auto found = m_groups.find(key);
    if (found != m_groups.end() && !found->second.holder.empty() &&
        found->second.waiting.empty() && found->second.seen >= found->second.links)
        m_groups.erase(found);
}

}  // namespace ostrel
