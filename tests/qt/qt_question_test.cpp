// A question whose safe answer is No: Enter gives No.

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "qt/qt_platform.h"
#include "support/modal.h"

namespace ostrel::test {
namespace {

TEST(QtQuestion, EnterAnswersNoWhenNoIsTheDefault)
{
    QtPlatform platform;
    // YesNo is the counterpart: its default is Yes, so the pair shows that Enter follows the
    // default button and does not give No in general.
    for (const auto& [type, answer] : {std::pair{MsgType::YesNoDefaultNo, IDNO}, std::pair{MsgType::YesNo, IDYES}}) {
        QString defaultText;
        WhenModalShown([&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_TRUE(box);
            // Copied as text, because the button may be gone once MessageBox returns.
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box->defaultButton(), Qt::Key_Return);
        });
        EXPECT_EQ(platform.MessageBox("run.sh is a program. Open it anyway?", type), answer);
        // An empty text would mean that the box had no default button.
        EXPECT_FALSE(defaultText.isEmpty());
    }
}

}  // namespace
}  // namespace ostrel::test
