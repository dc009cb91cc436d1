#pragma once
// The window's texts in the user's language. The English texts of the
// resource tables are the source texts; each table is a context of its own,
// so the same English word may read differently in a menu and a dialog.
// Texts that the logic builds while it runs (messages, the status of a
// pass) have no translation and stay English.

#include <QLocale>
#include <QString>
#include <string>

namespace ostrel {

// The contexts: the main menu's popups and items; the string table's
// prompts and the status bar's texts; the dialog templates' captions and
// controls.
inline constexpr char kMenuContext[] = "Menu";
inline constexpr char kStringContext[] = "Strings";
inline constexpr char kDialogContext[] = "Dialogs";

// `english` in the language of the installed translation, else as it is.
QString Translated(const char* context, const std::string& english);

// Installs the program's translation for `locale`, and Qt's own for its
// standard buttons where the system has it; false when the program has
// none for that language (it then speaks English). A later call replaces
// the earlier translation.
bool InstallTranslation(const QLocale& locale);

}  // namespace ostrel
