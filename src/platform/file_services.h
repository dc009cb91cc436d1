#pragma once
// The disk as the program logic sees it: current directory, directories,
// file status and times, the read-only attribute, delete and directory
// search. Plain POSIX. Nothing here throws or shows a message: a function
// says whether it worked (errno tells why not) and the caller reports.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/member_stat.h"

namespace ostrel {

// What tells one file from another, and a file from itself once it has
// been written to or replaced. The change time tells a rewrite in place
// whose writer put the modification time back.
struct FileIdentity {
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t size = 0;
    int64_t mtimeSeconds = 0;
    int64_t mtimeNanoseconds = 0;
    int64_t ctimeSeconds = 0;
    int64_t ctimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st);
// Of the file a path names, links followed; nothing when there is none.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// ---- current directory ----

// The absolute current directory; nothing when it cannot be had (removed).
std::optional<std::string> GetCurrentDir();
bool ChangeDir(const std::string& path);

// Goes back to the directory that was current when it was made, also when
// that directory has since been renamed. It holds the directory open rather
// than its path.
class CurrentDirSaver {
public:
    CurrentDirSaver();
    ~CurrentDirSaver();
    CurrentDirSaver(const CurrentDirSaver&) = delete;
    CurrentDirSaver& operator=(const CurrentDirSaver&) = delete;

    // False when the current directory could not be held at construction;
    // the destructor then changes nothing.
    bool Valid() const { return m_fd >= 0; }
    // Returns now; the destructor returns again.
    bool Restore() const;

private:
    int m_fd;
};

// ---- directories and files ----

// Permissions 0777 less the umask.
bool MakeDir(const std::string& path);
// Makes the directory and every missing one above it; true also when it
// is there already.
bool MakeDirectories(const std::string& path);
// The process's umask, left as it is.
uint32_t CurrentUmask();
// Something of that name exists, of any kind; a symbolic link counts even
// when it points nowhere.
bool PathExists(const std::string& path);
// Removes a file (not a directory).
bool RemoveFile(const std::string& path);

// ---- file status ----

enum class FileKind { Regular, Directory, Other };

struct FileStatus {
    FileKind kind = FileKind::Other;
    uint32_t mode = 0;  // file-type bits and permissions, as stat gives them
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint64_t nlink = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t rdev = 0;
    int64_t size = 0;
    int64_t atime = 0;  // seconds since 1970-01-01 00:00 UTC
    int64_t mtime = 0;
    int64_t ctime = 0;
    uint32_t atimeNsec = 0;  // the nanoseconds within those seconds
    uint32_t mtimeNsec = 0;
};

// Follows a final symbolic link: the status of what the path names.
std::optional<FileStatus> StatPath(const std::string& path);
// Does not follow a final symbolic link: the status of the link itself.
std::optional<FileStatus> LStatPath(const std::string& path);

// The record that travels with a member. Device, inode and rdev keep their
// low 32 bits (the header writers renumber what must fit); counts and ids
// too large for the record are held at its maximum rather than turned
// negative.
MemberStat ToMemberStat(const FileStatus& status);

// Sets access and modification time, in whole seconds.
bool SetFileTimes(const std::string& path, int64_t atime, int64_t mtime);

// ---- read-only attribute ----

// Read-only means the owner has no write permission. False also when the
// path does not exist.
bool IsReadOnly(const std::string& path);
// Setting it clears all three write bits; clearing it gives the owner back
// the write bit and leaves group and others as they are.
bool SetReadOnly(const std::string& path, bool readOnly);

// Creates a file, or empties an existing one, for writing; its descriptor
// (the caller closes it), or -1 with errno. Refused, and left as it is: a
// symbolic link (ELOOP), a read-only file (EACCES), also for root, since on
// DOS a read-only file could never be created over and extraction relies
// on that, and anything but a regular file (EINVAL): the file is opened
// without blocking and checked on the open descriptor, so a FIFO is neither
// waited for nor written.
int OpenForWrite(const std::string& path);

// ---- directory search ----

// What a search yields, seen without following symbolic links: regular
// files, real directories, and with kFindOthers symbolic links, FIFOs,
// sockets and devices. Hidden entries (names beginning with ".") come only
// with kFindHidden; "." and ".." never come.
inline constexpr unsigned kFindFiles = 1;
inline constexpr unsigned kFindDirectories = 2;
inline constexpr unsigned kFindHidden = 4;
inline constexpr unsigned kFindOthers = 8;
// Names and kinds only: size and mtime stay 0 where readdir tells the kind,
// which spares the status of each entry.
inline constexpr unsigned kFindNamesOnly = 16;

struct DirEntry {
    std::string name;  // bare name, no directory part
    bool isDirectory = false;
    bool isRegular = false;
    int64_t size = 0;
    int64_t mtime = 0;
};

// The entries of `dir` (empty = the current directory) whose names match
// the pattern, sorted by name, byte by byte, so that what is written from a
// directory does not depend on the order the file system keeps. Empty when
// the directory cannot be read.
std::vector<DirEntry> FindFiles(const std::string& dir, const std::string& pattern,
                                unsigned attributes);

// The wildcards of a DOS directory search over the whole name: "*" any run,
// "?" one character (a UTF-8 sequence counts as one), ASCII letters matched
// without regard to case, and "*.*" matches every name, dot or not.
bool MatchDosPattern(const std::string& pattern, const std::string& name);

// ---- making below a directory, never following a link ----

// A directory held open. Extraction makes its directories and files relative
// to one and enters only real directories, so a symbolic link met on the way
// never leads it out.
class DirHandle {
public:
    DirHandle() = default;
    ~DirHandle();
    DirHandle(DirHandle&& other) noexcept;
    DirHandle& operator=(DirHandle&& other) noexcept;

    // The current directory.
    static DirHandle Current();
    static DirHandle Root();
    // Another handle on the same directory.
    DirHandle Duplicate() const;
    // The directory `name` (one component) inside this one; invalid when it
    // is missing, not a directory, or a symbolic link.
    DirHandle Enter(const std::string& name) const;
    // The directory at the end of `path`, entered one real directory at a
    // time from this one (an absolute path from "/"); invalid when any
    // component is missing, not a directory, or a symbolic link.
    DirHandle Walk(const std::string& path) const;
    // Makes the directory `name` (one component) inside this one, with
    // permissions 0777 less the umask.
    bool MakeDir(const std::string& name) const;
    // Whether the directory lies on a file system mounted read-only.
    bool OnReadOnlyFileSystem() const;
    // Whether the directory has been removed since it was opened.
    bool Removed() const;
    // Whether new entries can be made in it, as the caller's rights say.
    bool Writable() const;

    // The entry `name` (one component) as it is, a link not followed.
    std::optional<FileStatus> Status(const std::string& name) const;
    // Removes the entry `name`, anything but a directory.
    bool Remove(const std::string& name) const;
    // A symbolic link `name` holding `target`, which is never looked at.
    bool MakeSymlink(const std::string& name, const std::string& target) const;
    // A FIFO `name` with permission bits `mode` less the umask.
    bool MakeFifo(const std::string& name, uint32_t mode) const;
    // A hard link `name` to the entry `fromName` of `fromDir`; a symbolic
    // link there is linked itself, never followed.
    bool MakeHardLink(const std::string& name, const DirHandle& fromDir,
                      const std::string& fromName) const;
    // Gives the real directory `name` the permission bits `mode` (as they
    // stand: the caller takes the umask off) and, when given, the
    // modification time, also as its access time.
    bool SetDirectory(const std::string& name, uint32_t mode, std::optional<int64_t> mtime) const;
    // Access and modification time of the entry `name`, a link not followed.
    bool SetTimes(const std::string& name, int64_t atime, int64_t mtime) const;

    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    explicit DirHandle(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// The directories along the path last reached below a top one, held open,
// so that members grouped by directory, or each inside the last, are made
// from where the last one stands rather than walked to from the top. Only
// the deepest levels stay open; a path that leaves them is walked again
// from the deepest one still held. No symbolic link is ever followed.
class DirCache {
public:
    explicit DirCache(DirHandle top) : m_top(std::move(top)) {}

    // The directory at the end of `path` ("/" between components; empty
    // and "." components pass), entered one real directory at a time; with
    // `make`, a missing one is made (0777 less the umask). Nothing, with
    // errno, when a component is missing, not a directory, a symbolic link
    // (ENOTDIR) or ".." (EINVAL).
    const DirHandle* Reach(std::string_view path, bool make);
    const DirHandle& Top() const { return m_top; }

private:
    struct Level {
        std::string name;
        DirHandle dir;  // closed once it left the deepest levels
    };
    bool Reopen(size_t depth);
    void CloseShallowLevels();

    DirHandle m_top;
    std::vector<Level> m_levels;
};

// A file that extraction writes. Every failure leaves errno set.
class NewFile {
public:
    ~NewFile();
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&&) = delete;

    // What stands at the name already.
    enum class Existing {
        Replace,  // removed first, never written into: a hard link to it keeps its data
        Keep,     // refuses the create (EEXIST), tested by the create itself
    };

    // Creates `name`, one component, inside `dir`, afresh, with permission
    // bits `mode` less the umask, never through a symbolic link. Refused and
    // left as it is, also with Replace: a directory (EISDIR), a regular file
    // without its owner's write bit (EACCES, also for root, as on DOS), and
    // the file `spared` (the archive being read; EBUSY).
    static std::optional<NewFile> Create(const DirHandle& dir, const std::string& name,
                                         uint32_t mode, Existing existing,
                                         const FileIdentity* spared = nullptr);
    // Creates an empty file as Create does, which takes no writes: where the
    // file system can, it is made without being opened (mknod), so that an
    // archive of many empty files costs one call a file fewer. Its times are
    // then set through `dir`, which must outlive it.
    static std::optional<NewFile> CreateEmpty(const DirHandle& dir, const std::string& name,
                                              uint32_t mode, Existing existing,
                                              const FileIdentity* spared = nullptr);

    // False when not every byte was written (a full disk).
    bool Write(const void* data, size_t count);
    // Moves where the next write goes; what is passed over reads as zeros
    // and takes no room on file systems that keep holes.
    bool SeekTo(int64_t offset);
    // Makes the file that long, with a hole at its end where it grows.
    bool SetLength(int64_t length);
    bool SetTimes(int64_t atime, int64_t mtime);
    // Appends the whole of the regular file `name` of `dir`.
    bool CopyFrom(const DirHandle& dir, const std::string& name);
    // False when the file system reports a failure at the end.
    bool Close();
    int Fd() const { return m_fd; }

private:
    explicit NewFile(int fd) : m_fd(fd) {}
    // An empty file made without opening it: its times are set by name.
    NewFile(const DirHandle& dir, const std::string& name) : m_fd(-1), m_dirFd(dir.Fd()), m_name(name) {}
    int m_fd;
    int m_dirFd = -1;
    std::string m_name;
};

// ---- reading source files and entering directories for a write ----

// Enters a subdirectory of the current directory only when it is a real
// directory: a symbolic link put in its place is not followed.
bool EnterDirNoFollow(const std::string& name);

// The path with every symbolic link in it followed, absolute, without "."
// or ".." components; nothing when some part of it does not exist.
std::optional<std::string> ResolvedPath(const std::string& path);

// The target a symbolic link holds, as it stands; nothing when the path is
// no link or cannot be read (errno tells why).
std::optional<std::string> ReadLinkTarget(const std::string& path);

// A regular file open for reading. It is never opened through a final
// symbolic link, and a FIFO or device put in the file's place is refused
// rather than blocking or never ending.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when the file cannot be opened or is no longer a regular file
    // (errno tells why).
    bool Open(const std::string& path);
    int Fd() const { return m_fd; }
    // The status of the file that was opened.
    const FileStatus& Status() const { return m_status; }

private:
    int m_fd = -1;
    FileStatus m_status;
};

}  // namespace ostrel
