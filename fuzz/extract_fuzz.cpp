// Opens arbitrary bytes as an archive, lists them and extracts every member
// into a fresh directory through the Read command, answering every question
// with yes; then checks that nothing was written beside that directory.

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "extract/read_command.h"
#include "fuzz_platform.h"
#include "platform/file_services.h"

namespace {

using namespace ostrel;

// Plays the user of the Read command: the target and the options given,
// "." kept in the Rename dialog.
class ReadingPlatform : public fuzz::AnsweringPlatform {
public:
    std::string m_target;
    unsigned m_options = 0;

    int DoModal(CDialog& dialog) override
    {
        if (auto* read = dynamic_cast<CReadDlg*>(&dialog)) {
            read->m_strDirectory = m_target;
            read->m_bSelectedOnly = 0;
            read->m_bRenameInteractively = m_options & 1;
            read->m_bNoOverwrite = (m_options >> 1) & 1;
            read->m_bRestoreTimes = (m_options >> 2) & 1;
            read->m_bKeepLongNames = (m_options >> 3) & 1;
            return IDOK;
        }
        if (auto* rename = dynamic_cast<CRenameDlg*>(&dialog)) {
            rename->m_strTo = ".";
            return IDOK;
        }
        return IDCANCEL;
    }
};

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // Extracted files may be read-only; their directory decides removal.
    return ::remove(path);
}

// The one entry of `sandbox`, or "" when it holds anything else.
std::string OnlyEntry(const std::string& sandbox)
{
    DIR* dir = ::opendir(sandbox.c_str());
    if (!dir)
        std::abort();
    std::string only;
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            only = name;
            ++count;
        }
    }
    ::closedir(dir);
    return count == 1 ? only : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::MemoryFile file(data, size);
    char pattern[] = "/tmp/ostrel-extract-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    const std::string sandbox = made;
    const std::string target = sandbox + "/target";
    if (::mkdir(target.c_str(), 0700) != 0)
        std::abort();

    {
        CurrentDirSaver saved;
        fuzz::FuzzDocument fuzz;
        ReadingPlatform platform;
        platform.m_answer = IDYES;
        platform.m_target = target;
        platform.m_options = size > 0 ? data[size - 1] : 0;
        SetPlatform(&platform);
        if (fuzz.doc.OnOpenDocument(file.Path())) {
            fuzz.doc.ListArchive();
            OnRead(fuzz.doc);
        }
    }

    if (OnlyEntry(sandbox) != "target")
        std::abort();  // something was written outside the target
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        std::abort();
    // Directories made read-only would stop the removal: give them back.
    ::nftw(sandbox.c_str(), [](const char* path, const struct stat* s, int, struct FTW*) {
        if (S_ISDIR(s->st_mode))
            ::chmod(path, 0700);
        return 0;
    }, 16, FTW_PHYS);
    ::nftw(sandbox.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
