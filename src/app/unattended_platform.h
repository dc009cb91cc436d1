#pragma once
// The platform of the command line's actions, which run with nobody to ask:
// it shows what happens through another platform (a progress window, or
// standard error), answers every question itself with its safe answer, and
// counts the faults that were reported.

#include <functional>
#include <utility>

#include "platform/windowless_platform.h"

namespace ostrel {

class UnattendedPlatform : public WindowlessPlatform {
public:
    // Installs itself in place of the platform in use, and puts that back
    // when it goes. Meanwhile an interrupt, a termination or a hang-up asks
    // for a Cancel, so that what the action had begun is undone as a Cancel
    // undoes it; a second one ends the program at once.
    explicit UnattendedPlatform(Platform& shown);
    ~UnattendedPlatform() override;

    // Messages that reported a fault, and damaged members passed over.
    int Faults() const { return m_faults; }

    int MessageBox(const std::string& text, MsgType type) override;
    void BeginWaitCursor() override { m_shown.BeginWaitCursor(); }
    void EndWaitCursor() override { m_shown.EndWaitCursor(); }
    void SetMessageText(const std::string& text) override { m_shown.SetMessageText(text); }
    void ShowProgress(int64_t done, int64_t total) override { m_shown.ShowProgress(done, total); }
    // The cancel stays known after the pass it stopped: the action ends.
    void EndProgress() override;
    bool CancelRequested() override;
    bool Cancelled() const { return m_cancelled; }
    // A dialog is answered by m_answerDialog, else cancelled.
    int DoModal(CDialog& dialog) override
    {
        return m_answerDialog ? m_answerDialog(dialog) : IDCANCEL;
    }
    // The new archive that the action makes, once.
    std::optional<FileChoice> ChooseNewArchive() override { return std::exchange(m_newArchive, std::nullopt); }

    std::function<int(CDialog&)> m_answerDialog;
    std::optional<FileChoice> m_newArchive;

private:
    QuitSignals m_signals;
    Platform& m_shown;
    Platform* m_previous;
    int m_faults = 0;
    bool m_cancelled = false;
};

}  // namespace ostrel
