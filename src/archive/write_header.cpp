// Emitting one member header into an archive being written.

#include "archive/archive_format.h"
#include "archive/ostrel_doc.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

BOOL WriteHeader(const ArchiveFormat& format, ArchiveStream& stream, const std::string& name,
                 const MemberStat& st)
{
    std::string bytes;
    switch (format.buildHeader(name, st, bytes)) {
    case HeaderBuild::Ok: break;
    case HeaderBuild::NameTooLong:
        ThePlatform().MessageBox(msg::kTarNameTooLong);
        return 0;
    case HeaderBuild::FieldTooWide:
        ThePlatform().MessageBox(msg::kFieldTooWide + name);
        return 0;
    }
    if (stream.Write(bytes.data(), bytes.size()))
        return 1;
    ThePlatform().MessageBox(format.writeFailed);
    return 0;
}

}  // namespace

BOOL COstrelDoc::TarWriteHeader(ArchiveStream& stream, const std::string& name,
                                const MemberStat& st)
{
    // Old tar only when the archive is old tar; ustar for every other code.
    const int16_t type = m_nArchiveType == ARCHIVE_TAR ? ARCHIVE_TAR : ARCHIVE_USTAR;
    return WriteHeader(*FindFormat(type), stream, name, st);
}

BOOL COstrelDoc::CpioWriteHeader(ArchiveStream& stream, const std::string& name,
                                 const MemberStat& st)
{
    return WriteHeader(*FindFormat(ARCHIVE_CPIO), stream, name, st);
}

}  // namespace ostrel
