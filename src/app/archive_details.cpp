/*
 * Shows a summary of the listed archive: OnDetails opens it for reading, fills the dialog's fields
 * from the stream, the document and the list box, and only then runs the dialog, whose data
 * exchange ties the fields to controls.
 */
#include "app/archive_details.h"

#include "archive/archive_format.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/clock.h"
#include "resources/resources.h"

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

void OnDetails(COstrelDoc& doc)
{
    const auto archive = doc.OpenListedArchive(ArchiveStream::Mode::Read);
    if (!archive)
        return;
    CInfoDlg dialog;
    dialog.m_strName = doc.m_strArchive;
    // A code outside the table is shown as old tar.
    const ArchiveFormat* format = FindFormat(doc.m_nArchiveType);
    // The fallback relies on ARCHIVE_TAR staying in the format table, as its entry is used without
    // a null check.
    dialog.m_strFormat = format ? format->name : FindFormat(ARCHIVE_TAR)->name;
    // The compression beside the archive inside it: "ustar, gzip".
    if (const auto compression = CompressionName(archive->GetCompression()); !compression.empty())
        dialog.m_strFormat += ", " + std::string(compression);
    const CListBox* listBox = doc.View()->m_listBox;
    // The count is of lines now in the list box, not of members read from the archive again.
    dialog.m_nMembers = listBox ? static_cast<unsigned long>(listBox->GetCount()) : 0;
    dialog.m_lSize = archive->Identity().size;
    dialog.m_strUpdated = CtimeText(archive->Identity().mtimeSeconds);
    dialog.DoModal();
}

}  // namespace ostrel
