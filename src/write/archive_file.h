#pragma once
// Writing an archive so that a failed Write leaves it as it was: a new
// archive is written beside the file it replaces and put in its place only
// when complete; an Append is undone by cutting the file back to its old
// length and rewriting the bytes its end records held.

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
    // Refuses a read-only target as creating over it would. False when it
    // cannot (errno tells why).
    bool Create(const std::string& target);
    const std::string& Path() const { return m_path; }
    // Puts the complete file in place of the target, written out to the
    // disk first when the target holds anything that would be lost. False
    // when it cannot (errno tells why).
    bool Commit();

private:
    std::string m_path;
    std::string m_target;
    bool m_replacesData = false;
    bool m_committed = false;
};

class AppendUndo {
public:
    AppendUndo() = default;
    ~AppendUndo();
    AppendUndo(const AppendUndo&) = delete;
    AppendUndo& operator=(const AppendUndo&) = delete;

    // Notes the file's length and its bytes from `end` on, in a temporary
    // file: whatever follows the end records, memory stays flat. False when
    // they cannot be read or kept.
    bool Save(const std::string& path, int64_t end);
    // Cuts the file back to its old length and rewrites those bytes.
    bool Restore();

private:
    std::string m_path;
    int64_t m_length = 0;
    int64_t m_end = 0;
    int m_tail = -1;  // the saved bytes, in a file that has no name
};

}  // namespace ostrel
