#pragma once
// The header writers: one member header into an archive being written.

#include <cstdint>
#include <string>

#include "archive/member_entry.h"
#include "platform/framework.h"
#include "platform/member_stat.h"

namespace ostrel {

class ArchiveStream;

// False when the member was not written, with the message shown and, in
// `refusal`, its text. Tar's is in the tar form of an archive of `type`
// (ustar for one of another family).
BOOL TarWriteHeader(int16_t type, ArchiveStream& stream, const MemberEntry& entry,
                    std::string* refusal = nullptr);
BOOL CpioWriteHeader(ArchiveStream& stream, const MemberEntry& entry, std::string* refusal = nullptr);
// A regular file's header.
BOOL TarWriteHeader(int16_t type, ArchiveStream& stream, const std::string& name, const MemberStat& st);
BOOL CpioWriteHeader(ArchiveStream& stream, const std::string& name, const MemberStat& st);

}  // namespace ostrel
