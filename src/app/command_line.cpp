#include "app/command_line.h"

#include <string_view>

#include "resources/resources.h"

namespace ostrel {

namespace {

struct Option {
    std::string_view name;
    CommandLine::Request request;
};

// The options, each a request of its own.
constexpr Option kOptions[] = {
    {"--help", CommandLine::Request::Help},
    {"--version", CommandLine::Request::Version},
};

const Option* FindOption(std::string_view arg)
{
    for (const Option& option : kOptions)
        if (option.name == arg)
            return &option;
    return nullptr;
}

CommandLine UsageError(const std::string& arg)
{
    CommandLine line;
    line.request = CommandLine::Request::UsageError;
    line.error = msg::UnknownOption(arg);
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    bool options = true;
    bool haveArchive = false;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg.starts_with('-')) {
            const Option* option = FindOption(arg);
            if (!option)
                return UsageError(arg);
            line = CommandLine{};
            line.request = option->request;
            return line;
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
