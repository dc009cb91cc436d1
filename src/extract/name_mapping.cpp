#include "extract/name_mapping.h"

#include <string>

#include "archive/ostrel_doc.h"
#include "platform/file_services.h"

namespace ostrel {

namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string ShortComponent(std::string_view component)
{
    std::string result;
    for (char c : component) {
        if (IsWhiteSpace(c))
            continue;
        if (c == '.' || result.size() == kBaseLength)
            break;
        result += c;
    }
    const size_t lastDot = component.rfind('.');
    if (lastDot != std::string_view::npos) {
        result += '.';
        result += component.substr(lastDot + 1, kExtensionLength);
    }
    return result;
}

std::string LongComponent(std::string_view component)
{
    if (component == "." || component == "..")
        return ".";
    return std::string(component);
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
    const size_t start = path.find_first_not_of('.');
    for (char c : path.substr(start == std::string_view::npos ? path.size() : start)) {
        if (c == '/' || c == '\\')
            flush();
        else if (c != ':')
            component += c;
    }
    if (component.empty() && !result.empty())
        result += '/';
    flush();
    return result;
}

void COstrelDoc::MapMemberPath(std::string& path)
{
    path = MapPath(path, [this](std::string component) {
        MapNameComponent(component);
        return component;
    });
}

void COstrelDoc::MapNameComponent(std::string& component)
{
    component = m_bKeepLongNames ? LongComponent(component) : ShortComponent(component);
}

void COstrelDoc::MakeMemberDirectories(std::string path)
{
    if (m_nArchiveType == ARCHIVE_TAR && !path.empty() && path.back() == '/')
        path.pop_back();
    if (PathExists(path))
        return;
    const size_t start = path.find_first_not_of('.');
    path.erase(0, start == std::string::npos ? path.size() : start);
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    // Each component is made and entered as a real directory, never through
    // a link; one that can be neither leaves the walk where it stands.
    DirHandle at = DirHandle::Current();
    size_t begin = 0;
    while (begin < path.size()) {
        size_t slash = path.find('/', begin);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string component = path.substr(begin, slash - begin);
        at.MakeDir(component);
        if (DirHandle entered = at.Enter(component); entered.Valid())
            at = std::move(entered);
        begin = slash + 1;
    }
}

}  // namespace ostrel
