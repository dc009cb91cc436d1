#include "qt/template_controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "qt/qt_listbox.h"
#include "qt/qt_text.h"
#include "qt/translation.h"

namespace ostrel {

namespace {

constexpr int kIconSize = 32;  // an icon control takes its icon's size
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int Scale(int units, int base, int perBase)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * base / perBase));
}

}  // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (const char* name : {"ostrel-16", "ostrel-32", "ostrel-48", "ostrel"}) {
        const QString path = QStringLiteral(":/icons/%1.png").arg(QLatin1String(name));
        if (QFile::exists(path))
            icon.addFile(path);
    }
    return icon;
}

QFont DialogFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

DialogUnits DialogUnits::FromFont(const QFont& font)
{
    // The average width of the 52 letters, rounded as the Windows dialog
    // manager does: a font's own average counts narrow digits and blanks and
    // leaves the templates' labels too short for their texts.
    QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet));
    return {std::max(1, (letters / 26 + 1) / 2), std::max(1, metrics.height())};
}

int DialogUnits::X(int units) const { return Scale(units, baseX, 4); }

int DialogUnits::Y(int units) const { return Scale(units, baseY, 8); }

QRect DialogUnits::ToPixels(const Rect& units) const
{
    return QRect(X(units.x), Y(units.y), X(units.cx), Y(units.cy));
}

TemplateControls::TemplateControls(const DialogTemplate& dialogTemplate, QWidget* parent,
                                   std::function<void(int)> onCommand)
    : m_template(dialogTemplate),
      m_units(DialogUnits::FromFont(DialogFont())),
      m_onCommand(std::move(onCommand))
{
    parent->setFont(DialogFont());
    bool afterRadio = false;
    for (const ControlTemplate& control : m_template.controls) {
        QWidget* widget = Make(control, parent);
        if (control.kind == ControlKind::Icon)
            widget->setGeometry(m_units.X(control.rect.x), m_units.Y(control.rect.y), kIconSize,
                                kIconSize);
        else
            widget->setGeometry(m_units.ToPixels(control.rect));
        if (control.kind == ControlKind::RadioButton)
            JoinRadioGroup(control, widget, afterRadio);
        afterRadio = control.kind == ControlKind::RadioButton;
        if (control.kind == ControlKind::GroupBox)
            widget->lower();  // the frame stays behind the controls it holds
        m_widgets[&control] = widget;
        if (control.id != -1)
            m_controls.emplace(control.id, widget);
    }
    SetBuddies();
}

QWidget* TemplateControls::Make(const ControlTemplate& control, QWidget* parent)
{
    const QString text = Translated(kDialogContext, control.text);
    const int id = control.id;
    switch (control.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, parent);
        // A one-line label that wraps would hide its last words.
        label->setWordWrap(control.rect.cy >= 16);
        label->setAlignment(Qt::AlignTop |
                            ((control.style & kCentered) ? Qt::AlignHCenter : Qt::AlignLeft));
        return label;
    }
    case ControlKind::Edit:
        return MakeEdit(control, parent);
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        QObject::connect(button, &QPushButton::clicked, [this, id] { m_onCommand(id); });
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(text, parent);
        QObject::connect(box, &QCheckBox::clicked, [this, id] { m_onCommand(id); });
        return box;
    }
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, parent);
        radio->setAutoExclusive(false);  // its QButtonGroup decides
        QObject::connect(radio, &QRadioButton::clicked, [this, id] { m_onCommand(id); });
        return radio;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::ListBox: {
        auto* list = new QtListBox(QtListBox::kDefaultCapacity, control.style, parent);
        if (control.style & kNotify)
            QObject::connect(list, &QtListBox::chosen, [this, id] { m_onCommand(id); });
        return list;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        label->setPixmap(ProgramIcon().pixmap(kIconSize, kIconSize));
        return label;
    }
    }
    return new QWidget(parent);
}

QWidget* TemplateControls::MakeEdit(const ControlTemplate& control, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(control.style & kReadOnly);
    edit->setFrame(control.style & kBorder);
    if (control.style & kLowerCase) {
        const unsigned style = control.style;
        QObject::connect(edit, &QLineEdit::textEdited, [edit, style](const QString& typed) {
            const QString folded = BytesToQString(EditText(style, BytesFromQString(typed)));
            if (folded == typed)
                return;
            const int cursor = edit->cursorPosition();
            edit->setText(folded);  // folding keeps the length: only A-Z change
            edit->setCursorPosition(cursor);
        });
    }
    return edit;
}

void TemplateControls::JoinRadioGroup(const ControlTemplate& control, QWidget* button,
                                      bool afterRadio)
{
    // A group runs from a kGroupStart radio (or the first radio after another
    // control) to the next such start; groups never affect each other.
    if (!m_openGroup || !afterRadio || (control.style & kGroupStart)) {
        m_openGroup = new QButtonGroup(button->parentWidget());
        m_openGroup->setExclusive(true);
        QButtonGroup* group = m_openGroup;
        QObject::connect(group, &QButtonGroup::buttonToggled,
                         [this, group] { SetRadioTabStops(group); });
    }
    m_openGroup->addButton(static_cast<QRadioButton*>(button));
    m_radioGroups[button] = m_openGroup;
    SetRadioTabStops(m_openGroup);
}

namespace {

// Takes what the user types or picks; buttons have access keys of their own.
bool TakesInput(const ControlTemplate& control)
{
    switch (control.kind) {
    case ControlKind::Edit: return !(control.style & kReadOnly);
    case ControlKind::ListBox: return true;
    default: return false;
    }
}

bool TakesFocus(const ControlTemplate& control)
{
    return control.kind != ControlKind::Static && control.kind != ControlKind::GroupBox &&
           control.kind != ControlKind::Icon;
}

// The control right under a label, overlapping it sideways.
const ControlTemplate* ControlUnder(const std::vector<ControlTemplate>& controls,
                                    const ControlTemplate& label)
{
    const ControlTemplate* under = nullptr;
    for (const ControlTemplate& control : controls) {
        const Rect& r = control.rect;
        const bool overlaps = r.x < label.rect.x + label.rect.cx && label.rect.x < r.x + r.cx;
        if (TakesFocus(control) && overlaps && r.y >= label.rect.y + label.rect.cy / 2 &&
            (!under || r.y < under->rect.y))
            under = &control;
    }
    return under;
}

}  // namespace

const ControlTemplate* LabelBuddy(const std::vector<ControlTemplate>& controls, size_t label)
{
    // The first edit or list after the label that takes input, before the
    // next label (Browse's label names the directory shown and keys the list
    // of directories to choose from); else the first control after it that
    // takes the focus; else, for a label placed after its control in the tab
    // order, the control under it.
    const ControlTemplate* first = nullptr;
    for (size_t i = label + 1; i < controls.size() && controls[i].kind != ControlKind::Static; ++i) {
        if (TakesInput(controls[i]))
            return &controls[i];
        if (!first && TakesFocus(controls[i]))
            first = &controls[i];
    }
    return first ? first : ControlUnder(controls, controls[label]);
}

void TemplateControls::SetBuddies()
{
    // A label's mnemonic moves the focus to its control, as in the dialog manager.
    const auto& controls = m_template.controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind != ControlKind::Static || controls[i].text.find('&') == std::string::npos)
            continue;
        auto* label = qobject_cast<QLabel*>(m_widgets[&controls[i]]);
        if (const ControlTemplate* buddy = LabelBuddy(controls, i); label && buddy)
            label->setBuddy(m_widgets[buddy]);
    }
}

namespace {

// Selects the whole text with the cursor at its start, so that a long path
// shows where it begins, not its tail.
void SelectShowingStart(QLineEdit& edit)
{
    const int length = static_cast<int>(edit.text().size());
    edit.setSelection(length, -length);
}

}  // namespace

void TemplateControls::SetRadioTabStops(QButtonGroup* group)
{
    // One tab stop a group, its checked button (the first while none is), so
    // that Tab never lands on a choice that Space would change; the arrow
    // keys move within the group.
    QAbstractButton* stop = group->checkedButton();
    if (!stop && !group->buttons().isEmpty())
        stop = group->buttons().first();
    for (QAbstractButton* button : group->buttons())
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

QWidget* TemplateControls::Control(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QtListBox* TemplateControls::ListBox(int id) const { return qobject_cast<QtListBox*>(Control(id)); }

std::string TemplateControls::Text(int id) const
{
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return BytesFromQString(edit->text());
    if (auto* label = qobject_cast<QLabel*>(widget))
        return ToStdString(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return ToStdString(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return ToStdString(group->title());
    return {};
}

void TemplateControls::SetText(int id, const std::string& text)
{
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const ControlTemplate* control = m_template.Find(id);
        edit->setText(BytesToQString(EditText(control ? control->style : kNoStyle, text)));
        edit->setCursorPosition(0);  // show the start of a long text, not its end
        // A field that only shows a text shows the whole of it on hover too.
        if (edit->isReadOnly())
            edit->setToolTip(edit->text());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(ToQString(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(ToQString(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(ToQString(text));
    }
}

int TemplateControls::Checked(int id) const
{
    if (auto* box = qobject_cast<QCheckBox*>(Control(id))) {
        switch (box->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        case Qt::Unchecked: return 0;
        }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id)))
        return button->isChecked() ? 1 : 0;
    return 0;
}

void TemplateControls::SetChecked(int id, int check)
{
    QWidget* widget = Control(id);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        if (check == 2)
            box->setTristate(true);
        box->setCheckState(check == 2 ? Qt::PartiallyChecked
                                      : check ? Qt::Checked : Qt::Unchecked);
        return;
    }
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button)
        return;
    // An exclusive group refuses to uncheck its checked button.
    auto it = m_radioGroups.find(widget);
    QButtonGroup* group = it == m_radioGroups.end() ? nullptr : it->second;
    if (group)
        group->setExclusive(false);
    button->setChecked(check != 0);
    if (group)
        group->setExclusive(true);
}

void TemplateControls::Enable(int id, bool enable)
{
    if (QWidget* widget = Control(id))
        widget->setEnabled(enable);
}

void TemplateControls::Goto(int id)
{
    QWidget* widget = Control(id);
    if (!widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        SelectShowingStart(*edit);
}

void TemplateControls::GotoFirstTabStop()
{
    for (const ControlTemplate& control : m_template.controls) {
        QWidget* widget = m_widgets[&control];
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                SelectShowingStart(*edit);
            return;
        }
    }
}

}  // namespace ostrel
