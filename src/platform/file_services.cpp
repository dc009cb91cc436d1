/*
 * Wraps the POSIX and Linux file calls, reporting failure as false, -1, an empty optional or an
 * invalid handle, with the reason usually left in errno. Some functions work on path names,
 * resolved from the current directory, while DirHandle, DirCache and NewFile work below an open
 * directory descriptor so that a link put in the way is not followed. To extract a file, DirCache
 * reaches its folder, NewFile makes it there, and then data, times and Close follow in that order.
 * Status goes from stat through FromStat to FileStatus, and ToMemberStat narrows it. A
 * FileIdentity passed along as `spared` keeps one file from being overwritten or replaced.
 */
#include "platform/file_services.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

#include "platform/ascii.h"

namespace ostrel {

// ---- current directory ----

std::optional<std::string> GetCurrentDir()
{
    // With a null buffer and size 0, getcwd allocates as much as the path needs, so there is no
    // length limit here; the memory has to go back through free, not delete.
    std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    if (!path)
        return std::nullopt;
    return std::string(path.get());
}

bool ChangeDir(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

// O_PATH: an execute-only directory can be held and returned to as well.
CurrentDirSaver::CurrentDirSaver() : m_fd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

// The way back is taken on every exit from the scope. A failure here goes unreported, so a caller
// that must know calls Restore itself first.
CurrentDirSaver::~CurrentDirSaver()
{
    if (m_fd >= 0) {
        Restore();
        ::close(m_fd);
    }
}

// Returning by descriptor rather than by name still works when the directory was renamed or moved
// meanwhile.
bool CurrentDirSaver::Restore() const
{
    return m_fd >= 0 && ::fchdir(m_fd) == 0;
}

// ---- directories and files ----

bool MakeDir(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0;
}

// Makes each parent in turn, then the path itself: "a/b/c" makes "a", "a/b" and "a/b/c". The
// search starts at 1 so that the leading slash of an absolute path does not give an empty name.
bool MakeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (::mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    struct stat st {};
    // The last step succeeds also when a directory, or a link to one, is already there. That
    // covers a trailing slash too: for "a/b/" the loop has made "a/b", and mkdir then reports
    // EEXIST. A file of that name fails.
    return ::mkdir(path.c_str(), 0777) == 0 || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

uint32_t CurrentUmask()
{
    // There is no query alone; nothing is made between the two calls.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// lstat looks at the name itself, so a link whose target is missing still counts as existing.
bool PathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

// ---- file status ----

namespace {

// A symbolic link becomes Other when `st` comes from lstat; after stat it has the kind of its
// target.
FileStatus FromStat(const struct stat& st)
{
    FileStatus status;
    status.kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                  : S_ISDIR(st.st_mode) ? FileKind::Directory
                                        : FileKind::Other;
    status.mode = st.st_mode;
    status.dev = st.st_dev;
    status.ino = st.st_ino;
    status.nlink = st.st_nlink;
    status.uid = st.st_uid;
    status.gid = st.st_gid;
    status.rdev = st.st_rdev;
    status.size = st.st_size;
    status.atime = st.st_atim.tv_sec;
    status.mtime = st.st_mtim.tv_sec;
    status.atimeNsec = static_cast<uint32_t>(st.st_atim.tv_nsec);
    status.mtimeNsec = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    status.ctime = st.st_ctim.tv_sec;
    return status;
}

// Values too large stop at the maximum instead of turning negative: 3000000000 gives 2147483647.
int32_t ClampToInt32(uint64_t value)
{
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::min(value, kMax));
}

}  // namespace

std::optional<FileStatus> StatPath(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FromStat(st);
}

std::optional<FileStatus> LStatPath(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FromStat(st);
}

// Device, inode and owner numbers keep their low 32 bits, so inode 4294967301 becomes 5; only the
// link count is clamped. Sizes and times pass on as they are.
MemberStat ToMemberStat(const FileStatus& status)
{
    MemberStat st;
    st.dev = static_cast<uint32_t>(status.dev);
    st.ino = static_cast<uint32_t>(status.ino);
    st.mode = status.mode;
    st.nlink = ClampToInt32(status.nlink);
    st.uid = static_cast<uint32_t>(status.uid);
    st.gid = static_cast<uint32_t>(status.gid);
    st.rdev = static_cast<uint32_t>(status.rdev);
    st.size = status.size;
    st.atime = status.atime;
    st.mtime = status.mtime;
    st.ctime = status.ctime;
    st.atimeNsec = status.atimeNsec;
    st.mtimeNsec = status.mtimeNsec;
    return st;
}

// Sets whole seconds, with the nanoseconds zero. A link is followed, unlike in
// DirHandle::SetTimes.
bool SetFileTimes(const std::string& path, int64_t atime, int64_t mtime)
{
    const struct timespec times[2] = {{static_cast<time_t>(atime), 0},
                                      {static_cast<time_t>(mtime), 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// ---- read-only attribute ----

bool IsReadOnly(const std::string& path)
{
    // Only the owner's write bit counts, whoever runs the program. A path that cannot be queried
    // is reported as not read-only.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool SetReadOnly(const std::string& path, bool readOnly)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    // The two directions are not mirror images: setting clears all three write bits (0664 becomes
    // 0444), clearing gives back only the owner's (0444 becomes 0644).
    mode = readOnly ? mode & ~mode_t{0222} : mode | S_IWUSR;
    return ::chmod(path.c_str(), mode) == 0;
}

namespace {

// OpenForWrite of `name` relative to the directory `dirFd`, sparing a file.
int OpenForWriteAt(int dirFd, const char* name, const FileIdentity* spared = nullptr)
{
    // O_TRUNC is left out because the file must pass the checks below before its contents are
    // lost. O_NONBLOCK keeps the open from waiting on a FIFO that has no reader, and O_NOFOLLOW
    // refuses a link as the last component.
    const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (spared && st.st_dev == spared->dev && st.st_ino == spared->ino)
        error = EBUSY;
    else if ((st.st_mode & S_IWUSR) == 0)
        error = EACCES;  // root could write it regardless of the bits
    else if (st.st_size > 0 && ::ftruncate(fd, 0) != 0)  // costly even on an empty file
        error = errno;
    if (error == 0)
        return fd;
    ::close(fd);
    // close may change errno, so the reason found above is put back after it.
    errno = error;
    return -1;
}

}  // namespace

int OpenForWrite(const std::string& path) { return OpenForWriteAt(AT_FDCWD, path.c_str()); }

// ---- directory search ----

namespace {

// Bytes of the character that begins at name[at]: a UTF-8 lead byte takes
// its continuation bytes with it; any other byte stands alone.
size_t CharLength(const std::string& name, size_t at)
{
    const auto lead = static_cast<unsigned char>(name[at]);
    // For example, 0xC3 0xA9 gives 2. The loop stops at the end of the name or at the first byte
    // that is no continuation, so a character cut short takes only the bytes it has.
    const size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t length = 1;
    while (length < expected && at + length < name.size()
           && (static_cast<unsigned char>(name[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

struct DirCloser {
    void operator()(DIR* stream) const { ::closedir(stream); }
};

bool IsHidden(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

}  // namespace

// The whole name must match, ignoring the case of ASCII letters only. "*.*" matches names without
// a dot too, as in DOS. For "a*b" and "aXbYb", the star first takes "X" and "b" matches; the
// pattern is then used up with "Yb" left, so the star grows to "XbY" and the last "b" ends the
// match.
bool MatchDosPattern(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*")
        return true;
    // Greedy with one remembered star: on a mismatch the last star takes one
    // more character and matching resumes behind it.
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star begins by taking nothing: matching goes on behind it at the same place in
            // the name.
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharLength(name, n);
        } else if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // The star grows by a whole character, so that a `?` behind it never starts in the
            // middle of a UTF-8 sequence.
            starN += CharLength(name, starN);
            p = starP;
            n = starN;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

namespace {

// Links, devices, FIFOs and sockets all count as others. DT_UNKNOWN would too, so callers test for
// it first.
unsigned FindKindOf(unsigned char type)
{
    return type == DT_DIR ? kFindDirectories : type == DT_REG ? kFindFiles : kFindOthers;
}

}  // namespace

// Lists the entries of one directory, without descending. An empty `dir` means the current one. A
// directory that cannot be opened gives an empty list, just like one without matches.
std::vector<DirEntry> FindFiles(const std::string& dir, const std::string& pattern,
                                unsigned attributes)
{
    std::vector<DirEntry> found;
    std::unique_ptr<DIR, DirCloser> stream(::opendir(dir.empty() ? "." : dir.c_str()));
    if (!stream)
        return found;
    const int fd = ::dirfd(stream.get());
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (IsHidden(name) && !(attributes & kFindHidden))
            continue;
        if (!MatchDosPattern(pattern, name))
            continue;
        // The kind readdir gives, where the file system tells it, spares the
        // status of entries that are not wanted.
        if (entry->d_type != DT_UNKNOWN && !(attributes & FindKindOf(entry->d_type)))
            continue;
        // Here size and time stay unset. Where the file system does not tell the kind, even a
        // names-only search goes on to the status query below.
        if (entry->d_type != DT_UNKNOWN && (attributes & kFindNamesOnly)) {
            found.push_back({name, entry->d_type == DT_DIR, entry->d_type == DT_REG});
            continue;
        }
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone since readdir saw it
        // The kind is checked again because readdir may not have known it, or the entry may have
        // been replaced since.
        const bool wanted = S_ISDIR(st.st_mode) ? (attributes & kFindDirectories) != 0
                            : S_ISREG(st.st_mode) ? (attributes & kFindFiles) != 0
                                                  : (attributes & kFindOthers) != 0;
        if (wanted)
            found.push_back({name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), st.st_size, st.st_mtim.tv_sec});
    }
    // readdir gives no useful order. Names are compared byte by byte, so "B" comes before "a".
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return found;
}

// ---- making below a directory, never following a link ----

namespace {
// O_PATH needs no read permission on the directory, and the descriptor still serves as a base for
// the *at calls and for fchdir. It does not serve for fchmod or futimens.
constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
}  // namespace

DirHandle::~DirHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so only one of the two objects closes the descriptor.
DirHandle::DirHandle(DirHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept
{
    // Without this test, moving a handle onto itself would close the descriptor and then keep its
    // dead number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DirHandle DirHandle::Current() { return DirHandle(::open(".", kDirFlags)); }

DirHandle DirHandle::Root() { return DirHandle(::open("/", kDirFlags)); }

DirHandle DirHandle::Duplicate() const
{
    // The copy is closed independently of the original. Close-on-exec has to be asked for, since a
    // plain dup does not carry it over.
    return DirHandle(Valid() ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1);
}

// O_NOFOLLOW guards only the last component of a name, which is why Walk and DirCache split paths
// and come here once per component.
DirHandle DirHandle::Enter(const std::string& name) const
{
    if (!Valid() || name.empty()) {
        errno = ENOENT;
        return DirHandle();
    }
    return DirHandle(::openat(m_fd, name.c_str(), kDirFlags));
}

bool DirHandle::MakeDir(const std::string& name) const
{
    return Valid() && ::mkdirat(m_fd, name.c_str(), 0777) == 0;
}

bool DirHandle::OnReadOnlyFileSystem() const
{
    struct statvfs fs {};
    return Valid() && ::fstatvfs(m_fd, &fs) == 0 && (fs.f_flag & ST_RDONLY);
}

// An open directory outlives its removal, but its link count is then zero.
bool DirHandle::Removed() const
{
    struct stat st {};
    return Valid() && ::fstat(m_fd, &st) == 0 && st.st_nlink == 0;
}

// Making an entry takes both write and search permission. AT_EACCESS asks for the effective user,
// the one whose rights later calls use, and not the real one.
bool DirHandle::Writable() const
{
    return Valid() && ::faccessat(m_fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<FileStatus> DirHandle::Status(const std::string& name) const
{
    struct stat st {};
    if (!Valid() || ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FromStat(st);
}

// Without AT_REMOVEDIR a directory is refused; a link is removed itself, not its target.
bool DirHandle::Remove(const std::string& name) const
{
    return Valid() && ::unlinkat(m_fd, name.c_str(), 0) == 0;
}

// The target is stored as text and need not exist.
bool DirHandle::MakeSymlink(const std::string& name, const std::string& target) const
{
    return Valid() && ::symlinkat(target.c_str(), m_fd, name.c_str()) == 0;
}

bool DirHandle::MakeFifo(const std::string& name, uint32_t mode) const
{
    return Valid() && ::mkfifoat(m_fd, name.c_str(), static_cast<mode_t>(mode & 0777)) == 0;
}

// With no flags, linkat does not follow a link at `fromName`: the new name refers to the link
// itself.
bool DirHandle::MakeHardLink(const std::string& name, const DirHandle& fromDir,
                             const std::string& fromName) const
{
    return Valid() && fromDir.Valid() &&
           ::linkat(fromDir.m_fd, fromName.c_str(), m_fd, name.c_str(), 0) == 0;
}

// An empty name means this directory itself. It is opened for reading, and not with kDirFlags,
// because fchmod and futimens refuse an O_PATH descriptor.
bool DirHandle::SetDirectory(const std::string& name, uint32_t mode,
                             std::optional<int64_t> mtime) const
{
    if (!Valid())
        return false;
    // Opened, not named, so that a link put in its place is not followed.
    const int fd = ::openat(m_fd, name.empty() ? "." : name.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool done = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
    if (mtime) {
        const struct timespec times[2] = {{static_cast<time_t>(*mtime), 0},
                                          {static_cast<time_t>(*mtime), 0}};
        // futimens stands before `done` so that the time is set even when the mode could not be.
        done = ::futimens(fd, times) == 0 && done;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

bool DirHandle::SetTimes(const std::string& name, int64_t atime, int64_t mtime) const
{
    const struct timespec times[2] = {{static_cast<time_t>(atime), 0},
                                      {static_cast<time_t>(mtime), 0}};
    return Valid() && ::utimensat(m_fd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// An absolute path starts at the root, any other at this directory. Repeated slashes are skipped,
// but ".." is passed to Enter like any name. The first component that fails ends the walk and
// gives an invalid handle.
DirHandle DirHandle::Walk(const std::string& path) const
{
    DirHandle at = !path.empty() && path[0] == '/' ? Root() : Duplicate();
    size_t start = 0;
    while (start < path.size() && at.Valid()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        // Enter opens the next directory before the assignment closes the current one, so `at` may
        // stand on both sides.
        if (slash > start)
            at = at.Enter(path.substr(start, slash - start));
        start = slash + 1;
    }
    return at;
}

namespace {

// Directories held open along the last path: deep enough for the members
// of one folder and its neighbours, far below the limit of descriptors.
constexpr size_t kLevelsKeptOpen = 256;

// The next component of `path` from `at`, empty and "." ones passed.
std::string_view NextComponent(std::string_view path, size_t& at)
{
    // "a//./b/" gives "a", then "b", then an empty view, which means the end. `at` is left behind
    // the slash, ready for the next call.
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string_view::npos)
            slash = path.size();
        const std::string_view component = path.substr(at, slash - at);
        at = slash + 1;
        if (!component.empty() && component != ".")
            return component;
    }
    return {};
}

}  // namespace

// Keeps the levels shared with the previous path and opens only the rest: after "a/b/c", a call
// for "a/b/d" drops "c" and enters "d". The pointer returned leads into the cache and holds only
// until the next call, which may move or drop the levels. On failure it is null, and the levels
// reached so far stay.
const DirHandle* DirCache::Reach(std::string_view path, bool make)
{
    size_t at = 0;
    size_t depth = 0;
    std::string_view component = NextComponent(path, at);
    while (!component.empty() && depth < m_levels.size() && m_levels[depth].name == component) {
        ++depth;
        component = NextComponent(path, at);
    }
    m_levels.resize(depth);
    // A shared level may have been closed by CloseShallowLevels, and the deepest one is needed as
    // a base here.
    if (!Reopen(depth))
        return nullptr;
    for (; !component.empty(); component = NextComponent(path, at)) {
        // Entering ".." would climb out of the levels and could leave the top directory. As it is
        // refused before it is stored, no level ever has that name.
        if (component == "..") {
            errno = EINVAL;
            return nullptr;
        }
        // A reference into the vector, so it must not be used after the push_back below, which can
        // move the levels.
        const DirHandle& here = m_levels.empty() ? m_top : m_levels.back().dir;
        const std::string name(component);
        // The result is not needed: an existing directory is the usual case, and after a real
        // failure Enter finds nothing to open.
        if (make)
            here.MakeDir(name);
        DirHandle entered = here.Enter(name);
        if (!entered.Valid()) {
            // A link in the way is reported like any other entry that is no directory.
            if (errno == ELOOP)
                errno = ENOTDIR;
            return nullptr;
        }
        m_levels.push_back({name, std::move(entered)});
        CloseShallowLevels();
    }
    return m_levels.empty() ? &m_top : &m_levels.back().dir;
}

// Opens again the levels above `depth` that were closed, from the deepest
// one still open.
bool DirCache::Reopen(size_t depth)
{
    // Closed levels form one run from the top down. With the first 44 of 300 closed, a depth of 50
    // finds level 49 open and has nothing to do; a depth of 10 goes back to m_top and opens levels
    // 0 to 9 in turn.
    size_t open = depth;
    while (open > 0 && !m_levels[open - 1].dir.Valid())
        --open;
    for (; open < depth; ++open) {
        const DirHandle& above = open == 0 ? m_top : m_levels[open - 1].dir;
        m_levels[open].dir = above.Enter(m_levels[open].name);
        if (!m_levels[open].dir.Valid()) {
            // The levels that did open are kept, so the cache never holds a closed level below an
            // open one.
            m_levels.resize(open);
            if (errno == ELOOP)
                errno = ENOTDIR;
            return false;
        }
    }
    // Nothing is closed while a long run is being opened, so the limit is restored only here.
    CloseShallowLevels();
    return true;
}

void DirCache::CloseShallowLevels()
{
    if (m_levels.size() <= kLevelsKeptOpen)
        return;
    // Goes upward from the deepest level beyond the limit and stops at the first closed one, since
    // all above it are closed already. With 258 levels it closes level 1 and stops at level 0,
    // closed when there were 257. The names stay for Reopen.
    for (size_t level = m_levels.size() - kLevelsKeptOpen; level-- > 0 && m_levels[level].dir.Valid();)
        m_levels[level].dir = DirHandle();
}

namespace {

// Why what stands at `name` may not be replaced; 0 when it may.
int RefusesReplacing(const struct stat& st, const FileIdentity* spared)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // Device and inode alone decide; the size and times in the identity play no part. A hard link
    // to the spared file is therefore refused as well.
    if (spared && st.st_dev == spared->dev && st.st_ino == spared->ino)
        return EBUSY;
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        return EACCES;  // root could remove it regardless of the bits
    return 0;
}

// Clears the way for a new file `name` of `dir`: false, with errno, where
// the name may not be made afresh.
bool ClearForNewFile(const DirHandle& dir, const std::string& name, NewFile::Existing existing,
                     const FileIdentity* spared)
{
    if (!dir.Valid())
        return false;
    // An empty name stands for the directory itself, which no file can replace.
    if (name.empty()) {
        errno = EISDIR;
        return false;
    }
    // Otherwise an existing entry stays, and the exclusive create that follows fails with EEXIST.
    if (existing == NewFile::Existing::Replace) {
        struct stat st {};
        if (::fstatat(dir.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (const int error = RefusesReplacing(st, spared)) {
                errno = error;
                return false;
            }
            // An entry that vanished since the query is as good as removed.
            if (::unlinkat(dir.Fd(), name.c_str(), 0) != 0 && errno != ENOENT)
                return false;
        }
    }
    return true;
}

int OpenNewFile(const DirHandle& dir, const std::string& name, uint32_t mode)
{
    // O_EXCL makes sure the file is new: if something takes the name after it was cleared, this
    // fails instead of writing into it. The umask still applies to the mode.
    return ::openat(dir.Fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode & 0777));
}

}  // namespace

std::optional<NewFile> NewFile::Create(const DirHandle& dir, const std::string& name,
                                       uint32_t mode, Existing existing,
                                       const FileIdentity* spared)
{
    if (!ClearForNewFile(dir, name, existing, spared))
        return std::nullopt;
    const int fd = OpenNewFile(dir, name, mode);
    if (fd < 0)
        return std::nullopt;
    return NewFile(fd);
}

// Makes the file without opening it where mknod works. The result then has no descriptor, so
// Write, SeekTo and SetLength fail on it, while SetTimes goes by directory and name.
std::optional<NewFile> NewFile::CreateEmpty(const DirHandle& dir, const std::string& name,
                                            uint32_t mode, Existing existing,
                                            const FileIdentity* spared)
{
    if (!ClearForNewFile(dir, name, existing, spared))
        return std::nullopt;
    // mknod, like an exclusive create, never follows a link and applies the
    // umask. A file system without it (vfat, some FUSE ones) refuses
    // otherwise than EEXIST, and the file is then opened.
    if (::mknodat(dir.Fd(), name.c_str(), S_IFREG | static_cast<mode_t>(mode & 0777), 0) == 0)
        return NewFile(dir, name);
    // A taken name is final; trying the open as well could only fail the same way.
    if (errno == EEXIST)
        return std::nullopt;
    const int fd = OpenNewFile(dir, name, mode);
    if (fd < 0)
        return std::nullopt;
    return NewFile(fd);
}

NewFile::~NewFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// m_dirFd is copied, not taken over, and the destructor does not close it: the directory has to be
// kept open elsewhere for as long as SetTimes goes by name.
NewFile::NewFile(NewFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_dirFd(other.m_dirFd), m_name(std::move(other.m_name))
{
}

// write may take less than it is given: of 100 bytes it may take 60, and the next round offers the
// other 40. On false, part of the data may already be in the file.
bool NewFile::Write(const void* data, size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t put = ::write(m_fd, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller to report.
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

// Seeking beyond the end is allowed; a later write there leaves a gap that reads as zeros.
bool NewFile::SeekTo(int64_t offset)
{
    return ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool NewFile::SetLength(int64_t length)
{
    int result;
    do {
        result = ::ftruncate(m_fd, static_cast<off_t>(length));
    } while (result < 0 && errno == EINTR);
    return result == 0;
}

// Call it after the last write, which would set a new modification time, and before Close, which
// drops the descriptor so that the call would go by name.
bool NewFile::SetTimes(int64_t atime, int64_t mtime)
{
    const struct timespec times[2] = {{static_cast<time_t>(atime), 0},
                                      {static_cast<time_t>(mtime), 0}};
    if (m_fd < 0)
        return ::utimensat(m_dirFd, m_name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    return ::futimens(m_fd, times) == 0;
}

// Writes at the current position of this file and does not shorten it first. The source must be a
// regular file and not a link; O_NONBLOCK keeps a FIFO from blocking the open before that is
// checked.
bool NewFile::CopyFrom(const DirHandle& dir, const std::string& name)
{
    const int from = ::openat(dir.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0)
        return false;
    struct stat st {};
    bool done = ::fstat(from, &st) == 0;
    if (done && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        done = false;
    }
    std::vector<char> buffer(done ? 256 * 1024 : 0);
    while (done) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the source and means success; a negative count is a read error.
            done = got == 0;
            break;
        }
        done = Write(buffer.data(), static_cast<size_t>(got));
    }
    const int error = errno;
    ::close(from);
    errno = error;
    return done;
}

// The descriptor is given up before close is called, so the destructor cannot close it a second
// time. The result matters because some file systems report a failed write only at close. Without
// a descriptor it is true.
bool NewFile::Close()
{
    const int fd = std::exchange(m_fd, -1);
    return fd < 0 || ::close(fd) == 0;
}

// ---- reading source files and entering directories for a write ----

std::optional<std::string> ResolvedPath(const std::string& path)
{
    // realpath follows every link and needs the whole path to exist; with a null buffer it
    // allocates the result, which free releases.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::string> ReadLinkTarget(const std::string& path)
{
    // A target can be as long as a path; the buffer grows until it holds it.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        // readlink cuts a long target without notice, so a full buffer may mean more is left. A
        // target of exactly 256 bytes fills the first buffer and is accepted on the second try,
        // with 512.
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// chdir would follow a link. Opening the directory first and entering it by descriptor leaves no
// moment for the name to change in between.
bool EnterDirNoFollow(const std::string& name)
{
    const DirHandle dir = DirHandle::Current().Enter(name);
    return dir.Valid() && ::fchdir(dir.Fd()) == 0;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InputFile::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // errno is read before close can change it. A successful fstat leaves none, so EINVAL
        // stands for an entry that is no regular file.
        const int error = statted ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    m_fd = fd;
    m_status = FromStat(st);
    return true;
}

// Device and inode tell which file it is; the size and the times let a change to its contents be
// noticed.
FileIdentity IdentityOf(const struct stat& st)
{
    return {st.st_dev,         st.st_ino,        st.st_size, st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// Links are followed, so the identity is that of the file the path leads to.
std::optional<FileIdentity> IdentityOfPath(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return IdentityOf(st);
}

}  // namespace ostrel
