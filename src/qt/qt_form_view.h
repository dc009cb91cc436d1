#pragma once
// The window of a form view: its template's controls inside the main window.

#include <QWidget>

#include "platform/framework.h"
#include "qt/template_controls.h"

namespace ostrel {

class FindBar;

class QtFormView : public QWidget, public FormHost {
    Q_OBJECT
public:
    explicit QtFormView(CFormView& view, QWidget* parent = nullptr);

    QWidget* Control(int id) const { return m_controls.Control(id); }
    // The find bar over the form's list; nullptr for a form without one.
    FindBar* Find() const { return m_find; }

    CListBox* ListBox(int id) override;
    Rect ClientRect() const override;
    void MoveItem(int id, const Rect& pixels, bool repaint) override;
    void SetFixedFont(int id) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int SizeKind() const;
    void Relayout();

    CFormView& m_view;
    TemplateControls m_controls;
    FindBar* m_find = nullptr;
};

}  // namespace ostrel
