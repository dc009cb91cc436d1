#pragma once
// The small application framework the program is written against: command
// routing with update handlers, one document with one form view, and the
// New / Open steps of a single-document program.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace ostrel {

using BOOL = int;  // 0 false, 1 true

class CListBox;

// The state of one menu item or toolbar button, set by an update handler.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}
    void Enable(bool enable = true) { m_bEnabled = enable; }
    void SetCheck(int check = 1) { m_nCheck = check; }
    // A menu item whose text changes (the recent archives), or that is left
    // out of its menu while it stands for nothing.
    void SetText(const std::string& text) { m_strText = text; }
    void Show(bool show) { m_bVisible = show; }
    int m_nID;
    bool m_bEnabled = false;
    int m_nCheck = 0;
    std::optional<std::string> m_strText;
    bool m_bVisible = true;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // True when this target handles the command.
    bool OnCmdMsg(int id);
    // True when this target has a handler for the command; fills ui.
    bool OnUpdateCmdUI(CCmdUI& ui);

protected:
    void OnCommand(int id, std::function<void()> handler);
    void OnUpdate(int id, std::function<void(CCmdUI&)> handler);

private:
    std::map<int, std::function<void()>> m_commands;
    std::map<int, std::function<void(CCmdUI&)>> m_updates;
};

class CView;

class CDocument : public CCmdTarget {
public:
    // The framework's own steps; derived documents call them first.
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const std::string& path);
    virtual void Serialize() {}
    // Whether the file behind the open document changed since it was read:
    // opening its path again then reads it afresh.
    virtual bool ChangedOnDisk() const { return false; }

    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // Also sets the title to the file's name without its directory.
    void SetPathName(const std::string& path);
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }

    CView* FirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void AddView(CView* view);

    // Told whenever the title changes (the frame shows it).
    std::function<void()> m_onTitleChanged;

private:
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    std::vector<CView*> m_views;
};

// What a form view may do with its window: the controls of its template
// plus its place in the main window.
class FormHost {
public:
    virtual ~FormHost() = default;
    virtual CListBox* ListBox(int id) = 0;
    virtual Rect ClientRect() const = 0;  // pixels
    virtual void MoveItem(int id, const Rect& pixels, bool repaint) = 0;
    virtual void SetFixedFont(int id) = 0;
};

// Size change kinds reported to a view.
inline constexpr int SIZE_RESTORED = 0;
inline constexpr int SIZE_MINIMIZED = 1;
inline constexpr int SIZE_MAXIMIZED = 2;

class CView : public CCmdTarget {
public:
    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* document) { m_pDocument = document; }
    virtual void OnInitialUpdate() {}

private:
    CDocument* m_pDocument = nullptr;
};

// A view whose window is made from a child dialog template.
class CFormView : public CView {
public:
    explicit CFormView(const DialogTemplate& formTemplate) : m_template(formTemplate) {}
    const DialogTemplate& Template() const { return m_template; }
    // The backend made the window and the view binds its controls; nullptr
    // when the window goes, and the view lets go of them.
    void Attach(FormHost* host);
    FormHost* Host() const { return m_host; }
    virtual void OnSize(int kind, int cx, int cy) { (void)kind, (void)cx, (void)cy; }

    // The user opened a line of the list box (double-click or Enter).
    std::function<void(int index)> m_onOpenLine;
    // The user drags the selected lines out of the window: the files that
    // stand for them, made now; none, and nothing is dragged.
    std::function<std::vector<std::string>()> m_onDragOut;
    // The find bar asks which lines from `first`, of the next `count`, a
    // text picks; ascending.
    std::function<std::vector<int>(const std::string& text, int first, int count)> m_onFindLines;

protected:
    virtual void BindControls(FormHost&) {}
    virtual void UnbindControls() {}

private:
    const DialogTemplate& m_template;
    FormHost* m_host = nullptr;
};

// What the framework asks of the main window.
class CFrame {
public:
    virtual ~CFrame() = default;
    virtual void ShowWindow() = 0;
    virtual void DragAcceptFiles() = 0;
    virtual void ActivateFrame() = 0;
};

// The application object with its one document template.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(std::string appTitle) : m_strAppTitle(std::move(appTitle)) {}

    const std::string& AppTitle() const { return m_strAppTitle; }
    // "Application - Document title", as the main window shows it.
    std::string FrameTitle() const;

    void SetDocTemplate(std::unique_ptr<CDocument> document, std::unique_ptr<CFormView> view);
    CDocument* Document() const { return m_document.get(); }
    CFormView* View() const { return m_view.get(); }
    void SetFrame(CFrame* frame) { m_frame = frame; }
    CFrame* Frame() const { return m_frame; }

    // The framework's New and Open commands.
    void OnFileNew();
    void OnFileOpen();
    // Opens a path as the document; a path that is open already is only
    // activated, unless its file changed since. Returns false when the
    // document refused the file.
    bool OpenDocumentFile(const std::string& path);
    // Files dropped on the main window: items to add when the application
    // takes them so, else archives opened one after another.
    void OnDropFiles(const std::vector<std::string>& paths);

    // Routes a command to the view, the document, then the application, if
    // it is enabled when it runs; false when nobody ran it. A command sent
    // while another runs waits until that one has ended and is checked then.
    bool DispatchCommand(int id);
    // Fills ui from the first target that handles the command; a command
    // that nobody handles is disabled.
    void UpdateCommand(CCmdUI& ui);
    bool IsEnabled(int id);
    bool InCommand() const { return m_depth > 0; }

protected:
    // Whether dropped files are items for the open document rather than
    // archives to open; true once it has dealt with them.
    virtual bool AddDroppedItems(const std::vector<std::string>& paths)
    {
        (void)paths;
        return false;
    }
    // Told of every archive that opened, with its full path.
    virtual void AddToRecentFileList(const std::string& path) { (void)path; }
    // Runs a step as a command: what is sent meanwhile waits for its end.
    template <typename Step>
    void RunCommand(Step step);

private:
    std::string m_strAppTitle;
    std::unique_ptr<CDocument> m_document;
    std::unique_ptr<CFormView> m_view;
    CFrame* m_frame = nullptr;
    int m_depth = 0;
    std::vector<int> m_waiting;
};

template <typename Step>
void CWinApp::RunCommand(Step step)
{
    ++m_depth;
    step();
    if (--m_depth > 0)
        return;
    // Commands sent meanwhile run now, in the order they came.
    while (!m_waiting.empty()) {
        int id = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        DispatchCommand(id);
    }
}

}  // namespace ostrel
