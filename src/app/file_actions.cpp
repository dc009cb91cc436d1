/*
 * Carries out the command line's extract and compress actions with no window. RunFileAction builds
 * a FileActions, which holds a whole application attached to an in-memory form, and feeds it the
 * archives one by one, or all the files at once when compressing. The work goes through the
 * application's own document and commands, with the answers to its dialogs set on the platform
 * beforehand. FreeName picks the names for a new archive and for what ExtractHere leaves. Finish
 * turns the results, the platform's faults and a cancel into the exit status.
 */
#include "app/file_actions.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/memory_listing.h"
#include "app/ostrel_app.h"
#include "app/unattended_platform.h"
#include "archive/archive_format.h"
#include "archive/ostrel_doc.h"
#include "extract/extract_into.h"
#include "stream/compression.h"
#include "platform/file_services.h"
#include "platform/platform.h"
#include "platform/private_folder.h"
#include "resources/desktop_resources.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "write/write_dialog.h"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

constexpr int kAllDone = 0;
constexpr int kNotAllDone = 1;

// Uses lstat, so a dangling symbolic link also takes its name. Any failure of the call, not just a
// missing entry, counts as free.
bool Taken(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Moves `from` to a free name in `dir`, never over anything there: another
// program may make the name between the look and the move.
bool MoveToFreeName(const std::string& from, const std::string& dir, const std::string& name,
                    bool folder, std::string& moved)
{
    for (;;) {
        // Filled in before the move is known to succeed, so callers must go by the result and not
        // by whether moved is empty.
        moved = dir + "/" + FreeName(dir, name, folder);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // EEXIST means that the name was taken after FreeName looked, so the loop looks again; any
        // other error is reported and ends it.
        if (errno != EEXIST) {
            ThePlatform().MessageBox(msg::CantCreate(moved, errno));
            return false;
        }
    }
}

// Bare names in no particular order. A folder that cannot be opened gives an empty list, just as
// an empty folder does.
std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
        names.push_back(entry.path().filename().string());
    return names;
}

class FileActions {
public:
    explicit FileActions(UnattendedPlatform& platform) : m_platform(platform)
    {
        // The view must have its form before InitInstance runs. The empty command line opens
        // nothing, so each action opens its own archive.
        m_app.View()->Attach(&m_form);
        m_app.Doc()->m_bNoListing = 1;
        m_app.InitInstance("");
    }
    // The view lets go of the form before the members are destroyed; by their order of declaration
    // m_app then goes before m_form.
    ~FileActions() { m_app.View()->Attach(nullptr); }

    // Each false when the archive, or a member of it, could not be done.
    bool ExtractHere(const std::string& archive);
    bool ExtractTo(const std::string& dir, const std::string& archive);
    // The files, of one folder, into a new archive of that name or the
    // first free one after it.
    bool Compress(const std::string& name, const std::vector<std::string>& files);

private:
    // In one walk over the archive, which lists nothing; the entries
    // extracted, nothing when the archive could not be read at all.
    std::optional<int64_t> Extract(const std::string& archive, const std::string& into)
    {
        COstrelDoc& doc = *m_app.Doc();
        std::optional<int64_t> extracted;
        if (m_app.OpenDocumentFile(archive))
            extracted = ExtractArchiveInto(doc, into);
        // Runs after a failed open too, so that the next archive starts from a closed document.
        doc.OnCloseArchive();
        return extracted;
    }

    UnattendedPlatform& m_platform;
    MemoryFormHost m_form;
    COstrelApp m_app;
};

// Extracted first into a hidden folder beside the archive, so that nothing
// half-made takes a name, and a Cancel leaves nothing behind.
bool FileActions::ExtractHere(const std::string& archive)
{
    const fs::path path = fs::absolute(archive).lexically_normal();
    const std::string parent = path.parent_path().string();
    // The folder sits in the archive's own parent so that the later rename stays within one file
    // system. mkdtemp replaces the X's in this string.
    std::string pattern = parent + "/.ostrel-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        ThePlatform().MessageBox(msg::CantCreate(parent, errno));
        return false;
    }
    const std::string scratch = pattern;
    const std::optional<int64_t> extracted = Extract(path.string(), scratch);
    if (m_platform.Cancelled()) {
        RemoveTree(scratch);
        return false;
    }
    // A folder of the archive's gets the mode a new folder has.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(scratch.c_str(), 0777 & ~mask);
    const std::vector<std::string> entries = Entries(scratch);
    std::string moved;
    bool placed = true;
    // A lone entry is moved out under its own name: an archive that holds just "src" leaves "src"
    // or "src (2)", with no folder around it. A link to a folder is named like a file, as
    // symlink_status does not follow it.
    if (entries.size() == 1) {
        const std::string entry = scratch + "/" + entries.front();
        placed = MoveToFreeName(entry, parent, entries.front(), fs::is_directory(fs::symlink_status(entry)),
                                moved);
        RemoveTree(scratch);
    } else if (entries.empty()) {
        RemoveTree(scratch);
    } else {
        // With several entries the scratch folder itself becomes the result, so the mode set above
        // matters: a umask of 022 gives 0755 in place of mkdtemp's 0700. "a.tar.gz" leaves "a"; an
        // archive called "data" finds its own name taken and leaves "data (2)".
        placed = MoveToFreeName(scratch, parent, ArchiveStem(path.filename().string()), true, moved);
        if (!placed)
            RemoveTree(scratch);
    }
    if (!moved.empty() && placed && extracted.value_or(0) > 0)
        ThePlatform().SetMessageText(msg::ExtractedInto(archive, moved));
    // An archive that was read but gave no entries still counts as done, since the optional then
    // holds 0.
    return extracted && placed;
}

bool FileActions::ExtractTo(const std::string& dir, const std::string& archive)
{
    std::error_code error;
    // For a folder that exists already, create_directories returns false but sets no error, so the
    // error is tested and not the result.
    fs::create_directories(dir, error);
    if (error) {
        ThePlatform().MessageBox(msg::CantCreate(dir, error.value()));
        return false;
    }
    const std::optional<int64_t> extracted = Extract(fs::absolute(archive).lexically_normal().string(), dir);
    if (extracted.value_or(0) > 0 && !m_platform.Cancelled())
        ThePlatform().SetMessageText(msg::ExtractedInto(archive, dir));
    // A cancel does not show in this result; Finish asks the platform about it.
    return extracted.has_value();
}

bool FileActions::Compress(const std::string& name, const std::vector<std::string>& files)
{
    const auto format = FormatOfArchiveName(name);
    if (!format) {
        ThePlatform().MessageBox(msg::WithPath(msg::kCompressNameUnknown, name));
        return false;
    }
    const fs::path archive = fs::absolute(name).lexically_normal();
    fs::path folder;
    std::vector<std::string> names;
    for (const std::string& file : files) {
        const fs::path path = fs::absolute(file).lexically_normal();
        // "/srv/docs/" has no file name after its last slash, so its parent path "/srv/docs" is
        // used, which gives the folder "/srv" and the name "docs".
        const fs::path whole = path.has_filename() ? path : path.parent_path();
        if (folder.empty())
            folder = whole.parent_path();
        // The first file sets the folder. Only bare names are kept, so each one must be found in
        // that same folder.
        if (whole.parent_path() != folder) {
            ThePlatform().MessageBox(msg::kCompressOneFolder);
            return false;
        }
        names.push_back(whole.filename().string());
    }
    const std::string dir = archive.parent_path().string();
    // FreeName keeps the suffix, so "a.tar.gz" may become "a (2).tar.gz" and the compression read
    // from path below is still the one asked for.
    const std::string path = dir + "/" + FreeName(dir, archive.filename().string(), false);
    m_platform.m_newArchive = FileChoice{path, fs::path(path).filename().string()};
    // The lambda holds references to this method's locals, so it must be taken off the platform
    // before the method returns. Any dialog but the write dialog is cancelled.
    m_platform.m_answerDialog = [&](CDialog& dialog) {
        auto* write = dynamic_cast<CWriteDlg*>(&dialog);
        if (!write)
            return IDCANCEL;
        write->m_strDirectory = folder.string();
        write->m_strFilePattern = "*.*";
        write->m_bDescend = 1;
        write->m_nFormat = ChoiceOfFormat(*format);
        write->m_nAction = 0;
        write->m_nCompression = static_cast<int>(CompressionOfName(path));
        // As the dialog's OK leaves "Any": no criterion.
        write->m_strMtime.clear();
        write->m_strSize.clear();
        write->m_bWriteLog = 0;
        return IDOK;
    };
    COstrelDoc& doc = *m_app.Doc();
    doc.m_namedSources = names;
    m_app.DispatchCommand(ID_FILE_NEW);
    // The write is tried only if the New command left an archive open, and it counts as made only
    // if one is still open afterwards.
    const bool made = doc.ArchiveOpen() && m_app.DispatchCommand(ID_ACTIONS_WRITE) && doc.ArchiveOpen();
    doc.m_namedSources.clear();
    m_platform.m_answerDialog = nullptr;
    if (made && !m_platform.Cancelled())
        ThePlatform().SetMessageText(msg::CompressedInto(path));
    return made;
}

}  // namespace

// "Backup.TGZ" is lowered to "backup.tgz"; the stem "backup" leaves ".tgz", so the answer is pax.
// A suffix that ArchiveStem knows may still have no format here: ".cpio.gz" and ".ustar" give
// nothing.
std::optional<int16_t> FormatOfArchiveName(const std::string& name)
{
    std::string lower = fs::path(name).filename().string();
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string stem = ArchiveStem(lower);
    if (stem == lower || stem.empty())
        return std::nullopt;
    const std::string suffix = lower.substr(stem.size());
    if (suffix == ".cpio")
        return ARCHIVE_CPIO;
    if (suffix == ".tar" || suffix == ".tgz" || suffix == ".tbz2" || suffix == ".tbz" || suffix == ".txz" ||
        suffix == ".tzst" ||
        (suffix.rfind(".tar.", 0) == 0 && CompressionOfName(suffix) != Compression::None))
        // ustar headers, with pax records for what a folder holds beyond them.
        return ARCHIVE_PAX;
    return std::nullopt;
}

// The answer is only a look at the folder and reserves nothing, which is why MoveToFreeName tries
// again when the name has gone in between.
std::string FreeName(const std::string& dir, const std::string& name, bool folder)
{
    if (!Taken(dir + "/" + name))
        return name;
    // "notes.txt" becomes "notes (2).txt", "a.tar.gz" "a (2).tar.gz";
    // ".profile" and folders keep their names whole.
    const std::string stem = ArchiveStem(name);
    // A folder's dots are part of its name, so "v1.2" becomes "v1.2 (2)". A file is split at its
    // known archive suffix, or else at its last dot.
    const size_t dot = folder ? std::string::npos : stem != name ? stem.size() : name.rfind('.');
    const bool extension = dot != std::string::npos && dot > 0;
    const std::string base = extension ? name.substr(0, dot) : name;
    const std::string tail = extension ? name.substr(dot) : "";
    // With "notes.txt" and "notes (2).txt" both there, the second turn returns "notes (3).txt".
    for (int number = 2;; ++number) {
        std::string candidate = base + " (" + std::to_string(number) + ")" + tail;
        if (!Taken(dir + "/" + candidate))
            return candidate;
    }
}

// Compares without regard to ASCII case but cuts the name as given: "Data.TAR.GZ" gives "Data".
// Lowering keeps the length, so positions agree in both strings. No suffix in the table is the
// ending of another, so their order does not matter.
std::string ArchiveStem(const std::string& fileName)
{
    static const char* const kSuffixes[] = {
        ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tar.z", ".cpio.gz", ".cpio.bz2",
        ".cpio.xz", ".cpio.zst", ".tgz", ".tbz2", ".tbz", ".txz", ".tzst", ".tar", ".ustar", ".cpio",
    };
    std::string lower = fileName;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* suffix : kSuffixes) {
        const size_t length = std::strlen(suffix);
        // The name must be longer than the suffix, so a file called just ".tar" keeps its name and
        // the stem is not empty.
        if (lower.size() > length && lower.compare(lower.size() - length, length, suffix) == 0)
            return fileName.substr(0, fileName.size() - length);
    }
    return fileName;
}

// A fault that the platform counted makes the status 1 even if each action returned true.
int Finish(const UnattendedPlatform& platform, bool allDone)
{
    return allDone && platform.Faults() == 0 && !platform.Cancelled() ? kAllDone : kNotAllDone;
}

int RunFileAction(const CommandLine& line)
{
    // Declared before actions, which keeps a reference to it, and so destroyed after it.
    UnattendedPlatform platform(ThePlatform());
    FileActions actions(platform);
    bool allDone = true;
    for (const std::string& archive : line.files) {
        if (platform.Cancelled())
            break;
        switch (line.request) {
        // The call stands before allDone, so a failed archive does not keep the next ones from
        // being tried.
        case CommandLine::Request::ExtractHere: allDone = actions.ExtractHere(archive) && allDone; break;
        case CommandLine::Request::ExtractTo:
            allDone = actions.ExtractTo(line.target, archive) && allDone;
            break;
        // Takes the whole list at once, so the loop ends in its first turn.
        case CommandLine::Request::Compress: return Finish(platform, actions.Compress(line.target, line.files));
        default: allDone = false; break;
        }
    }
    return Finish(platform, allDone);
}

}  // namespace ostrel
