#include "extract/selection.h"

#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"

namespace ostrel {

CSelectDlg::CSelectDlg() : CDialog(SelectTemplate())
{
    OnButton(IDC_SELECT_HELP,
             [] { ThePlatform().WinHelp(HELP_CONTEXT_SELECT, HelpCommand::Context); });
}

void CSelectDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, IDC_PATTERN, m_strPattern); }

void SelectLinesHolding(CListBox& list, const std::string& pattern)
{
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i)
        if (list.GetText(i).find(pattern) != std::string::npos)
            list.SetSel(i, true);
}

void COstrelDoc::OnSelect()
{
    CSelectDlg dialog;
    if (dialog.DoModal() == IDOK)
        SelectLinesHolding(*View()->m_listBox, dialog.m_strPattern);
}

void COstrelDoc::OnSelectAll() { View()->m_listBox->SetSel(-1, true); }

void COstrelDoc::OnDeselectAll() { View()->m_listBox->SetSel(-1, false); }

}  // namespace ostrel
