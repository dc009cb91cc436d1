#pragma once
// The log of what each Write added: one plain-text file in the user's state
// folder, appended to and never shortened but by Remove log.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace ostrel {

// $XDG_STATE_HOME/ostrel/ostrel.log, or ~/.local/state/ostrel/ostrel.log when
// that is unset or not absolute; nothing when there is no home either.
std::optional<std::string> LogPath();

// The record that starts a Write: an empty line, the heading with the
// archive's path and the 24-character date, and an empty line.
std::string LogHeading(const std::string& archive, const std::string& date);
std::string LogAddedLine(const std::string& member);
// A member that is not a regular file, with its kind: "Added: name (kind)".
std::string LogAddedLine(const std::string& member, const std::string& kind);
// A file left out, with the message that said why.
std::string LogLeftOutLine(const std::string& message);

// The log while one Write runs.
class WriteLog {
public:
    WriteLog() = default;
    ~WriteLog() { Close(); }
    WriteLog(const WriteLog&) = delete;
    WriteLog& operator=(const WriteLog&) = delete;

    // Opens the log for appending, making its folder when missing, and
    // writes the heading with the date of `now`. False when it cannot.
    bool Start(const std::string& archive, int64_t now);
    void Added(const std::string& member);
    void Added(const std::string& member, const std::string& kind);
    void LeftOut(const std::string& message);
    // Ends the log; a log that did not reach the disk is told once, with
    // the reason of its first failed write.
    void Close();

private:
    void Put(const std::string& text);

    std::FILE* m_file = nullptr;
    std::string m_path;
    int m_error = 0;
};

// The View Log and Remove Log commands.
void OnViewLog();
void OnRemoveLog();

}  // namespace ostrel
