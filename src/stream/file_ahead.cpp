#include "stream/file_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace ostrel {

namespace {

// Blocks in hand: enough to keep the thread a step ahead, little memory.
constexpr size_t kBlocks = 4;
// Less than this ahead of what was read, the bytes between are read rather
// than the reading started again.
constexpr int64_t kReadThrough = 256 << 10;

}  // namespace

FileAhead::~FileAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FileAhead::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || (!m_ended && !m_free.empty()); });
        if (m_stop)
            return;
        Block block;
        block.bytes = std::move(m_free.back());
        m_free.pop_back();
        block.bytes.resize(kBlockSize);
        block.at = m_next;
        const uint64_t generation = m_generation;
        lock.unlock();
        // However far past the end a skip went, the end is met, not a
        // position no file can have.
        const auto want = static_cast<size_t>(
            std::min<int64_t>(std::numeric_limits<int64_t>::max() - block.at, kBlockSize));
        ssize_t got;
        do {
            got = ::pread(m_fd, block.bytes.data(), want, block.at);
        } while (got < 0 && errno == EINTR);
        lock.lock();
        if (generation != m_generation) {
            m_free.push_back(std::move(block.bytes));
            continue;
        }
        block.failed = got < 0;
        block.size = got > 0 ? static_cast<size_t>(got) : 0;
        m_ended = block.size == 0;
        m_next += static_cast<int64_t>(block.size);
        m_ready.push_back(std::move(block));
        m_changed.notify_all();
    }
}

void FileAhead::RestartAt(int64_t position)
{
    for (Block& block : m_ready)
        m_free.push_back(std::move(block.bytes));
    m_ready.clear();
    m_next = position;
    m_ended = false;
    ++m_generation;
    m_changed.notify_all();
}

bool FileAhead::Take(int64_t position, std::vector<unsigned char>& buffer, size_t& begin,
                     size_t& end, bool& failed)
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) {
        for (size_t i = 0; i < kBlocks; ++i)
            m_free.emplace_back(kBlockSize);
        m_next = position;
        m_thread = std::thread([this] { Run(); });
    }
    for (;;) {
        // Blocks wholly behind the position are done with.
        while (!m_ready.empty() && m_ready.front().size > 0 &&
               m_ready.front().at + static_cast<int64_t>(m_ready.front().size) <= position) {
            m_free.push_back(std::move(m_ready.front().bytes));
            m_ready.pop_front();
            m_changed.notify_all();
        }
        const int64_t from = m_ready.empty() ? m_next : m_ready.front().at;
        if (position < from || position - m_next >= kReadThrough) {
            RestartAt(position);
        } else if (!m_ready.empty()) {
            Block& block = m_ready.front();
            if (block.size == 0) {
                failed = failed || block.failed;
                return false;  // kept: the end stays the end
            }
            m_free.push_back(std::move(buffer));
            buffer = std::move(block.bytes);
            begin = static_cast<size_t>(position - block.at);
            end = block.size;
            m_ready.pop_front();
            m_changed.notify_all();
            return true;
        }
        m_changed.wait(lock, [this] { return !m_ready.empty(); });
    }
}

}  // namespace ostrel
