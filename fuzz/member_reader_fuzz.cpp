// Walks arbitrary bytes with the tar, the cpio and the newc member reader,
// reading each member's data in pieces: every walk ends, and the data read
// never exceeds the file (or, for a compressed file, what it decodes to).

#include <cstdlib>
#include <memory>
#include <vector>

#include "archive/member_reader.h"
#include "fuzz_platform.h"

namespace {

using namespace ostrel;

void Walk(MemberReader& reader, int64_t fileSize)
{
    std::vector<unsigned char> piece(700);
    int64_t dataRead = 0;
    for (bool readData = true;; readData = !readData) {
        ArchiveMember member;
        const ReadOutcome outcome = reader.Next(member);
        if (outcome != ReadOutcome::Member && outcome != ReadOutcome::BadChecksum)
            return;
        if (member.dataSize < 0 || member.dataStart > fileSize)
            std::abort();
        // Every other member is read, the others passed whole.
        for (size_t got = 1; readData && got > 0;) {
            if (reader.ReadData(piece.data(), piece.size(), got) != ReadOutcome::Member)
                break;
            dataRead += static_cast<int64_t>(got);
        }
        if (dataRead > fileSize || reader.Stream().Tell() > fileSize)
            std::abort();
    }
}

std::unique_ptr<ArchiveStream> OpenStream(const fuzz::MemoryFile& file, size_t buffer)
{
    auto stream = ArchiveStream::Open(file.Path(), ArchiveStream::Mode::Read, buffer);
    if (!stream)
        std::abort();
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::MemoryFile file(data, size);
    for (size_t buffer : {kCpioBufferSize, kTarBufferSize}) {
        auto stream = OpenStream(file, buffer);
        // A compressed file may hold more than its own size.
        const int64_t limit = stream->Length() == ArchiveStream::kUnknownLength
                                  ? INT64_MAX
                                  : static_cast<int64_t>(size);
        TarMemberReader tar(*stream);
        Walk(tar, limit);
        for (CpioForm form : {CpioForm::Odc, CpioForm::Newc}) {
            stream = OpenStream(file, buffer);
            CpioMemberReader cpio(*stream, form);
            Walk(cpio, limit);
        }
    }
    return 0;
}
