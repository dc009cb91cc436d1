#include "stream/archive_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_services.h"

namespace ostrel {

namespace {

// Decompressed data is kept in a buffer this large, whatever the format's.
constexpr size_t kDecodedBuffer = 256 * 1024;
// The format's buffer size is the archive's blocking, which writes keep; a
// stream only read takes at least this much a read, as a system call per
// 10 KiB costs a listing of small members more than its own work.
constexpr size_t kLeastBuffer = 64 * 1024;

// A stream that writes takes as much in whole blockings, for the same
// reason: a write a blocking costs an archive of small members more than
// their copy.
size_t WholeBlockings(size_t blocking)
{
    return (kLeastBuffer + blocking - 1) / blocking * blocking;
}

// Closes the descriptor of a file that is refused, keeping the reason.
std::nullptr_t Refuse(int fd, int error)
{
    ::close(fd);
    errno = error;
    return nullptr;
}

}  // namespace

std::unique_ptr<ArchiveStream> ArchiveStream::Open(const std::string& path, Mode mode,
                                                   size_t bufferSize)
{
    // Not blocking has no effect on a regular file; anything else goes.
    const int flags = (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return nullptr;
    return FromArchive(fd, mode == Mode::Read ? std::max(bufferSize, kLeastBuffer) : WholeBlockings(bufferSize));
}

std::unique_ptr<ArchiveStream> ArchiveStream::FromArchive(int fd, size_t bufferSize)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Refuse(fd, errno);
    if (!S_ISREG(st.st_mode))
        return Refuse(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    unsigned char head[kCompressionMagicSize];
    ssize_t got;
    do {
        got = ::pread(fd, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // Not knowing the compression, no byte read later could be trusted.
        std::unique_ptr<ArchiveStream> failed(new ArchiveStream(fd, bufferSize, IdentityOf(st)));
        failed->m_readFailed = true;
        return failed;
    }
    const Compression compression = DetectCompression(std::span(head, static_cast<size_t>(got)));
    if (compression == Compression::None)
        return std::unique_ptr<ArchiveStream>(new ArchiveStream(fd, bufferSize, IdentityOf(st)));
    std::unique_ptr<DecodedSource> decoder;
    if (SideBySide::Serves(compression)) {
        decoder = std::make_unique<SideBySide>(compression, fd);
    } else {
        auto one = Decompressor::Make(compression, fd);
        if (!one)
            return Refuse(fd, ENOMEM);
        decoder = std::make_unique<DecodeAhead>(std::move(one));
    }
    std::unique_ptr<ArchiveStream> stream(
        new ArchiveStream(fd, std::max(bufferSize, kDecodedBuffer), IdentityOf(st)));
    stream->m_compression = compression;
    stream->m_decoder = std::move(decoder);
    return stream;
}

std::unique_ptr<ArchiveStream> ArchiveStream::Create(const std::string& path, size_t bufferSize)
{
    const int fd = OpenForWrite(path);
    return fd < 0 ? nullptr : FromDescriptor(fd, bufferSize);
}

std::unique_ptr<ArchiveStream> ArchiveStream::FromDescriptor(int fd, size_t bufferSize)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Refuse(fd, errno);
    return std::unique_ptr<ArchiveStream>(new ArchiveStream(fd, bufferSize, IdentityOf(st)));
}

ArchiveStream::ArchiveStream(int fd, size_t bufferSize, const FileIdentity& identity)
    : m_fd(fd), m_buffer(bufferSize), m_length(identity.size), m_identity(identity)
{
}

ArchiveStream::~ArchiveStream()
{
    m_decoder.reset();  // its thread reads the file
    m_fileAhead.reset();
    if (m_fd >= 0) {
        Flush();
        ::close(m_fd);
    }
}

bool ArchiveStream::Close()
{
    if (m_fd < 0)
        return false;
    const bool flushed = Flush() && (!m_encoder || m_encoder->Finish());
    struct stat st {};
    if (m_record && flushed && ::fstat(m_fd, &st) == 0)
        m_record->Written(IdentityOf(st));
    m_decoder.reset();  // its thread reads the file
    m_fileAhead.reset();
    m_ahead.reset();
    // The descriptor is gone after close whatever it answers.
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    m_failed = true;
    return flushed && closed;
}

size_t ArchiveStream::ReadAt(unsigned char* out, size_t count, bool passing)
{
    if (m_readFailed)
        return 0;
    if (Compressed()) {
        size_t got = 0;
        if (!m_decoder)
            return 0;  // closed
        switch (passing ? m_decoder->Pass(out, count, got) : m_decoder->Decode(out, count, got)) {
        case Decompressor::Status::Ok:
        case Decompressor::Status::End: break;
        case Decompressor::Status::Corrupt: m_dataCorrupt = true; break;
        case Decompressor::Status::Cut: m_dataCorrupt = m_dataCutShort = true; break;
        case Decompressor::Status::ReadFailed: m_readFailed = true; break;
        }
        return got;
    }
    // Read where the stream stands, however far past the end of the file a
    // skip went: there is only the end of the file, never a failed seek.
    const int64_t room = std::numeric_limits<int64_t>::max() - m_position;
    const auto want = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(count)));
    ssize_t got;
    do {
        got = ::pread(m_fd, out, want, m_position);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        m_readFailed = true;
    return got > 0 ? static_cast<size_t>(got) : 0;
}

void ArchiveStream::ReadAhead()
{
    if (!Compressed() && m_fd >= 0 && !m_readFailed && !m_fileAhead)
        m_fileAhead = std::make_unique<FileAhead>(m_fd);
}

bool ArchiveStream::Refill()
{
    if (!Flush())
        return false;
    if (m_fileAhead) {
        bool failed = false;
        const bool got = !m_readFailed && m_fileAhead->Take(m_position, m_buffer, m_begin, m_end, failed);
        m_readFailed = m_readFailed || failed;
        if (!got)
            m_begin = m_end = 0;
        return got;
    }
    m_begin = 0;
    m_end = ReadAt(m_buffer.data(), m_buffer.size());
    return m_end > 0;
}

size_t ArchiveStream::Read(void* buffer, size_t count)
{
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (m_begin == m_end && count - done >= m_buffer.size()) {
            // A large read goes past the buffer, straight where it is wanted.
            const size_t got = Flush() ? ReadAt(out + done, count - done) : 0;
            if (got == 0)
                break;
            done += got;
            m_position += static_cast<int64_t>(got);
            continue;
        }
        if (m_begin == m_end && !Refill())
            break;
        size_t take = std::min(count - done, m_end - m_begin);
        std::memcpy(out + done, m_buffer.data() + m_begin, take);
        m_begin += take;
        done += take;
        m_position += static_cast<int64_t>(take);
    }
    return done;
}

int64_t ArchiveStream::Skip(int64_t count)
{
    if (count <= 0)
        return 0;
    Flush();
    const auto buffered = static_cast<int64_t>(m_end - m_begin);
    if (count <= buffered) {
        m_begin += static_cast<size_t>(count);
        m_position += count;
        return count;
    }
    m_begin = m_end = 0;  // the next read starts at the new position
    if (!Compressed()) {
        const int64_t passed = std::min(count, std::numeric_limits<int64_t>::max() - m_position);
        m_position += passed;
        return passed;
    }
    // Compressed data is passed only by decoding it, from a restart point
    // where one lies ahead.
    int64_t passed = buffered;
    m_position += buffered;
    const int64_t from = m_position;
    JumpTowards(m_position + std::min(count - passed, std::numeric_limits<int64_t>::max() - m_position));
    passed += m_position - from;
    while (passed < count) {
        const auto want = static_cast<size_t>(std::min<int64_t>(count - passed, static_cast<int64_t>(m_buffer.size())));
        const size_t got = ReadAt(m_buffer.data(), want, true);
        if (got == 0)
            break;
        passed += static_cast<int64_t>(got);
        m_position += static_cast<int64_t>(got);
    }
    return passed;
}

std::shared_ptr<const RestartPoints> ArchiveStream::KeepRestartPoints()
{
    if (m_compression != Compression::Gzip || !m_decoder)
        return nullptr;
    auto* ahead = dynamic_cast<DecodeAhead*>(m_decoder.get());
    if (!ahead)
        return nullptr;
    m_keptPoints = std::make_shared<RestartPoints>();
    // On several cores a large file's first pass decodes in stretches side
    // by side, keeping the same points.
    if (m_position == 0 && ParallelGunzip::Serves(m_identity.size))
        m_decoder = std::make_unique<ParallelGunzip>(m_fd, m_identity.size, m_keptPoints.get(),
                                                     ParallelGunzip::ForThisMachine());
    else
        ahead->Decoder().KeepRestartPoints(m_keptPoints.get());
    return m_keptPoints;
}

void ArchiveStream::UseRestartPoints(std::shared_ptr<const RestartPoints> points)
{
    m_restarts = std::move(points);
    if (m_restarts && !m_restarts->Empty() && m_decoder && m_position == 0 &&
        dynamic_cast<DecodeAhead*>(m_decoder.get()))
        m_decoder = std::make_unique<SegmentDecode>(m_compression, m_fd, m_restarts, std::nullopt);
}

bool ArchiveStream::ServeWritten(std::shared_ptr<const WrittenRecord> record)
{
    if (!record || !m_decoder || m_position != 0 || !record->Describes(m_identity))
        return false;
    const Compression compression = m_compression;
    const int fd = m_fd;
    m_decodedLength = record->End();
    m_decoder = std::make_unique<WrittenSource>(std::move(record), [compression, fd](int64_t passOver) {
        std::unique_ptr<DecodedSource> decoder;
        if (auto one = Decompressor::Make(compression, fd))
            decoder = std::make_unique<DecodeAhead>(std::move(one), passOver);
        return decoder;
    });
    return true;
}

void ArchiveStream::JumpTowards(int64_t target)
{
    // Decoding what the decoder has in hand and its next block is cheaper
    // than starting again.
    constexpr int64_t kWorthAJump = 4 << 20;
    if (!m_restarts || !m_decoder || m_readFailed || m_dataCorrupt)
        return;
    const std::optional<RestartPoint> point = m_restarts->Before(target);
    if (!point || point->out < m_position + kWorthAJump)
        return;
    // One decoder from there: a skip is mostly followed by a header and
    // another skip, which stretches decoded side by side would only waste.
    auto resumed = Decompressor::Resume(m_compression, m_fd, *point);
    if (!resumed)
        return;  // decoding on from here gives the same bytes
    m_decoder = std::make_unique<DecodeAhead>(std::move(resumed));
    m_position = point->out;
}

size_t ArchiveStream::PeekAt(int64_t position, void* buffer, size_t count)
{
    if (m_readFailed || m_fd < 0 || !Flush())
        return 0;
    if (!Compressed()) {
        const int64_t kept = m_position;
        m_position = position;
        const size_t got = ReadAt(static_cast<unsigned char*>(buffer), count);
        m_position = kept;
        return got;
    }
    if (!m_ahead || m_ahead->Tell() > position) {
        const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        m_ahead = fd < 0 ? nullptr : FromArchive(fd, kDecodedBuffer);
        if (!m_ahead) {
            m_readFailed = true;
            return 0;
        }
        m_ahead->UseRestartPoints(m_restarts);
    }
    m_ahead->Skip(position - m_ahead->Tell());
    return m_ahead->Read(buffer, count);
}

std::pair<int64_t, int64_t> ArchiveStream::Progress() const
{
    if (Compressed() && m_decodedLength > 0)
        return {std::min(m_position, m_decodedLength), m_decodedLength};
    if (Compressed())
        return {m_decoder ? m_decoder->Consumed() : m_identity.size, m_identity.size};
    return {m_position, m_length};
}

int64_t ArchiveStream::CheckedUpTo() const
{
    if (!Compressed())
        return m_length;
    return m_decoder ? m_decoder->CheckedUpTo() : 0;
}

bool ArchiveStream::VerifyToEnd()
{
    if (!Compressed())
        return true;
    Skip(std::numeric_limits<int64_t>::max());
    return !m_dataCorrupt && !m_readFailed;
}

bool ArchiveStream::Write(const void* data, size_t count)
{
    if (m_record)
        m_record->Bytes(m_position, std::span(static_cast<const unsigned char*>(data), count));
    return Put(data, count);
}

bool ArchiveStream::Put(const void* data, size_t count)
{
    // The file holds compressed data: bytes put in would break it.
    if (Compressed())
        m_failed = true;
    if (m_failed)
        return false;
    // Reading ahead and writing share the buffer: drop what was read ahead.
    if (m_begin != m_end)
        m_begin = m_end = 0;
    const auto* in = static_cast<const unsigned char*>(data);
    while (count > 0) {
        if (m_pending == m_buffer.size() && !Flush())
            return false;
        size_t take = std::min(count, m_buffer.size() - m_pending);
        std::memcpy(m_buffer.data() + m_pending, in, take);
        m_pending += take;
        m_position += static_cast<int64_t>(take);
        in += take;
        count -= take;
    }
    return true;
}

bool ArchiveStream::Flush()
{
    if (m_pending == 0)
        return !m_failed;
    if (m_encoder) {
        if (!m_failed && !m_encoder->Write(std::span(m_buffer.data(), m_pending)))
            m_failed = true;
        m_pending = 0;
        return !m_failed;
    }
    const int64_t start = m_position - static_cast<int64_t>(m_pending);
    if (m_fdPosition != start && ::lseek(m_fd, start, SEEK_SET) < 0)
        m_failed = true;
    size_t done = 0;
    while (!m_failed && done < m_pending) {
        ssize_t put = ::write(m_fd, m_buffer.data() + done, m_pending - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            m_failed = true;
        else
            done += static_cast<size_t>(put);
    }
    m_position = start + static_cast<int64_t>(done);
    m_fdPosition = m_position;
    m_length = std::max(m_length, m_position);
    m_pending = 0;
    WriteOut();
    return !m_failed;
}

bool ArchiveStream::MakeRoom(size_t count)
{
    if (m_failed || m_buffer.size() - m_pending < count)
        return Flush();
    return true;
}

void ArchiveStream::WriteOut()
{
    // Pieces this large keep the disk busy while the writing goes on, at
    // few calls.
    constexpr int64_t kWriteOutPiece = int64_t{1} << 20;
    if (m_writeOutFrom < 0 || m_failed)
        return;
    m_writeOutFrom = std::min(m_writeOutFrom, m_position);
    if (m_position - m_writeOutFrom < kWriteOutPiece)
        return;
    // Only a hint: the fsync that follows tells whether the bytes arrived.
    ::sync_file_range(m_fd, m_writeOutFrom, m_position - m_writeOutFrom, SYNC_FILE_RANGE_WRITE);
    m_writeOutFrom = m_position;
}

// ---- writing an archive ----

bool ArchiveStream::CompressWith(Compression compression)
{
    if (Compressed() || m_position != 0 || m_pending != 0)
        return false;
    m_encoder = Compressor::Make(compression, m_fd);
    if (!m_encoder) {
        errno = ENOMEM;  // the libraries fail to start only for want of memory
        return false;
    }
    // The libraries work best on large pieces.
    m_buffer.resize(std::max(m_buffer.size(), kDecodedBuffer));
    return true;
}

std::shared_ptr<const WrittenRecord> ArchiveStream::RecordWrites()
{
    if (!m_encoder || m_position != 0)
        return nullptr;
    m_record = std::make_shared<WrittenRecord>();
    m_record->KeepPoints(m_encoder->KeepRestartPoints());
    return m_record;
}

bool ArchiveStream::Seek(int64_t position)
{
    // Compressed data is read and written forward only.
    if (Compressed() || m_encoder || !Flush())
        return false;
    m_begin = m_end = 0;  // the next read or write seeks to the new position
    m_position = position;
    return true;
}

namespace {

constexpr size_t kCopyChunk = 1 << 20;
constexpr int64_t kSmallCopy = 64 << 10;

}  // namespace

ArchiveStream::Copy ArchiveStream::CopyFrom(int source, int64_t count, int64_t& copied)
{
    const Copy result = CopyData(source, count, copied);
    if (m_record)
        m_record->Data(m_position - copied, copied);
    return result;
}

ArchiveStream::Copy ArchiveStream::CopyData(int source, int64_t count, int64_t& copied)
{
    copied = 0;
    if (Compressed())
        m_failed = true;
    // A small file joins the buffer, so that one write serves many members
    // where the kernel's copy would cost calls of its own for each.
    if (count <= kSmallCopy)
        return m_failed ? Copy::WriteFailed : ReadIntoBuffer(source, count, copied);
    if (m_encoder)
        return CopyThroughBuffer(source, count, copied);
    if (!Flush())
        return Copy::WriteFailed;
    m_begin = m_end = 0;
    bool inKernel = true;
    std::unique_ptr<unsigned char[]> chunk;  // only when copying by hand
    Copy result = Copy::Done;
    while (copied < count) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(count - copied, kCopyChunk));
        if (inKernel) {
            loff_t to = m_position;
            const ssize_t put = ::copy_file_range(source, nullptr, m_fd, &to, want, 0);
            if (put > 0) {
                m_position += put;
                copied += put;
                WriteOut();
                continue;
            }
            if (put == 0) {
                result = Copy::SourceEnded;
                break;
            }
            if (errno == EINTR)
                continue;
            // Anything else is retried by hand, which tells which side failed.
            inKernel = false;
        }
        if (!chunk)
            chunk = std::make_unique_for_overwrite<unsigned char[]>(
                static_cast<size_t>(std::min<int64_t>(count, kCopyChunk)));
        const ssize_t got = ::read(source, chunk.get(), want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            result = got == 0 ? Copy::SourceEnded : Copy::SourceFailed;
            break;
        }
        size_t done = 0;
        while (done < static_cast<size_t>(got)) {
            const ssize_t put = ::pwrite(m_fd, chunk.get() + done, static_cast<size_t>(got) - done,
                                         m_position);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                m_failed = true;
                m_length = std::max(m_length, m_position);
                return Copy::WriteFailed;
            }
            done += static_cast<size_t>(put);
            m_position += put;
            copied += put;
        }
        WriteOut();
    }
    m_length = std::max(m_length, m_position);
    return result;
}

ArchiveStream::Copy ArchiveStream::CopyThroughBuffer(int source, int64_t count, int64_t& copied)
{
    std::vector<unsigned char> chunk(static_cast<size_t>(std::min<int64_t>(count, kCopyChunk)));
    while (copied < count) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(count - copied, kCopyChunk));
        const ssize_t got = ::read(source, chunk.data(), want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? Copy::SourceEnded : Copy::SourceFailed;
        if (!Put(chunk.data(), static_cast<size_t>(got)))
            return Copy::WriteFailed;
        copied += got;
    }
    return Copy::Done;
}

ArchiveStream::Copy ArchiveStream::ReadIntoBuffer(int source, int64_t count, int64_t& copied)
{
    // Reading ahead and writing share the buffer: drop what was read ahead.
    if (m_begin != m_end)
        m_begin = m_end = 0;
    while (copied < count) {
        if (m_pending == m_buffer.size() && !Flush())
            return Copy::WriteFailed;
        const size_t want =
            static_cast<size_t>(std::min<int64_t>(count - copied, static_cast<int64_t>(m_buffer.size() - m_pending)));
        const ssize_t got = ::read(source, m_buffer.data() + m_pending, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? Copy::SourceEnded : Copy::SourceFailed;
        m_pending += static_cast<size_t>(got);
        m_position += got;
        copied += got;
    }
    return Copy::Done;
}

}  // namespace ostrel
