#pragma once
// The program's resources: command numbers, menu, accelerators, toolbar,
// status bar indicators, strings, dialog templates and every message text.

#include <string>
#include <vector>

#include "platform/dialog.h"

namespace ostrel {

// Commands
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
// The recent archives of the File menu, the latest first.
inline constexpr int ID_FILE_MRU_FILE1 = 57616;
inline constexpr int kRecentFileCount = 4;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_HELP_CONTENTS = 32775;
inline constexpr int ID_ACTIONS_READ = 32776;
inline constexpr int ID_ACTIONS_WRITE = 32777;
inline constexpr int ID_ACTIONS_SELECTALL = 32779;
inline constexpr int ID_ACTIONS_DESELECTALL = 32780;
inline constexpr int ID_FILE_CLOSEARCHIVE = 32781;
inline constexpr int ID_FILE_DETAILS = 32782;
inline constexpr int ID_ACTIONS_COPYALL = 32783;
inline constexpr int ID_VIEW_VERBOSE = 32784;
inline constexpr int ID_TOOLS_VIEWLOG = 32785;
inline constexpr int ID_TOOLS_REMOVELOG = 32786;
inline constexpr int ID_ACTIONS_SELECT = 32787;
inline constexpr int ID_ACTIONS_TEST = 32788;
// Not in a menu: a line of the listing opened with a double-click or Enter.
inline constexpr int ID_OPEN_MEMBER = 32789;
// The find bar above the listing: it is the window's own, like the bars.
inline constexpr int ID_ACTIONS_FIND = 32790;
inline constexpr int ID_ACTIONS_DELETE = 32791;

// Status bar indicators
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

// Strings
inline constexpr int IDR_MAINFRAME = 2;
inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;

// Help contexts of the dialogs' Help buttons
inline constexpr int HELP_CONTEXT_WRITE = 1001;
inline constexpr int HELP_CONTEXT_READ = 1002;
inline constexpr int HELP_CONTEXT_SELECT = 1007;

// Dialog templates
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_OSTREL_FORM = 101;
inline constexpr int IDD_INFO = 110;

// Controls
inline constexpr int IDC_LISTBOX = 1000;
inline constexpr int IDC_INFO_FORMAT = 1019;
inline constexpr int IDC_INFO_MEMBERS = 1020;
inline constexpr int IDC_INFO_SIZE = 1021;
inline constexpr int IDC_INFO_UPDATED = 1022;
inline constexpr int IDC_INFO_NAME = 1028;

// Where the recent archives are kept: entries "File1" to "File4".
inline const std::string kSettingsRecentFiles = "RecentFiles";
inline const std::string kSettingRecentFile = "File";  // + the number

// The string table; empty for an id it does not hold.
std::string LoadString(int id);
// The application title: the main window's and every message box's caption.
inline const std::string kAppTitle = "Ostrel";

struct MenuItem {
    int id;            // 0: a separator
    std::string text;  // "&" marks the mnemonic, "\t" stands before the key
};

struct MenuPopup {
    std::string text;
    std::vector<MenuItem> items;
};

const std::vector<MenuPopup>& MainMenu();

enum class AccelKey { CtrlN, CtrlO, CtrlF, F1, Delete };

struct Accelerator {
    AccelKey key;
    int id;
};

const std::vector<Accelerator>& Accelerators();

// Toolbar buttons in order, 0 for a separator. The nine buttons take the
// toolbar bitmap's images in this order.
const std::vector<int>& ToolbarButtons();

// Status bar panes after the message pane.
const std::vector<int>& StatusIndicators();
// The button beside the progress bar that stops a long pass; Escape presses it.
inline const std::string kCancelPassText = "Cancel";
// The find bar: it selects the lines a text picks as Select does, as the
// user types.
inline const std::string kFindLabel = "F&ind:";
inline const std::string kFindNext = "&Next";
inline const std::string kFindPrevious = "&Previous";
inline const std::string kFindClose = "&Close";
inline const std::string kFindNoMatch = "No match";
// "%d of %d": the match that is current, and how many lines match.
std::string FindPlace(int current, int matches);

// About box lines
inline const std::string kAboutVersionLine = "Ostrel Version 0.2 (beta)";
inline const std::string kAboutNoticeLine = "(C) 2026 The Ostrel developers";
inline const std::string kAboutPlatformLine = "For the Linux desktop";

// The program's version, from the build.
inline const std::string kVersion = OSTREL_VERSION;

const DialogTemplate& AboutTemplate();
const DialogTemplate& ListingFormTemplate();
const DialogTemplate& InfoTemplate();

// Messages
namespace msg {
inline const std::string kCantCreate = "cant create ";             // + path
inline const std::string kCantOpen = "cant open %s";               // path
inline const std::string kNotRegularFile = "not a regular file";
inline const std::string kCantReadArchive = "Cant read archive - sorry";
inline const std::string kUnknownArchiveType = "Unknown archive type - sorry";
// What an archive that does not open is, after its path.
inline const std::string kTooShortForArchive = "too short to hold an archive";
inline const std::string kCompressedDataDamaged = "its compressed data is damaged";
inline const std::string kNoKnownHeader = "no tar or cpio header at its start";
inline const std::string kUnknownArchiveTypeCommand = "Unknown archive type";
inline const std::string kCorruptArchive = "Corrupt archive - sorry";
// After the lines of a listing: + the number of the last member listed.
inline const std::string kCutShortAfter = "The archive is cut short after member ";
// After the lines of a listing: + how many headers failed their checksum.
inline const std::string kDamagedHeaders = "Damaged headers in the archive: ";
// A pass found another file than the one the listing was made from.
inline const std::string kArchiveChanged = "The archive has changed since it was listed";
// After an extracted member's name: its owner cannot be given to it.
inline const std::string kOwnerOutOfRange = ": owner out of range";
inline const std::string kCantChangeOwner = ": cannot change owner";  // + ": " and the system's reason
// The status after a listing that the user stopped.
inline const std::string kListingStopped = "Stopped: the listing is incomplete";
inline const std::string kListboxFullCpio = "Listbox full - try unchecking Verbose";
inline const std::string kListboxFullTar = "Listbox full - try unchecking verbose";
inline const std::string kIoErrorCpioHeader = "I/O error reading cpio header";
inline const std::string kIoErrorTarHeader = "I/O error reading tar header";
inline const std::string kTarNameTooLong = "tar: filename > 100 characters.";
inline const std::string kErrorWritingTarHeader = "Error writing tar header";
// A size or time that its header field cannot hold; + the member name.
inline const std::string kFieldTooWide = "File too large or dated outside the archive's range: ";
inline const std::string kErrorWritingCpioHeader = "Error writing cpio header";
// Members that a format cannot hold; + the member name.
inline const std::string kTarLinkTooLong = "tar: link target > 100 characters: ";
inline const std::string kOwnerTooWide =
    "Owner, group or link count too large for the archive's format: ";
inline const std::string kFifoNotInOldTar = "Old tar archives cannot hold a FIFO: ";
inline const std::string kCannotOpenClipboard = "Cannot open the Clipboard";
inline const std::string kOutOfGlobalMemory = "Out of global memory";
inline const std::string kCopyFails = "Copy to Clipboard fails";

// View log finds no text viewer that starts; the log's path in place of %s.
inline const std::string kCantStartTextViewer = "Cant start a text viewer for %s";

// A message about a file or folder: the program's words, then on a line of
// their own the name and why the system refused it (errno's text).
std::string AboutFile(const std::string& text, const std::string& name, int error);
// "Corrupt archive - sorry", and below it the archive and after which member.
std::string CorruptArchive(const std::string& path, int members);
// "Damaged headers in the archive: N", and below it the archive, the first
// damaged member as the listing shows it and where its header begins.
std::string DamagedHeaders(const std::string& path, int count, const std::string& first, int64_t at);
// The text, and on a line of its own the file and what is wrong with it.
std::string InArchive(const std::string& text, const std::string& path, const std::string& reason);

// "cant open %s" with the path put in.
// "cant open PATH", and on a line of its own the path and the system's reason.
std::string CantOpen(const std::string& path, int error);
// "cant create PATH", and on a line of its own the path and the system's reason.
std::string CantCreate(const std::string& path, int error);
// A symbolic link member opened, which leads out of what was extracted:
// the member's name and the link's target in place of the two %s.
inline const std::string kLinkOutsideArchive = "%s is a link to %s outside the archive";
}  // namespace msg

// The command line's texts, on standard output and standard error.
inline const std::string kUsage =
    "Usage: ostrel [ARCHIVE]\n"
    "Opens ARCHIVE in the Ostrel window. Ostrel reads old tar, ustar, pax and\n"
    "GNU tar archives and portable ASCII and newc cpio archives, plain or\n"
    "compressed with gzip, bzip2, xz or zstd. It writes old tar, ustar, pax and\n"
    "portable ASCII cpio, plain or compressed with any of the four. Regular files,\n"
    "directories, symbolic links, hard links and FIFOs are written and extracted,\n"
    "with their owners (restored when run as root); devices and sockets are left\n"
    "out. Without ARCHIVE the window opens with no archive.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "  --         take the next argument as the archive, even if it begins with -\n"
    "\n"
    "Without the window (a small progress window on a desktop, standard error\n"
    "elsewhere; the exit status is 0 only when everything was done):\n"
    "  ostrel --extract-here ARCHIVE...   extract each archive beside itself, into\n"
    "        a new folder named after it, or as its one top-level entry\n"
    "  ostrel --extract-to DIR ARCHIVE... extract each archive into DIR\n"
    "  ostrel --compress NAME FILE...     write FILEs into the new archive NAME:\n"
    "        .tar pax, .tar.gz .tar.bz2 .tar.xz .tar.zst pax compressed, .cpio odc\n";
inline const std::string kVersionLine = "ostrel " + kVersion + "\n";
namespace msg {
inline const std::string kIgnoredArguments = "ostrel: one archive is opened; ignored:";
inline const std::string kNoDisplay =
    "ostrel: no graphical session (DISPLAY and WAYLAND_DISPLAY are not set); "
    "Ostrel needs a desktop to show its window";
// The usage error's line for an option the program does not know.
std::string UnknownOption(const std::string& option);
// The usage error's line for an action without its paths.
std::string ActionNeeds(const std::string& action);
}  // namespace msg

// Filter of the new-archive chooser: pairs of description and pattern.
inline const std::string kNewArchiveFilter = "All Files (*.*)|*.*|Tar Files (*.tar)|*.tar||";
// Filter of the Open chooser: the archives Ostrel reads, plain and compressed.
inline const std::string kOpenArchiveFilter =
    "Archives|*.tar;*.ustar;*.cpio;*.tar.gz;*.tgz;*.tar.bz2;*.tbz2;*.tbz;*.tar.xz;*.txz;"
    "*.tar.zst;*.tzst;*.cpio.gz;*.cpio.bz2;*.cpio.xz;*.cpio.zst|All files|*.*||";

}  // namespace ostrel
