/*
 * Supplies the layout of the Write Archive dialog and fills in those message texts that carry a
 * path, a count or a reason. The layout is one constant table, handed out by reference. The texts
 * are built by plain search and replace, not by printf: WithPath puts in the path, WithCount puts
 * in a number and then goes through WithPath, and the public functions choose the constant to
 * fill. Each call returns a new string, so the shared constants stay unchanged.
 */
#include "resources/write_resources.h"

namespace ostrel {

const DialogTemplate& WriteTemplate()
{
    // The source directory keeps its case: a path folded to lower case names
    // another directory. The file patterns match without regard to case.
    // The two criterion labels and the Action buttons are a little wider, and
    // the criterion edits stand a little to the right, so that the texts show
    // whole in the desktop fonts, whose small letters run wider.
    constexpr unsigned kEdit = kBorder | kHScroll;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. kGroupStart stands on the first radio button of Format, Action and Compression; a
    // button put in front of one of these must take it over. The letters after "&" are all
    // different, so a new control needs an unused one.
    static const DialogTemplate t = {
        IDD_WRITE,
        "Write Archive",
        207,
        196,
        false,
        {
            {-1, ControlKind::Static, "&Source directory:", kNoStyle, {10, 5, 80, 10}},
            {IDC_WRITE_DIRECTORY, ControlKind::Edit, "", kEdit, {10, 15, 125, 13}},
            {-1, ControlKind::Static, "&Files:", kNoStyle, {10, 31, 30, 7}},
            {IDC_WRITE_FILES, ControlKind::Edit, "", kEdit | kLowerCase, {10, 40, 125, 12}},
            {-1, ControlKind::Static, "&Modification time (-mtime)", kNoStyle, {10, 62, 93, 8}},
            {IDC_WRITE_MTIME, ControlKind::Edit, "", kEdit, {105, 60, 30, 13}},
            {-1, ControlKind::Static, "File s&ize (-size)", kNoStyle, {10, 82, 93, 8}},
            {IDC_WRITE_SIZE, ControlKind::Edit, "", kEdit, {105, 80, 30, 13}},
            {IDC_WRITE_DESCEND, ControlKind::CheckBox, "&Descend Subdirectories", kNoStyle,
             {10, 100, 120, 10}},
            {-1, ControlKind::GroupBox, "Format", kNoStyle, {10, 115, 60, 55}},
            {IDC_WRITE_CPIO, ControlKind::RadioButton, "C&pio", kGroupStart, {15, 125, 35, 10}},
            {IDC_WRITE_USTAR, ControlKind::RadioButton, "&Ustar", kNoStyle, {15, 135, 35, 10}},
            {IDC_WRITE_TAR, ControlKind::RadioButton, "T&ar", kNoStyle, {15, 145, 35, 10}},
            {IDC_WRITE_PAX, ControlKind::RadioButton, "Pa&x", kNoStyle, {15, 155, 35, 10}},
            {-1, ControlKind::GroupBox, "Action", kNoStyle, {75, 115, 60, 45}},
            {IDC_WRITE_CREATE, ControlKind::RadioButton, "C&reate", kGroupStart, {80, 125, 45, 10}},
            {IDC_WRITE_APPEND, ControlKind::RadioButton, "Appe&nd", kNoStyle, {80, 135, 45, 10}},
            {-1, ControlKind::GroupBox, "Compression", kNoStyle, {145, 58, 55, 62}},
            {IDC_WRITE_NONE, ControlKind::RadioButton, "Non&e", kGroupStart, {150, 68, 45, 10}},
            {IDC_WRITE_GZIP, ControlKind::RadioButton, "&gzip", kNoStyle, {150, 78, 45, 10}},
            {IDC_WRITE_BZIP2, ControlKind::RadioButton, "bzip&2", kNoStyle, {150, 88, 45, 10}},
            {IDC_WRITE_XZ, ControlKind::RadioButton, "x&z", kNoStyle, {150, 98, 45, 10}},
            {IDC_WRITE_ZSTD, ControlKind::RadioButton, "zs&td", kNoStyle, {150, 108, 45, 10}},
            {IDC_WRITE_LOG, ControlKind::CheckBox, "Write &log file", kNoStyle, {10, 177, 125, 10}},
            {IDC_WRITE_BROWSE, ControlKind::PushButton, "&Browse...", kNoStyle, {145, 15, 50, 14}},
            {IDC_WRITE_HELP, ControlKind::PushButton, "&Help...", kNoStyle, {145, 40, 50, 14}},
            {1, ControlKind::DefPushButton, "&OK", kNoStyle, {145, 150, 50, 14}},
            {2, ControlKind::PushButton, "&Cancel", kNoStyle, {145, 170, 50, 14}},
        },
    };
    return t;
}

namespace msg {

std::string WithPath(const std::string& format, const std::string& path)
{
    std::string text = format;
    const size_t at = text.find("%s");
    // Only the first "%s" is replaced, and the result is not searched again, so a path that itself
    // contains "%s" comes out whole. A format without "%s" is returned as it is.
    return at == std::string::npos ? text : text.replace(at, 2, path);
}

std::string ErrorWritingArchive(const std::string& path, const std::string& reason, bool asItWas)
{
    // The reason is joined on after the path is in, so a "%s" inside it stays as text.
    return WithPath(kErrorWritingArchive, path) + reason + (asItWas ? kArchiveLeftAsItWas : "");
}

namespace {

// The text must contain "%d": without it, find gives npos and replace throws std::out_of_range.
std::string WithCount(std::string text, int count, const std::string& path)
{
    // The number goes in before the path, so the search for "%d" can never hit one in a file name.
    return WithPath(text.replace(text.find("%d"), 2, std::to_string(count)), path);
}

}  // namespace

std::string ReplaceMembers(int members, const std::string& path)
{
    return WithCount(kReplaceMembers, members, path);
}

std::string DeleteMembers(int members, const std::string& path)
{
    return WithCount(kDeleteMembers, members, path);
}

// For 3 items and "a.tar" this gives "Add 3 items to a.tar?".
std::string AddItems(int items, const std::string& path) { return WithCount(kAddItems, items, path); }

}  // namespace msg

}  // namespace ostrel
