#pragma once
// The whole program on the scripted platform: the application, its
// document and its view on an in-memory main window.

#include "app/ostrel_app.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "support/scripted_platform.h"

namespace ostrel::test {

struct AppHarness {
    explicit AppHarness(int listCapacity = 1 << 24, const std::string& commandLine = "")
    {
        form.m_listBox.SetCapacity(listCapacity);
        app.View()->Attach(&form);
        app.InitInstance(commandLine);
    }

    COstrelDoc& Doc() { return *app.Doc(); }
    const std::vector<std::string>& Lines() const { return form.m_listBox.Lines(); }
    bool Enabled(int id)
    {
        CCmdUI ui(id);
        app.UpdateCommand(ui);
        return ui.m_bEnabled;
    }

    ScriptedPlatform platform;  // first: everything below uses it
    ScriptedFormHost form;
    COstrelApp app;
};

}  // namespace ostrel::test
