#include "extract/read_command.h"

#include <cerrno>

#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "extract/browse_dialog.h"
#include "extract/extract.h"
#include "platform/file_services.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

void ShowReadHelp() { ThePlatform().WinHelp(HELP_CONTEXT_READ, HelpCommand::Context); }

}  // namespace

CReadDlg::CReadDlg() : CDialog(ReadTemplate())
{
    OnButton(IDC_BROWSE, [this] { OnBrowse(); });
    OnButton(IDC_CREATE_DIR, [this] { OnCreateDir(); });
    OnButton(IDC_READ_HELP, ShowReadHelp);
}

void CReadDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_DIRECTORY, m_strDirectory);
    DDX_Radio(dx, IDC_ALL_FILES, m_bSelectedOnly);
    DDX_Check(dx, IDC_RENAME_INTERACTIVELY, m_bRenameInteractively);
    DDX_Check(dx, IDC_NO_OVERWRITE, m_bNoOverwrite);
    DDX_Check(dx, IDC_IGNORE_OLDER, m_bIgnoreOlder);
    DDX_Check(dx, IDC_RESTORE_TIMES, m_bRestoreTimes);
    DDX_Check(dx, IDC_KEEP_LONG_NAMES, m_bKeepLongNames);
}

void CReadDlg::OnBrowse()
{
    UpdateData(true);
    if (BrowseFrom(m_strDirectory))
        Host().SetItemText(IDC_DIRECTORY, m_strDirectory);
}

void CReadDlg::OnCreateDir()
{
    UpdateData(true);
    if (!EnterDirectory(m_strDirectory))
        return;
    CMakeDirDlg makeDir;
    if (makeDir.DoModal() != IDOK)
        return;
    if (!MakeDir(makeDir.m_strDirName)) {
        ThePlatform().MessageBox(
            msg::AboutFile(msg::kCantCreateDirectory, makeDir.m_strDirName, errno));
        return;
    }
    ChangeDir(makeDir.m_strDirName);
    m_strDirectory = GetCurrentDir().value_or(m_strDirectory);
    Host().SetItemText(IDC_DIRECTORY, m_strDirectory);
}

CMakeDirDlg::CMakeDirDlg() : CDialog(MakeDirTemplate()) {}

void CMakeDirDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, IDC_DIR_NAME, m_strDirName); }

CRenameDlg::CRenameDlg() : CDialog(RenameTemplate())
{
    OnButton(IDC_RENAME_HELP, ShowReadHelp);
}

void CRenameDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_RENAME_TO, m_strTo);
    DDX_Text(dx, IDC_RENAME_FROM, m_strFrom);
}

namespace {

// The target of the dialog made current. One that does not exist is made,
// with its parents, when the user says so; false brings the dialog back.
bool EnterTarget(const std::string& directory, bool& keepTyped)
{
    keepTyped = false;
    if (!directory.empty() && !PathExists(directory)) {
        if (ThePlatform().MessageBox(msg::CreateDirectoryQuestion(directory), MsgType::YesNo) !=
            IDYES) {
            keepTyped = true;
            return false;
        }
        if (!MakeDirectories(directory)) {
            ThePlatform().MessageBox(msg::AboutFile(msg::kCantCreateDirectory, directory, errno));
            keepTyped = true;
            return false;
        }
    }
    return EnterDirectory(directory);
}

}  // namespace

void OnRead(COstrelDoc& doc)
{
    CReadDlg dialog;
    // As every extractor on Linux gives them: whole names and the times.
    dialog.m_bKeepLongNames =
        ThePlatform().GetProfileInt(kSettingsRead, kSettingKeepLongNames, 1) ? 1 : 0;
    dialog.m_bRestoreTimes =
        ThePlatform().GetProfileInt(kSettingsRead, kSettingRestoreTimes, 1) ? 1 : 0;
    // Each write of the settings is synced to the disk, which a Read of a
    // few small files feels: an option is written only when it changed.
    const auto remember = [](const std::string& key, int& stored, int value) {
        if (value != stored)
            ThePlatform().WriteProfileInt(kSettingsRead, key, value);
        stored = value;
    };
    int keepLongNames = dialog.m_bKeepLongNames;
    int restoreTimes = dialog.m_bRestoreTimes;
    // A target that cannot be entered brings the dialog back with the
    // options as the user left them; one the user would not have made,
    // with the text as typed.
    bool keepTyped = false;
    do {
        if (!keepTyped)
            dialog.m_strDirectory = GetCurrentDir().value_or("");
        dialog.m_bSelectedOnly = doc.View()->m_listBox->GetSelCount() > 0 ? 1 : 0;
        if (dialog.DoModal() != IDOK)
            return;
        doc.m_strDirectory = dialog.m_strDirectory;
        doc.m_bSelectedOnly = dialog.m_bSelectedOnly == 1;
        doc.m_bRenameInteractively = dialog.m_bRenameInteractively;
        doc.m_bNoOverwrite = dialog.m_bNoOverwrite;
        doc.m_bIgnoreOlder = dialog.m_bIgnoreOlder;
        doc.m_bRestoreTimes = dialog.m_bRestoreTimes;
        doc.m_bKeepLongNames = dialog.m_bKeepLongNames;
        remember(kSettingKeepLongNames, keepLongNames, doc.m_bKeepLongNames);
        remember(kSettingRestoreTimes, restoreTimes, doc.m_bRestoreTimes);
    } while (!EnterTarget(doc.m_strDirectory, keepTyped));

    auto stream = doc.OpenListedArchive(ArchiveStream::Mode::Read);
    if (!stream)
        return;
    const ArchiveFormat* format = FindFormat(doc.m_nArchiveType);
    if (!format) {
        ThePlatform().MessageBox(msg::kUnknownArchiveTypeCommand);
        return;
    }
    CWaitCursor wait;
    doc.m_nNextMember = 0;
    ExtractionOf(*format)(doc, *stream);
    ThePlatform().EndProgress();
}

}  // namespace ostrel
