/*
 * Keeps the running session in a file-wide pointer, so that the writers and ReportWriteError reach
 * it without being handed it. Files are matched by their device and inode pair, which keys the
 * archive list, the cpio numbers and the table of linked files.
 */
#include "write/write_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "resources/write_resources.h"
#include "archive/cpio_header.h"
#include "platform/platform.h"

namespace ostrel {

namespace {

WriteSession* g_activeSession = nullptr;

}  // namespace

// Sessions nest: each keeps the one before it and its destructor puts that back, so they must end
// in the reverse order of their making.
WriteSession::WriteSession() : m_outer(g_activeSession) { g_activeSession = this; }

WriteSession::~WriteSession() { g_activeSession = m_outer; }

WriteSession* WriteSession::Active() { return g_activeSession; }

bool WriteSession::IsArchive(const FileStatus& status) const
{
    return std::find(m_archives.begin(), m_archives.end(), IdentityOf(status)) != m_archives.end();
}

void WriteSession::WatchArchive(const std::string& path, const FileKey& file)
{
    m_watched.emplace(path, file);
}

bool WriteSession::ArchiveGone()
{
    if (m_watched && !m_gone) {
        const auto now = StatPath(m_watched->first);
        // A failed stat counts as gone only when the path does not exist; after another error the
        // next call asks again.
        m_gone = now ? IdentityOf(*now) != m_watched->second : errno == ENOENT || errno == ENOTDIR;
    }
    return m_gone;
}

void WriteSession::SetCpioIdentity(const FileStatus& status, MemberStat& st)
{
    // A known file keeps its number, so the counter moves only for a new one.
    const auto [it, added] = m_numbers.try_emplace(IdentityOf(status), m_lastNumber + 1);
    if (added)
        ++m_lastNumber;
    st.ino = static_cast<uint32_t>(it->second & kCpioFieldMask);
    st.dev = static_cast<uint32_t>((it->second >> kCpioFieldBits) & kCpioFieldMask);
}

void WriteSession::NoteCpioNumber(uint64_t number) { m_lastNumber = std::max(m_lastNumber, number); }

const std::string* WriteSession::FirstLink(const FileStatus& status) const
{
    if (status.nlink < 2)
        return nullptr;
    const auto it = m_linked.find(IdentityOf(status));
    return it == m_linked.end() ? nullptr : &it->second;
}

void WriteSession::NoteLinked(const FileStatus& status, const std::string& member)
{
    if (status.nlink > 1)
        m_linked.try_emplace(IdentityOf(status), member);
}

void ReportWriteError(const std::string& archive)
{
    // errno is taken first, since later calls may change it.
    const int error = errno;
    const std::string reason = error ? std::strerror(error) : "short write";
    if (WriteSession* session = WriteSession::Active()) {
        // Only the first reason is kept.
        if (!session->m_writeError)
            session->m_writeError = reason;
        return;
    }
    ThePlatform().MessageBox(msg::ErrorWritingArchive(archive, reason));
}

}  // namespace ostrel
