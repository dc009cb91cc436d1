// Every test runs with a Qt application on the offscreen platform, so widget
// tests and logic tests share one binary.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings a test keeps go to a folder of this process, never the user's
    // and never one that tests running beside it write at the same time; the
    // program run by the command-line tests inherits it.
    QTemporaryDir settings(QDir::tempPath() + "/ostrel-settings-XXXXXX");
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
