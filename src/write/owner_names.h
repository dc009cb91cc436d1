#pragma once
// The names of the owners and groups of the files a Write stores, looked up
// once each.

#include <cstdint>
#include <map>
#include <string>

namespace ostrel {

class OwnerNames {
public:
    // Empty when the system has no name for the number.
    const std::string& User(uint32_t uid);
    const std::string& Group(uint32_t gid);

private:
    std::map<uint32_t, std::string> m_users;
    std::map<uint32_t, std::string> m_groups;
};

}  // namespace ostrel
