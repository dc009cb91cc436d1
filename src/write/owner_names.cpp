/*
 * Turns user and group numbers into names through the system's databases, keeping each answer, an
 * empty one too, in a map that later calls read.
 */
#include "write/owner_names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace ostrel {

namespace {

std::vector<char> LookupBuffer()
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(size > 0 ? static_cast<size_t>(size) : 16384);
}

std::string UserName(uint32_t uid)
{
    std::vector<char> buffer = LookupBuffer();
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup and a number without an entry both give an empty name. The strings of a
    // found entry lie in buffer, so the name is copied out before the buffer goes.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return "";
    return found->pw_name;
}

std::string GroupName(uint32_t gid)
{
    std::vector<char> buffer = LookupBuffer();
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return "";
    return found->gr_name;
}

template <typename Lookup>
const std::string& Cached(std::map<uint32_t, std::string>& names, uint32_t id, Lookup lookup)
{
    auto it = names.find(id);
    if (it == names.end())
        it = names.emplace(id, lookup(id)).first;
    // Map elements stay where they are, so the reference holds while further names are added.
    return it->second;
}

}  // namespace

const std::string& OwnerNames::User(uint32_t uid) { return Cached(m_users, uid, UserName); }

const std::string& OwnerNames::Group(uint32_t gid) { return Cached(m_groups, gid, GroupName); }

}  // namespace ostrel
