/*
 * Builds one-line results: ExtractedInto("a.tar", "out") gives "a.tar: extracted into out".
 */
#include "resources/desktop_resources.h"

namespace ostrel::msg {

std::string ExtractedInto(const std::string& archive, const std::string& where)
{
    return archive + ": extracted into " + where;
}

std::string CompressedInto(const std::string& archive) { return "written: " + archive; }

}  // namespace ostrel::msg
