#pragma once
// Temporary directories, files and archives made by the peers (GNU tar,
// GNU cpio, bsdtar) for tests that use the real file system.

#include <cstdint>
#include <string>

namespace ostrel::test {

// A fresh directory, removed with all it holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Sets a file's modification (and access) time.
void SetMtime(const std::string& path, int64_t mtime);

// The path of the file an open descriptor stands for, with every symbolic
// link followed; empty when it cannot be told.
std::string PathOfDescriptor(int fd);

// Runs a shell command in `dir`; its exit status (0 on success).
int RunIn(const std::string& dir, const std::string& command);
// Quotes a word for the shell.
std::string Quote(const std::string& word);

}  // namespace ostrel::test
