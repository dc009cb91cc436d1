/*
 * Creates temporary folders with mkdtemp and deletes whole directory trees. The first NewFolder
 * makes a base folder and remembers it in m_path; later calls only add subfolders there, and the
 * destructor passes the same path to RemoveTree. Deletion recurses through directory descriptors,
 * and an entry found to be a symbolic link is itself unlinked.
 */
#include "platform/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ostrel {

namespace {

std::string Base()
{
    // A relative or empty value is passed over, so the result is an absolute path.
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* value = std::getenv(name); value && *value == '/')
            return value;
    return "/tmp";
}

std::optional<std::string> MakeTemporary(const std::string& pattern)
{
    // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
    // copy.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!::mkdtemp(path.data()))  // mode 0700
        return std::nullopt;
    return std::string(path.data());
}

// The entries of a directory open at `fd`, emptied and closed.
bool EmptyDirectory(int fd)
{
    // On success the stream owns fd and closedir closes it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // Names are gathered first, so the directory doesn't change while readdir walks it.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    bool removed = true;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ::fchmodat(::dirfd(dir), name.c_str(), 0700, 0);
            const int sub = ::openat(::dirfd(dir), name.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursion stands before "&& removed", so an earlier failure doesn't stop the
            // remaining entries from being tried.
            removed = sub >= 0 && EmptyDirectory(sub) && removed;
            removed = ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR) == 0 && removed;
        } else {
            removed = ::unlinkat(::dirfd(dir), name.c_str(), 0) == 0 && removed;
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

PrivateFolder::~PrivateFolder()
{
    if (!m_path.empty())
        RemoveTree(m_path);
}

std::optional<std::string> PrivateFolder::NewFolder()
{
    if (m_path.empty()) {
        auto made = MakeTemporary(Base() + "/ostrel-XXXXXX");
        if (!made)
            return std::nullopt;
        m_path = *made;
    }
    return MakeTemporary(m_path + "/open-XXXXXX");
}

bool RemoveTree(const std::string& path)
{
    ::chmod(path.c_str(), 0700);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool emptied = EmptyDirectory(fd);
    return ::rmdir(path.c_str()) == 0 && emptied;
}

}  // namespace ostrel
