#pragma once
// What a member makes on disk, told from the tar type flag or the cpio
// mode's file type.

#include <cstdint>
#include <string>

namespace ostrel {

enum class MemberKind {
    Directory,
    File,
    Symlink,
    HardLink,  // a tar link to an earlier member; cpio links share an inode instead
    Fifo,
    Device,
    Socket,
    Pass,  // nothing to make, and nothing lost by it (a volume label)
};

// An old tar archive marks a directory by a name ending in "/"; types that
// carry data and are none of the others (contiguous files, vendor types)
// are files, as GNU tar makes them.
MemberKind TarMemberKind(char typeFlag, bool oldTar, const std::string& name);

// The whole file-type field, not single bits of it.
MemberKind CpioMemberKind(uint32_t mode);

}  // namespace ostrel
