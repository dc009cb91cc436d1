#pragma once
// The whole program on the scripted platform, with the Write Archive dialog
// played as a user fills it and a log folder of its own.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "platform/file_services.h"
#include "resources/read_resources.h"
#include "resources/write_resources.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {

// What the user puts into the Write Archive dialog; -1 leaves a radio
// group as the dialog shows it.
struct WriteOptions {
    std::string directory;
    std::string files = "*.*";
    int format = -1;  // IDC_WRITE_CPIO, IDC_WRITE_USTAR, IDC_WRITE_TAR or IDC_WRITE_PAX
    bool append = false;
    std::string mtime = "Any";
    std::string size = "Any";
    bool descend = true;
    bool log = false;
    int compression = -1;  // IDC_WRITE_NONE to IDC_WRITE_ZSTD
};

ScriptedPlatform::DialogScript FillWriteDialog(const WriteOptions& options);

// The question a Create over the open archive asks when the listing shows
// members, answered so.
void ExpectReplaceQuestion(AppHarness& h, int answer = IDYES);

// Sets $XDG_STATE_HOME to a folder of its own for as long as it lives.
class StateHome {
public:
    StateHome();
    ~StateHome();
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;
    std::string LogPath() const { return m_dir / "ostrel/ostrel.log"; }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
};

struct WriteHarness : AppHarness {
    // Opens an existing archive as the user would.
    void Open(const std::string& path) { app.OpenDocumentFile(path); }
    // Actions > Write with the dialog filled so.
    void Write(const WriteOptions& options);
    // File > New at `path`, then the Write that New queued.
    void New(const std::string& path, const WriteOptions& options);
    // The member names at the end of the listing's lines.
    std::vector<std::string> Names() const;
    // Actions > Read of every member into `dir`.
    void ReadAllInto(const std::string& dir);

    StateHome state;
    // A Write that cannot open its archive stays in the source directory.
    CurrentDirSaver back;
};

// Octal digits with leading zeros, as the header fields hold them.
std::string Octal(uint64_t value, int digits);

// ---- definitions ----
inline ScriptedPlatform::DialogScript FillWriteDialog(const WriteOptions& options)
{
    return [options](ScriptedDialog& dialog) {
        dialog.Type(IDC_WRITE_DIRECTORY, options.directory);
        dialog.Type(IDC_WRITE_FILES, options.files);
        dialog.Type(IDC_WRITE_MTIME, options.mtime);
        dialog.Type(IDC_WRITE_SIZE, options.size);
        dialog.Check(IDC_WRITE_DESCEND, options.descend);
        if (options.format >= 0)
            dialog.Check(options.format);
        dialog.Check(options.append ? IDC_WRITE_APPEND : IDC_WRITE_CREATE);
        dialog.Check(IDC_WRITE_LOG, options.log);
        if (options.compression >= 0)
            dialog.Check(options.compression);
        dialog.Press(IDOK);
    };
}

inline void ExpectReplaceQuestion(AppHarness& h, int answer)
{
    h.platform.ExpectMessage(
        msg::ReplaceMembers(static_cast<int>(h.Lines().size()), h.Doc().m_strArchive), answer);
}

inline StateHome::StateHome() { ::setenv("XDG_STATE_HOME", m_dir.Path().c_str(), 1); }

inline StateHome::~StateHome() { ::unsetenv("XDG_STATE_HOME"); }

inline void WriteHarness::Write(const WriteOptions& options)
{
    platform.ExpectDialog(IDD_WRITE, FillWriteDialog(options));
    app.DispatchCommand(ID_ACTIONS_WRITE);
}

inline void WriteHarness::ReadAllInto(const std::string& dir)
{
    platform.ExpectDialog(IDD_READ, [dir](ScriptedDialog& d) {
        d.Type(IDC_DIRECTORY, dir);
        d.Check(IDC_ALL_FILES);
        d.Press(IDOK);
    });
    app.DispatchCommand(ID_ACTIONS_READ);
}

inline void WriteHarness::New(const std::string& path, const WriteOptions& options)
{
    platform.ExpectNewArchive(FileChoice{path, path.substr(path.rfind('/') + 1)});
    app.DispatchCommand(ID_FILE_NEW);
    platform.ExpectDialog(IDD_WRITE, FillWriteDialog(options));
    platform.RunPosted(app);
}

inline std::vector<std::string> WriteHarness::Names() const
{
    std::vector<std::string> names;
    for (const std::string& line : Lines())
        names.push_back(line.substr(line.rfind("  ") == std::string::npos ? 0 : line.rfind("  ") + 2));
    return names;
}

inline std::string Octal(uint64_t value, int digits)
{
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0 && value; --i, value >>= 3)
        text[static_cast<size_t>(i)] = static_cast<char>('0' + (value & 7));
    return text;
}

// The names in a folder, hidden ones and folders included: what a Write left behind.
inline std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const DirEntry& entry : FindFiles(dir, "*", kFindFiles | kFindDirectories | kFindHidden))
        names.push_back(entry.name);
    return names;
}

}  // namespace ostrel::test
