#pragma once
// The window of a form view: its template's controls inside the main window.

#include <QWidget>

#include "platform/framework.h"
#include "qt/template_controls.h"

namespace ostrel {

class QtFormView : public QWidget, public FormHost {
    Q_OBJECT
public:
    explicit QtFormView(CFormView& view, QWidget* parent = nullptr);

    QWidget* Control(int id) const { return m_controls.Control(id); }

    CListBox* ListBox(int id) override;
    Rect ClientRect() const override;
    void MoveItem(int id, const Rect& pixels, bool repaint) override;
    void SetFixedFont(int id) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int SizeKind() const;

    CFormView& m_view;
    TemplateControls m_controls;
};

}  // namespace ostrel
