#include "write/rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "archive/ostrel_doc.h"
#include "archive/tar_header.h"
#include "platform/file_services.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "resources/write_resources.h"

namespace ostrel {

namespace {

// A stretch of the old archive's bytes that goes into the new one.
struct Span {
    int64_t from;
    int64_t to;
};

enum class Copied { Done, Stopped, ReadFailed, WriteFailed };

// Large enough that a copy stays with the disk, small enough to stop soon
// after Cancel.
constexpr size_t kCopyBlock = 1 << 20;

// Reads on to `at`, when the stream is not there yet; false when it ends
// before.
bool SkipTo(ArchiveStream& from, int64_t at)
{
    const int64_t gap = at - from.Tell();
    return gap <= 0 || from.Skip(gap) == gap;
}

Copied CopySpan(ArchiveStream& from, const Span& span, ArchiveStream& to, std::vector<unsigned char>& block)
{
    if (!SkipTo(from, span.from))
        return Copied::ReadFailed;
    for (int64_t left = span.to - span.from; left > 0;) {
        const auto want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
        // The listing read these bytes: coming up short is a fault.
        errno = 0;
        if (from.Read(block.data(), want) != want)
            return Copied::ReadFailed;
        if (!to.Write(block.data(), want))
            return Copied::WriteFailed;
        left -= static_cast<int64_t>(want);
        const auto [done, total] = from.Progress();
        ThePlatform().ShowProgress(done, total);
        if (ThePlatform().CancelRequested())
            return Copied::Stopped;
    }
    return Copied::Done;
}

// The pax global records at the start of a tar member that goes: they hold
// for the members after it, so they stay.
Copied KeepGlobalRecords(ArchiveStream& from, const Span& member, ArchiveStream& to,
                         std::vector<unsigned char>& block)
{
    constexpr auto kRecord = static_cast<int64_t>(kTarRecordSize);
    TarRecord record;
    for (int64_t at = member.from; at + kRecord <= member.to;) {
        errno = 0;
        if (!SkipTo(from, at) || from.Read(record.data(), record.size()) != record.size())
            return Copied::ReadFailed;
        if (TarTypeFlag(record) != 'g' || !TarChecksumOk(record))
            return Copied::Done;
        const int64_t size = TarMemberStat(record).size;
        const int64_t end = size < 0 ? member.to + 1 : at + kRecord * (1 + TarDataRecords(size));
        if (end > member.to)
            return Copied::Done;
        if (!to.Write(record.data(), record.size()))
            return Copied::WriteFailed;
        if (const Copied copied = CopySpan(from, {at + kRecord, end}, to, block); copied != Copied::Done)
            return copied;
        at = end;
    }
    return Copied::Done;
}

// Copies the members of every line but the dropped ones, neighbours in
// one piece.
Copied CopyMembers(const COstrelDoc& doc, const ArchiveFormat& format, int members,
                   const std::vector<int>& dropped, ArchiveStream& from, ArchiveStream& to)
{
    std::vector<unsigned char> block(kCopyBlock);
    std::optional<Span> pending;
    Copied copied = Copied::Done;
    auto next = dropped.begin();
    for (int line = 0; line < members && copied == Copied::Done; ++line) {
        const auto extent = doc.MemberExtent(line);
        if (!extent)
            continue;
        const Span member{extent->first, extent->second};
        const bool drop = next != dropped.end() && *next == line;
        next += drop ? 1 : 0;
        if (!drop && pending && pending->to == member.from) {
            pending->to = member.to;
            continue;
        }
        if (pending)
            copied = CopySpan(from, *pending, to, block);
        pending.reset();
        if (!drop)
            pending = member;
        else if (format.family == ARCHIVE_USTAR && copied == Copied::Done)
            copied = KeepGlobalRecords(from, member, to, block);
    }
    if (pending && copied == Copied::Done)
        copied = CopySpan(from, *pending, to, block);
    return copied;
}

// The length of the old archive's bytes, its end records and whatever
// follows them read past where needed.
int64_t DecodedLength(ArchiveStream& source, int64_t end)
{
    if (source.Length() != ArchiveStream::kUnknownLength)
        return source.Length();
    source.Skip(end - source.Tell());
    return end + source.Skip(INT64_MAX);
}

}  // namespace

void NoteArchive(WriteSession& session, const std::string& path)
{
    if (const auto status = StatPath(path))
        session.m_archives.push_back(IdentityOf(*status));
}

std::unique_ptr<ArchiveStream> CreateBeside(const std::string& path, const ArchiveFormat& format,
                                            Compression compression, ReplacementFile& replacement,
                                            WriteSession& session)
{
    std::unique_ptr<ArchiveStream> stream;
    if (replacement.Create(path))
        stream = ArchiveStream::Open(replacement.Path(), ArchiveStream::Mode::ReadWrite,
                                     format.bufferSize);
    if (stream && compression != Compression::None && !stream->CompressWith(compression)) {
        const int error = errno;
        stream.reset();
        errno = error;  // why the compression did not start, not what the close says
    }
    if (!stream) {
        ThePlatform().MessageBox(msg::CantCreate(path, errno));
        return nullptr;
    }
    NoteArchive(session, path);
    NoteArchive(session, replacement.Path());
    return stream;
}

bool IsCompressedFile(const std::string& path)
{
    std::array<unsigned char, kCompressionMagicSize> head{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    return got > 0 &&
           DetectCompression(std::span(head.data(), static_cast<size_t>(got))) != Compression::None;
}

int64_t PaddedRecordSize(int64_t end, int64_t records, int64_t length)
{
    constexpr int64_t kRecord = 512;
    // GNU tar's and bsdtar's, cpio's with -B, and cpio's own: a length that
    // two of them would make is taken for the first.
    constexpr int64_t kUsual[] = {10240, 5120, kRecord};
    // GNU tar's largest usual blocking; beyond it the zeros are no padding.
    constexpr int64_t kLargestRecord = 1 << 20;
    const int64_t used = end + records;
    const auto pads = [&](int64_t size) { return length % size == 0 && length - size < used; };
    if (length <= used)
        return 0;
    for (const int64_t size : kUsual)
        if (pads(size))
            return size;
    for (int64_t size = kRecord; size <= std::min(length, kLargestRecord); size += kRecord)
        if (pads(size))
            return size;
    return 0;
}

std::string EndRecordsPadded(const ArchiveFormat& format, int64_t end, int64_t recordSize)
{
    std::string records = format.endRecords();
    if (recordSize > 0) {
        const int64_t total = end + static_cast<int64_t>(records.size());
        records.append(static_cast<size_t>((recordSize - total % recordSize) % recordSize), '\0');
    }
    return records;
}

Rewritten RewriteMembers(COstrelDoc& doc, const std::vector<int>& dropped, const std::string& unsound,
                         ReplacementFile& replacement, WriteSession& session)
{
    const std::string& path = doc.m_strArchive;
    const ArchiveFormat* format = FindFormat(doc.m_nArchiveType);
    if (!format || !format->Writable()) {
        ThePlatform().MessageBox(format ? msg::WithPath(msg::kAppendReadOnly, path)
                                        : msg::kUnknownArchiveTypeCommand);
        return {};
    }
    // The listing is the index of the members: only a whole one tells
    // where each begins.
    const auto listed = doc.ListedEnd();
    if (!listed) {
        ThePlatform().MessageBox(msg::WithPath(unsound, path));
        return {};
    }
    auto source = doc.OpenListedArchive(ArchiveStream::Mode::Read);
    if (!source)
        return {};
    auto out = CreateBeside(path, *format, source->GetCompression(), replacement, session);
    if (!out)
        return {};
    session.NoteCpioNumber(listed->lastCpioNumber);
    source->ReadAhead();
    switch (CopyMembers(doc, *format, listed->members, dropped, *source, *out)) {
    case Copied::Done: break;
    case Copied::Stopped: return {};
    case Copied::ReadFailed:
        // Without an error, the file ended before where its listing found members.
        if (source->DataCorrupt())
            ThePlatform().MessageBox(msg::InArchive(msg::kCorruptArchive, path, msg::kCompressedDataDamaged));
        else if (errno != 0)
            ThePlatform().MessageBox(msg::AboutFile(msg::kCantReadArchive, path, errno));
        else
            ThePlatform().MessageBox(msg::InArchive(msg::kCantReadArchive, path, msg::kArchiveChanged));
        return {};
    case Copied::WriteFailed:
        ThePlatform().MessageBox(msg::ErrorWritingArchive(path, std::strerror(errno)));
        return {};
    }
    const int64_t length = DecodedLength(*source, listed->at);
    return {std::move(out),
            PaddedRecordSize(listed->at, static_cast<int64_t>(format->endRecords().size()), length)};
}

}  // namespace ostrel
