#include "write/write_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "resources/write_resources.h"
#include "platform/platform.h"

namespace ostrel {

namespace {

WriteSession* g_activeSession = nullptr;

}  // namespace

WriteSession::WriteSession() : m_outer(g_activeSession) { g_activeSession = this; }

WriteSession::~WriteSession() { g_activeSession = m_outer; }

WriteSession* WriteSession::Active() { return g_activeSession; }

bool WriteSession::IsArchive(const FileStatus& status) const
{
    return std::find(m_archives.begin(), m_archives.end(), IdentityOf(status)) != m_archives.end();
}

uint64_t WriteSession::CpioFileNumber(const FileStatus& status)
{
    return m_numbers.try_emplace(IdentityOf(status), m_numbers.size() + 1).first->second;
}

void ReportWriteError(const std::string& archive)
{
    const int error = errno;
    ThePlatform().MessageBox(
        msg::ErrorWritingArchive(archive, error ? std::strerror(error) : "short write"));
}

}  // namespace ostrel
