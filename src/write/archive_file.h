#pragma once
// Writing an archive so that a failed Write leaves it as it was: a new
// archive is written beside the file it replaces and put in its place only
// when complete; an Append is undone by cutting the file back to its old
// length and rewriting the bytes its end records held. A Write that was
// killed leaves what it needs to be undone beside the archive: the new
// archive's temporary file, or the Append's journal of the old end.

#include <cstdint>
#include <string>

namespace ostrel {

class ReplacementFile {
public:
    ReplacementFile() = default;
    // Removes the file unless it was put in place.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes an empty file in the folder of `target` (of the file a symbolic
    // link names), with the target's permissions, or those of a new file.
    // It stays locked while this lives, so that no other program's cleaning
    // takes it for one that a killed Write left.
    // Refuses a read-only target as creating over it would. False when it
    // cannot (errno tells why).
    bool Create(const std::string& target);
    const std::string& Path() const { return m_path; }
    // Puts the complete file in place of the target, written out to the
    // disk first when the target holds anything that would be lost. Where
    // the name was free at Create, a file another program made there since
    // is never replaced (EEXIST). False when it cannot (errno tells why).
    bool Commit();

private:
    bool ReplaceTarget();

    std::string m_path;
    std::string m_target;
    int m_lock = -1;
    bool m_nameWasFree = false;
    bool m_replacesData = false;
    bool m_committed = false;
};

class AppendUndo {
public:
    AppendUndo() = default;
    // Removes the journal, unless a failed undo needs it kept.
    ~AppendUndo();
    AppendUndo(const AppendUndo&) = delete;
    AppendUndo& operator=(const AppendUndo&) = delete;

    // Notes the file's length and its bytes from `end` on, in a temporary
    // file (whatever follows the end records, memory stays flat), and in the
    // journal beside the archive, written out to the disk before anything
    // is appended. False when they cannot be read or kept, or another Write
    // holds the journal (errno tells why).
    bool Save(const std::string& path, int64_t end);
    // Cuts the file back to its old length and rewrites those bytes; false,
    // with nothing changed, when the path no longer names the file saved.
    bool Restore();
    // The journal's path, once saved; a file no Write must gather.
    std::string JournalFile() const;
    // The Append is complete: the archive is written out to the disk and
    // the journal goes.
    bool Complete();

private:
    std::string m_path;
    uint64_t m_dev = 0;
    uint64_t m_ino = 0;
    int64_t m_length = 0;
    int64_t m_end = 0;
    int m_tail = -1;     // the saved bytes, in a file that has no name
    int m_journal = -1;  // held and locked while the Append runs
    bool m_keepJournal = false;
};

// What stands beside an archive from an Append that did not finish.
enum class UnfinishedAppend {
    None,
    InUse,    // another Write holds it: its Append is running
    Stale,    // the file at the path is no longer the one it was written for
    Pending,  // the archive can be put back as it was before that Append
};
UnfinishedAppend FindUnfinishedAppend(const std::string& archive);
enum class PutBack {
    Done,
    // The file at the path is no longer the one the journal was written
    // for: it is left as it is, and the journal goes.
    Changed,
    Failed,  // the journal stays
};
// Cuts the archive back to its old end, rewrites what followed it, and
// removes the journal; the file is known again just before it is cut, as
// it may have changed since FindUnfinishedAppend.
PutBack PutBackUnfinishedAppend(const std::string& archive);
void DropUnfinishedAppend(const std::string& archive);

// Removes the temporary files beside `target` that a killed Create left;
// one that a running Write holds stays.
void RemoveLeftReplacements(const std::string& target);

}  // namespace ostrel
