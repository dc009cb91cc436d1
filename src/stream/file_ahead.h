#pragma once
// A plain file read ahead, on a thread of its own, of a reader that walks
// it forward header after header (the listing): the copy of its bytes out
// of the page cache runs beside the reader's work on them, as a pipe from
// another process would give it. Blocks are handed over whole, not copied.
// A position behind what was read, or far ahead of it, starts the reading
// again from there; one a little ahead is read through.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

class FileAhead {
public:
    static constexpr size_t kBlockSize = 256 * 1024;

    // The thread starts with the first Take.
    explicit FileAhead(int fd) : m_fd(fd) {}
    // Stops the thread; it may be in a read of the file, which ends soon.
    ~FileAhead();
    FileAhead(const FileAhead&) = delete;
    FileAhead& operator=(const FileAhead&) = delete;

    // Puts in `buffer`, which is taken in exchange, a block of the file's
    // bytes that holds `position`, at `begin`, up to `end`. False at the end
    // of the file, and when the read failed (`failed` set).
    bool Take(int64_t position, std::vector<unsigned char>& buffer, size_t& begin, size_t& end,
              bool& failed);

private:
    struct Block {
        std::vector<unsigned char> bytes;
        int64_t at = 0;    // where in the file the bytes begin
        size_t size = 0;   // 0: the end of the file, or a failed read
        bool failed = false;
    };
    void Run();
    // From `position` on, what was read ahead before goes.
    void RestartAt(int64_t position);

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_ready;                       // in the file's order
    std::vector<std::vector<unsigned char>> m_free;  // for the thread to fill
    int64_t m_next = 0;         // where the thread reads next
    uint64_t m_generation = 0;  // a read begun before a restart is dropped
    bool m_ended = false;       // the thread met the end or a failure
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace ostrel
