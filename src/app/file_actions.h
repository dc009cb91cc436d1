#pragma once
// The command line's actions for file managers: extract each archive beside
// itself or into a folder, or compress files into a new archive. They run
// on the platform installed, with nobody to ask.

#include <cstdint>
#include <optional>
#include <string>

#include "app/command_line.h"

namespace ostrel {

// The exit status: 0 when everything was done, 1 otherwise.
int RunFileAction(const CommandLine& line);

// The name of `name` in `dir` that nothing takes yet: the name itself, or
// with " (2)", " (3)", ... before a file's extension or after a folder's name.
std::string FreeName(const std::string& dir, const std::string& name, bool folder);

// An archive's file name without the suffixes that tell its format.
std::string ArchiveStem(const std::string& fileName);

// The format --compress writes for an archive's name: pax for .tar and
// compressed tar, odc for .cpio; nothing for any other name.
std::optional<int16_t> FormatOfArchiveName(const std::string& name);

}  // namespace ostrel
