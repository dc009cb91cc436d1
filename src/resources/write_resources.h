#pragma once
// The Write Archive dialog, the log commands and the texts of writing.

#include <string>

#include "platform/dialog.h"
// "Cant access specified directory" and "Finished" are Read's texts too.
#include "resources/read_resources.h"

namespace ostrel {

inline constexpr int IDD_WRITE = 107;

// Controls of the Write Archive dialog
inline constexpr int IDC_WRITE_DIRECTORY = 1001;
inline constexpr int IDC_WRITE_USTAR = 1003;
inline constexpr int IDC_WRITE_BROWSE = 1007;
inline constexpr int IDC_WRITE_FILES = 1017;
inline constexpr int IDC_WRITE_DESCEND = 1018;
inline constexpr int IDC_WRITE_CPIO = 1019;
inline constexpr int IDC_WRITE_TAR = 1020;
inline constexpr int IDC_WRITE_CREATE = 1021;
inline constexpr int IDC_WRITE_APPEND = 1022;
inline constexpr int IDC_WRITE_MTIME = 1030;
inline constexpr int IDC_WRITE_SIZE = 1031;
inline constexpr int IDC_WRITE_LOG = 1032;
inline constexpr int IDC_WRITE_HELP = 1033;
inline constexpr int IDC_WRITE_PAX = 1034;
// The Compression group, in the order of the compressions.
inline constexpr int IDC_WRITE_NONE = 1035;
inline constexpr int IDC_WRITE_GZIP = 1036;
inline constexpr int IDC_WRITE_BZIP2 = 1037;
inline constexpr int IDC_WRITE_XZ = 1038;
inline constexpr int IDC_WRITE_ZSTD = 1039;

const DialogTemplate& WriteTemplate();

namespace msg {
inline const std::string kInvalidTime = "Invalid time specification.\nSee help file for details";
inline const std::string kCantOpenLog = "Can't open log file - proceeding anyway";
inline const std::string kNoFilesWritten = "No files written to archive";
inline const std::string kWriting = "Writing ";                    // + member name
inline const std::string kCantOpenFile = "cant open file ";        // + member name, ": ", reason
inline const std::string kIoErrorReadingInput = "I/O error reading input file";  // + ": ", name, reason
inline const std::string kShorterThanItsSize = "the file is shorter than its size";
inline const std::string kCantEnterDirectory = "cant enter directory %s: ";  // + reason
// A Create over an open archive that has members; %d the count.
inline const std::string kReplaceMembers = "Replace the %d members of %s with a new archive?";
// A compressed Create takes its compression's name, where a file may stand.
inline const std::string kReplaceFile = "%s exists already. Replace it?";
// The user stopped the Write: it was undone.
inline const std::string kWriteStopped = "Stopped: the archive is as it was before the write";
inline const std::string kCantReadLink = "cant read link ";        // + member name, ": ", reason
// Left out by kind; + member name.
inline const std::string kDeviceLeftOut = "Devices are not archived; left out: ";
inline const std::string kSocketLeftOut = "Sockets are not archived; left out: ";
inline const std::string kCantFindLog = "Can't find a log file";
inline const std::string kDeleteFile = "Delete file: ";            // + log path
inline const std::string kLogRemoved = "Log file removed from system";
inline const std::string kCantRemoveLog = "Unable to remove log file";

// Append finds no sound end in the archive and changes nothing.
inline const std::string kAppendCutShort = "Cant append to %s - the archive is cut short";
inline const std::string kAppendCorrupt = "Cant append to %s - the archive is corrupt";
inline const std::string kAppendReadError = "Cant append to %s - the archive cannot be read";
inline const std::string kAppendDamaged = "Cant append to %s - the archive has a damaged header";
// Append never writes to these; nothing changes.
inline const std::string kAppendCompressed = "Cant append to %s - the archive is compressed";
inline const std::string kAppendReadOnly =
    "Cant append to %s - Ostrel reads newc cpio archives but does not write them";
// Delete asks first, No by default; %d the count.
inline const std::string kDeleteMembers = "Delete %d members from %s?";
inline const std::string kDeleteStopped = "Stopped: the archive is as it was before the delete";
// Delete and Append to a compressed archive copy the members the listing
// found: it must have read them all, soundly.
inline const std::string kDeleteUnsound =
    "Cant delete from %s - the listing did not read the whole archive soundly";
inline const std::string kAppendUnsound =
    "Cant append to %s - the listing did not read the whole archive soundly";
// Files and folders dropped on the window while an archive is open.
inline const std::string kAddItems = "Add %d items to %s?";
inline const std::string kAddOneFolder = "The items to add must all be in one folder";
// The archive did not take all it was given.
inline const std::string kErrorWritingArchive = "Error writing %s: ";  // + the reason
inline const std::string kArchiveLeftAsItWas = "\nThe archive is left as it was.";
// Another Write is appending to the archive now.
inline const std::string kAppendInUse = "Cant append to %s - another Write is appending to it";
// An Append that a killed or cut-off Write left half done.
inline const std::string kUnfinishedAppend =
    "The last Append to %s did not finish. Put the archive back as it was before it?";
// The file changed between the question and the putting back.
inline const std::string kPutBackRefused =
    "Cant put back %s - it has changed since the Append that did not finish; it is left as it is";
// The archive went from its path while an Append wrote into it.
inline const std::string kArchiveRemoved = "%s: the archive was removed during the write";
// An Append that failed could not be undone.
inline const std::string kCantRestore = "Cant restore %s as it was before the failed write";
// A cpio member of this name would end the archive for every reader.
inline const std::string kTrailerNameLeftOut =
    "TRAILER!!! ends a cpio archive and cannot be a member name; left out: ";  // + name

// A text of the program with the path in place of its "%s".
std::string WithPath(const std::string& format, const std::string& path);
// "Error writing %s: " with the path, the reason, and that nothing changed
// when the archive was put back as it was.
std::string ErrorWritingArchive(const std::string& path, const std::string& reason,
                                bool asItWas = true);
std::string ReplaceMembers(int members, const std::string& path);
std::string DeleteMembers(int members, const std::string& path);
std::string AddItems(int items, const std::string& path);
}  // namespace msg

// The log's records.
inline const std::string kLogHeaderStart = "\nUPDATING ARCHIVE: ";  // + path, ", ", date
inline const std::string kLogAdded = "Added: ";                     // + member name
inline const std::string kLogLeftOut = "Left out: ";                // + the message
// The kinds of member the log names; a regular file has none.
inline const std::string kKindDirectory = "directory";
inline const std::string kKindSymlink = "symbolic link to ";        // + target
inline const std::string kKindHardLink = "hard link to ";           // + first member
inline const std::string kKindFifo = "FIFO";

}  // namespace ostrel
