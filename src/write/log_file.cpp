/*
 * Appends a plain-text record of a Write to a log in the user's state folder, and serves the
 * commands that view and delete that log. Start opens the file and puts the heading; each later
 * entry is formatted as one line and goes through Put. The first failure stays in m_error and
 * stops further writing until Close shows it. The two commands work out the path afresh through
 * LogPath, so they need no WriteLog.
 */
#include "write/log_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "resources/read_resources.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "archive/shown_name.h"
#include "platform/clock.h"
#include "platform/file_services.h"
#include "platform/platform.h"

namespace ostrel {

namespace {

constexpr const char* kLogFolder = "/ostrel";
constexpr const char* kLogName = "/ostrel.log";

// The folder of the log.
std::optional<std::string> LogFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + kLogFolder;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        // The account's entry stands in for an unusable HOME. pw_dir points into storage the C
        // library owns, so the path is copied into a string before returning.
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return std::nullopt;
    return std::string(home) + "/.local/state" + kLogFolder;
}

// Makes every missing folder of an absolute path.
void MakeFolders(const std::string& path)
{
    // Parents come before children: "/a/b" gives "/a", then the whole path once no slash is left.
    // Starting at 1 passes over the root's slash. A folder that could not be made shows up when
    // Start opens the file.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (!PathExists(folder))
            MakeDir(folder);
        if (slash == std::string::npos)
            return;
    }
}

}  // namespace

std::optional<std::string> LogPath()
{
    const auto folder = LogFolder();
    if (!folder)
        return std::nullopt;
    return *folder + kLogName;
}

// Names are escaped as the listing shows them, so that no name can forge a
// line of the log.
std::string LogHeading(const std::string& archive, const std::string& date)
{
    return kLogHeaderStart + ShownName(archive) + ", " + date + "\n\n";
}

std::string LogAddedLine(const std::string& member) { return kLogAdded + ShownName(member) + "\n"; }

std::string LogAddedLine(const std::string& member, const std::string& kind)
{
    return kLogAdded + member + " (" + kind + ")\n";
}

std::string LogLeftOutLine(const std::string& message)
{
    // A message of several lines stays one line of the log.
    std::string line = message;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    return kLogLeftOut + line + "\n";
}

bool WriteLog::Start(const std::string& archive, int64_t now)
{
    // A log still open is finished first, while m_path and m_error still belong to it.
    Close();
    const auto folder = LogFolder();
    if (!folder)
        return false;
    MakeFolders(*folder);
    m_path = *folder + kLogName;
    m_error = 0;
    // "a" creates a missing file and keeps earlier records; "e" closes the descriptor in any
    // program started by exec.
    m_file = std::fopen(m_path.c_str(), "ae");
    if (!m_file)
        return false;
    Put(LogHeading(archive, CtimeText(now)));
    return true;
}

void WriteLog::Added(const std::string& member) { Put(LogAddedLine(member)); }

void WriteLog::Added(const std::string& member, const std::string& kind)
{
    Put(LogAddedLine(member, kind));
}

void WriteLog::LeftOut(const std::string& message) { Put(LogLeftOutLine(message)); }

void WriteLog::Put(const std::string& text)
{
    // Without an open file this does nothing. After one failure later text is dropped, so m_error
    // keeps the first reason.
    if (m_file && m_error == 0 && std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
        m_error = errno;
}

void WriteLog::Close()
{
    if (!m_file)
        return;
    // The stream holds back what it was given: a full disk may be seen
    // only here.
    if (std::fclose(m_file) != 0 && m_error == 0)
        m_error = errno;
    // Cleared even when fclose failed, since the stream is gone either way; a second Close, or the
    // destructor's, then returns at once.
    m_file = nullptr;
    if (m_error != 0)
        ThePlatform().MessageBox(m_path + msg::kWriteFileFails + ": " + std::strerror(m_error));
}

void OnViewLog()
{
    const auto path = LogPath();
    if (!path || !PathExists(*path)) {
        ThePlatform().MessageBox(msg::kCantFindLog);
        return;
    }
    if (!ThePlatform().OpenTextViewer(*path))
        ThePlatform().MessageBox(msg::WithPath(msg::kCantStartTextViewer, *path));
}

void OnRemoveLog()
{
    const auto path = LogPath();
    if (!path || !PathExists(*path)) {
        ThePlatform().MessageBox(msg::kCantFindLog);
        return;
    }
    if (ThePlatform().MessageBox(msg::kDeleteFile + *path, MsgType::YesNo) != IDYES)
        return;
    if (RemoveFile(*path))
        ThePlatform().MessageBox(msg::kLogRemoved, MsgType::Information);
    else
        ThePlatform().MessageBox(msg::kCantRemoveLog);
}

}  // namespace ostrel
