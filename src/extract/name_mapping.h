#pragma once
// Member paths as names below the target directory: the whole-path rules
// that keep every name inside it, and the two forms of one component, the
// 8.3 cut and the whole name.

#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

// One component cut to 8.3: up to 8 characters before its first dot, white
// space dropped, then a dot and up to 3 characters after its last dot. A
// UTF-8 sequence counts as one character and is never split.
std::string ShortComponent(std::string_view component);

// The whole-path rules of the 8.3 form: leading dots skipped, ":" dropped,
// "/" and "\" both separate, empty components dropped, a trailing "/" kept.
// Each non-empty component goes through `mapComponent`, and the results are
// joined by "/".
std::string MapPath(std::string_view path,
                    const std::function<std::string(std::string)>& mapComponent);

// Long names: every component kept byte for byte; "/" and "\" separate,
// and empty, "." and ".." components are dropped, so that nothing leads out
// of the target; a trailing "/" kept.
std::string KeepPath(std::string_view path);

// A member path as a name below the current directory: kept whole with long
// names, else in the 8.3 form, one component at a time.
void MapMemberPath(std::string& path, bool keepLongNames);
void MapNameComponent(std::string& component);

// Makes every missing directory of a member path below the current
// directory; the current directory stays where it was.
void MakeMemberDirectories(std::string path);

}  // namespace ostrel
