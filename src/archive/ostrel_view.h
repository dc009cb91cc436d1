#pragma once
// The only view: one list box filling the main window, one line a member.

#include <string>

#include "platform/member_stat.h"
#include "platform/framework.h"
#include "platform/listbox.h"

namespace ostrel {

class COstrelDoc;

// The line the listing shows for a member: the name in lower case, alone or
// after the verbose columns.
std::string ListingLine(const std::string& name, const MemberStat& st, bool verbose);

class COstrelView : public CFormView {
public:
    COstrelView();

    CListBox* m_listBox = nullptr;

    COstrelDoc* GetDocument() const;
    void OnInitialUpdate() override;
    void OnSize(int kind, int cx, int cy) override;

    // Appends the member's line; the list box's answer (LB_ERRSPACE when full).
    virtual int AddListingLine(const std::string& name, const MemberStat& st);

protected:
    void BindControls(FormHost& host) override;

private:
    void FitListBox(bool repaint);
};

}  // namespace ostrel
