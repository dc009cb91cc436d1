#pragma once
// What a Write that was killed left beside an archive.

#include <string>

namespace ostrel {

// Deals with what a Write that was killed left beside the archive at
// `path`, before it is opened: asks whether to undo an unfinished Append.
void RecoverUnfinishedWrite(const std::string& path);

}  // namespace ostrel
