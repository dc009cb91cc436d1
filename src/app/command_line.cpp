/*
 * Turns the program's arguments into one CommandLine that says what to run and on which paths.
 * ParseCommandLine first tries the leading argument as a file manager's action and hands the rest
 * to ParseAction; otherwise it walks the arguments for options, the archive and extras. A mistake
 * comes back as a request of its own with its message, so nothing is printed here. The two tables
 * drive both the parsing and the lists of names.
 */
#include "app/command_line.h"

#include <span>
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

// The actions for file managers: every argument after one is a path, but
// for a "--" before them; --extract-to and --compress take the first.
constexpr Option kActions[] = {
    {"--extract-here", CommandLine::Request::ExtractHere},
    {"--extract-to", CommandLine::Request::ExtractTo},
    {"--compress", CommandLine::Request::Compress},
};

// The match is exact, with no abbreviations. The pointer is into a static table, so it stays valid
// after the call; null means that arg is no action.
const Option* FindAction(std::string_view arg)
{
    for (const Option& action : kActions)
        if (action.name == arg)
            return &action;
    return nullptr;
}

CommandLine ActionError(const std::string& error)
{
    CommandLine line;
    line.request = CommandLine::Request::UsageError;
    line.error = error;
    return line;
}

// "--extract-to out a.tar b.tar" gives the target "out" and two files; "--compress new.tar" leaves
// no files and ends as a usage error. A path may begin with "-" here even without the "--".
CommandLine ParseAction(const Option& action, std::vector<std::string>::const_iterator arg,
                        std::vector<std::string>::const_iterator end)
{
    CommandLine line;
    line.request = action.request;
    if (arg != end && *arg == "--")
        ++arg;
    if (action.request != CommandLine::Request::ExtractHere) {
        if (arg == end)
            return ActionError(msg::ActionNeeds(std::string(action.name)));
        line.target = *arg++;
    }
    line.files.assign(arg, end);
    if (line.files.empty())
        return ActionError(msg::ActionNeeds(std::string(action.name)));
    return line;
}

const Option* FindOption(std::string_view arg)
{
    for (const Option& option : kOptions)
        if (option.name == arg)
            return &option;
    return nullptr;
}

std::vector<std::string> NamesOf(std::span<const Option> options)
{
    std::vector<std::string> names;
    for (const Option& option : options)
        names.emplace_back(option.name);
    return names;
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
    // A flag of its own, since an empty argument also counts as the archive and could not be told
    // from none.
    bool haveArchive = false;
    // Only the first argument can be an action: in "a.tar --extract-here" it is an unknown option.
    if (!args.empty())
        if (const Option* action = FindAction(args.front()))
            return ParseAction(*action, args.begin() + 1, args.end());
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg.starts_with('-')) {
            const Option* option = FindOption(arg);
            if (!option)
                return UsageError(arg);
            // Starts afresh to drop an archive already read: "a.tar --help" asks for Help alone.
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

std::vector<std::string> OptionNames() { return NamesOf(kOptions); }

std::vector<std::string> ActionNames() { return NamesOf(kActions); }

std::string IgnoredArgumentsLine(const std::vector<std::string>& ignored)
{
    std::string line = msg::kIgnoredArguments;
    for (const std::string& arg : ignored)
        line += " " + arg;
    return line;
}

}  // namespace ostrel
