#pragma once
// The program's command line: the archive to open, or a request for the
// usage or the version, or a usage error.

#include <string>
#include <vector>

namespace ostrel {

struct CommandLine {
    // ExtractHere, ExtractTo and Compress run without the main window.
    enum class Request { Window, Help, Version, UsageError, ExtractHere, ExtractTo, Compress };
    Request request = Request::Window;
    // The first argument, whole: a path with blanks arrives as one argument.
    std::string archive;
    // The arguments after the archive; the program opens one archive.
    std::vector<std::string> ignored;
    // The one line that says what was wrong, for UsageError.
    std::string error;
    // ExtractTo's folder, or the archive that Compress makes.
    std::string target;
    // The archives to extract, or the files to compress.
    std::vector<std::string> files;
};

// args without the program's name. An argument that begins with "-" is an
// option, and one the program does not know is a usage error; after "--"
// every argument is a path.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The names of the options and of the actions, in the program's order, for
// the texts that list them.
std::vector<std::string> OptionNames();
std::vector<std::string> ActionNames();

// The one line that names the ignored arguments.
std::string IgnoredArgumentsLine(const std::vector<std::string>& ignored);

// What the program ends with after a usage error, as getopt's users do.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace ostrel
