#include "write/archive_file.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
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
}

bool ReplacementFile::Create(const std::string& target)
{
    m_target = FinalPath(target);
    const auto old = StatPath(m_target);
    if (old && IsReadOnly(m_target)) {
        errno = EACCES;
        return false;
    }
    const size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    // Hidden, so that a Write from this folder would pass it by anyway.
    std::string path = folder + "." + name + ".ostrel-XXXXXX";
    Fd fd(::mkostemp(path.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    m_path = path;
    m_replacesData = old && old->size > 0;
    const mode_t permissions = old ? static_cast<mode_t>(old->mode & 07777) : NewFilePermissions();
    return ::fchmod(fd.Get(), permissions) == 0;
}

bool ReplacementFile::Commit()
{
    if (m_replacesData) {
        Fd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.Get() < 0 || ::fsync(fd.Get()) != 0)
            return false;
    }
    // A file system may write out the whole new file when it is renamed over
    // another, to keep the old one's data safe; an empty file has none.
    if (const auto now = StatPath(m_target); !m_replacesData && now && now->size == 0)
        ::unlink(m_target.c_str());
    if (::rename(m_path.c_str(), m_target.c_str()) != 0)
        return false;
    m_committed = true;
    return true;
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
    std::FILE* tail = std::tmpfile();
    if (!tail)
        return false;
    m_tail = ::dup(::fileno(tail));
    std::fclose(tail);
    return m_tail >= 0 && CopyBetween(fd.Get(), end, m_tail, 0, m_length - end);
}

AppendUndo::~AppendUndo()
{
    if (m_tail >= 0)
        ::close(m_tail);
}

bool AppendUndo::Restore()
{
    Fd fd(::open(m_path.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.Get() < 0 || ::ftruncate(fd.Get(), m_length) != 0)
        return false;
    return m_tail >= 0 && CopyBetween(m_tail, 0, fd.Get(), m_end, m_length - m_end) &&
           ::fsync(fd.Get()) == 0;
}

}  // namespace ostrel
