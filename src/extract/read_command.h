#pragma once
// The dialogs of the Read command: Read Archive with its Create Dir button,
// Make Directory, and the Rename dialog that the extraction shows for each
// file. Browse is in browse_dialog.h.

#include <string>

#include "platform/dialog.h"

namespace ostrel {

class COstrelDoc;

// The Read command: asks for the target and the options, then extracts the
// members they choose below the target.
void OnRead(COstrelDoc& doc);

class CReadDlg : public CDialog {
public:
    CReadDlg();

    std::string m_strDirectory;
    int m_bSelectedOnly = -1;  // 0 all files, 1 selected files only
    int m_bRenameInteractively = 0;
    int m_bNoOverwrite = 0;
    int m_bIgnoreOlder = 0;
    int m_bRestoreTimes = 0;
    int m_bKeepLongNames = 0;

    void DoDataExchange(CDataExchange& dx) override;

private:
    void OnBrowse();
    void OnCreateDir();
};

class CMakeDirDlg : public CDialog {
public:
    CMakeDirDlg();

    std::string m_strDirName;

    void DoDataExchange(CDataExchange& dx) override;
};

class CRenameDlg : public CDialog {
public:
    CRenameDlg();

    std::string m_strFrom;  // the member's name as it would be written
    std::string m_strTo;

    void DoDataExchange(CDataExchange& dx) override;
};

}  // namespace ostrel
