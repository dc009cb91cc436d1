#pragma once
// The program's command line: the archive to open, or a request for the
// usage or the version.

#include <string>
#include <vector>

namespace ostrel {

struct CommandLine {
    enum class Request { Window, Help, Version };
    Request request = Request::Window;
    // The first argument, whole: a path with blanks arrives as one argument.
    std::string archive;
    // The arguments after the archive; the program opens one archive.
    std::vector<std::string> ignored;
};

// args without the program's name. "--help" and "--version" are the only
// options; after "--" every argument is a path.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The one line that names the ignored arguments.
std::string IgnoredArgumentsLine(const std::vector<std::string>& ignored);

}  // namespace ostrel
