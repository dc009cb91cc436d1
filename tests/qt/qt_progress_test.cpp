// The command line's progress window on a desktop: the text that stands
// when it is painted is the last one given, also under a message box.

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "qt/qt_progress_platform.h"
#include "support/modal.h"

namespace ostrel::test {
namespace {

QString Shown(QtProgressPlatform& platform)
{
    auto* label = platform.Window().findChild<QLabel*>();
    return label ? label->text() : QString();
}

TEST(QtProgress, TheWindowShowsTheLastTextGiven)
{
    QtProgressPlatform platform;
    platform.SetMessageText("Reading a");
    EXPECT_EQ(Shown(platform), "Reading a");
    // Texts that come faster than the window is painted wait for it.
    for (int i = 0; i < 1000; ++i)
        platform.SetMessageText("Reading " + std::to_string(i));
    QTest::qWait(150);
    EXPECT_FALSE(platform.CancelRequested());
    EXPECT_EQ(Shown(platform), "Reading 999");

    // A message box comes over the text given last.
    platform.SetMessageText("Reading b");
    QString under;
    WhenModalShown([&](QWidget& modal) {
        under = Shown(platform);
        QTest::keyClick(qobject_cast<QMessageBox*>(&modal)->defaultButton(), Qt::Key_Return);
    });
    EXPECT_EQ(platform.MessageBox("Corrupt archive - sorry", MsgType::Ok), IDOK);
    EXPECT_EQ(under, "Reading b");
}

}  // namespace
}  // namespace ostrel::test
