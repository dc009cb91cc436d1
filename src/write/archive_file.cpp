#include "write/archive_file.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cinttypes>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <string_view>
#include <cstring>
#include <vector>

#include "platform/file_services.h"

namespace ostrel {

namespace {

// Closes a descriptor and keeps the errno of what failed before.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) {
            const int error = errno;
            ::close(m_fd);
            errno = error;
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The file a path names in the end, symbolic links followed; the path
// itself when it names nothing yet.
std::string FinalPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// Moves `size` bytes between `data` and the file at `offset` with pread or
// pwrite, going on after a part.
template <typename Transfer>
bool TransferWhole(Transfer transfer, unsigned char* data, size_t size, int64_t offset)
{
    for (size_t done = 0; done < size;) {
        const ssize_t moved = transfer(data + done, size - done, offset + static_cast<int64_t>(done));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        done += static_cast<size_t>(moved);
    }
    return true;
}

// Copies `count` bytes from one file to another, a block at a time.
bool CopyBetween(int from, int64_t fromAt, int to, int64_t toAt, int64_t count)
{
    std::vector<unsigned char> block(1 << 16);
    for (int64_t done = 0; done < count;) {
        const auto size = static_cast<size_t>(std::min<int64_t>(count - done, block.size()));
        const bool moved =
            TransferWhole([from](unsigned char* data, size_t n, int64_t at) { return ::pread(from, data, n, at); },
                          block.data(), size, fromAt + done) &&
            TransferWhole([to](unsigned char* data, size_t n, int64_t at) { return ::pwrite(to, data, n, at); },
                          block.data(), size, toAt + done);
        if (!moved)
            return false;
        done += static_cast<int64_t>(size);
    }
    return true;
}

// The folder of the file a path names in the end, with its "/", and that
// file's name.
std::pair<std::string, std::string> FolderAndName(const std::string& path)
{
    const std::string target = FinalPath(path);
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return {"./", target};
    return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// Hidden, so that a Write from the archive's folder would pass them by.
constexpr const char* kBesideMark = ".ostrel-";
constexpr const char* kJournalWord = "journal";
constexpr size_t kTemporaryLetters = 6;  // of mkostemp's XXXXXX

std::string BesidePrefix(const std::string& target)
{
    const auto [folder, name] = FolderAndName(target);
    return folder + "." + name + kBesideMark;
}

std::string JournalPath(const std::string& archive) { return BesidePrefix(archive) + kJournalWord; }

// The folder's own entry written out, so that a file made or removed in it
// stays so after a power cut.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    Fd folder(::open(slash == std::string::npos ? "." : path.substr(0, slash + 1).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}

// A journal that is done with goes for good: a power cut must not bring
// back the question of an Append that finished.
void RemoveJournal(const std::string& journal)
{
    if (::unlink(journal.c_str()) == 0)
        SyncFolderOf(journal);
}

// The journal's first bytes: a line that names it, then the archive's
// device, inode, old length and old end; the bytes from the old end on
// follow.
constexpr const char* kJournalMagic = "ostrel append journal 1\n";

// Inode numbers are given again once a file is gone: the archive is known
// by the first and the last record before its old end too.
constexpr size_t kMarkBytes = 512;

uint64_t MarkOf(int fd, int64_t end)
{
    unsigned char bytes[2 * kMarkBytes] = {};
    const size_t head = static_cast<size_t>(std::min<int64_t>(end, kMarkBytes));
    const int64_t tailAt = std::max<int64_t>(0, end - static_cast<int64_t>(kMarkBytes));
    if (::pread(fd, bytes, head, 0) != static_cast<ssize_t>(head) ||
        ::pread(fd, bytes + kMarkBytes, static_cast<size_t>(end - tailAt), tailAt) != end - tailAt)
        return 0;
    uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const unsigned char byte : bytes)
        hash = (hash ^ byte) * 1099511628211u;
    return hash;
}

std::string JournalHeader(const struct stat& st, int64_t length, int64_t end, uint64_t mark)
{
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "%" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " %" PRIx64 "\n",
                  static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), length, end, mark);
    return std::string(kJournalMagic) + numbers;
}

struct Journal {
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t length = 0;
    int64_t end = 0;
    uint64_t mark = 0;
    int64_t tailAt = 0;  // where the saved bytes begin in the journal
};

// Whether the open file is the one the journal was written for.
bool IsJournalsArchive(int fd, const Journal& journal)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == journal.dev && st.st_ino == journal.ino &&
           st.st_size >= journal.end && MarkOf(fd, journal.end) == journal.mark;
}

std::optional<Journal> ReadJournal(int fd)
{
    char head[256] = {};
    const ssize_t got = ::pread(fd, head, sizeof head - 1, 0);
    const size_t magic = std::char_traits<char>::length(kJournalMagic);
    if (got <= 0 || std::string_view(head, static_cast<size_t>(got)).substr(0, magic) != kJournalMagic)
        return std::nullopt;
    const char* numbers = head + magic;
    const char* lineEnd = std::strchr(numbers, '\n');
    Journal journal;
    if (!lineEnd ||
        std::sscanf(numbers, "%" SCNu64 " %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNx64, &journal.dev,
                    &journal.ino, &journal.length, &journal.end, &journal.mark) != 5 ||
        journal.end < 0 || journal.length < journal.end)
        return std::nullopt;
    journal.tailAt = lineEnd + 1 - head;
    return journal;
}

// The journal of the archive, open and locked; -1 when there is none (or
// another Write holds it: `inUse`).
int LockedJournal(const std::string& archive, bool& inUse)
{
    inUse = false;
    const int fd = ::open(JournalPath(archive).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        inUse = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Puts `from` at the name `to` only while nothing stands there: another
// program may have made a file at a name that was free when the Write began.
bool MoveToFreeName(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Some file systems (NFS, older FUSE) take no flags; a link is refused
    // over a name as well.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) == 0) {
        // Left, it is only a second name of the archive, which the next
        // Write's cleaning removes.
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Neither can be had on a file system without hard links: the name is
    // looked at once more, as close to the move as it can be.
    if (LStatPath(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

mode_t NewFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacementFile::~ReplacementFile()
{
    if (!m_path.empty() && !m_committed)
        ::unlink(m_path.c_str());
    if (m_lock >= 0)
        ::close(m_lock);
}

bool ReplacementFile::Create(const std::string& target)
{
    m_target = FinalPath(target);
    const auto old = StatPath(m_target);
    if (old && IsReadOnly(m_target)) {
        errno = EACCES;
        return false;
    }
    std::string path = BesidePrefix(m_target) + std::string(kTemporaryLetters, 'X');
    m_lock = ::mkostemp(path.data(), O_CLOEXEC);
    if (m_lock < 0)
        return false;
    m_path = path;
    m_nameWasFree = !LStatPath(m_target);
    m_replacesData = old && old->size > 0;
    const mode_t permissions = old ? static_cast<mode_t>(old->mode & 07777) : NewFilePermissions();
    return ::flock(m_lock, LOCK_EX) == 0 && ::fchmod(m_lock, permissions) == 0;
}

bool ReplacementFile::Commit()
{
    if (m_replacesData) {
        Fd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.Get() < 0 || ::fsync(fd.Get()) != 0)
            return false;
    }
    if (m_nameWasFree ? !MoveToFreeName(m_path, m_target) : !ReplaceTarget())
        return false;
    m_committed = true;
    // Else a power cut could bring back the old name, or none.
    SyncFolderOf(m_target);
    return true;
}

bool ReplacementFile::ReplaceTarget()
{
    // A file system may write out the whole new file when it is renamed over
    // another, to keep the old one's data safe; an empty file has none.
    if (const auto now = StatPath(m_target); !m_replacesData && now && now->size == 0)
        ::unlink(m_target.c_str());
    return ::rename(m_path.c_str(), m_target.c_str()) == 0;
}

bool AppendUndo::Save(const std::string& path, int64_t end)
{
    m_path = path;
    m_end = end;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || st.st_size < end)
        return false;
    m_length = st.st_size;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    std::FILE* tail = std::tmpfile();
    if (!tail)
        return false;
    m_tail = ::dup(::fileno(tail));
    std::fclose(tail);
    if (m_tail < 0 || !CopyBetween(fd.Get(), end, m_tail, 0, m_length - end))
        return false;

    // Another Write appending to the archive holds its journal.
    const std::string journal = JournalPath(path);
    Fd made(::open(journal.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (made.Get() < 0)
        return false;
    if (::flock(made.Get(), LOCK_EX | LOCK_NB) != 0) {
        errno = EBUSY;
        return false;
    }
    m_journal = ::dup(made.Get());
    const std::string header = JournalHeader(st, m_length, end, MarkOf(fd.Get(), end));
    const bool written =
        m_journal >= 0 && ::ftruncate(made.Get(), 0) == 0 &&
        TransferWhole([&](unsigned char* data, size_t n, int64_t at) { return ::pwrite(made.Get(), data, n, at); },
                      reinterpret_cast<unsigned char*>(const_cast<char*>(header.data())), header.size(), 0) &&
        CopyBetween(m_tail, 0, made.Get(), static_cast<int64_t>(header.size()), m_length - end) &&
        ::fsync(made.Get()) == 0;
    // A file system that cannot sync a folder still keeps the journal's bytes.
    SyncFolderOf(journal);
    return written;
}

AppendUndo::~AppendUndo()
{
    if (m_tail >= 0)
        ::close(m_tail);
    if (m_journal >= 0) {
        if (!m_keepJournal)
            RemoveJournal(JournalPath(m_path));
        ::close(m_journal);
    }
}

bool AppendUndo::Restore()
{
    // Whatever another program put at the path is not cut.
    Fd fd(::open(m_path.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() >= 0 && (::fstat(fd.Get(), &st) != 0 || st.st_dev != m_dev || st.st_ino != m_ino))
        return false;
    const bool restored = fd.Get() >= 0 && ::ftruncate(fd.Get(), m_length) == 0 && m_tail >= 0 &&
                          CopyBetween(m_tail, 0, fd.Get(), m_end, m_length - m_end) &&
                          ::fsync(fd.Get()) == 0;
    // The next open offers to do what could not be done now.
    m_keepJournal = !restored;
    return restored;
}

std::string AppendUndo::JournalFile() const { return JournalPath(m_path); }

bool AppendUndo::Complete()
{
    Fd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0)
        return false;
    if (m_journal >= 0) {
        RemoveJournal(JournalPath(m_path));
        ::close(m_journal);
        m_journal = -1;
    }
    return true;
}

UnfinishedAppend FindUnfinishedAppend(const std::string& archive)
{
    bool inUse = false;
    Fd journal(LockedJournal(archive, inUse));
    if (journal.Get() < 0)
        return inUse ? UnfinishedAppend::InUse : UnfinishedAppend::None;
    const auto found = ReadJournal(journal.Get());
    Fd fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (!found || fd.Get() < 0 || !IsJournalsArchive(fd.Get(), *found))
        return UnfinishedAppend::Stale;
    return UnfinishedAppend::Pending;
}

PutBack PutBackUnfinishedAppend(const std::string& archive)
{
    bool inUse = false;
    Fd journal(LockedJournal(archive, inUse));
    if (journal.Get() < 0)
        return PutBack::Failed;
    const auto found = ReadJournal(journal.Get());
    if (!found)
        return PutBack::Failed;
    Fd fd(::open(archive.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0 && errno != ENOENT)
        return PutBack::Failed;
    if (fd.Get() < 0 || !IsJournalsArchive(fd.Get(), *found)) {
        RemoveJournal(JournalPath(archive));
        return PutBack::Changed;
    }
    if (::ftruncate(fd.Get(), found->length) != 0 ||
        !CopyBetween(journal.Get(), found->tailAt, fd.Get(), found->end, found->length - found->end) ||
        ::fsync(fd.Get()) != 0)
        return PutBack::Failed;
    RemoveJournal(JournalPath(archive));
    return PutBack::Done;
}

void DropUnfinishedAppend(const std::string& archive)
{
    bool inUse = false;
    Fd journal(LockedJournal(archive, inUse));
    if (journal.Get() >= 0)
        RemoveJournal(JournalPath(archive));
}

void RemoveLeftReplacements(const std::string& target)
{
    const auto [folder, name] = FolderAndName(target);
    const std::string prefix = "." + name + kBesideMark;
    for (const DirEntry& entry : FindFiles(folder, "*", kFindFiles | kFindHidden)) {
        const std::string& file = entry.name;
        if (!file.starts_with(prefix) || file.size() != prefix.size() + kTemporaryLetters ||
            file.ends_with(kJournalWord))
            continue;
        // A file that a running Write holds cannot be locked.
        Fd fd(::open((folder + file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink((folder + file).c_str());
    }
}

}  // namespace ostrel
