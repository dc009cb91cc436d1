#pragma once
// The Archive Information dialog of the Details command.

#include <string>

#include "platform/dialog.h"

namespace ostrel {

class COstrelDoc;

// The Details command: the archive's name, format, members, size and time.
void OnDetails(COstrelDoc& doc);

class CInfoDlg : public CDialog {
public:
    CInfoDlg();

    std::string m_strName;
    std::string m_strFormat;
    unsigned long m_nMembers = 0;  // the listing's lines; any count fits
    long long m_lSize = 0;         // archives past 2 GiB show their size
    std::string m_strUpdated;

    void DoDataExchange(CDataExchange& dx) override;
};

}  // namespace ostrel
