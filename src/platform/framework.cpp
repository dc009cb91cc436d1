/*
 * Routes commands and carries out the New, Open and drop steps of a program with one document and
 * one view. Handlers are looked up by id in each target's maps, the view first, then the document,
 * then the application, and the same order decides whether a command is enabled. SetDocTemplate
 * must come before New or Open, which use the document and view unchecked.
 */
#include "platform/framework.h"

#include <filesystem>

#include "platform/platform.h"

namespace ostrel {

bool CCmdTarget::OnCmdMsg(int id)
{
    auto it = m_commands.find(id);
    if (it == m_commands.end())
        return false;
    it->second();
    return true;
}

bool CCmdTarget::OnUpdateCmdUI(CCmdUI& ui)
{
    if (auto it = m_updates.find(ui.m_nID); it != m_updates.end()) {
        it->second(ui);
        return true;
    }
    // A command with a handler but no update handler counts as enabled.
    if (m_commands.count(ui.m_nID)) {
        ui.Enable(true);
        return true;
    }
    return false;
}

void CCmdTarget::OnCommand(int id, std::function<void()> handler)
{
    m_commands[id] = std::move(handler);
}

void CCmdTarget::OnUpdate(int id, std::function<void(CCmdUI&)> handler)
{
    m_updates[id] = std::move(handler);
}

BOOL CDocument::OnNewDocument()
{
    // With the path forgotten, opening that same file next reads it again instead of only
    // activating the window.
    m_strPathName.clear();
    SetModifiedFlag(false);
    return 1;
}

BOOL CDocument::OnOpenDocument(const std::string&)
{
    SetModifiedFlag(false);
    return 1;
}

void CDocument::SetTitle(const std::string& title)
{
    m_strTitle = title;
    if (m_onTitleChanged)
        m_onTitleChanged();
}

void CDocument::SetPathName(const std::string& path)
{
    m_strPathName = path;
    SetTitle(std::filesystem::path(path).filename().string());
}

void CDocument::AddView(CView* view)
{
    m_views.push_back(view);
    view->SetDocument(this);
}

void CFormView::Attach(FormHost* host)
{
    // Set before the hooks run, so Host() already gives the new value inside them, null in
    // UnbindControls.
    m_host = host;
    if (host)
        BindControls(*host);
    else
        UnbindControls();
}

std::string CWinApp::FrameTitle() const
{
    if (!m_document || m_document->GetTitle().empty())
        return m_strAppTitle;
    return m_strAppTitle + " - " + m_document->GetTitle();
}

void CWinApp::SetDocTemplate(std::unique_ptr<CDocument> document, std::unique_ptr<CFormView> view)
{
    m_document = std::move(document);
    m_view = std::move(view);
    m_document->AddView(m_view.get());
}

void CWinApp::OnFileNew()
{
    if (m_document->OnNewDocument())
        m_view->OnInitialUpdate();
}

void CWinApp::OnFileOpen()
{
    if (auto path = ThePlatform().ChooseArchiveToOpen())
        OpenDocumentFile(*path);
}

bool CWinApp::OpenDocumentFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    // Made absolute and tidied so that two spellings compare equal: from /home, "x/../a" becomes
    // "/home/a". Symbolic links are not resolved.
    const std::string fullPath = error ? path : full.lexically_normal().string();
    if (fullPath == m_document->GetPathName() && !m_document->ChangedOnDisk()) {
        if (m_frame)
            m_frame->ActivateFrame();
        return true;
    }
    if (!m_document->OnOpenDocument(fullPath))
        return false;
    // Path and title change only once the document has accepted the file; the view updates last
    // and sees both.
    m_document->SetPathName(fullPath);
    AddToRecentFileList(fullPath);
    m_view->OnInitialUpdate();
    return true;
}

void CWinApp::OnDropFiles(const std::vector<std::string>& paths)
{
    RunCommand([&] {
        if (m_frame)
            m_frame->ActivateFrame();
        if (AddDroppedItems(paths))
            return;
        for (const auto& path : paths)
            OpenDocumentFile(path);
    });
}

bool CWinApp::DispatchCommand(int id)
{
    if (m_depth > 0) {
        // True here means only that the id was queued; RunCommand dispatches it later, and its
        // enabled state is tested then.
        m_waiting.push_back(id);
        return true;
    }
    if (!IsEnabled(id))
        return false;
    bool handled = false;
    RunCommand([&] {
        // Short-circuiting stops at the first target that has a handler.
        handled = (m_view && m_view->OnCmdMsg(id)) || (m_document && m_document->OnCmdMsg(id)) ||
                  OnCmdMsg(id);
    });
    return handled;
}

void CWinApp::UpdateCommand(CCmdUI& ui)
{
    if (m_view && m_view->OnUpdateCmdUI(ui))
        return;
    if (m_document && m_document->OnUpdateCmdUI(ui))
        return;
    if (OnUpdateCmdUI(ui))
        return;
    ui.Enable(false);
}

bool CWinApp::IsEnabled(int id)
{
    CCmdUI ui(id);
    UpdateCommand(ui);
    return ui.m_bEnabled;
}

}  // namespace ostrel
