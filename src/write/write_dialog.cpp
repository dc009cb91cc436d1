/*
 * Maps the Format buttons to archive format codes and back, and runs the dialog that gathers the
 * options of one Write. DoDataExchange carries the public fields to the controls and back. The
 * format preselected at the start is kept aside so that choosing Append can show it again, and OK
 * closes the dialog only once the time and size criteria are accepted.
 */
#include "write/write_dialog.h"

#include <iterator>

#include "resources/resources.h"
#include "archive/archive_format.h"
#include "resources/write_resources.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "write/criteria.h"

namespace ostrel {

namespace {

constexpr int16_t kChoices[] = {ARCHIVE_CPIO, ARCHIVE_USTAR, ARCHIVE_TAR, ARCHIVE_PAX};
// The Format buttons in the same order.
constexpr int kFormatButtons[] = {IDC_WRITE_CPIO, IDC_WRITE_USTAR, IDC_WRITE_TAR, IDC_WRITE_PAX};

}  // namespace

int16_t FormatOfChoice(int choice)
{
    return choice >= 0 && choice < static_cast<int>(std::size(kChoices)) ? kChoices[choice] : -1;
}

int ChoiceOfFormat(int16_t format)
{
    for (size_t i = 0; i < std::size(kChoices); ++i)
        if (kChoices[i] == format)
            return static_cast<int>(i);
    const ArchiveFormat* entry = FindFormat(format);
    // A format that is its own family, or is unknown, ends the search with -1 instead of recursing
    // again.
    return entry && entry->family != format ? ChoiceOfFormat(entry->family) : -1;
}

CWriteDlg::CWriteDlg(DirectoryChooser browse) : CDialog(WriteTemplate()), m_browse(std::move(browse))
{
    OnButton(IDC_WRITE_BROWSE, [this] { OnBrowse(); });
    OnButton(IDC_WRITE_HELP, [this] { OnHelp(); });
    OnButton(IDC_WRITE_CREATE, [this] { ShowAction(); });
    OnButton(IDC_WRITE_APPEND, [this] { ShowAction(); });
}

bool CWriteDlg::OnInitDialog()
{
    // Kept apart because each later UpdateData(true) overwrites m_nFormat with the button then
    // checked.
    m_nArchiveFormat = m_nFormat;
    const bool shown = CDialog::OnInitDialog();
    ShowAction();
    return shown;
}

void CWriteDlg::ShowAction()
{
    const bool append = Host().IsDlgButtonChecked(IDC_WRITE_APPEND) != 0;
    for (size_t choice = 0; choice < std::size(kFormatButtons); ++choice) {
        // Undoes a choice made under Create: with 1 (ustar) kept and Pax checked, button 1 is
        // checked and button 3 cleared. A kept -1 clears them all.
        if (append)
            Host().CheckDlgButton(kFormatButtons[choice], static_cast<int>(choice) == m_nArchiveFormat);
        Host().EnableItem(kFormatButtons[choice], !append);
    }
}

void CWriteDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_WRITE_DIRECTORY, m_strDirectory);
    DDX_Text(dx, IDC_WRITE_FILES, m_strFilePattern);
    DDX_Text(dx, IDC_WRITE_MTIME, m_strMtime);
    DDX_Text(dx, IDC_WRITE_SIZE, m_strSize);
    DDX_Check(dx, IDC_WRITE_DESCEND, m_bDescend);
    DDX_Radio(dx, IDC_WRITE_CPIO, m_nFormat);
    DDX_Radio(dx, IDC_WRITE_CREATE, m_nAction);
    DDX_Radio(dx, IDC_WRITE_NONE, m_nCompression);
    DDX_Check(dx, IDC_WRITE_LOG, m_bWriteLog);
}

void CWriteDlg::OnOK()
{
    UpdateData(true);
    // Copies are rewritten, so refused criteria leave the fields as typed.
    std::string mtime = m_strMtime;
    std::string size = m_strSize;
    if (!RewriteCriteria(mtime, size, Now())) {
        ThePlatform().MessageBox(msg::kInvalidTime);
        return;
    }
    m_strMtime = mtime;
    m_strSize = size;
    EndDialog(IDOK);
}

void CWriteDlg::OnBrowse()
{
    // Takes in what was typed first: the chooser starts from it, and the refresh below would
    // otherwise put old values back in the other controls.
    UpdateData(true);
    if (m_browse(m_strDirectory))
        UpdateData(false);
}

void CWriteDlg::OnHelp() { ThePlatform().WinHelp(HELP_CONTEXT_WRITE, HelpCommand::Context); }

}  // namespace ostrel
