#include "qt/qt_dialog.h"

#include "platform/platform.h"
#include "qt/qt_listbox.h"
#include "qt/qt_text.h"
#include "qt/translation.h"

namespace ostrel {

QtDialog::QtDialog(CDialog& dialog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dialog(dialog),
      m_controls(dialog.Template(), this, [this](int id) { m_dialog.OnCommand(id); })
{
    const DialogTemplate& t = dialog.Template();
    setWindowTitle(Translated(kDialogContext, t.caption));
    setFixedSize(Units().X(t.cx), Units().Y(t.cy));
    // Blocks the window it belongs to, not the program: Help stays usable.
    setWindowModality(Qt::WindowModal);
}

int QtDialog::Run()
{
    m_dialog.Attach(this);
    if (m_dialog.OnInitDialog())
        m_controls.GotoFirstTabStop();
    // A done() called before exec() cannot stop a loop not yet begun, so a stored result skips it.
    if (!m_result)  // OnInitDialog may have ended it already
        exec();
    m_dialog.Attach(nullptr);
    return m_result.value_or(IDCANCEL);
}

CListBox* QtDialog::ListBox(int id) { return m_controls.ListBox(id); }

void QtDialog::EndDialog(int result)
{
    m_result = result;
    done(result);
}

// QDialog::reject is not called: the window stays open until EndDialog is called.
void QtDialog::reject() { m_dialog.OnCommand(IDCANCEL); }

int RunModal(CDialog& dialog, QWidget* parent)
{
    QtDialog window(dialog, parent);
    return window.Run();
}

}  // namespace ostrel
