#include "resources/desktop_resources.h"

namespace ostrel::msg {

std::string ExtractedInto(const std::string& archive, const std::string& where)
{
    return archive + ": extracted into " + where;
}

}  // namespace ostrel::msg
