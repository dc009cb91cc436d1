// New, Open, Close and Verbose on the document, with the whole program on
// the scripted platform and real files.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "resources/resources.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// Drives the program through AppHarness by commands, drops and opened paths, then checks the
// document, the list lines, the frame title and the scripted platform's record. A test sets the
// messages and file choices it expects before dispatching the command that asks for them. Archives
// come from GNU tar and cpio on disk, so a listing is the result of a real read. Several tests
// reuse one path on purpose, since opening the open path again is treated apart from opening
// another.
constexpr int kArchiveCommands[] = {ID_ACTIONS_READ,      ID_ACTIONS_WRITE,       ID_ACTIONS_SELECT,
                                    ID_ACTIONS_SELECTALL, ID_ACTIONS_DESELECTALL, ID_FILE_DETAILS,
                                    ID_ACTIONS_COPYALL,   ID_ACTIONS_TEST};

// A ustar archive of two files made by GNU tar.
std::string MakeTar(const TempDir& dir, const std::string& name = "two.tar")
{
    // The names go to tar in this order, which is also the order of the lines: index 1 is B.TXT. A
    // second call in one folder rewrites the same two files.
    WriteFile(dir / "a.txt", "alpha");
    WriteFile(dir / "B.TXT", "bravo!");
    EXPECT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf " + name + " a.txt B.TXT"), 0);
    return dir / name;
}

TEST(Document, StartsWithNoArchiveAndArchiveCommandsDisabled)
{
    AppHarness h;
    EXPECT_EQ(h.app.FrameTitle(), "Ostrel - [No Archive]");
    EXPECT_TRUE(h.Doc().m_strArchive.empty());
    EXPECT_EQ(h.Doc().m_nArchiveType, ARCHIVE_USTAR);
    EXPECT_TRUE(h.Doc().m_bVerbose);
    for (int id : kArchiveCommands)
        EXPECT_FALSE(h.Enabled(id)) << id;
    // These work without an archive; Close stays enabled even with nothing to close.
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSEARCHIVE, ID_VIEW_VERBOSE,
                   ID_HELP_CONTENTS, ID_APP_ABOUT})
        EXPECT_TRUE(h.Enabled(id)) << id;
}

TEST(Document, CommandLineOpensAndListsTheArchive)
{
    TempDir dir;
    const std::string tar = MakeTar(dir);
    AppHarness h(1 << 24, tar);
    EXPECT_EQ(h.Doc().m_strArchive, tar);
    EXPECT_EQ(h.Doc().m_nArchiveType, ARCHIVE_USTAR);
    EXPECT_EQ(h.app.FrameTitle(), "Ostrel - two.tar");
    ASSERT_EQ(h.Lines().size(), 2u);
    // Verbose is on by default, so the name is the end of a longer line.
    EXPECT_TRUE(h.Lines()[1].ends_with("  B.TXT")) << h.Lines()[1];
    for (int id : kArchiveCommands)
        EXPECT_TRUE(h.Enabled(id)) << id;
}

TEST(Document, OpenRefusesWhatIsNoArchive)
{
    TempDir dir;
    // 100 bytes and none at all are refused for their length, while 600 are enough to be searched
    // for a header.
    WriteFile(dir / "short", std::string(100, 'x'));
    WriteFile(dir / "empty", "");
    WriteFile(dir / "text", std::string(600, 'x'));
    // Nobody writes to it: an open that waited, or a read, would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    // '/' binds tighter than '+', so dir / "missing\n" is the path with the line break that parts
    // it from the reason.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir / "short", msg::InArchive(msg::kCantReadArchive, dir / "short", msg::kTooShortForArchive)},
        {dir / "empty", msg::InArchive(msg::kCantReadArchive, dir / "empty", msg::kTooShortForArchive)},
        {dir / "text", msg::InArchive(msg::kUnknownArchiveType, dir / "text", msg::kNoKnownHeader)},
        // each with the reason it cannot be opened
        {dir / "missing", "cant open " + dir / "missing\n" + dir / "missing: No such file or directory"},
        {dir.Path(), "cant open " + dir.Path() + "\n" + dir.Path() + ": Is a directory"},
        {dir / "fifo", "cant open " + dir / "fifo\n" + dir / "fifo: not a regular file"},
        {"/dev/null", "cant open /dev/null\n/dev/null: not a regular file"},
    };
    // A new harness for each path, so that no archive or expected message carries over.
    for (const auto& c : cases) {
        AppHarness h;
        h.platform.ExpectMessage(c.message);
        EXPECT_FALSE(h.app.OpenDocumentFile(c.path)) << c.path;
        EXPECT_TRUE(h.Doc().m_strArchive.empty());
        EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
    }
}

// A FIFO put in the archive's place after it was opened is refused by
// every later open of it too.
TEST(Document, LaterOpensRefuseAFifoInTheArchivesPlace)
{
    TempDir dir;
    const std::string tar = MakeTar(dir);
    AppHarness h(1 << 24, tar);
    ASSERT_EQ(::unlink(tar.c_str()), 0);
    ASSERT_EQ(::mkfifo(tar.c_str(), 0644), 0);
    h.platform.ExpectMessage(msg::CantOpen(tar, EINVAL));
    // Verbose and Details both open the path again, and both must refuse it before waiting on a
    // FIFO that has no writer.
    h.app.DispatchCommand(ID_VIEW_VERBOSE);
    EXPECT_TRUE(h.Lines().empty());
    h.platform.ExpectMessage(msg::CantOpen(tar, EINVAL));
    h.app.DispatchCommand(ID_FILE_DETAILS);
}

// Binary cpio (in either byte order) and small newc archives have zeros at
// 257 to 261, as old tar has; only an old tar header passes its checksum.
// Binary cpio is no archive to this program; newc opens as newc.
TEST(Document, OpenTellsOldTarFromFilesThatOnlyLookLikeIt)
{
    TempDir dir;
    WriteFile(dir / "f", "hello\n");
    ASSERT_EQ(RunIn(dir.Path(), "printf 'f\\n' | cpio --quiet -o -H bin > bin.cpio"), 0);
    // swab exchanges the two bytes of each pair, which turns the 16-bit header words into the
    // other byte order.
    ASSERT_EQ(RunIn(dir.Path(), "dd if=bin.cpio of=swapped.cpio conv=swab"), 0);
    ASSERT_EQ(RunIn(dir.Path(), "printf 'f\\n' | cpio --quiet -o -H newc > newc.cpio"), 0);
    // In newc f takes 120 bytes (110 header, 2 name, 6 data, 2 padding) and the trailer ends at
    // 244. cpio fills up to 512 with zeros, so bytes 257 to 261 are zero in a file just as long as
    // a tar header.
    ASSERT_EQ(ReadFile(dir / "newc.cpio").size(), 512u);
    for (const char* name : {"bin.cpio", "swapped.cpio"}) {
        // In binary cpio f and the trailer end at byte 72, so the tested range is padding. Without
        // this premise the refusal would prove nothing about telling it from old tar.
        ASSERT_EQ(ReadFile(dir / name).substr(257, 5), std::string(5, '\0')) << name;
        AppHarness h;
        h.platform.ExpectMessage(msg::InArchive(msg::kUnknownArchiveType, dir / name, msg::kNoKnownHeader));
        EXPECT_FALSE(h.app.OpenDocumentFile(dir / name)) << name;
        EXPECT_TRUE(h.Lines().empty()) << name;
    }

    ASSERT_EQ(RunIn(dir.Path(), "tar --format=v7 -cf v7.tar f"), 0);
    for (const auto& [name, type] : {std::pair{"v7.tar", ARCHIVE_TAR}, std::pair{"newc.cpio", ARCHIVE_NEWC}}) {
        AppHarness h;
        // With Verbose off the lines are bare names, so both formats give the same f.
        h.Doc().m_bVerbose = 0;
        ASSERT_TRUE(h.app.OpenDocumentFile(dir / name));
        EXPECT_EQ(h.Doc().m_nArchiveType, type);
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"f"});
    }
}

TEST(Document, RefusedOpenClosesTheArchiveThatWasOpen)
{
    TempDir dir;
    const std::string tar = MakeTar(dir);
    WriteFile(dir / "text", std::string(600, 'x'));
    AppHarness h(1 << 24, tar);
    h.platform.ExpectMessage(msg::InArchive(msg::kUnknownArchiveType, dir / "text", msg::kNoKnownHeader));
    h.app.OpenDocumentFile(dir / "text");
    // The archive that was open is given up even though the new one is refused; nothing is
    // restored.
    EXPECT_TRUE(h.Lines().empty());
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
}

TEST(Document, OpeningTheOpenPathAgainNeitherClosesNorRelists)
{
    TempDir dir;
    const std::string tar = MakeTar(dir);
    AppHarness h(1 << 24, tar);
    // A listing raises this count, so an unchanged value shows that none ran; the kept selection
    // is the second sign.
    const int pairs = h.platform.m_waitPairs;
    h.form.m_listBox.SetSel(1, true);
    EXPECT_TRUE(h.app.OpenDocumentFile(tar));
    EXPECT_EQ(h.platform.m_waitPairs, pairs) << "listed again";
    EXPECT_EQ(h.form.m_listBox.GetSelItems(), std::vector<int>{1});

    h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
    EXPECT_TRUE(h.Lines().empty());
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
    // After Close the same path no longer counts as open, so it is read again.
    EXPECT_TRUE(h.app.OpenDocumentFile(tar));
    EXPECT_EQ(h.Lines().size(), 2u);
}

TEST(Document, OpeningTheOpenPathAgainAfterItChangedListsItAfresh)
{
    TempDir dir;
    const std::string tar = MakeTar(dir);
    AppHarness h(1 << 24, tar);
    ASSERT_EQ(h.Lines().size(), 2u);
    WriteFile(dir / "c.txt", "charlie");
    // Two files need 3072 bytes with the end blocks and three need 4096, but tar by default pads
    // both to 10240. The size stays the same, so comparing sizes alone would miss the change.
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -rf two.tar c.txt"), 0);
    EXPECT_TRUE(h.app.OpenDocumentFile(tar));
    EXPECT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(h.Doc().GetTitle(), "two.tar");
}

// The status line tells what runs, and forgets what a pass said once the
// archive it spoke of is gone.
TEST(Document, StatusLineSaysReadingDuringAListingAndReadyAfterIt)
{
    TempDir dir;
    const std::string tar = MakeTar(dir);
    AppHarness h(1 << 24, tar);
    // A reference, so the later checks see the texts added since.
    const auto& texts = h.platform.m_statusTexts;
    // Guards the index size() - 2, which would wrap round on a shorter list.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Reading two.tar");
    EXPECT_EQ(texts.back(), "Ready");

    // Cancels at the first progress report. The hook must be cleared before the next archive is
    // opened, or that listing would be stopped too.
    h.platform.m_onProgress = [&](int64_t, int64_t) { h.platform.PressCancel(); };
    h.app.DispatchCommand(ID_VIEW_VERBOSE);
    EXPECT_EQ(texts.back(), msg::kListingStopped) << "a stopped listing says so";
    h.platform.m_onProgress = nullptr;
    const std::string other = MakeTar(dir, "other.tar");
    EXPECT_TRUE(h.app.OpenDocumentFile(other));
    EXPECT_EQ(texts.back(), "Ready") << "not what the last archive's listing said";

    h.platform.SetMessageText("Finished: 2 extracted, 0 skipped");
    h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
    EXPECT_EQ(texts.back(), "Ready");
}

TEST(Document, DroppedFilesOpenInTurnAndTheLastThatOpensStays)
{
    TempDir dir;
    const std::string first = MakeTar(dir, "first.tar");
    const std::string second = MakeTar(dir, "second.tar");
    WriteFile(dir / "junk", std::string(600, 'x'));
    AppHarness h;
    // Whether to open or to add is settled once for the drop: first is open by the time second
    // comes, yet second opens as well and replaces it.
    h.app.OnDropFiles({first, second});
    EXPECT_EQ(h.Doc().m_strArchive, second);
    EXPECT_EQ(h.Lines().size(), 2u);

    // Files dropped on an open archive are items to add to it.
    h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
    h.platform.ExpectMessage(msg::InArchive(msg::kUnknownArchiveType, dir / "junk", msg::kNoKnownHeader));
    h.app.OnDropFiles({first, dir / "junk"});
    EXPECT_TRUE(h.Doc().m_strArchive.empty()) << "a refused file leaves no archive open";
}

TEST(Document, NewOverAFileKeepsItUntilTheQueuedWrite)
{
    TempDir dir;
    const std::string path = MakeTar(dir);  // to be replaced once the user confirmed
    const std::string before = ReadFile(path);
    AppHarness h;
    h.platform.ExpectNewArchive(FileChoice{path, "two.tar"});
    h.app.DispatchCommand(ID_FILE_NEW);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(h.Doc().m_strArchive, path);
    EXPECT_EQ(h.Doc().m_nArchiveType, ARCHIVE_USTAR);
    EXPECT_EQ(h.app.FrameTitle(), "Ostrel - two.tar");
    EXPECT_TRUE(h.Lines().empty());
    // The Write is posted and this test does not run it, which is why the file keeps its old bytes
    // and the list is empty.
    EXPECT_EQ(h.platform.m_posted, std::vector<int>{ID_ACTIONS_WRITE});
    EXPECT_TRUE(h.Enabled(ID_ACTIONS_WRITE));
}

TEST(Document, CancelledNewClosesTheOpenArchive)
{
    TempDir dir;
    AppHarness h(1 << 24, MakeTar(dir));
    h.platform.ExpectNewArchive(std::nullopt);
    size_t linesWhileChoosing = 0;
    // Runs while the question for the new name is open, the moment that shows whether the old
    // archive has been closed yet.
    h.platform.m_whileChoosingNew = [&] { linesWhileChoosing = h.Lines().size(); };
    h.app.DispatchCommand(ID_FILE_NEW);
    EXPECT_EQ(linesWhileChoosing, 2u) << "the open archive stays in view while the new one is named";
    EXPECT_TRUE(h.Doc().m_strArchive.empty());
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
    EXPECT_TRUE(h.Lines().empty());
    EXPECT_TRUE(h.platform.m_posted.empty());
}

TEST(Document, NewThatCannotCreateTheFileSaysSo)
{
    TempDir dir;
    WriteFile(dir / "locked.tar", "keep");
    ::chmod((dir / "locked.tar").c_str(), 0444);
    const struct {
        std::string path, message;
    } cases[] = {
        {dir / "no/such/dir/a.tar", msg::CantCreate(dir / "no/such/dir/a.tar", ENOENT)},
        // No call failed: the program itself refuses it.
        {dir / "locked.tar", "cant create " + dir / "locked.tar"},
    };
    for (const auto& [path, message] : cases) {
        AppHarness h;
        h.platform.ExpectNewArchive(FileChoice{path, "a.tar"});
        h.platform.ExpectMessage(message);
        h.app.DispatchCommand(ID_FILE_NEW);
        EXPECT_TRUE(h.Doc().m_strArchive.empty());
        EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
        // A failed New must not queue its Write, which would have no archive to fill.
        EXPECT_TRUE(h.platform.m_posted.empty());
    }
    EXPECT_EQ(ReadFile(dir / "locked.tar"), "keep") << "a read-only file is never replaced";
}

TEST(Document, VerboseTogglesTheListingForm)
{
    TempDir dir;
    const std::string tar = MakeTar(dir);
    AppHarness h(1 << 24, tar);
    CCmdUI ui(ID_VIEW_VERBOSE);
    h.app.UpdateCommand(ui);
    EXPECT_EQ(ui.m_nCheck, 1);

    h.app.DispatchCommand(ID_VIEW_VERBOSE);
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"a.txt", "B.TXT"}));
    // A new object, so the check mark read below is what this update set and not what the first
    // one left.
    CCmdUI off(ID_VIEW_VERBOSE);
    h.app.UpdateCommand(off);
    EXPECT_EQ(off.m_nCheck, 0);

    h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
    h.app.DispatchCommand(ID_VIEW_VERBOSE);  // no archive: flips and lists nothing
    // Off since the first toggle, Verbose is on again after the second, with or without an
    // archive.
    EXPECT_TRUE(h.Doc().m_bVerbose);
    EXPECT_TRUE(h.Lines().empty());
}

TEST(Document, InitialUpdateFitsTheListBoxAndSizeChangesRefitIt)
{
    AppHarness h;
    ASSERT_FALSE(h.form.m_moves.empty());
    // A recorded move pairs the rectangle with whether to repaint.
    EXPECT_EQ(h.form.m_moves.back().first, h.form.m_client);
    EXPECT_FALSE(h.form.m_moves.back().second) << "first fit does not repaint";
    EXPECT_TRUE(h.form.m_fixedFont);

    h.form.m_moves.clear();
    h.form.m_client = {0, 0, 300, 200};
    h.app.OstrelView()->OnSize(SIZE_MINIMIZED, 0, 0);
    EXPECT_TRUE(h.form.m_moves.empty());
    // The arguments 1, 1 differ from the client area, so the 300 by 200 result shows that the fit
    // uses the client rectangle. Minimizing has moved nothing.
    for (int kind : {SIZE_RESTORED, SIZE_MAXIMIZED})
        h.app.OstrelView()->OnSize(kind, 1, 1);
    ASSERT_EQ(h.form.m_moves.size(), 2u);
    EXPECT_EQ(h.form.m_moves.back(), std::make_pair(Rect{0, 0, 300, 200}, true));
}

TEST(Document, AboutAndHelpContents)
{
    AppHarness h;
    // Runs while the dialog is up. A failed ASSERT returns from the lambda, not from the test.
    h.platform.ExpectDialog(IDD_ABOUTBOX, [](ScriptedDialog& d) {
        ASSERT_EQ(d.Dialog().Template().caption, "About Ostrel");
        d.Press(IDOK);
    });
    h.app.DispatchCommand(ID_APP_ABOUT);
    h.app.DispatchCommand(ID_HELP_CONTENTS);
    ASSERT_EQ(h.platform.m_help.size(), 1u);
    EXPECT_EQ(h.platform.m_help[0], std::make_pair(0, HelpCommand::Contents));
}

TEST(Document, OpenArchiveCommandAsksForTheFile)
{
    TempDir dir;
    const std::string tar = MakeTar(dir);
    AppHarness h;
    h.platform.ExpectOpenArchive(std::nullopt);  // cancelled: nothing changes
    h.app.DispatchCommand(ID_FILE_OPEN);
    EXPECT_TRUE(h.Doc().m_strArchive.empty());
    h.platform.ExpectOpenArchive(tar);
    h.app.DispatchCommand(ID_FILE_OPEN);
    EXPECT_EQ(h.Doc().m_strArchive, tar);
    EXPECT_EQ(h.Lines().size(), 2u);
}

}  // namespace
}  // namespace ostrel::test
