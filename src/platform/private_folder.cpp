#include "platform/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

constexpr char kPrefix[] = "ostrel-";
constexpr size_t kNameSize = sizeof kPrefix - 1 + 6;
// The file in a private folder that its run holds locked.
constexpr char kLockName[] = ".lock";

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

// The lock of the private folder at `path`, held; -1 when it has none or
// another run holds it.
int TakeLock(const std::string& path)
{
    const int fd = ::open((path + "/" + kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

PrivateFolder::~PrivateFolder()
{
    if (!m_path.empty())
        RemoveTree(m_path);
    if (m_lock >= 0)
        ::close(m_lock);
}

std::optional<std::string> PrivateFolder::NewFolder()
{
    // A start that removes what killed runs left may meet the folder before
    // its lock is held, and take it away: it is made again.
    while (m_path.empty()) {
        auto made = MakeTemporary(Base() + "/" + kPrefix + "XXXXXX");
        if (!made)
            return std::nullopt;
        const std::string lock = *made + "/" + kLockName;
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::access(lock.c_str(), F_OK) == 0) {
            m_path = *made;
            m_lock = fd;
        } else if (fd >= 0) {
            ::close(fd);
        } else if (errno != ENOENT) {
            const int error = errno;
            RemoveTree(*made);
            errno = error;
            return std::nullopt;
        }
    }
    return MakeTemporary(m_path + "/open-XXXXXX");
}

void RemoveLeftPrivateFolders()
{
    const std::string base = Base();
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return;
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != kNameSize || !name.starts_with(kPrefix))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid())
            left.push_back(base + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& path : left) {
        // A folder without the lock is no run's of this kind; one whose lock
        // is held belongs to a run that goes on.
        const int lock = TakeLock(path);
        if (lock < 0)
            continue;
        RemoveTree(path);
        ::close(lock);
    }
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
