/*
 * Sorts a member into the kind of thing to make on disk, by plain lookup in a tar type flag or a
 * cpio mode. A value without a case of its own becomes a File in tar and a Device in cpio.
 */
#include "extract/member_kind.h"

#include "archive/tar_extensions.h"
#include "archive/tar_header.h"
#include "platform/member_stat.h"

namespace ostrel {

MemberKind TarMemberKind(char typeFlag, bool oldTar, const std::string& name)
{
    switch (typeFlag) {
    case '1': return MemberKind::HardLink;
    case '2': return MemberKind::Symlink;
    case '3':
    case '4': return MemberKind::Device;
    case kTarTypeDirectory:
    case kTarTypeGnuDumpDir: return MemberKind::Directory;
    case '6': return MemberKind::Fifo;
    case 'V': return MemberKind::Pass;
    default: break;
    }
    // Reached only by flags without a case above: "docs/" is a Directory when oldTar is set, else
    // a File.
    if (oldTar && !name.empty() && name.back() == '/')
        return MemberKind::Directory;
    return MemberKind::File;
}

MemberKind CpioMemberKind(uint32_t mode)
{
    // Compared as a whole because the types share bits: a socket's 0140000 contains a directory's
    // 0040000.
    switch (mode & kModeTypeMask) {
    case kModeDirectory: return MemberKind::Directory;
    case kModeRegular: return MemberKind::File;
    case 0120000: return MemberKind::Symlink;
    case 0010000: return MemberKind::Fifo;
    case 0020000:
    case 0060000: return MemberKind::Device;
    case 0140000: return MemberKind::Socket;
    default: return MemberKind::Device;  // no kind a file system knows
    }
}

}  // namespace ostrel
