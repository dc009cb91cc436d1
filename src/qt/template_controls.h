#pragma once
// Widgets made from a dialog template: the controls of a modal dialog or of
// the main window's form, placed in dialog units of the desktop font.

#include <QFont>
#include <QIcon>
#include <QRect>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"

class QButtonGroup;
class QWidget;

namespace ostrel {

class QtListBox;

// The program's icon; empty until its image exists.
QIcon ProgramIcon();

// A font's dialog base units: 4 horizontal units are its average letter
// width, 8 vertical units its height.
struct DialogUnits {
    int baseX = 4;
    int baseY = 8;

    static DialogUnits FromFont(const QFont& font);
    int X(int units) const;
    int Y(int units) const;
    QRect ToPixels(const Rect& units) const;
};

// The control that the access key of the label at `label` moves to.
const ControlTemplate* LabelBuddy(const std::vector<ControlTemplate>& controls, size_t label);

// The font dialogs are laid out in: the desktop's default sans-serif font.
QFont DialogFont();

class TemplateControls {
public:
    // Makes every control of the template as a child of parent. onCommand
    // is told the id of a pressed button or a double-clicked notifying list.
    TemplateControls(const DialogTemplate& dialogTemplate, QWidget* parent,
                     std::function<void(int)> onCommand);

    const DialogUnits& Units() const { return m_units; }
    QWidget* Control(int id) const;
    QtListBox* ListBox(int id) const;

    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    int Checked(int id) const;
    void SetChecked(int id, int check);
    void Enable(int id, bool enable);
    void Goto(int id);
    // Where the dialog manager puts the user first.
    void GotoFirstTabStop();

private:
    QWidget* Make(const ControlTemplate& control, QWidget* parent);
    QWidget* MakeEdit(const ControlTemplate& control, QWidget* parent);
    void JoinRadioGroup(const ControlTemplate& control, QWidget* button, bool afterRadio);
    void SetBuddies();
    void SetRadioTabStops(QButtonGroup* group);

    const DialogTemplate& m_template;
    DialogUnits m_units;
    std::function<void(int)> m_onCommand;
    std::map<int, QWidget*> m_controls;          // by control id
    std::map<const ControlTemplate*, QWidget*> m_widgets;  // every control
    std::map<QWidget*, QButtonGroup*> m_radioGroups;
    QButtonGroup* m_openGroup = nullptr;
};

}  // namespace ostrel
