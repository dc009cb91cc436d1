#pragma once
// Choosing members by their listing lines: the File Selection dialog of the
// Select command, and the match that Select applies.

#include <string>

#include "platform/dialog.h"

namespace ostrel {

class CListBox;

class CSelectDlg : public CDialog {
public:
    CSelectDlg();

    std::string m_strPattern;

    void DoDataExchange(CDataExchange& dx) override;
};

// Selects every line that holds `pattern` as a plain run of bytes, case and
// all; the other lines keep their state.
void SelectLinesHolding(CListBox& list, const std::string& pattern);

}  // namespace ostrel
