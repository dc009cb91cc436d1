#pragma once
// What one Write command shares with the member writers it runs: where in
// the source tree they are, the files that must never become members, the
// cpio inode numbers given so far, the files written so far for their hard
// links, owner names, and the log.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "write/log_file.h"
#include "write/owner_names.h"

namespace ostrel {

// A file by its full device and inode numbers.
using FileKey = std::pair<uint64_t, uint64_t>;

inline FileKey IdentityOf(const FileStatus& status) { return {status.dev, status.ino}; }

class WriteSession {
public:
    // The session becomes the one the writers see until it goes.
    WriteSession();
    ~WriteSession();
    WriteSession(const WriteSession&) = delete;
    WriteSession& operator=(const WriteSession&) = delete;

    // The session of the Write running now; nothing outside one.
    static WriteSession* Active();

    // The path of the current directory below the source directory, with a
    // "/" after each part; empty in the source directory itself.
    std::string m_prefix;
    // The archive being written and the file it replaces.
    std::vector<FileKey> m_archives;
    WriteLog m_log;
    OwnerNames m_owners;
    int m_members = 0;  // files met so far, for the progress shown
    // Why the archive did not take what it was given, told once the Write
    // has been undone.
    std::optional<std::string> m_writeError;

    bool IsArchive(const FileStatus& status) const;
    // The archive an Append writes into, as it stood at its path when
    // opened: the writers stop once the path no longer names it.
    void WatchArchive(const std::string& path, const FileKey& file);
    // Whether the watched archive was removed, or another file put at its
    // path; once gone, always gone.
    bool ArchiveGone();
    // The device and inode fields of a cpio header, which together name the
    // file in the archive: a number of its own for each distinct file, in the
    // order met, so that no two files look like links to each other; a file
    // met again, or another link to it, gets the same one.
    void SetCpioIdentity(const FileStatus& status, MemberStat& st);
    // The number of a member already in the archive (CpioNumberOf): the
    // new numbers follow it.
    void NoteCpioNumber(uint64_t number);

    // The member that first stored a file with other hard links, when one
    // did in this Write; nothing else.
    const std::string* FirstLink(const FileStatus& status) const;
    void NoteLinked(const FileStatus& status, const std::string& member);

private:
    std::optional<std::pair<std::string, FileKey>> m_watched;
    bool m_gone = false;
    std::map<FileKey, std::string> m_linked;
    std::map<FileKey, uint64_t> m_numbers;
    uint64_t m_lastNumber = 0;
    WriteSession* m_outer;
};

// The archive did not take what it was given, for errno's reason: kept for
// the Write running now to tell, else shown at once.
void ReportWriteError(const std::string& archive);

}  // namespace ostrel
