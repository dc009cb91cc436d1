#include "app/archive_details.h"

#include "resources/resources.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/clock.h"
#include "platform/file_services.h"

namespace ostrel {

CInfoDlg::CInfoDlg() : CDialog(InfoTemplate()) {}

void CInfoDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_INFO_NAME, m_strName);
    DDX_Text(dx, IDC_INFO_FORMAT, m_strFormat);
    DDX_Text(dx, IDC_INFO_MEMBERS, m_nMembers);
    DDX_Text(dx, IDC_INFO_SIZE, m_lSize);
    DDX_Text(dx, IDC_INFO_UPDATED, m_strUpdated);
}

std::string FormatName(int archiveType)
{
    switch (archiveType) {
    case ARCHIVE_CPIO: return "cpio";
    case ARCHIVE_USTAR: return "ustar";
    default: return "tar";
    }
}

void COstrelDoc::OnDetails()
{
    CInfoDlg dialog;
    dialog.m_strName = m_strArchive;
    dialog.m_strFormat = FormatName(m_nArchiveType);
    const CListBox* listBox = View()->m_listBox;
    dialog.m_nMembers = listBox ? static_cast<unsigned long>(listBox->GetCount()) : 0;
    if (auto status = StatPath(m_strArchive)) {
        dialog.m_lSize = status->size;
        dialog.m_strUpdated = CtimeText(status->mtime);
    } else {
        // The file went away after it was opened.
        dialog.m_strUpdated = "unknown";
    }
    dialog.DoModal();
}

}  // namespace ostrel
