#pragma once
// Resources of extraction and selection: the Read Archive, Make Directory,
// Browse, Rename and File Selection dialogs, and the messages of the Read
// command and the extraction.

#include <cstdint>
#include <string>

#include "platform/dialog.h"

namespace ostrel {

// Dialog templates
inline constexpr int IDD_READ = 102;
inline constexpr int IDD_MAKEDIR = 103;
inline constexpr int IDD_BROWSE = 104;
inline constexpr int IDD_RENAME = 105;
inline constexpr int IDD_SELECT = 111;

// Controls
inline constexpr int IDC_DIRECTORY = 1001;
inline constexpr int IDC_ALL_FILES = 1002;
inline constexpr int IDC_SELECTED_ONLY = 1003;
inline constexpr int IDC_RENAME_INTERACTIVELY = 1004;
inline constexpr int IDC_NO_OVERWRITE = 1005;
inline constexpr int IDC_IGNORE_OLDER = 1006;
inline constexpr int IDC_BROWSE = 1007;
inline constexpr int IDC_CREATE_DIR = 1008;
inline constexpr int IDC_KEEP_LONG_NAMES = 1009;
inline constexpr int IDC_DIR_NAME = 1010;
inline constexpr int IDC_CURRENT_DIR = 1011;
inline constexpr int IDC_DIRS = 1012;
inline constexpr int IDC_RENAME_FROM = 1013;
inline constexpr int IDC_RENAME_TO = 1014;
inline constexpr int IDC_RESTORE_TIMES = 1016;
inline constexpr int IDC_READ_HELP = 1034;
inline constexpr int IDC_RENAME_HELP = 1035;
inline constexpr int IDC_PATTERN = 1036;
inline constexpr int IDC_SELECT_HELP = 1037;

const DialogTemplate& ReadTemplate();
const DialogTemplate& MakeDirTemplate();
const DialogTemplate& BrowseTemplate();
const DialogTemplate& RenameTemplate();
const DialogTemplate& SelectTemplate();

// Where the remembered states of "Keep long names" and "Restore access
// times" are kept.
inline const std::string kSettingsRead = "Read";
inline const std::string kSettingKeepLongNames = "KeepLongNames";
inline const std::string kSettingRestoreTimes = "RestoreTimes";

namespace msg {
inline const std::string kCantAccessDirectory = "Cant access specified directory";
inline const std::string kCantCreateDirectory = "Cant create directory - sorry";
inline const std::string kNoFilesSelected = "No files selected";
inline const std::string kOutOfMemory = "Out of memory - sorry";
inline const std::string kCreateFileFails = ": create file fails";  // after the name
// A failed write to an extracted file, after its name.
inline const std::string kWriteFileFails = ": write file fails";
// A newc "070702" member whose data does not match its checksum; after the
// name. The file is kept as the archive gave it.
inline const std::string kDataChecksumError = ": checksum error - the file may be damaged";
inline const std::string kIoErrorTarFile = "I/O error reading tar file";
inline const std::string kIoErrorCpioFile = "I/O error reading cpio file";
inline const std::string kReading = "Reading ";  // before the name
inline const std::string kFinished = "Finished";
// A target directory that does not exist; with the path.
std::string CreateDirectoryQuestion(const std::string& path);
// The status line at the end of a run.
std::string FinishedCounts(int64_t extracted, int64_t skipped);
std::string Stopped(int64_t extracted);
// The one message at the end of a run that skipped members: this, then a
// line of name and reason for each of the first ones, then "and K more".
inline const std::string kNotExtracted = "These members were not extracted:";
std::string AndMore(int64_t count);
// Why a member was not made.
inline const std::string kReasonDevice = "device";
inline const std::string kReasonSocket = "socket";
inline const std::string kReasonLinkTargetMissing = "link target missing";
inline const std::string kReasonCreateFailed = "create failed";  // + ": " and the system's reason
inline const std::string kReasonLinkFailed = "link failed";      // + ": " and the system's reason

// The Yes/No/Cancel question of a tar header whose checksum fails.
std::string ChecksumQuestion(const std::string& mappedName);
}  // namespace msg

}  // namespace ostrel
