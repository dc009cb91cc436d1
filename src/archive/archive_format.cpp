/*
 * Decides from the first bytes of a file which archive format it holds, and serves
 * format-dependent facts from one constant table. DetectFormat asks the rows' recognisers from the
 * top and takes the first that agrees, so a row's place matters as much as its test. A type code
 * finds its row through FindFormat, on which FormatOfFamily and WritableFormat both rest. The rows
 * hold plain function pointers, so the small functions before the table bind a reader class, cpio
 * form or tar form, and turn the two builders' results into one HeaderBuild.
 */
#include "archive/archive_format.h"

#include <algorithm>
#include <optional>

#include "archive/cpio_header.h"
#include "archive/ostrel_doc.h"
#include "archive/tar_header.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// A cpio archive of one small file is shorter than a block; one whole
// header is enough to call it cpio.
bool IsCpio(std::span<const unsigned char> block)
{
    // The size is tested first because std::equal takes no end for the block: it would read past a
    // shorter one.
    return block.size() >= kCpioHeaderSize
        && std::equal(kCpioMagic.begin(), kCpioMagic.end(), block.begin());
}

// The first record, when the block holds a whole one.
std::optional<TarRecord> FirstRecord(std::span<const unsigned char> block)
{
    // A file shorter than one record gives nothing here, so none of the tar recognisers can accept
    // it.
    if (block.size() < kTarRecordSize)
        return std::nullopt;
    TarRecord record;
    std::copy_n(block.begin(), kTarRecordSize, record.begin());
    return record;
}

bool IsNewc(std::span<const unsigned char> block)
{
    const auto starts = [&](std::string_view magic) {
        return std::equal(magic.begin(), magic.end(), block.begin());
    };
    // The length test must stay in front of both calls of the lambda, which reads the block
    // without checking its size.
    return block.size() >= kNewcHeaderSize && (starts(kNewcMagic) || starts(kNewcCrcMagic));
}

bool IsUstar(std::span<const unsigned char> block)
{
    const auto record = FirstRecord(block);
    // The checksum is not tested here, unlike in IsPax and IsGnu: a first header with the ustar
    // magic but a wrong checksum is turned down by IsPax and still opens as ustar.
    return record && TarHasUstarMagic(*record);
}

// Binary and newc cpio archives and compressed files have zeros where the
// magic would be too: only a header whose checksum passes is old tar. A
// first record that ends the archive is an old tar archive with no members.
bool IsOldTar(std::span<const unsigned char> block)
{
    const auto record = FirstRecord(block);
    return record && TarHasNoMagic(*record) && (TarIsEndRecord(*record) || TarChecksumOk(*record));
}

template <typename Reader>
std::unique_ptr<MemberReader> NewReader(ArchiveStream& stream)
{
    return std::make_unique<Reader>(stream);
}

std::unique_ptr<MemberReader> NewNewcReader(ArchiveStream& stream)
{
    // The form must be named: NewReader passes the stream alone, and the plain cpio row uses it
    // that way.
    return std::make_unique<CpioMemberReader>(stream, CpioForm::Newc);
}

// Both name failures become NameTooLong, so callers cannot tell a name that is too long from one
// that cannot be split. There is no default: a result added to TarBuildResult without a case here
// would come out as Ok.
HeaderBuild FromTar(TarBuildResult result)
{
    switch (result) {
    case TarBuildResult::Ok: break;
    case TarBuildResult::NameTooLong:
    case TarBuildResult::NameCannotSplit: return HeaderBuild::NameTooLong;
    case TarBuildResult::LinkTooLong: return HeaderBuild::LinkTooLong;
    case TarBuildResult::FieldTooWide: return HeaderBuild::FieldTooWide;
    case TarBuildResult::OwnerTooWide: return HeaderBuild::OwnerTooWide;
    case TarBuildResult::KindNotHeld: return HeaderBuild::KindNotHeld;
    }
    return HeaderBuild::Ok;
}

// The form is a template argument because buildHeader has no parameter for it; each tar row gets
// its own instance.
template <TarForm form>
HeaderBuild BuildTar(const MemberEntry& entry, std::string& bytes)
{
    return FromTar(BuildTarEntry(entry, form, bytes));
}

HeaderBuild BuildCpio(const MemberEntry& entry, std::string& bytes)
{
    switch (BuildCpioEntry(entry, bytes)) {
    case CpioBuildResult::Ok: return HeaderBuild::Ok;
    // The name's length is a number field too.
    case CpioBuildResult::NameTooLong:
    case CpioBuildResult::FieldTooWide: break;
    case CpioBuildResult::OwnerTooWide: return HeaderBuild::OwnerTooWide;
    }
    // Reached by both number-field cases, so a cpio name that is too long is reported as
    // FieldTooWide, never as NameTooLong.
    return HeaderBuild::FieldTooWide;
}

// A ustar archive that begins with a pax extended header.
bool IsPax(std::span<const unsigned char> block)
{
    const auto record = FirstRecord(block);
    // IsUstar accepts such a record too, so the pax row has to stand before the ustar row or pax
    // archives would be detected as plain ustar.
    return record && TarHasUstarMagic(*record) && TarChecksumOk(*record) &&
           (TarTypeFlag(*record) == 'x' || TarTypeFlag(*record) == 'g');
}

bool IsGnu(std::span<const unsigned char> block)
{
    const auto record = FirstRecord(block);
    return record && TarHasGnuMagic(*record) && TarChecksumOk(*record);
}

const std::string& TarEndRecords()
{
    // Built once and returned by reference, so the bytes outlive each call. The count is given
    // explicitly because a string made from a literal of NULs would be empty.
    static const std::string records(2 * kTarRecordSize, '\0');
    return records;
}

// In the order of detection.
const ArchiveFormat kFormats[] = {
    {ARCHIVE_CPIO, ARCHIVE_CPIO, "cpio", kCpioBufferSize, msg::kListboxFullCpio,
     msg::kIoErrorCpioHeader, msg::kErrorWritingCpioHeader, &COstrelDoc::CpioList, false, IsCpio,
     NewReader<CpioMemberReader>, BuildCpio, CpioTrailer},
    {ARCHIVE_NEWC, ARCHIVE_CPIO, "newc", kCpioBufferSize, msg::kListboxFullCpio,
     msg::kIoErrorCpioHeader, msg::kErrorWritingCpioHeader, &COstrelDoc::CpioList, false, IsNewc,
     NewNewcReader, nullptr, nullptr},
    {ARCHIVE_PAX, ARCHIVE_USTAR, "pax", kTarBufferSize, msg::kListboxFullTar,
     msg::kIoErrorTarHeader, msg::kErrorWritingTarHeader, &COstrelDoc::TarList, false, IsPax,
     NewReader<TarMemberReader>, BuildTar<TarForm::Pax>, TarEndRecords},
    {ARCHIVE_GNU, ARCHIVE_USTAR, "gnu", kTarBufferSize, msg::kListboxFullTar,
     msg::kIoErrorTarHeader, msg::kErrorWritingTarHeader, &COstrelDoc::TarList, false, IsGnu,
     NewReader<TarMemberReader>, BuildTar<TarForm::Gnu>, TarEndRecords},
    {ARCHIVE_USTAR, ARCHIVE_USTAR, "ustar", kTarBufferSize, msg::kListboxFullTar,
     msg::kIoErrorTarHeader, msg::kErrorWritingTarHeader, &COstrelDoc::TarList, false, IsUstar,
     NewReader<TarMemberReader>, BuildTar<TarForm::Ustar>, TarEndRecords},
    {ARCHIVE_TAR, ARCHIVE_USTAR, "tar", kTarBufferSize, msg::kListboxFullTar,
     msg::kIoErrorTarHeader, msg::kErrorWritingTarHeader, &COstrelDoc::TarList, true, IsOldTar,
     NewReader<TarMemberReader>, BuildTar<TarForm::OldTar>, TarEndRecords},
};

}  // namespace

const ArchiveFormat* FindFormat(int16_t type)
{
    for (const ArchiveFormat& format : kFormats)
        if (format.type == type)
            return &format;
    return nullptr;
}

const ArchiveFormat& FormatOfFamily(int16_t type, int16_t family)
{
    const ArchiveFormat* format = FindFormat(type);
    // ARCHIVE_NEWC with family ARCHIVE_CPIO gives the newc row; ARCHIVE_PAX with ARCHIVE_CPIO
    // gives the cpio row. The second lookup is dereferenced unchecked, so `family` must itself be
    // a type in the table.
    return format && format->family == family ? *format : *FindFormat(family);
}

int16_t WritableFormat(int16_t type)
{
    const ArchiveFormat* format = FindFormat(type);
    // ARCHIVE_NEWC (3) gives ARCHIVE_CPIO (0), while ARCHIVE_PAX (4) stays 4. A code outside the
    // table comes back unchanged, so the result is not proof that a row exists.
    return format && !format->Writable() ? format->family : type;
}

const ArchiveFormat* DetectFormat(std::span<const unsigned char> block)
{
    for (const ArchiveFormat& format : kFormats)
        if (format.recognises(block))
            return &format;
    return nullptr;
}

}  // namespace ostrel
