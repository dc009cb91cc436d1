/*
 * Checks that menus, hints, dialogs and the help window speak German under a German locale and
 * English under others. InstallTranslation() changes the whole program, so every test uses the
 * Translation fixture, which restores US English. The first test builds real windows for several
 * locales, the second looks up each text in the German catalogue, and the third compares the
 * access keys of the translated texts. The last two walk MainMenu() and kTemplates, so a new menu
 * item is covered by itself.
 */
#include "qt/translation.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "resources/read_resources.h"
#include "resources/resources.h"
#include "resources/write_resources.h"
#include "qt/help_window.h"
#include "qt/main_frame.h"
#include "qt/qt_dialog.h"

namespace ostrel {
namespace {

// A new dialog has to be added here, or the German tests will not see its texts. The array keeps
// addresses, so each function must return an object that lasts for the whole run.
const DialogTemplate* const kTemplates[] = {
    &AboutTemplate(),  &InfoTemplate(),   &ReadTemplate(),   &MakeDirTemplate(),
    &BrowseTemplate(), &RenameTemplate(), &SelectTemplate(), &WriteTemplate(),
};

// Each test leaves the program speaking English, as every other test expects.
class Translation : public ::testing::Test {
protected:
    // Done in the destructor so that it also happens after an ASSERT has ended a test early.
    ~Translation() override { InstallTranslation(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// The titles from left to right, with their "&" kept, so the access keys are compared as well.
std::vector<std::string> MenuTitles(const QtMainFrame& frame)
{
    std::vector<std::string> titles;
    for (QAction* menu : frame.menuBar()->actions())
        titles.push_back(menu->text().toStdString());
    return titles;
}

// Collects the window title and the texts of all labels and buttons at any depth. Their order
// follows the widget tree, so callers only ask whether a text is among them.
QStringList Texts(const QWidget& dialog)
{
    QStringList texts{dialog.windowTitle()};
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text();
    return texts;
}

TEST_F(Translation, TheLocaleChoosesTheLanguageOfMenusHintsAndDialogs)
{
    // "translated" is the result expected from InstallTranslation(): true for both German locales,
    // false where English stays. The English hints come from LoadString() and so follow the
    // resource table.
    const struct {
        QLocale locale;
        bool translated;
        std::vector<std::string> menus;
        std::string readHint, ready;
        QStringList readDialog;  // some of its texts
        QString helpContents;    // the Help window's button
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), true,
         {"&Datei", "&Aktionen", "E&xtras", "A&nsicht", "&Hilfe"},
         "Dateien aus dem offenen Archiv entpacken", "Bereit",
         {"Archiv lesen", "&Zielverzeichnis:", "Lange &Namen behalten", "Abbre&chen"}, "&Inhalt"},
        // Austrian German takes the German of Germany.
        {QLocale(QLocale::German, QLocale::Austria), true,
         {"&Datei", "&Aktionen", "E&xtras", "A&nsicht", "&Hilfe"},
         "Dateien aus dem offenen Archiv entpacken", "Bereit", {"Archiv lesen"}, "&Inhalt"},
        {QLocale(QLocale::English, QLocale::UnitedStates), false,
         {"&File", "&Actions", "&Tools", "&View", "&Help"},
         LoadString(ID_ACTIONS_READ), "Ready",
         {"Read Archive", "&Target directory:", "Keep &long names", "&Cancel"}, "&Contents"},
        // A language the program does not speak: English.
        {QLocale(QLocale::Finnish, QLocale::Finland), false,
         {"&File", "&Actions", "&Tools", "&View", "&Help"},
         LoadString(ID_ACTIONS_READ), "Ready", {"Read Archive"}, "&Contents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Comes before the windows are built, and each round builds new ones, so their texts are
        // made under the locale being tested.
        EXPECT_EQ(InstallTranslation(c.locale), c.translated);
        CWinApp app(kAppTitle);
        QtMainFrame frame(app);
        EXPECT_EQ(MenuTitles(frame), c.menus);
        EXPECT_EQ(frame.Action(ID_ACTIONS_READ)->statusTip().toStdString(), c.readHint);
        EXPECT_EQ(frame.MessageText().toStdString(), c.ready);
        // The logic's idle text reaches the pane in the window's language.
        frame.SetMessageText(QStringLiteral("Reading x"));
        // The pane shows "Reading x" at this point, so the check below cannot pass on the text the
        // frame started with.
        frame.SetMessageText(QString::fromStdString(LoadString(AFX_IDS_IDLEMESSAGE)));
        EXPECT_EQ(frame.MessageText().toStdString(), c.ready);

        CDialog read(ReadTemplate());
        // The window is built but not run, which is enough to read its texts. It refers to the
        // dialog above, which is declared first and so outlives it.
        QtDialog window(read, nullptr);
        const QStringList shown = Texts(window);
        for (const QString& text : c.readDialog)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();

        QtHelpWindow help;
        EXPECT_TRUE(Texts(help).contains(c.helpContents)) << c.helpContents.toStdString();
    }
}

// Every text of the tables has its German, so a text added or changed in
// English shows here rather than as English amid German.
TEST_F(Translation, GermanCoversEveryTextOfTheMenusHintsAndDialogs)
{
    // Asked directly and not installed: its translate() gives an empty string for a text it lacks,
    // whereas a lookup through the application would fall back to the English and hide the gap.
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/translations/ostrel_de.qm")));
    std::vector<std::pair<const char*, std::string>> texts = {
        {kStringContext, LoadString(AFX_IDS_IDLEMESSAGE)}, {kStringContext, kCancelPassText},
        {kStringContext, kHelpWindowTitle},  {kStringContext, kFindLabel},
        {kStringContext, kFindNext},         {kStringContext, kFindPrevious},
        {kStringContext, kFindClose},        {kStringContext, kFindNoMatch}};
    for (const MenuPopup& popup : MainMenu()) {
        texts.emplace_back(kMenuContext, popup.text);
        // Items with id 0 are no commands and are left out. For the others, the id of the command
        // is also the id of its hint.
        for (const MenuItem& item : popup.items)
            if (item.id != 0) {
                texts.emplace_back(kMenuContext, item.text);
                texts.emplace_back(kStringContext, LoadString(item.id));
            }
    }
    for (const DialogTemplate* t : kTemplates) {
        texts.emplace_back(kDialogContext, t->caption);
        for (const ControlTemplate& control : t->controls)
            if (!control.text.empty())
                texts.emplace_back(kDialogContext, control.text);
    }
    // EXPECT lets the loop go on, so one run names every text that has no German.
    for (const auto& [context, text] : texts)
        EXPECT_FALSE(german.translate(context, text.c_str()).isEmpty())
            << context << ": \"" << text << "\" has no German in src/qt/translations/ostrel_de.ts";
}

// The letter after "&", lower case; none for a text without one.
QChar Mnemonic(const QString& text)
{
    // The loop stops one short of the end, so an "&" in last place names no key. "A&nsicht" gives
    // "n".
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        // "&&" shows a plain ampersand, so both are passed over: "R&&D &x" gives "x", not "d".
        ++i;
    }
    return {};
}

// The texts of each group that the same Alt key must not serve twice.
void ExpectUniqueMnemonics(const std::string& group, const QStringList& texts)
{
    std::map<QChar, QString> taken;
    for (const QString& text : texts) {
        const QChar key = Mnemonic(text);
        // Texts without a key would otherwise all clash with each other on the null character.
        if (key.isNull())
            continue;
        // emplace() leaves an existing entry alone and returns it, so the message can name both
        // texts that share the key.
        const auto [it, fresh] = taken.emplace(key, text);
        EXPECT_TRUE(fresh) << group << ": \"" << text.toStdString() << "\" and \""
                           << it->second.toStdString() << "\" share their access key";
    }
}

TEST_F(Translation, GermanAccessKeysAreUniqueInEachMenuAndDialog)
{
    // Translated() depends on the installed language; without German this would compare the
    // English keys.
    ASSERT_TRUE(InstallTranslation(QLocale(QLocale::German, QLocale::Germany)));
    QStringList titles;
    for (const MenuPopup& popup : MainMenu()) {
        titles << Translated(kMenuContext, popup.text);
        QStringList items;
        for (const MenuItem& item : popup.items)
            if (item.id != 0)
                items << Translated(kMenuContext, item.text);
        // Items are compared within their own menu only, so two menus may use the same letter.
        ExpectUniqueMnemonics(popup.text, items);
    }
    ExpectUniqueMnemonics("menu bar", titles);
    // The find bar's keys work beside the menu bar's.
    for (const std::string* text : {&kFindLabel, &kFindNext, &kFindPrevious, &kFindClose})
        titles << Translated(kStringContext, *text);
    // The list still holds the menu titles, already checked alone above, so a clash first reported
    // here involves the find bar.
    ExpectUniqueMnemonics("menu bar and find bar", titles);
    for (const DialogTemplate* t : kTemplates) {
        QStringList controls;
        // Takes every control, including labels, since a label such as "&Zielverzeichnis:" claims
        // a key too.
        for (const ControlTemplate& control : t->controls)
            controls << Translated(kDialogContext, control.text);
        ExpectUniqueMnemonics(t->caption, controls);
    }
}

}  // namespace
}  // namespace ostrel
