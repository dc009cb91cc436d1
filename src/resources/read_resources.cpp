/*
 * Holds the layouts of the extraction and selection dialogs as constant data, and builds the
 * message texts that carry a name, path or count. A template function builds its table at the
 * first call and returns a reference to that same object from then on. The object has to last,
 * because TemplateControls keeps the reference and keys its widgets by the addresses of the
 * control entries. Code finds a control again by its id; labels and group boxes have -1 and cannot
 * be told apart that way.
 */
#include "resources/read_resources.h"

#include "platform/platform.h"

namespace ostrel {

// Edits that hold a path or a member name keep their case: on Linux a path
// folded to lower case names another file.

const DialogTemplate& ReadTemplate()
{
    // "Keep long names" stands under the four options; the Options box and
    // the dialog grow by its line. The option boxes and their group boxes
    // are a little wider, so that "Do not overwrite existing files" shows
    // whole in the desktop fonts, whose small letters run wider.
    static const DialogTemplate t = {
        IDD_READ,
        "Read Archive",
        207,
        151,
        false,
        {
            {-1, ControlKind::Static, "&Target directory:", kNoStyle, {10, 5, 80, 10}},
            {IDC_DIRECTORY, ControlKind::Edit, "", kBorder | kHScroll, {10, 15, 120, 13}},
            {-1, ControlKind::GroupBox, "Extract", kNoStyle, {10, 35, 125, 35}},
            {IDC_ALL_FILES, ControlKind::RadioButton, "&All files", kGroupStart, {15, 45, 75, 10}},
            {IDC_SELECTED_ONLY, ControlKind::RadioButton, "&Selected files only", kNoStyle,
             {15, 55, 75, 10}},
            {-1, ControlKind::GroupBox, "Options", kNoStyle, {10, 75, 125, 65}},
            {IDC_RENAME_INTERACTIVELY, ControlKind::CheckBox, "Interactively &rename files",
             kNoStyle, {15, 85, 118, 10}},
            {IDC_NO_OVERWRITE, ControlKind::CheckBox, "Do not over&write existing files", kNoStyle,
             {15, 95, 118, 10}},
            {IDC_IGNORE_OLDER, ControlKind::CheckBox, "&Ignore older files", kNoStyle,
             {15, 105, 118, 10}},
            {IDC_RESTORE_TIMES, ControlKind::CheckBox, "Restore access ti&mes", kNoStyle,
             {15, 115, 118, 10}},
            {IDC_KEEP_LONG_NAMES, ControlKind::CheckBox, "Keep &long names", kNoStyle,
             {15, 125, 118, 10}},
            {IDC_BROWSE, ControlKind::PushButton, "&Browse...", kNoStyle, {145, 15, 50, 14}},
            {IDC_READ_HELP, ControlKind::PushButton, "&Help...", kNoStyle, {145, 39, 50, 14}},
            {IDC_CREATE_DIR, ControlKind::PushButton, "Create &Dir...", kNoStyle,
             {145, 56, 50, 14}},
            {IDOK, ControlKind::DefPushButton, "&OK", kNoStyle, {145, 80, 50, 14}},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", kNoStyle, {145, 100, 50, 14}},
        },
    };
    // The option rows start at y 85 and stand 10 units apart, so the fifth runs from 125 to 135,
    // inside the group box that ends at 75 + 65 = 140. A sixth row would need a taller box and
    // dialog. The access letters all differ, so a new label needs one still free.
    return t;
}

const DialogTemplate& MakeDirTemplate()
{
    // The label stands just before the edit it names; LabelBuddy works from the control list and
    // the label's place in it.
    static const DialogTemplate t = {
        IDD_MAKEDIR,
        "Make Directory",
        126,
        68,
        false,
        {
            {-1, ControlKind::Static, "Directory &Name:", kNoStyle, {5, 10, 80, 8}},
            {IDC_DIR_NAME, ControlKind::Edit, "", kBorder | kHScroll, {5, 20, 115, 13}},
            {IDOK, ControlKind::DefPushButton, "&OK", kNoStyle, {10, 45, 50, 14}},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", kNoStyle, {65, 45, 50, 14}},
        },
    };
    return t;
}

const DialogTemplate& BrowseTemplate()
{
    // kNotify lets a double-click in the IDC_DIRS list reach the onCommand callback with that id,
    // as the two buttons do with theirs. The path above the list is read-only, so the program has
    // to fill it in.
    static const DialogTemplate t = {
        IDD_BROWSE,
        "Browse",
        217,
        138,
        false,
        {
            {-1, ControlKind::Static, "Current &Directory:", kNoStyle, {10, 10, 60, 10}},
            {IDC_CURRENT_DIR, ControlKind::Edit, "", kReadOnly | kBorder | kHScroll,
             {10, 20, 195, 12}},
            {IDC_DIRS, ControlKind::ListBox, "", kBorder | kSorted | kMultiColumn | kHScroll | kNotify,
             {10, 40, 195, 65}},
            {IDOK, ControlKind::DefPushButton, "&OK", kNoStyle, {45, 115, 50, 14}},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", kNoStyle, {120, 115, 50, 14}},
        },
    };
    return t;
}

const DialogTemplate& RenameTemplate()
{
    // List order and screen order differ here: the editable new name comes first in the list but
    // is drawn at y 50, below the read-only old name at y 20.
    static const DialogTemplate t = {
        IDD_RENAME,
        "Rename",
        185,
        103,
        false,
        {
            {IDC_RENAME_TO, ControlKind::Edit, "", kBorder | kHScroll, {10, 50, 160, 13}},
            {IDC_RENAME_FROM, ControlKind::Edit, "", kReadOnly | kBorder | kHScroll,
             {10, 20, 160, 13}},
            {IDOK, ControlKind::DefPushButton, "&OK", kNoStyle, {10, 75, 50, 14}},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", kNoStyle, {65, 75, 50, 14}},
            {IDC_RENAME_HELP, ControlKind::PushButton, "&Help...", kNoStyle, {120, 75, 50, 14}},
            {-1, ControlKind::Static, "&From:", kNoStyle, {10, 10, 90, 8}},
            {-1, ControlKind::Static, "&To:", kNoStyle, {10, 40, 80, 8}},
        },
    };
    return t;
}

const DialogTemplate& SelectTemplate()
{
    static const DialogTemplate t = {
        IDD_SELECT,
        "File Selection",
        174,
        71,
        false,
        {
            {-1, ControlKind::Static, "File name &pattern:", kNoStyle, {10, 10, 145, 8}},
            {IDC_PATTERN, ControlKind::Edit, "", kBorder | kHScroll, {10, 20, 150, 13}},
            {IDOK, ControlKind::DefPushButton, "&OK", kNoStyle, {10, 45, 40, 14}},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", kNoStyle, {65, 45, 40, 14}},
            {IDC_SELECT_HELP, ControlKind::PushButton, "&Help", kNoStyle, {120, 45, 40, 14}},
        },
    };
    return t;
}

namespace msg {
std::string CreateDirectoryQuestion(const std::string& path)
{
    return "Create directory " + path + "?";
}

std::string FinishedCounts(int64_t extracted, int64_t skipped)
{
    // Both counts are shown even when zero: 5 and 0 give "Finished: 5 extracted, 0 skipped".
    return kFinished + ": " + std::to_string(extracted) + " extracted, " +
           std::to_string(skipped) + " skipped";
}

std::string Stopped(int64_t extracted)
{
    return "Stopped: " + std::to_string(extracted) + " extracted";
}

// The count is of the members left unnamed, not the total: 12 skipped with 10 listed needs 2. Zero
// is not treated apart and gives "and 0 more".
std::string AndMore(int64_t count) { return "and " + std::to_string(count) + " more"; }

std::string ChecksumQuestion(const std::string& mappedName)
{
    // The first + joins a literal to a std::string, so the later ones append to a string; two bare
    // literals could not be added. The box that shows this must offer Yes, No and Cancel.
    return "Header checksum error for file " + mappedName +
           "!!!  This could indicate a media fault.  " +
           "Select YES to extract the file anyway, " + "NO to skip this file, " +
           "or CANCEL to abandon.";
}
}  // namespace msg

}  // namespace ostrel
