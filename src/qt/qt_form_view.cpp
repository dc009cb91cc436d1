/*
 * Hosts the controls of a form view's template in a widget and passes the user's actions on its
 * lists to callbacks held by the CFormView. The first list found also gets a find bar. Resizing
 * the widget and showing or hiding the bar both end in Relayout, which places the bar and then
 * reports the new size to the view. ClientRect leaves out the bar's strip, so controls laid out
 * inside it stay clear of the bar.
 */
#include "qt/qt_form_view.h"

#include <QFontDatabase>
#include <QResizeEvent>

#include "qt/find_bar.h"
#include "qt/listing_font.h"
#include "qt/qt_listbox.h"

namespace ostrel {

QtFormView::QtFormView(CFormView& view, QWidget* parent)
    : QWidget(parent),
      m_view(view),
      // The listing form has no buttons, and its list box's clicks start nothing.
      m_controls(view.Template(), this, [](int) {})
{
    const DialogTemplate& t = view.Template();
    resize(m_controls.Units().X(t.cx), m_controls.Units().Y(t.cy));
    // Lines are opened and dragged out through the view.
    for (QtListBox* list : findChildren<QtListBox*>()) {
        // The callbacks are tested at each call, so they may be set after construction.
        connect(list, &QtListBox::chosen, this, [this, list] {
            if (m_view.m_onOpenLine && list->currentIndex().isValid())
                m_view.m_onOpenLine(list->currentIndex().row());
        });
        list->SetDragOut([this] {
            return m_view.m_onDragOut ? m_view.m_onDragOut() : std::vector<std::string>();
        });
        if (!m_find) {
            m_find = new FindBar(*list, this);
            m_find->SetMatcher([this](const std::string& text, int first, int count) {
                return m_view.m_onFindLines ? m_view.m_onFindLines(text, first, count)
                                            : std::vector<int>();
            });
            connect(m_find, &FindBar::shownOrHidden, this, [this] { Relayout(); });
        }
    }
}

CListBox* QtFormView::ListBox(int id) { return m_controls.ListBox(id); }

// Below the find bar while it shows.
Rect QtFormView::ClientRect() const
{
    // isHidden() asks about the bar itself, even before the window is on screen. A bar 30 high in
    // a widget 300 high gives a top of 30 and a height of 270.
    const int top = m_find && !m_find->isHidden() ? m_find->sizeHint().height() : 0;
    return {0, top, width(), std::max(height() - top, 0)};
}

void QtFormView::MoveItem(int id, const Rect& pixels, bool repaint)
{
    QWidget* control = Control(id);
    if (!control)
        return;
    control->setGeometry(pixels.x, pixels.y, pixels.cx, pixels.cy);
    if (repaint)
        control->update();
}

void QtFormView::SetFixedFont(int id)
{
    if (QWidget* control = Control(id))
        control->setFont(ListingFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
}

int QtFormView::SizeKind() const
{
    const Qt::WindowStates state = window()->windowState();
    // Tested first, as Qt can report a window as minimized and maximized together.
    if (state & Qt::WindowMinimized)
        return SIZE_MINIMIZED;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

void QtFormView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void QtFormView::Relayout()
{
    if (m_find)
        m_find->setGeometry(0, 0, width(), m_find->sizeHint().height());
    // Skipped unless this widget is the view's host. The height passed includes the find bar.
    if (m_view.Host() == this)
        m_view.OnSize(SizeKind(), width(), height());
}

}  // namespace ostrel
