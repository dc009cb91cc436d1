/*
 * Applies a member's recorded times and, when run as superuser, its owner to an entry already
 * made. Give resolves user and group names through caches that last as long as the object. A
 * failed change of owner does not stop the run: it is added to m_problems, whose text Problems
 * returns.
 */
#include "extract/owners.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive/number_field.h"
#include "resources/read_resources.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// A name the system does not know is cached too, as an empty optional, so it is looked up only
// once.
template <typename Lookup>
std::optional<uint32_t> Looked(std::map<std::string, std::optional<uint32_t>>& cache, const std::string& name,
                               Lookup lookup)
{
    const auto [at, added] = cache.try_emplace(name);
    if (added)
        at->second = lookup(name);
    return at->second;
}

}  // namespace

OwnerAndTimes OwnerAndTimesOf(const MemberStat& st, const std::string& uname, const std::string& gname)
{
    return {st.uid, st.gid, uname, gname, st.atime, st.mtime, st.atimeNsec, st.mtimeNsec};
}

OwnerRestorer::OwnerRestorer() : m_superuser(::geteuid() == 0) {}

uint32_t OwnerRestorer::UserId(const OwnerAndTimes& owner)
{
    if (owner.uname.empty())
        return owner.uid;
    // The name wins over the number: a member with uid 1000 whose uname belongs to 1005 here gets
    // 1005, and keeps 1000 if the name is unknown.
    return Looked(m_users, owner.uname, [](const std::string& name) -> std::optional<uint32_t> {
               const struct passwd* found = ::getpwnam(name.c_str());
               return found ? std::optional<uint32_t>(found->pw_uid) : std::nullopt;
           }).value_or(owner.uid);
}

uint32_t OwnerRestorer::GroupId(const OwnerAndTimes& owner)
{
    if (owner.gname.empty())
        return owner.gid;
    return Looked(m_groups, owner.gname, [](const std::string& name) -> std::optional<uint32_t> {
               const struct group* found = ::getgrnam(name.c_str());
               return found ? std::optional<uint32_t>(found->gr_gid) : std::nullopt;
           }).value_or(owner.gid);
}

void OwnerRestorer::Give(const DirHandle& parent, const std::string& base, const std::string& shownName,
                         const OwnerAndTimes& owner, bool times)
{
    // Equal whole-second times, such as 1000 and 1000, are passed over; 1000 and 1001, or any
    // nanoseconds, are set here. Changing the owner afterwards does not disturb access or
    // modification times. AT_SYMLINK_NOFOLLOW makes both calls act on a link itself, not on its
    // target.
    if (times && (owner.atimeNsec != 0 || owner.mtimeNsec != 0 || owner.atime != owner.mtime)) {
        const struct timespec both[2] = {{static_cast<time_t>(owner.atime), static_cast<long>(owner.atimeNsec)},
                                         {static_cast<time_t>(owner.mtime), static_cast<long>(owner.mtimeNsec)}};
        ::utimensat(parent.Fd(), base.c_str(), both, AT_SYMLINK_NOFOLLOW);
    }
    if (!m_superuser)
        return;
    const uint32_t uid = UserId(owner);
    const uint32_t gid = GroupId(owner);
    std::string problem;
    // chown would take the largest id as "leave as it is".
    if (uid == kIdOutOfRange || gid == kIdOutOfRange)
        problem = shownName + msg::kOwnerOutOfRange;
    else if (::fchownat(parent.Fd(), base.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) != 0)
        problem = shownName + msg::kCantChangeOwner + ": " + std::strerror(errno);
    // An entry adds at most one problem, since an id out of range rules out the attempt to change
    // the owner.
    if (!problem.empty())
        m_problems.Add(std::move(problem));
}

std::string OwnerRestorer::Problems() const { return m_problems.Text(); }

}  // namespace ostrel
