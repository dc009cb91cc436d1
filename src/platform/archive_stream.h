#pragma once
// A buffered binary stream over an archive file. The command that runs a
// pass opens it with the buffer size of the format and closes it; the format
// routines read, skip and write it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

inline constexpr size_t kCpioBufferSize = 5120;
inline constexpr size_t kTarBufferSize = 10240;

class ArchiveStream {
public:
    enum class Mode { Read, ReadWrite };

    // Nothing when the file cannot be opened (errno tells why).
    static std::unique_ptr<ArchiveStream> Open(const std::string& path, Mode mode,
                                               size_t bufferSize);
    ~ArchiveStream();
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;

    // Bytes read: fewer than asked only at the end of the file or on an
    // error, which ReadFailed tells apart.
    size_t Read(void* buffer, size_t count);
    // Whether a read of the file failed; the end of the file is no failure.
    bool ReadFailed() const { return m_readFailed; }
    // Moves forward without reading; a position past the end is allowed and
    // makes the next read come up short.
    void Skip(int64_t count);
    int64_t Tell() const { return m_position; }
    // The length of the file when it was opened.
    int64_t Length() const { return m_length; }

    // False on a short write; the stream then stays failed.
    bool Write(const void* data, size_t count);
    // Writes what is buffered; false when the file did not take it all.
    bool Flush();

    // ---- writing an archive ----
    // Moves to a position from the start; what is buffered is written first.
    bool Seek(int64_t position);
    enum class Copy { Done, SourceEnded, SourceFailed, WriteFailed };
    // Copies `count` bytes from the file open at `source`, from its offset
    // on, to the stream's position, in the kernel where the file systems
    // allow. `copied` tells how many arrived; the result says which side
    // ran short, and errno why.
    Copy CopyFrom(int source, int64_t count, int64_t& copied);

private:
    ArchiveStream(int fd, size_t bufferSize, int64_t length);
    bool Refill();

    int m_fd;
    std::vector<unsigned char> m_buffer;
    size_t m_begin = 0;       // next unread byte in the buffer
    size_t m_end = 0;         // end of the bytes read into the buffer
    size_t m_pending = 0;     // bytes written into the buffer, not yet to the file
    int64_t m_position = 0;   // logical position in the file
    int64_t m_fdPosition = 0; // where the descriptor stands
    int64_t m_length = 0;
    bool m_failed = false;
    bool m_readFailed = false;
};

}  // namespace ostrel
