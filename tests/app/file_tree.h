#pragma once
// A folder's contents as the command-line tests compare them.

#include <filesystem>
#include <map>
#include <string>

#include "support/fixtures.h"

namespace ostrel::test {

// Every entry below `root`: files with their bytes, folders with "/".
inline std::map<std::string, std::string> FileTree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        tree[entry.is_directory() ? name + "/" : name] = entry.is_directory() ? "" : ReadFile(entry.path().string());
    }
    return tree;
}

}  // namespace ostrel::test
