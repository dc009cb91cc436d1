#include "extract/name_mapping.h"

#include <string>

#include "platform/file_services.h"

namespace ostrel {

namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Bytes of the character at text[at]: a UTF-8 lead byte with the
// continuation bytes that follow it; any other byte alone.
size_t Utf8Length(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // Tested from the highest lead byte down: 0xC3 expects 2 bytes, 0xE2 expects 3. A sequence
    // broken off early gives the bytes that are there, and the result is at least 1, so the loops
    // that step by it move on.
    const size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t length = 1;
    while (length < expected && at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

}  // namespace

std::string ShortComponent(std::string_view component)
{
    // Counted in characters: a UTF-8 sequence is one, and never cut.
    std::string result;
    size_t characters = 0;
    // "My Long Document.text" gives "MyLongDo" here: blanks are passed over without being counted,
    // and the ninth character ends the loop.
    for (size_t at = 0; at < component.size();) {
        const size_t length = Utf8Length(component, at);
        const char c = component[at];
        if (IsWhiteSpace(c)) {
            at += length;
            continue;
        }
        if (c == '.' || characters == kBaseLength)
            break;
        result.append(component.substr(at, length));
        ++characters;
        at += length;
    }
    // Searched in the whole component, not from where the loop stopped, so "archive.tar.gz"
    // becomes "archive.gz". A component without a dot gets none.
    const size_t lastDot = component.rfind('.');
    if (lastDot != std::string_view::npos) {
        result += '.';
        const std::string_view extension = component.substr(lastDot + 1);
        size_t at = 0;
        // Here `taken` counts characters and `at` counts bytes, so three accented letters are kept
        // whole.
        for (size_t taken = 0; at < extension.size() && taken < kExtensionLength; ++taken)
            at += Utf8Length(extension, at);
        result.append(extension.substr(0, at));
    }
    return result;
}

std::string MapPath(std::string_view path,
                    const std::function<std::string(std::string)>& mapComponent)
{
    std::string result;
    std::string component;
    auto flush = [&] {
        if (component.empty())
            return;
        const std::string mapped = mapComponent(component);
        if (!result.empty())
            result += '/';
        result += mapped;
        component.clear();
    };
    // "../up/a" starts at its first slash and comes out as "up/a". A path of dots alone has no
    // start, and an empty piece is walked instead.
    const size_t start = path.find_first_not_of('.');
    for (char c : path.substr(start == std::string_view::npos ? path.size() : start)) {
        if (c == '/' || c == '\\')
            flush();
        else if (c != ':')
            component += c;
    }
    // No component pending means the path ended in a separator; the slash is added here and the
    // flush below does nothing. Otherwise that flush writes the last component. An empty result
    // gets no slash, so "/" does not come out as an absolute path.
    if (component.empty() && !result.empty())
        result += '/';
    flush();
    return result;
}

std::string KeepPath(std::string_view path)
{
    std::string result;
    size_t start = 0;
    // "/etc/../a//b/" gives "etc/a/b", and the step after the loop adds the final slash. At the
    // last component `end` is the path's size, so the next start lies beyond it and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (!component.empty() && component != "." && component != "..") {
            if (!result.empty())
                result += '/';
            result.append(component);
        }
        start = end + 1;
    }
    // A directory member's trailing "/" stays.
    if (!result.empty() && !path.empty() && (path.back() == '/' || path.back() == '\\'))
        result += '/';
    return result;
}

void MapMemberPath(std::string& path, bool keepLongNames)
{
    if (keepLongNames) {
        path = KeepPath(path);
        return;
    }
    path = MapPath(path, [](std::string component) {
        MapNameComponent(component);
        return component;
    });
}

void MapNameComponent(std::string& component) { component = ShortComponent(component); }

void MakeMemberDirectories(std::string path)
{
    // The mapped name says where each directory goes, a hidden one too:
    // nothing of it is dropped again here. Each one is made and entered as
    // a real directory, never through a link, and the walk ends at one
    // that cannot be entered.
    DirCache(DirHandle::Current()).Reach(path, true);
}

}  // namespace ostrel
