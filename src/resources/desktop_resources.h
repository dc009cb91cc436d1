#pragma once
// The texts of what the program does with the desktop: members opened with
// the desktop's applications or dragged out.

#include <string>

namespace ostrel {

namespace msg {
// Asked, No by default, before a member that could run is opened.
inline const std::string kIsAProgram = "%s is a program. Open it anyway?";
// No private folder could be made for the members; + the reason.
inline const std::string kCantMakePrivateFolder = "Cant make a folder for the members: ";
// The command line's line when an archive has been extracted.
std::string ExtractedInto(const std::string& archive, const std::string& where);
// And when a new archive has been written.
std::string CompressedInto(const std::string& archive);
inline const std::string kCompressNameUnknown =
    "%s: the new archive's name must end in .tar, .tar.gz, .tar.bz2, .tar.xz, .tar.zst or .cpio";
inline const std::string kCompressOneFolder = "The files to compress must all be in one folder";
}  // namespace msg

}  // namespace ostrel
