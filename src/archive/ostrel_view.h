#pragma once
// The only view: one list box filling the main window, one line a member.

#include <string>
#include <string_view>

#include "platform/member_stat.h"
#include "platform/framework.h"
#include "platform/listbox.h"

namespace ostrel {

class COstrelDoc;

// The line the listing shows for a member: the name as stored, alone or
// after the verbose columns. Control characters and bytes that are not
// UTF-8 are shown as escapes (\n, \t, \033, \377; see shown_name.h), so that
// one member is always one line and every name can be read.
std::string ListingLine(const std::string& name, const MemberStat& st, bool verbose);

// Makes listing lines one after another without allocating for each, and
// remembers the last date it wrote: members in a row often share their time.
class ListingLineMaker {
public:
    const std::string& Make(const std::string& name, const MemberStat& st, bool verbose);

private:
    std::string_view Date(int64_t mtime);

    std::string m_line;
    int64_t m_dateTime = 0;
    char m_date[64] = {};  // room for five numbers of 20 digits and their marks
    size_t m_dateLength = 0;  // none yet
};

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
    void UnbindControls() override { m_listBox = nullptr; }

private:
    void FitListBox(bool repaint);

    ListingLineMaker m_lines;
};

}  // namespace ostrel
