#pragma once
// Dialogs as data plus a small class per dialog. A template lists the
// controls with their places in dialog units; a CDialog holds the members,
// moves them to and from the controls (data exchange) and handles buttons.
// A backend builds the window from the template and drives the CDialog
// through a DialogHost.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ostrel {

class CListBox;

enum class ControlKind {
    Static,         // a label
    Edit,
    PushButton,
    DefPushButton,  // the button that Enter presses
    CheckBox,
    RadioButton,
    GroupBox,
    ListBox,
    Icon,           // the program's icon
};

// Control styles that change behaviour or look.
enum ControlStyle : unsigned {
    kNoStyle = 0,
    kReadOnly = 1u << 0,
    kLowerCase = 1u << 1,   // edit text is shown and read in lower case
    kGroupStart = 1u << 2,  // first radio button of its group
    kBorder = 1u << 3,
    kCentered = 1u << 4,    // static text centred in its box
    kSorted = 1u << 5,      // list box keeps its lines sorted
    kMultiColumn = 1u << 6,
    kHScroll = 1u << 7,
    kExtendedSel = 1u << 8, // click, Shift-click and Ctrl-click selection
    kNotify = 1u << 9,      // list box reports clicks to its dialog
};

struct Rect {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const Rect&) const = default;
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string text;
    unsigned style;
    Rect rect;  // dialog units
};

struct DialogTemplate {
    int id;
    std::string caption;
    int cx, cy;        // dialog units
    bool child;        // a form inside the main window, not a modal dialog
    std::vector<ControlTemplate> controls;  // in tab order

    const ControlTemplate* Find(int controlId) const;
};

// The text that an edit of this style holds after the user typed `typed`.
std::string EditText(unsigned style, const std::string& typed);

// What a dialog's logic may do with its controls while it is shown.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual std::string GetItemText(int id) const = 0;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual int IsDlgButtonChecked(int id) const = 0;
    virtual void CheckDlgButton(int id, int check) = 0;
    virtual void EnableItem(int id, bool enable) = 0;
    virtual void GotoItem(int id) = 0;  // focus, and select an edit's text
    virtual CListBox* ListBox(int id) = 0;
    virtual void EndDialog(int result) = 0;
};

class CDialog;

// One pass of data exchange: members to controls, or controls to members
// (save and validate). A failed validation has shown its message and stops.
class CDataExchange {
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate);
    bool m_bSaveAndValidate;
    CDialog& Dialog() { return m_dialog; }
    DialogHost& Host();
    // Shows the message, puts the user back in the control, and fails.
    void Fail(int controlId, const std::string& message);
    bool Failed() const { return m_failed; }

private:
    CDialog& m_dialog;
    bool m_failed = false;
};

void DDX_Text(CDataExchange& dx, int id, std::string& value);
void DDX_Text(CDataExchange& dx, int id, long long& value);
void DDX_Text(CDataExchange& dx, int id, unsigned long& value);
void DDX_Check(CDataExchange& dx, int id, int& value);
// value is the position of the checked button in the group that starts at
// firstId, or -1 when none is checked.
void DDX_Radio(CDataExchange& dx, int firstId, int& value);

class CDialog {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate);
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    const DialogTemplate& Template() const { return m_template; }

    // Runs the dialog on the platform; IDOK when accepted.
    int DoModal();

    // Called by the backend.
    void Attach(DialogHost* host) { m_host = host; }
    virtual bool OnInitDialog();
    void OnCommand(int controlId);  // a button was pressed
    bool HasHandler(int controlId) const;

    bool UpdateData(bool saveAndValidate = true);
    void EndDialog(int result);
    DialogHost& Host();

    virtual void DoDataExchange(CDataExchange&) {}

protected:
    virtual void OnOK();
    virtual void OnCancel();
    // Handler of a button other than OK and Cancel.
    void OnButton(int controlId, std::function<void()> handler);

private:
    const DialogTemplate& m_template;
    DialogHost* m_host = nullptr;
    std::map<int, std::function<void()>> m_handlers;
};

}  // namespace ostrel
