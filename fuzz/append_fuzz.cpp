// Appends one small file to arbitrary bytes opened as an archive: either the
// archive stays byte for byte as it was, or it lists every member it listed
// before and then the new one.

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_platform.h"
#include "platform/file_services.h"
#include "platform/clock.h"
#include "write/criteria.h"
#include "write/write_command.h"
#include "write/write_dialog.h"

namespace {

using namespace ostrel;

// Plays the user of the Write command: append the one file of `source`.
class AppendingPlatform : public fuzz::AnsweringPlatform {
public:
    std::string m_source;

    int DoModal(CDialog& dialog) override
    {
        auto* write = dynamic_cast<CWriteDlg*>(&dialog);
        if (!write)
            return IDCANCEL;
        write->m_strDirectory = m_source;
        write->m_strFilePattern = "*";
        write->m_bDescend = 0;
        write->m_nAction = 1;
        write->m_bWriteLog = 0;
        // As the dialog's OK step leaves the criteria.
        RewriteCriteria(write->m_strMtime, write->m_strSize, Now());
        return IDOK;
    }
};

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        std::abort();
}

std::vector<std::string> Lines(const fuzz::MemoryListBox& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.GetText(i));
    return lines;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char pattern[] = "/tmp/ostrel-append-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    const std::string sandbox = made;
    const std::string archive = sandbox + "/archive";
    const std::string source = sandbox + "/src";
    if (::mkdir(source.c_str(), 0700) != 0)
        std::abort();
    const uint8_t added[] = {'n', 'e', 'w', '\n'};
    Put(source + "/added.txt", added, sizeof added);
    Put(archive, data, size);

    {
        CurrentDirSaver saved;
        fuzz::FuzzDocument fuzz;
        AppendingPlatform platform;
        platform.m_source = source;
        SetPlatform(&platform);
        fuzz.doc.m_bVerbose = 0;
        if (fuzz.doc.OnOpenDocument(archive)) {
            fuzz.doc.ListArchive();
            const std::vector<std::string> before = Lines(fuzz.form.m_listBox);
            const bool complete = before.size() < fuzz::MemoryListBox::kCapacity - 1;
            OnWrite(fuzz.doc, [](std::string&) { return false; });
            const std::string after = Contents(archive);
            if (after != std::string(reinterpret_cast<const char*>(data), size) && complete) {
                // An Append that adds nothing still writes the end again.
                std::vector<std::string> expected = before;
                expected.push_back("added.txt");
                const std::vector<std::string> lines = Lines(fuzz.form.m_listBox);
                if (lines != expected && lines != before) {
                    std::abort();
                }  // a member was lost or the new one is missing
            }
        }
    }
    ::nftw(sandbox.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
