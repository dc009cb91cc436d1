// Emitting one member header into an archive being written.

#include "app/resources.h"
#include "archive/cpio_header.h"
#include "archive/ostrel_doc.h"
#include "archive/tar_header.h"
#include "platform/platform.h"

namespace ostrel {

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
    if (!stream.Write(record.data(), record.size())) {
        ThePlatform().MessageBox(msg::kErrorWritingTarHeader);
        return 0;
    }
    return 1;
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
    if (!stream.Write(bytes.data(), bytes.size())) {
        ThePlatform().MessageBox(msg::kErrorWritingCpioHeader);
        return 0;
    }
    return 1;
}

}  // namespace ostrel
