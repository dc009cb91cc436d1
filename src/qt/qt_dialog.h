#pragma once
// Modal dialogs built from their templates; the CDialog behind them holds
// the members, the data exchange and the handlers.

#include <QDialog>
#include <optional>

#include "platform/dialog.h"
#include "qt/template_controls.h"

namespace ostrel {

class QtDialog : public QDialog, public DialogHost {
    Q_OBJECT
public:
    QtDialog(CDialog& dialog, QWidget* parent);

    // Attaches, initialises, runs modally and detaches; the EndDialog result,
    // IDCANCEL when the dialog went without one.
    int Run();

    QWidget* Control(int id) const { return m_controls.Control(id); }
    const DialogUnits& Units() const { return m_controls.Units(); }

    std::string GetItemText(int id) const override { return m_controls.Text(id); }
    void SetItemText(int id, const std::string& text) override { m_controls.SetText(id, text); }
    int IsDlgButtonChecked(int id) const override { return m_controls.Checked(id); }
    void CheckDlgButton(int id, int check) override { m_controls.SetChecked(id, check); }
    void EnableItem(int id, bool enable) override { m_controls.Enable(id, enable); }
    void GotoItem(int id) override { m_controls.Goto(id); }
    CListBox* ListBox(int id) override;
    void EndDialog(int result) override;

    // Escape and the window's close button ask the dialog to cancel.
    void reject() override;

private:
    CDialog& m_dialog;
    TemplateControls m_controls;
    std::optional<int> m_result;
};

int RunModal(CDialog& dialog, QWidget* parent);

}  // namespace ostrel
