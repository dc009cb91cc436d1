#pragma once
// Gathering the names of the files of the current directory that match the
// Files text of the Write Archive dialog.

#include <string>
#include <vector>

#include "platform/framework.h"

namespace ostrel {

// The names of the last gathering, refilled for each directory a writer
// visits. A writer finishes with it before it descends.
extern std::vector<std::string> g_fileNames;
// Beside each name, whether the search saw a regular file there.
extern std::vector<bool> g_fileIsRegular;

// The patterns of a Files text: a space ends a pattern, and the spaces and
// tabs after it are passed over. A leading space gives an empty first
// pattern, which finds nothing.
std::vector<std::string> SplitPatterns(const std::string& text);

// Fills g_fileNames with the files of the current directory of every kind
// but directories (links, FIFOs, sockets and devices too, and hidden ones)
// that match each pattern in turn, sorted by name within a pattern's group;
// a file that matches two patterns comes twice. True when at least one name
// was found.
BOOL GatherFiles(const std::string& text);

}  // namespace ostrel
