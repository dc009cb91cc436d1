// Emitting one member header into an archive being written.

#include "resources/resources.h"
#include "archive/cpio_header.h"
#include "archive/ostrel_doc.h"
#include "archive/tar_header.h"
#include "platform/platform.h"

namespace ostrel {

namespace {

BOOL WriteHeaderBytes(ArchiveStream& stream, const void* bytes, size_t size,
                      const std::string& failure)
{
    if (stream.Write(bytes, size))
        return 1;
    ThePlatform().MessageBox(failure);
    return 0;
}

}  // namespace

BOOL COstrelDoc::TarWriteHeader(ArchiveStream& stream, const std::string& name,
                                const MemberStat& st)
{
    TarRecord record;
    switch (BuildTarHeader(name, st, m_nArchiveType != ARCHIVE_TAR, record)) {
    case TarBuildResult::Ok: break;
    case TarBuildResult::NameTooLong:
    case TarBuildResult::NameCannotSplit:
        ThePlatform().MessageBox(msg::kTarNameTooLong);
        return 0;
    case TarBuildResult::FieldTooWide:
        ThePlatform().MessageBox(msg::kFieldTooWide + name);
        return 0;
    }
    return WriteHeaderBytes(stream, record.data(), record.size(), msg::kErrorWritingTarHeader);
}

BOOL COstrelDoc::CpioWriteHeader(ArchiveStream& stream, const std::string& name,
                                 const MemberStat& st)
{
    std::string bytes;
    switch (BuildCpioHeader(name, st, bytes)) {
    case CpioBuildResult::Ok: break;
    case CpioBuildResult::NameTooLong:
    case CpioBuildResult::FieldTooWide:
        ThePlatform().MessageBox(msg::kFieldTooWide + name);
        return 0;
    }
    return WriteHeaderBytes(stream, bytes.data(), bytes.size(), msg::kErrorWritingCpioHeader);
}

}  // namespace ostrel
