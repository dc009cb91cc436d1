#include "extract/open_member.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "archive/archive_format.h"
#include "archive/member_reader.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "archive/reading_voice.h"
#include "archive/tar_header.h"
#include "extract/extract_into.h"
#include "extract/name_mapping.h"
#include "platform/file_services.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "platform/private_folder.h"
#include "resources/desktop_resources.h"
#include "resources/resources.h"
#include "resources/write_resources.h"

namespace ostrel {

namespace {

// The members of listing lines, ascending, read afresh from the archive;
// nothing when they cannot all be read (the reason shown).
std::optional<std::vector<ArchiveMember>> ReadMembers(COstrelDoc& doc, const std::vector<int>& lines)
{
    const ArchiveFormat* format = FindFormat(doc.m_nArchiveType);
    // An unknown format gives a null stream as well, so the one test below covers both and
    // `format` can be used after it.
    auto stream = format ? doc.OpenListedArchive(ArchiveStream::Mode::Read) : nullptr;
    if (!stream)
        return std::nullopt;
    auto reader = format->MakeReader(*stream);
    std::vector<ArchiveMember> members;
    ArchiveMember member;
    int index = -1;
    for (int line : lines) {
        while (index < line) {
            const ReadOutcome outcome = reader->Next(member);
            const PassStep step = StepFor(ReadingPass::Extraction, outcome, reader->Cut(), *format,
                                          index + 1, doc.m_strArchive);
            // A step can carry a message and still take the member, so the two are tested apart.
            if (!step.message.empty())
                ThePlatform().MessageBox(step.message);
            if (!step.takesMember)
                return std::nullopt;
            ++index;
        }
        members.push_back(member);
    }
    return members;
}

// Any one of three signs is enough: the mode's file type, tar's type flag, or a name ending in
// "/", since tar modes often hold permission bits alone.
bool IsDirectory(const ArchiveMember& member)
{
    return (member.stat.mode & 0170000) == kModeDirectory || member.typeFlag == kTarTypeDirectory ||
           (!member.name.empty() && member.name.back() == '/');
}

bool IsSymlink(const ArchiveMember& member)
{
    return member.typeFlag == '2' || (member.stat.mode & kModeTypeMask) == kModeSymlink;
}

bool CouldRun(const std::string& name, uint32_t mode)
{
    const std::string suffix = ".desktop";
    return (mode & 0111) != 0 ||
           (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// A link's own mode lets anyone run it, but it is opened only where it
// leads inside the member's folder, and only the folders made for it are
// there.
bool CouldRun(const ArchiveMember& member)
{
    return !IsDirectory(member) && !IsSymlink(member) && CouldRun(member.name, member.stat.mode);
}

// Asked, No by default, before a program is opened.
bool OpenAProgram(const ArchiveMember& member)
{
    return ThePlatform().MessageBox(msg::WithPath(msg::kIsAProgram, ListingLine(member.name, member.stat, false)),
                                    MsgType::YesNoDefaultNo) == IDYES;
}

// Where extraction with names whole puts a member, below the folder.
std::string WholePath(const ArchiveMember& member)
{
    std::string name = member.name;
    MapMemberPath(name, true);
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

std::optional<std::string> NewFolder(PrivateFolder& folder)
{
    auto made = folder.NewFolder();
    if (!made)
        ThePlatform().MessageBox(msg::kCantMakePrivateFolder + std::strerror(errno));
    return made;
}

// A symbolic link that the archive made leads out of it where what it
// names, all links followed, is not inside the folder it was extracted to.
// Its target is shown then; nothing when it leads inside.
std::optional<std::string> LinkOutside(const std::string& path, const std::string& folder)
{
    const std::optional<FileStatus> made = LStatPath(path);
    if (!made || (made->mode & kModeTypeMask) != kModeSymlink)
        return std::nullopt;
    const std::optional<std::string> top = ResolvedPath(folder);
    const std::optional<std::string> leads = ResolvedPath(path);
    if (top && leads && leads->compare(0, top->size(), *top) == 0 &&
        (leads->size() == top->size() || (*leads)[top->size()] == '/'))
        return std::nullopt;
    return ReadLinkTarget(path).value_or("");
}

std::string LinkOutsideText(const std::string& name, const std::string& target)
{
    std::string text = msg::kLinkOutsideArchive;
    const size_t first = text.find("%s");
    text.replace(first, 2, name);
    return text.replace(text.find("%s", first + name.size()), 2, target);
}

}  // namespace

void OpenMember(COstrelDoc& doc, int line, PrivateFolder& folder)
{
    if (!doc.ListingShown() || line < 0 || line >= doc.View()->m_listBox->GetCount())
        return;
    const auto members = ReadMembers(doc, {line});
    if (!members)
        return;
    const ArchiveMember& member = members->front();
    if (CouldRun(member) && !OpenAProgram(member))
        return;
    const auto into = NewFolder(folder);
    if (!into)
        return;
    if (!ExtractLinesInto(doc, {line}, *into))
        return;
    const std::string path = *into + "/" + WholePath(member);
    // A member that was not made has been reported by the extraction, which
    // made no folder on the way to it through a link.
    if (!PathExists(path))
        return;
    if (const std::optional<std::string> target = LinkOutside(path, *into)) {
        ThePlatform().MessageBox(LinkOutsideText(member.name, *target));
        return;
    }
    ThePlatform().OpenWithDesktop(path);
}

std::vector<std::string> ExtractForDrag(COstrelDoc& doc, PrivateFolder& folder)
{
    if (!doc.ListingShown())
        return {};
    const std::vector<int> lines = doc.View()->m_listBox->GetSelItems();
    if (lines.empty())
        return {};
    const auto members = ReadMembers(doc, lines);
    if (!members)
        return {};
    const auto into = NewFolder(folder);
    if (!into || !ExtractLinesInto(doc, lines, *into))
        return {};
    std::vector<std::string> names;
    for (const ArchiveMember& member : *members)
        if (std::string name = WholePath(member); !name.empty())
            names.push_back(std::move(name));
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        const bool held = std::any_of(names.begin(), names.end(), [&](const std::string& other) {
            return name.size() > other.size() && name.compare(0, other.size(), other) == 0 &&
                   name[other.size()] == '/';
        });
        const std::string path = *into + "/" + name;
        if (!held && PathExists(path) &&
            std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

}  // namespace ostrel
