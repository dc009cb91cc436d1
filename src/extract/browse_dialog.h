#pragma once
// The Browse dialog of the Read and Write dialogs: a small directory chooser
// over the subdirectories of the current directory, entered by a double
// click. Browsing moves the current directory.

#include <string>

#include "platform/dialog.h"

namespace ostrel {

class CBrowseDlg : public CDialog {
public:
    CBrowseDlg();

    std::string m_strCurrentDir;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    void FillList();
    void OnDblclkDirs();
};

// Makes the directory text current; shows "Cant access specified directory"
// when it cannot be.
bool EnterDirectory(const std::string& directory);

// The Browse button: from the directory text, which must be enterable. True,
// with the chosen directory in `directory`, when the user took one.
bool BrowseFrom(std::string& directory);

}  // namespace ostrel
