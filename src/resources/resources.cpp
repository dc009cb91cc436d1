/*
 * Holds the program's fixed user interface data as tables and builds the message texts that need a
 * path, a count or a system error. Each table is a function-local static, filled on the first call
 * and handed out by const reference, so callers share one unchanging copy. Command ids tie the
 * tables together: one id can name a menu item, a toolbar button, an accelerator and a prompt. The
 * file messages all end in InArchive, which gives them their common two-line shape. Apart from the
 * first-call setup, no function here keeps state between calls.
 */
#include "resources/resources.h"

#include <cerrno>
#include <cstring>
#include <map>

namespace ostrel {

// Returns a copy, so the caller may alter the text without touching the table. An unlisted id
// yields an empty string instead of an error, so a new command without an entry here simply has no
// prompt.
std::string LoadString(int id)
{
    // Each id must appear once: a map built from a list keeps only one entry per key, and a second
    // text for the same id would be dropped silently.
    static const std::map<int, std::string> table = {
        {IDR_MAINFRAME,
         "Ostrel\nOstrel\nOstrel Document\n\n\nOstrel.Document\nOstrel Document"},
        {AFX_IDS_APP_TITLE, kAppTitle},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
        // Prompts shown while a menu item is highlighted
        {ID_FILE_NEW, "Create a new archive"},
        {ID_FILE_OPEN, "Open an existing archive"},
        {ID_APP_ABOUT, "Display program information, version number and copyright"},
        {ID_APP_EXIT, "Quit the application"},
        {ID_FILE_MRU_FILE1, "Open this archive"},
        {ID_FILE_MRU_FILE1 + 1, "Open this archive"},
        {ID_FILE_MRU_FILE1 + 2, "Open this archive"},
        {ID_FILE_MRU_FILE1 + 3, "Open this archive"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar"},
        {ID_HELP_CONTENTS, "Display contents page of associated help file"},
        {ID_ACTIONS_READ, "Extract files from the active"},
        {ID_ACTIONS_WRITE, "Write files to the active"},
        {ID_ACTIONS_SELECTALL, "Select all files"},
        {ID_ACTIONS_DESELECTALL, "Deselect all files"},
        {ID_FILE_CLOSEARCHIVE, "Close the current archive"},
        {ID_FILE_DETAILS, "Display archive information"},
        {ID_ACTIONS_COPYALL, "Copy archive listing to clipboard"},
        {ID_VIEW_VERBOSE, "Toggle long/short listing"},
        {ID_TOOLS_VIEWLOG, "Display the contents of the log file"},
        {ID_TOOLS_REMOVELOG, "Delete the archive log file"},
        {ID_ACTIONS_SELECT, "Select files in archive"},
        {ID_ACTIONS_FIND, "Select the lines that match a text as it is typed"},
        {ID_ACTIONS_TEST, "Read every member and report any damage"},
        {ID_ACTIONS_DELETE, "Remove the selected members from the archive"},
        {61184, "Change the window size"},
        {61185, "Change the window position"},
        {61186, "Reduce the window to an icon"},
        {61187, "Enlarge the window to full size"},
        {61188, "Switch to the next document window"},
        {61189, "Switch to the previous document window"},
        {61190, "Close the active window and prompts to save the documents"},
        {61202, "Restore the window to normal size"},
        {61203, "Activate Task List"},
    };
    auto it = table.find(id);
    return it == table.end() ? std::string() : it->second;
}

// The ids 57616 to 57619 are the four recent archive items. kRecentFileCount, these items and
// their prompts in LoadString have to change together. The key named after a tab is only text;
// Accelerators holds the binding itself.
const std::vector<MenuPopup>& MainMenu()
{
    static const std::vector<MenuPopup> menu = {
        {"&File",
         {{ID_FILE_NEW, "&New Archive...\tCtrl+N"},
          {ID_FILE_OPEN, "&Open Archive...\tCtrl+O"},
          {ID_FILE_CLOSEARCHIVE, "&Close Archive"},
          {0, ""},
          {ID_FILE_DETAILS, "&Details..."},
          {0, ""},
          // Shown only while they stand for an archive, with its path.
          {ID_FILE_MRU_FILE1, "Recent Archive &1"},
          {ID_FILE_MRU_FILE1 + 1, "Recent Archive &2"},
          {ID_FILE_MRU_FILE1 + 2, "Recent Archive &3"},
          {ID_FILE_MRU_FILE1 + 3, "Recent Archive &4"},
          {0, ""},
          {ID_APP_EXIT, "E&xit"}}},
        {"&Actions",
         {{ID_ACTIONS_READ, "&Read (Extract)..."},
          {ID_ACTIONS_WRITE, "&Write (Add)..."},
          {ID_ACTIONS_TEST, "&Test"},
          {ID_ACTIONS_DELETE, "&Delete\tDel"},
          {0, ""},
          {ID_ACTIONS_SELECT, "&Select"},
          {ID_ACTIONS_FIND, "&Find...\tCtrl+F"},
          {ID_ACTIONS_SELECTALL, "Select &All"},
          {ID_ACTIONS_DESELECTALL, "&Deselect All"},
          {ID_ACTIONS_COPYALL, "&Copy All"}}},
        {"&Tools", {{ID_TOOLS_VIEWLOG, "&View log"}, {ID_TOOLS_REMOVELOG, "&Remove log"}}},
        {"&View",
         {{ID_VIEW_TOOLBAR, "&Toolbar"},
          {ID_VIEW_STATUS_BAR, "&Status Bar"},
          {0, ""},
          {ID_VIEW_VERBOSE, "&Verbose"}}},
        {"&Help", {{ID_HELP_CONTENTS, "&Contents...\tF1"}, {ID_APP_ABOUT, "&About..."}}},
    };
    return menu;
}

// Each entry matches a key shown in MainMenu, such as CtrlN and "Ctrl+N" for ID_FILE_NEW. Changing
// a key here means changing that menu text too, or the menu will show the wrong one.
const std::vector<Accelerator>& Accelerators()
{
    static const std::vector<Accelerator> table = {
        {AccelKey::CtrlN, ID_FILE_NEW},
        {AccelKey::CtrlO, ID_FILE_OPEN},
        {AccelKey::CtrlF, ID_ACTIONS_FIND},
        {AccelKey::F1, ID_HELP_CONTENTS},
        {AccelKey::Delete, ID_ACTIONS_DELETE},
    };
    return table;
}

// Separators take no image from the bitmap, so an image's place is counted over the buttons alone:
// ID_ACTIONS_READ has index 4 in this list but is the fourth button, and so takes the image at
// index 3. Inserting or moving a button shifts the images of those after it.
const std::vector<int>& ToolbarButtons()
{
    static const std::vector<int> buttons = {
        ID_FILE_NEW,      ID_FILE_OPEN,       ID_FILE_DETAILS, 0,
        ID_ACTIONS_READ,  ID_ACTIONS_WRITE,   ID_ACTIONS_SELECT, 0,
        ID_TOOLS_VIEWLOG, ID_TOOLS_REMOVELOG, 0,               ID_HELP_CONTENTS,
    };
    return buttons;
}

// The ids are also keys of LoadString, which gives the pane texts "CAP", "NUM" and "SCRL".
const std::vector<int>& StatusIndicators()
{
    static const std::vector<int> indicators = {ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                                ID_INDICATOR_SCRL};
    return indicators;
}

// The template must outlive the dialogs made from it, because TemplateControls keeps a reference
// to it and pointers to its controls; the static storage ensures that. Rectangles are x, y, width
// and height in dialog units: the button at {176, 6, 32, 14} ends at x 208, inside the width of
// 217. Controls that share the id -1 cannot be told apart by id.
const DialogTemplate& AboutTemplate()
{
    static const DialogTemplate t = {
        IDD_ABOUTBOX,
        "About Ostrel",
        217,
        55,
        false,
        {
            {-1, ControlKind::Icon, "", kNoStyle, {11, 17, 20, 20}},
            {-1, ControlKind::Static, kAboutVersionLine, kCentered, {36, 10, 130, 8}},
            {-1, ControlKind::Static, kAboutNoticeLine, kCentered, {36, 25, 130, 8}},
            // The desktop the program is made for.
            {-1, ControlKind::Static, kAboutPlatformLine, kCentered, {36, 38, 130, 8}},
            {1, ControlKind::DefPushButton, "&OK", kNoStyle, {176, 6, 32, 14}},
        },
    };
    return t;
}

const DialogTemplate& ListingFormTemplate()
{
    // A line wider than the view scrolls sideways.
    static const DialogTemplate t = {
        IDD_OSTREL_FORM,
        "",
        185,
        93,
        true,
        {
            {IDC_LISTBOX, ControlKind::ListBox, "", kBorder | kExtendedSel | kNotify | kHScroll,
             {7, 1, 145, 86}},
        },
    };
    return t;
}

// Each label comes right before its edit field, the order by which a dialog label's access key
// finds its control, so keep the pairs together. Rows are 15 units apart, with each label 2 units
// below the top of its field: 12 and 10, then 27 and 25.
const DialogTemplate& InfoTemplate()
{
    // The name keeps its case: a path folded to lower case names another file.
    static const DialogTemplate t = {
        IDD_INFO,
        "Archive Information...",
        187,
        121,
        false,
        {
            {-1, ControlKind::Static, "&Name:", kNoStyle, {7, 12, 55, 8}},
            {IDC_INFO_NAME, ControlKind::Edit, "", kReadOnly | kBorder | kHScroll,
             {65, 10, 110, 12}},
            {-1, ControlKind::Static, "&Format:", kNoStyle, {7, 27, 55, 8}},
            {IDC_INFO_FORMAT, ControlKind::Edit, "", kReadOnly | kBorder | kHScroll | kLowerCase,
             {65, 25, 110, 12}},
            {-1, ControlKind::Static, "No of &members:", kNoStyle, {7, 42, 55, 8}},
            {IDC_INFO_MEMBERS, ControlKind::Edit, "", kReadOnly | kBorder | kHScroll | kLowerCase,
             {65, 40, 110, 12}},
            {-1, ControlKind::Static, "&Size:", kNoStyle, {7, 57, 55, 8}},
            {IDC_INFO_SIZE, ControlKind::Edit, "", kReadOnly | kBorder | kHScroll | kLowerCase,
             {65, 55, 110, 12}},
            {-1, ControlKind::Static, "&Last updated:", kNoStyle, {7, 72, 55, 8}},
            {IDC_INFO_UPDATED, ControlKind::Edit, "", kReadOnly | kBorder | kHScroll,
             {65, 70, 110, 12}},
            {1, ControlKind::DefPushButton, "&OK", kNoStyle, {41, 95, 105, 14}},
        },
    };
    return t;
}

namespace msg {
std::string CantOpen(const std::string& path, int error)
{
    // The placeholder is found before the path goes in, and replaced once, so a "%s" inside the
    // path stays as it is. kCantOpen must keep its "%s": without it find returns npos and replace
    // throws std::out_of_range.
    std::string text = kCantOpen;
    text.replace(text.find("%s"), 2, path);
    // The archive stream's word for a path that names no regular file.
    if (error == EINVAL)
        return InArchive(text, path, kNotRegularFile);
    return AboutFile(text, path, error);
}

std::string CantCreate(const std::string& path, int error) { return AboutFile(kCantCreate + path, path, error); }

// Any action other than the two tested gets the --compress text, so a new action needs its own
// branch before the last return.
std::string ActionNeeds(const std::string& action)
{
    if (action == "--extract-here")
        return "ostrel: --extract-here needs an archive; usage: ostrel --extract-here ARCHIVE...";
    if (action == "--extract-to")
        return "ostrel: --extract-to needs a folder and an archive; usage: ostrel --extract-to DIR "
               "ARCHIVE...";
    return "ostrel: --compress needs the new archive's name and a file; usage: ostrel --compress "
           "NAME FILE...";
}

// The error number comes as an argument because errno may change in later calls; callers should
// save it right after the failure. The strerror text is copied into a string at once, since a
// later call may overwrite its buffer.
std::string AboutFile(const std::string& text, const std::string& name, int error)
{
    return InArchive(text, name, std::strerror(error));
}

// Adds no line end after the reason. For example, "Corrupt archive - sorry", "a.tar" and "damaged
// after member 3" give "Corrupt archive - sorry", then "a.tar: damaged after member 3" on the next
// line.
std::string InArchive(const std::string& text, const std::string& path, const std::string& reason)
{
    return text + "\n" + path + ": " + reason;
}

// Zero members gets its own wording, as there is no member to name as the last good one.
std::string CorruptArchive(const std::string& path, int members)
{
    return InArchive(kCorruptArchive, path,
                     members == 0 ? "damaged before its first member"
                                  : "damaged after member " + std::to_string(members));
}

// The count joins the headline, while the first damaged member goes into the reason. With count 2,
// first "b.txt" and at 1536, the second line reads "PATH: the first is b.txt, its header at byte
// 1536".
std::string DamagedHeaders(const std::string& path, int count, const std::string& first, int64_t at)
{
    return InArchive(kDamagedHeaders + std::to_string(count), path,
                     "the first is " + first + ", its header at byte " + std::to_string(at));
}

std::string UnknownOption(const std::string& option)
{
    return "ostrel: unknown option '" + option +
           "'; usage: ostrel [--help | --version | [--] ARCHIVE]";
}
}  // namespace msg

// Both numbers are printed as given, so a caller with a zero-based index must add one first: 3 and
// 12 give "3 of 12".
std::string FindPlace(int current, int matches)
{
    return std::to_string(current) + " of " + std::to_string(matches);
}

}  // namespace ostrel
