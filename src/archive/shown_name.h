#pragma once
// A member or file name as the listing, the clipboard and the log show it:
// valid UTF-8 stays as it is; control characters are escaped as GNU tar
// shows them (\n, \t, \r, \033) and so is every byte that is not part of
// valid UTF-8 (\377), so that one name is always one line of text and its
// bytes can be read back from what is shown. A backslash stays as it is.

#include <string>
#include <string_view>

namespace ostrel {

void AppendShownName(std::string& out, std::string_view name);
std::string ShownName(std::string_view name);

// Whether every byte is part of a valid UTF-8 sequence (ASCII included).
bool IsValidUtf8(std::string_view text);

}  // namespace ostrel
