/*
 * Lets the user pick a directory by walking the process's current directory. BrowseFrom enters the
 * starting directory before the dialog opens, because FillList lists whatever directory is
 * current. Each double click then changes directory, reads the path back and refills the list.
 */
#include "extract/browse_dialog.h"

#include <cerrno>

#include "platform/file_services.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"

namespace ostrel {

// Linux has no drives: a drive letter in a path is only a name.
bool EnterDirectory(const std::string& directory)
{
    if (ChangeDir(directory))
        return true;
    // errno still holds the reason ChangeDir failed, so no other call may come between the two.
    ThePlatform().MessageBox(msg::AboutFile(msg::kCantAccessDirectory, directory, errno));
    return false;
}

bool BrowseFrom(std::string& directory)
{
    if (!EnterDirectory(directory))
        return false;
    CBrowseDlg browse;
    browse.m_strCurrentDir = directory;
    // On cancel the caller's text stays as it was, but the current directory remains wherever
    // browsing led.
    if (browse.DoModal() != IDOK)
        return false;
    directory = browse.m_strCurrentDir;
    return true;
}

CBrowseDlg::CBrowseDlg() : CDialog(BrowseTemplate())
{
    OnButton(IDC_DIRS, [this] { OnDblclkDirs(); });
}

bool CBrowseDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillList();
    return true;
}

void CBrowseDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, IDC_CURRENT_DIR, m_strCurrentDir); }

void CBrowseDlg::FillList()
{
    CListBox& list = *Host().ListBox(IDC_DIRS);
    list.ResetContent();
    // The root is its own parent: it has no way up.
    if (GetCurrentDir().value_or("/") != "/")
        list.AddString("[..]");
    for (const DirEntry& entry : FindFiles("", "*.*", kFindDirectories))
        list.AddString("[" + entry.name + "]");
}

void CBrowseDlg::OnDblclkDirs()
{
    UpdateData(true);
    CListBox& list = *Host().ListBox(IDC_DIRS);
    const std::vector<int> chosen = list.GetSelItems();
    if (chosen.empty())
        return;
    const std::string entry = list.GetText(chosen.front());
    // Strips the brackets FillList added: "[src]" has 5 characters, so 3 are taken from position
    // 1, giving "src"; "[..]" gives "..".
    if (entry.size() >= 2)
        ChangeDir(entry.substr(1, entry.size() - 2));
    // Asking for the real directory keeps the text right even when ChangeDir failed.
    m_strCurrentDir = GetCurrentDir().value_or(m_strCurrentDir);
    FillList();
    Host().SetItemText(IDC_CURRENT_DIR, m_strCurrentDir);
}

}  // namespace ostrel
