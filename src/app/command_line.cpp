#include "app/command_line.h"

#include "resources/resources.h"

namespace ostrel {

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    bool options = true;
    bool haveArchive = false;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            return {CommandLine::Request::Help, {}, {}};
        } else if (options && arg == "--version") {
            return {CommandLine::Request::Version, {}, {}};
        } else if (!haveArchive) {
            line.archive = arg;
            haveArchive = true;
        } else {
            line.ignored.push_back(arg);
        }
    }
    return line;
}

std::string IgnoredArgumentsLine(const std::vector<std::string>& ignored)
{
    std::string line = msg::kIgnoredArguments;
    for (const std::string& arg : ignored)
        line += " " + arg;
    return line;
}

}  // namespace ostrel
