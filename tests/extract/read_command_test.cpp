// The Read Archive dialog and its Create Dir and Browse buttons on the
// scripted platform.

#include <cerrno>
#include <gtest/gtest.h>

#include "read_harness.h"

namespace ostrel::test {
namespace {

// Drives the Read command through scripted dialogs. Each test queues the dialogs and messages it
// expects, dispatches the command, and then checks the extracted files, the help calls, the saved
// settings or the current directory. The handlers run while the command is being dispatched, so
// checks on a dialog's fields sit inside them, and a dialog or message that a button brings up is
// queued in the handler just before that button is pressed. The process's current directory is
// shared state: Read proposes it as the target, and both Read and Browse move it.
class ReadCommand : public ReadHarness {
protected:
    void SetUp() override
    {
        // The archive holds one member, "a", whose content is also "a", and stands beside the
        // source directory. It has to exist before Open, which lists it at once.
        WriteFile(source + "/a", "a");
        ASSERT_EQ(RunIn(source, "tar -cf ../a.tar a"), 0);
        Open(dir / "a.tar");
        // The dialog proposes the current directory, so this fixes the text that the tests compare
        // with dir.Path().
        ASSERT_TRUE(ChangeDir(dir.Path()));
    }
    // Queues no dialog itself, unlike the harness's Read, so a test must set up its expectations
    // first.
    void RunRead() { harness.app.DispatchCommand(ID_ACTIONS_READ); }
};

TEST_F(ReadCommand, OffersTheCurrentDirectoryAndTheSelection)
{
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_DIRECTORY), dir.Path());
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_ALL_FILES), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_SELECTED_ONLY), 0);
        for (int id : {IDC_RENAME_INTERACTIVELY, IDC_NO_OVERWRITE, IDC_IGNORE_OLDER})
            EXPECT_EQ(d.IsDlgButtonChecked(id), 0) << id;
        // As every extractor on Linux gives them.
        for (int id : {IDC_RESTORE_TIMES, IDC_KEEP_LONG_NAMES})
            EXPECT_EQ(d.IsDlgButtonChecked(id), 1) << id;
        // Help leaves the dialog open: Cancel is still needed to end it.
        d.Press(IDC_READ_HELP);
        d.Press(IDCANCEL);
    });
    RunRead();
    // Comparing the whole vector also proves that help was called once only.
    EXPECT_EQ(platform().m_help, (std::vector<std::pair<int, HelpCommand>>{
                                     {HELP_CONTEXT_READ, HelpCommand::Context}}));
    EXPECT_TRUE(Tree(target).empty());

    // A selection in the listing switches the proposed choice to the selected members; clearing it
    // below brings back all files.
    harness.app.DispatchCommand(ID_ACTIONS_SELECTALL);
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_SELECTED_ONLY), 1);
        d.Press(IDCANCEL);
    });
    RunRead();
    harness.app.DispatchCommand(ID_ACTIONS_DESELECTALL);
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_ALL_FILES), 1);
        d.Press(IDCANCEL);
    });
    RunRead();
}

TEST_F(ReadCommand, ATargetThatCannotBeEnteredBringsTheDialogBack)
{
    // A regular file makes entering fail with ENOTDIR. A path that does not exist would bring the
    // question whether to create it instead.
    WriteFile(dir / "file", "no directory");
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        d.Type(IDC_DIRECTORY, dir / "file");
        // This option and the next are set against their defaults, so the second dialog can show
        // that the choices outlast the failed attempt.
        d.Check(IDC_NO_OVERWRITE);
        d.Check(IDC_RESTORE_TIMES, 0);
        d.Press(IDOK);
    });
    platform().ExpectMessage(msg::AboutFile(msg::kCantAccessDirectory, dir / "file", ENOTDIR));
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        // The directory goes back to the current one, while the options stay as the user left
        // them.
        EXPECT_EQ(d.Text(IDC_DIRECTORY), dir.Path());
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_NO_OVERWRITE), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_RESTORE_TIMES), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_IGNORE_OLDER), 0);
        d.Type(IDC_DIRECTORY, target);
        d.Press(IDOK);
    });
    RunRead();
    EXPECT_EQ(ReadFile(target + "/a"), "a");
    EXPECT_TRUE(harness.Doc().m_bNoOverwrite);
    EXPECT_FALSE(harness.Doc().m_bRestoreTimes);

    // The next Read proposes the last target.
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_DIRECTORY), target);
        d.Press(IDCANCEL);
    });
    RunRead();
}

// A target that does not exist is made, parents and all, when the user
// says so; No brings the dialog back with the text as typed.
TEST_F(ReadCommand, AMissingTargetIsMadeWhenTheUserSaysSo)
{
    const std::string missing = dir / "new/deeper";
    // Queues dialog, No, dialog, Yes; the single RunRead below goes through all four.
    for (int answer : {IDNO, IDYES}) {
        // The answer is captured by value because the handler runs after the loop has ended, when
        // a reference to it would dangle.
        platform().ExpectDialog(IDD_READ, [&, answer](ScriptedDialog& d) {
            // The second dialog is the one that No brought back, so it must still show the typed
            // path.
            if (answer == IDYES) {
                EXPECT_EQ(d.Text(IDC_DIRECTORY), missing);
            }
            d.Type(IDC_DIRECTORY, missing);
            d.Press(IDOK);
        });
        platform().ExpectMessage("Create directory " + missing + "?", answer);
    }
    RunRead();
    EXPECT_EQ(ReadFile(missing + "/a"), "a");
    EXPECT_EQ(GetCurrentDir(), missing);
}

TEST_F(ReadCommand, CreateDirMakesANewDirectoryInsideTheTarget)
{
    ASSERT_TRUE(MakeDir(target + "/Existing"));
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        d.Type(IDC_DIRECTORY, target);
        platform().ExpectDialog(IDD_MAKEDIR, [](ScriptedDialog& m) {
            EXPECT_EQ(m.Text(IDC_DIR_NAME), "");
            m.Type(IDC_DIR_NAME, "Existing");
            m.Press(IDOK);
        });
        // The name is already taken in the target, so creation fails with EEXIST and the directory
        // text stays as it was.
        platform().ExpectMessage(msg::AboutFile(msg::kCantCreateDirectory, "Existing", EEXIST));
        d.Press(IDC_CREATE_DIR);
        EXPECT_EQ(d.Text(IDC_DIRECTORY), target);

        platform().ExpectDialog(IDD_MAKEDIR, [](ScriptedDialog& m) {
            m.Type(IDC_DIR_NAME, "New Dir");
            m.Press(IDOK);
        });
        d.Press(IDC_CREATE_DIR);
        // Success moves the target into the new directory. The cancelled attempt below leaves it
        // there, so OK extracts into "New Dir".
        EXPECT_EQ(d.Text(IDC_DIRECTORY), target + "/New Dir");

        platform().ExpectDialog(IDD_MAKEDIR, [](ScriptedDialog& m) { m.Press(IDCANCEL); });
        d.Press(IDC_CREATE_DIR);
        d.Press(IDOK);
    });
    RunRead();
    EXPECT_EQ(ReadFile(target + "/New Dir/a"), "a");
}

TEST_F(ReadCommand, CreateDirAndBrowseNeedAnEnterableTarget)
{
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        d.Type(IDC_DIRECTORY, dir / "missing");
        // Unlike OK, neither button offers to create the missing directory; both report ENOENT and
        // open no dialog of their own.
        platform().ExpectMessage(msg::AboutFile(msg::kCantAccessDirectory, dir / "missing", ENOENT));
        d.Press(IDC_CREATE_DIR);
        platform().ExpectMessage(msg::AboutFile(msg::kCantAccessDirectory, dir / "missing", ENOENT));
        d.Press(IDC_BROWSE);
        EXPECT_EQ(d.Text(IDC_DIRECTORY), dir / "missing");
        d.Press(IDCANCEL);
    });
    RunRead();
}

TEST_F(ReadCommand, BrowseEntersSubdirectoriesAndTheParent)
{
    for (const char* sub : {"beta", "Alpha", "beta/inner", ".hidden"})
        ASSERT_TRUE(MakeDir(target + "/" + sub));
    WriteFile(target + "/file", "not a directory");
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        d.Type(IDC_DIRECTORY, target);
        platform().ExpectDialog(IDD_BROWSE, [&](ScriptedDialog& b) {
            EXPECT_EQ(b.Text(IDC_CURRENT_DIR), target);
            // A reference to the list box's own lines, so the later check sees the list as
            // refilled after a double click.
            const auto& lines = static_cast<FakeListBox*>(b.ListBox(IDC_DIRS))->Lines();
            // The plain file and ".hidden" are left out, and "Alpha" comes first although "beta"
            // was made before it.
            EXPECT_EQ(lines, (std::vector<std::string>{"[..]", "[Alpha]", "[beta]"}));
            b.DoubleClick(IDC_DIRS, 2);
            EXPECT_EQ(b.Text(IDC_CURRENT_DIR), target + "/beta");
            EXPECT_EQ(lines, (std::vector<std::string>{"[..]", "[inner]"}));
            // Two steps up through "[..]": from target/beta to target, then to the directory that
            // holds it.
            b.DoubleClick(IDC_DIRS, 0);
            b.DoubleClick(IDC_DIRS, 0);
            EXPECT_EQ(b.Text(IDC_CURRENT_DIR), dir.Path());
            b.DoubleClick(IDC_DIRS, 2);  // [source], [target] after [..]
            b.DoubleClick(IDC_DIRS, 1);
            EXPECT_EQ(b.Text(IDC_CURRENT_DIR), target + "/Alpha");
            b.Press(IDOK);
        });
        d.Press(IDC_BROWSE);
        EXPECT_EQ(d.Text(IDC_DIRECTORY), target + "/Alpha");
        d.Press(IDOK);
    });
    RunRead();
    EXPECT_EQ(ReadFile(target + "/Alpha/a"), "a");
}

TEST_F(ReadCommand, CancelledBrowseKeepsTheTargetText)
{
    ASSERT_TRUE(MakeDir(target + "/sub"));
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        d.Type(IDC_DIRECTORY, target);
        platform().ExpectDialog(IDD_BROWSE, [&](ScriptedDialog& b) {
            b.DoubleClick(IDC_DIRS, 1);
            b.Press(IDCANCEL);
        });
        d.Press(IDC_BROWSE);
        EXPECT_EQ(d.Text(IDC_DIRECTORY), target);
        d.Press(IDCANCEL);
    });
    RunRead();
    // Browsing moved the current directory, and it stays moved.
    EXPECT_EQ(GetCurrentDir(), target + "/sub");
}

TEST_F(ReadCommand, KeepLongNamesAndRestoreTimesAreRememberedBetweenRuns)
{
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        d.Check(IDC_KEEP_LONG_NAMES, 0);
        d.Check(IDC_RESTORE_TIMES, 0);
        d.Press(IDCANCEL);
    });
    RunRead();
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        // A cancel keeps nothing.
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_KEEP_LONG_NAMES), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_RESTORE_TIMES), 1);
        d.Check(IDC_KEEP_LONG_NAMES, 0);
        d.Check(IDC_RESTORE_TIMES, 0);
        d.Type(IDC_DIRECTORY, target);
        d.Press(IDOK);
    });
    RunRead();
    // at() throws when the key is absent, so this also proves that the accepted dialog wrote the
    // setting.
    EXPECT_EQ(platform().m_profile.at({kSettingsRead, kSettingKeepLongNames}), 0);
    EXPECT_EQ(platform().m_profile.at({kSettingsRead, kSettingRestoreTimes}), 0);
    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_KEEP_LONG_NAMES), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_RESTORE_TIMES), 0);
        d.Press(IDCANCEL);
    });
    RunRead();
}

TEST_F(ReadCommand, AnArchiveThatCannotBeOpenedIsReported)
{
    // The archive goes after it was listed, so the failure comes when Read opens it again.
    ASSERT_EQ(::unlink((dir / "a.tar").c_str()), 0);
    ExpectReadDialog();
    platform().ExpectMessage(msg::CantOpen(dir / "a.tar", ENOENT));
    RunRead();
    EXPECT_TRUE(Tree(target).empty());
}

// Lines that no longer stand for the members are never extracted by.
TEST_F(ReadCommand, AnArchiveChangedSinceItWasListedIsListedAgain)
{
    WriteFile(source + "/b", "b");
    // Appending changes the archive behind the program's back: the listing still has one line
    // while the file has two members.
    ASSERT_EQ(RunIn(source, "tar -rf ../a.tar b"), 0);
    ExpectReadDialog();
    platform().ExpectMessage(msg::kArchiveChanged);
    RunRead();
    EXPECT_TRUE(Tree(target).empty());
    // The fresh listing shows both "a" and "b", though nothing was extracted.
    EXPECT_EQ(Listing().GetCount(), 2);
}

TEST_F(ReadCommand, RenameHelpShowsTheReadTopic)
{
    // With renaming on, Read asks about the member in a dialog of its own, whose Help must lead to
    // the same topic as the Read dialog's.
    ExpectReadDialog({.rename = true});
    platform().ExpectDialog(IDD_RENAME, [](ScriptedDialog& d) {
        d.Press(IDC_RENAME_HELP);
        d.Press(IDCANCEL);
    });
    RunRead();
    EXPECT_EQ(platform().m_help, (std::vector<std::pair<int, HelpCommand>>{
                                     {HELP_CONTEXT_READ, HelpCommand::Context}}));
}

}  // namespace
}  // namespace ostrel::test
