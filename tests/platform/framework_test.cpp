/*
 * Sends commands through a small application, document and view and reads the order in which
 * handlers ran from a log kept in the document. The document is asked before the application, and
 * update handlers decide whether a command may run. A command sent while another is running waits
 * for its end, and whether it is enabled is judged then.
 */
#include "platform/framework.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

class TestDoc : public CDocument {
public:
    TestDoc()
    {
        OnCommand(1, [this] { log += "doc1 "; });
        // Command 2 starts out disabled through enable2 but is checked in either state, so the two
        // results can be told apart.
        OnUpdate(2, [this](CCmdUI& ui) {
            ui.Enable(enable2);
            ui.SetCheck(1);
        });
        OnCommand(2, [this] { log += "doc2 "; });
    }
    std::string log;
    bool enable2 = false;
};

class TestView : public CFormView {
public:
    TestView() : CFormView(kTemplate) {}
    // Static because the base class receives it before any member of the object exists.
    static inline const DialogTemplate kTemplate{101, "", 10, 10, true, {}};
};

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("App")
    {
        SetDocTemplate(std::make_unique<TestDoc>(), std::make_unique<TestView>());
        // The document handles command 1 as well, so "app1" in the log would mean wrong routing.
        OnCommand(1, [this] { Doc().log += "app1 "; });
        OnCommand(3, [this] {
            Doc().log += "3begin ";
            DispatchCommand(2);  // as a posted command arriving mid-command
            // Set after command 2 was sent, so its state when sent and its state at the end can
            // differ.
            Doc().enable2 = enable2AtEnd;
            Doc().log += "3end ";
        });
    }
    TestDoc& Doc() { return *static_cast<TestDoc*>(Document()); }
    bool enable2AtEnd = true;
};

TEST(Framework, RoutesToTheDocumentBeforeTheApplication)
{
    TestApp app;
    EXPECT_TRUE(app.DispatchCommand(1));
    EXPECT_FALSE(app.DispatchCommand(99));
    EXPECT_EQ(app.Doc().log, "doc1 ");
}

TEST(Framework, UpdateHandlersDecideEnablingAndUnhandledCommandsAreDisabled)
{
    TestApp app;
    CCmdUI two(2);
    app.UpdateCommand(two);
    EXPECT_FALSE(two.m_bEnabled);
    EXPECT_EQ(two.m_nCheck, 1);
    app.Doc().enable2 = true;
    // A fresh object, so nothing left by the first update can decide the result.
    CCmdUI again(2);
    app.UpdateCommand(again);
    EXPECT_TRUE(again.m_bEnabled);

    // Command 3 has a handler but no update handler and counts as enabled; 99 has neither and is
    // disabled.
    CCmdUI handledNoUpdate(3), nobody(99);
    app.UpdateCommand(handledNoUpdate);
    app.UpdateCommand(nobody);
    EXPECT_TRUE(handledNoUpdate.m_bEnabled);
    EXPECT_FALSE(nobody.m_bEnabled);
}

TEST(Framework, ACommandSentWhileAnotherRunsWaitsForItsEndAndRunsIfEnabledThen)
{
    // In the first row command 2 is disabled when sent but enabled before command 3 ends, so it
    // runs after "3end". The second row is the reverse, and it is dropped.
    const struct {
        bool enabledWhenSent, enabledAtEnd;
        std::string log;
    } cases[] = {
        {false, true, "3begin 3end doc2 "},
        {true, false, "3begin 3end "},
    };
    for (const auto& c : cases) {
        TestApp app;
        app.Doc().enable2 = c.enabledWhenSent;
        app.enable2AtEnd = c.enabledAtEnd;
        app.DispatchCommand(3);
        EXPECT_EQ(app.Doc().log, c.log);
        EXPECT_FALSE(app.InCommand());
    }
}

TEST(Framework, ADisabledCommandDoesNotRun)
{
    TestApp app;
    EXPECT_FALSE(app.DispatchCommand(2));
    app.Doc().enable2 = true;
    EXPECT_TRUE(app.DispatchCommand(2));
    EXPECT_EQ(app.Doc().log, "doc2 ");
}

TEST(Framework, PathNameGivesTheTitle)
{
    TestDoc doc;
    int told = 0;
    // Counts the notices: one new path must give exactly one.
    doc.m_onTitleChanged = [&] { ++told; };
    doc.SetPathName("/some/dir/Archive.TAR");
    EXPECT_EQ(doc.GetTitle(), "Archive.TAR");
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace ostrel
