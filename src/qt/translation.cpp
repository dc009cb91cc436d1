#include "qt/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace ostrel {

namespace {

// Built into the program from src/qt/translations/ostrel_LANG.ts.
constexpr char kTranslationFolder[] = ":/translations";

// The program's translator and Qt's, while installed.
std::unique_ptr<QTranslator> g_program;
std::unique_ptr<QTranslator> g_qt;

void Remove(std::unique_ptr<QTranslator>& translator)
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

std::unique_ptr<QTranslator> Load(const QLocale& locale, const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace

QString Translated(const char* context, const std::string& english)
{
    return QCoreApplication::translate(context, english.c_str());
}

bool InstallTranslation(const QLocale& locale)
{
    Remove(g_program);
    Remove(g_qt);
    g_program = Load(locale, QStringLiteral("ostrel"), QLatin1String(kTranslationFolder));
    // Qt's own names its standard buttons (Yes, No) and its file dialogs;
    // for a language the program does not speak they stay English with it.
    if (g_program)
        g_qt = Load(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return g_program != nullptr;
}

}  // namespace ostrel
