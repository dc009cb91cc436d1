#pragma once
// The Write Archive dialog: the options of one Write command.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dialog.h"

namespace ostrel {

// The Browse button's chooser: from the directory text, which it makes
// current (or says it cannot); true, with the chosen directory in
// `directory`, when the user took one.
using DirectoryChooser = std::function<bool(std::string& directory)>;

// The archive format of a Format button by its place, and back; the
// formats in the order of their codes but pax, which follows old tar. A
// format without a button of its own shows as its family's.
int16_t FormatOfChoice(int choice);
int ChoiceOfFormat(int16_t format);

class CWriteDlg : public CDialog {
public:
    explicit CWriteDlg(DirectoryChooser browse);

    std::string m_strDirectory;
    std::string m_strFilePattern;
    std::string m_strMtime;
    std::string m_strSize;
    int m_bDescend = 0;
    int m_nFormat = -1;  // Cpio, Ustar, Tar, Pax (FormatOfChoice)
    int m_nAction = -1;  // 0 Create, 1 Append
    int m_nCompression = -1;  // of Create: None, gzip, bzip2, xz, zstd
    int m_bWriteLog = 0;

    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;

protected:
    // Rewrites the criteria into the form the tests read; an "@" date of
    // the wrong length keeps the dialog open.
    void OnOK() override;

private:
    void OnBrowse();
    void OnHelp();
    // Append writes in the archive's own format: the Format buttons show
    // it and take no other choice.
    void ShowAction();

    DirectoryChooser m_browse;
    int m_nArchiveFormat = -1;  // the Format button of the open archive
};

}  // namespace ostrel
