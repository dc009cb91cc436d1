#include "archive/ostrel_view.h"

#include <cinttypes>
#include <cstdio>

#include "resources/resources.h"
#include "archive/ostrel_doc.h"
#include "platform/ascii.h"
#include "platform/clock.h"

namespace ostrel {

std::string ListingLine(const std::string& name, const MemberStat& st, bool verbose)
{
    const std::string lower = LowerAscii(name);
    if (!verbose)
        return lower;
    char date[64];
    if (auto tm = LocalTime(st.mtime))
        std::snprintf(date, sizeof date, "%02d-%02d-%04d %02d:%02d", tm->tm_mday, tm->tm_mon + 1,
                      tm->tm_year + 1900, tm->tm_hour, tm->tm_min);
    else  // a time the calendar cannot show keeps the column's width
        std::snprintf(date, sizeof date, "\?\?-\?\?-\?\?\?\? \?\?:\?\?");
    char columns[128];
    std::snprintf(columns, sizeof columns, "%06o %d %5d %5d %9" PRId64 "  %s  ", st.mode,
                  st.nlink, st.uid, st.gid, st.size, date);
    return columns + lower;
}

COstrelView::COstrelView() : CFormView(ListingFormTemplate()) {}

COstrelDoc* COstrelView::GetDocument() const
{
    return static_cast<COstrelDoc*>(CFormView::GetDocument());
}

void COstrelView::BindControls(FormHost& host) { m_listBox = host.ListBox(IDC_LISTBOX); }

void COstrelView::FitListBox(bool repaint)
{
    Host()->MoveItem(IDC_LISTBOX, Host()->ClientRect(), repaint);
}

void COstrelView::OnInitialUpdate()
{
    if (Host()) {
        FitListBox(false);
        Host()->SetFixedFont(IDC_LISTBOX);
    }
    if (m_listBox)
        m_listBox->ResetContent();
    if (GetDocument()->ArchiveOpen())
        GetDocument()->ListArchive();
}

void COstrelView::OnSize(int kind, int, int)
{
    if (m_listBox && (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED))
        FitListBox(true);
}

int COstrelView::AddListingLine(const std::string& name, const MemberStat& st)
{
    return m_listBox->AddString(ListingLine(name, st, GetDocument()->m_bVerbose));
}

}  // namespace ostrel
