/*
 * Searches the current directory once for each pattern and leaves the names and their regular-file
 * flags in two globals that stay in step, index for index.
 */
#include "write/gather.h"

#include "platform/file_services.h"

namespace ostrel {

std::vector<std::string> g_fileNames;
std::vector<bool> g_fileIsRegular;

std::vector<std::string> SplitPatterns(const std::string& text)
{
    std::vector<std::string> patterns;
    size_t start = 0;
    for (;;) {
        const size_t space = text.find(' ', start);
        if (space == std::string::npos) {
            patterns.push_back(text.substr(start));
            return patterns;
        }
        patterns.push_back(text.substr(start, space - start));
        // For "a  b" this moves start from 0 to 3, the "b". Blanks at the end of the text put
        // start at its size, so the next round adds one empty pattern and returns.
        start = text.find_first_not_of(" \t", space);
        if (start == std::string::npos)
            start = text.size();
    }
}

BOOL GatherFiles(const std::string& text)
{
    g_fileNames.clear();
    g_fileIsRegular.clear();
    for (const std::string& pattern : SplitPatterns(text)) {
        if (pattern.empty())
            continue;
        // The search sorts what it finds by name.
        for (const DirEntry& entry : FindFiles("", pattern, kFindFiles | kFindOthers | kFindHidden | kFindNamesOnly))
        {
            g_fileNames.push_back(entry.name);
            g_fileIsRegular.push_back(entry.isRegular);
        }
    }
    return g_fileNames.empty() ? 0 : 1;
}

}  // namespace ostrel
