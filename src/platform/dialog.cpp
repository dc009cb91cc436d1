/*
 * Moves values between a dialog's members and its controls, and acts on its button presses.
 * UpdateData makes one CDataExchange and hands it to DoDataExchange, the place for a dialog's DDX
 * calls. Once a call has failed, the DDX functions after it return at once, so the user sees a
 * single message; members read before the failure keep their new values. OnOK runs the pass in the
 * saving direction and ends the dialog only when nothing failed, while OnCancel ends it without a
 * pass. A host must be attached before any exchange or EndDialog.
 */
#include "platform/dialog.h"

#include <cassert>
#include <charconv>

#include "platform/ascii.h"
#include "platform/platform.h"

namespace ostrel {

const ControlTemplate* DialogTemplate::Find(int controlId) const
{
    for (const auto& control : controls)
        if (control.id == controlId)
            return &control;
    return nullptr;
}

std::string EditText(unsigned style, const std::string& typed)
{
    return style & kLowerCase ? LowerAscii(typed) : typed;
}

CDataExchange::CDataExchange(CDialog& dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_dialog(dialog)
{
}

DialogHost& CDataExchange::Host() { return m_dialog.Host(); }

void CDataExchange::Fail(int controlId, const std::string& message)
{
    ThePlatform().MessageBox(message);
    Host().GotoItem(controlId);
    m_failed = true;
}

void DDX_Text(CDataExchange& dx, int id, std::string& value)
{
    if (dx.Failed())
        return;
    if (dx.m_bSaveAndValidate)
        value = dx.Host().GetItemText(id);
    else
        dx.Host().SetItemText(id, value);
}

namespace {

// On saving, spaces around the text are dropped and the rest must parse to its last character: "
// 42 " gives 42, while "42x", an empty text or a number out of range fails. The member then keeps
// its old value. For an unsigned type from_chars takes no minus sign either.
template <typename Number>
void DDX_Number(CDataExchange& dx, int id, Number& value, const char* message)
{
    if (dx.Failed())
        return;
    if (!dx.m_bSaveAndValidate) {
        dx.Host().SetItemText(id, std::to_string(value));
        return;
    }
    std::string text = dx.Host().GetItemText(id);
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    Number parsed{};
    if (first != std::string::npos) {
        const char* begin = text.data() + first;
        const char* end = text.data() + last + 1;
        auto [ptr, ec] = std::from_chars(begin, end, parsed);
        if (ec == std::errc() && ptr == end) {
            value = parsed;
            return;
        }
    }
    dx.Fail(id, message);
}

}  // namespace

void DDX_Text(CDataExchange& dx, int id, long long& value)
{
    DDX_Number(dx, id, value, "Please enter an integer.");
}

void DDX_Text(CDataExchange& dx, int id, unsigned long& value)
{
    DDX_Number(dx, id, value, "Please enter a positive integer.");
}

void DDX_Check(CDataExchange& dx, int id, int& value)
{
    if (dx.Failed())
        return;
    if (dx.m_bSaveAndValidate)
        value = dx.Host().IsDlgButtonChecked(id);
    else
        dx.Host().CheckDlgButton(id, value);
}

namespace {

// The ids of the radio buttons of the group that starts at firstId.
std::vector<int> RadioGroup(const DialogTemplate& t, int firstId)
{
    std::vector<int> ids;
    bool inGroup = false;
    for (const auto& control : t.controls) {
        // The group runs from firstId to the next control that is no radio button or starts a
        // group: with 10, 11 and 12, where 12 has kGroupStart, firstId 10 gives {10, 11}.
        if (control.id == firstId) {
            inGroup = true;
        } else if (inGroup && (control.kind != ControlKind::RadioButton ||
                               (control.style & kGroupStart))) {
            break;
        }
        if (inGroup && control.kind == ControlKind::RadioButton)
            ids.push_back(control.id);
    }
    return ids;
}

}  // namespace

void DDX_Radio(CDataExchange& dx, int firstId, int& value)
{
    if (dx.Failed())
        return;
    const std::vector<int> ids = RadioGroup(dx.Dialog().Template(), firstId);
    if (dx.m_bSaveAndValidate) {
        value = -1;
        for (size_t i = 0; i < ids.size(); ++i)
            if (dx.Host().IsDlgButtonChecked(ids[i]))
                value = static_cast<int>(i);
    } else {
        // Every button is set, not just the chosen one, so a value of -1 clears the whole group.
        for (size_t i = 0; i < ids.size(); ++i)
            dx.Host().CheckDlgButton(ids[i], static_cast<int>(i) == value);
    }
}

// The template is held by reference and must outlive the dialog.
CDialog::CDialog(const DialogTemplate& dialogTemplate) : m_template(dialogTemplate) {}

int CDialog::DoModal() { return ThePlatform().DoModal(*this); }

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnCommand(int controlId)
{
    // OK and Cancel are tested before the map, so a handler registered under their ids is not
    // reached.
    if (controlId == IDOK) {
        OnOK();
    } else if (controlId == IDCANCEL) {
        OnCancel();
    } else if (auto it = m_handlers.find(controlId); it != m_handlers.end()) {
        it->second();
    }
}

bool CDialog::HasHandler(int controlId) const
{
    return controlId == IDOK || controlId == IDCANCEL || m_handlers.count(controlId) > 0;
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CDialog::EndDialog(int result) { Host().EndDialog(result); }

DialogHost& CDialog::Host()
{
    assert(m_host && "dialog is not shown");
    return *m_host;
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnButton(int controlId, std::function<void()> handler)
{
    // A second handler for the same button replaces the first.
    m_handlers[controlId] = std::move(handler);
}

}  // namespace ostrel
