// Details and Copy All on the scripted platform with real files.

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/archive_details.h"
#include "resources/resources.h"
#include "support/app_harness.h"
#include "support/fixtures.h"
#include "support/time_zone.h"

namespace ostrel::test {
namespace {

struct Details {
    std::string name, format, members, size, updated;
};

// Runs Details and reads what the dialog shows.
Details ShowDetails(AppHarness& h)
{
    Details shown;
    // The handler is registered first and runs during DispatchCommand, so `shown` is filled before
    // it is returned. Pressing IDOK after the reads closes the dialog.
    h.platform.ExpectDialog(IDD_INFO, [&](ScriptedDialog& d) {
        shown = {d.Text(IDC_INFO_NAME), d.Text(IDC_INFO_FORMAT), d.Text(IDC_INFO_MEMBERS),
                 d.Text(IDC_INFO_SIZE), d.Text(IDC_INFO_UPDATED)};
        d.Press(IDOK);
    });
    h.app.DispatchCommand(ID_FILE_DETAILS);
    return shown;
}

TEST(Details, ANewArchiveIsUstarWithNoMembersAndSizeZero)
{
    TempDir dir;
    AppHarness h;
    // The file choice is queued ahead of the command, which takes it as the answer to its question
    // for a name.
    h.platform.ExpectNewArchive(FileChoice{dir / "New.tar", "New.tar"});
    h.app.DispatchCommand(ID_FILE_NEW);
    h.platform.m_posted.clear();  // the Write that New queues is not under test here
    const Details d = ShowDetails(h);
    EXPECT_EQ(d.name, dir / "New.tar") << "a path keeps its case";
    EXPECT_EQ(d.format, "ustar");
    EXPECT_EQ(d.members, "0");
    EXPECT_EQ(d.size, "0");
}

TEST(Details, ShowsTheListingsLinesAndTheFilesSizeAndDate)
{
    TempDir dir;
    for (const char* name : {"a", "b", "c"})
        WriteFile(dir / name, std::string(600, 'x'));
    ASSERT_EQ(RunIn(dir.Path(), "printf 'a\\nb\\nc\\n' | cpio --quiet -o -H odc > x.cpio"), 0);
    // The date is shown in local time, so the zone is fixed to make the expected text hold on any
    // machine.
    TimeZone utc("UTC");
    SetMtime(dir / "x.cpio", 883731907);  // Fri Jan 02 09:05:07 1998 UTC

    AppHarness h(2);  // the listing stops at two lines
    // The archive has three members and the listing takes two, so opening it brings the message
    // that the list is full and still succeeds.
    h.platform.ExpectMessage(msg::kListboxFullCpio);
    ASSERT_TRUE(h.app.OpenDocumentFile(dir / "x.cpio"));
    const Details d = ShowDetails(h);
    EXPECT_EQ(d.format, "cpio");
    EXPECT_EQ(d.members, "2") << "the lines the listing holds, not the archive's members";
    // The size is that of the archive file with its headers and padding, not the sum of the
    // members' 600 bytes.
    EXPECT_EQ(d.size, std::to_string(ReadFile(dir / "x.cpio").size()));
    EXPECT_EQ(d.updated, "Fri Jan 02 09:05:07 1998");
}

TEST(Details, NamesTheFormatOfTheOpenArchive)
{
    TempDir dir;
    WriteFile(dir / "f", "data");
    const struct {
        const char* command;
        const char* format;
    } cases[] = {
        {"printf 'f\\n' | cpio --quiet -o -H odc > out", "cpio"},
        {"tar --format=ustar -cf out f", "ustar"},
        {"tar --format=v7 -cf out f", "tar"},
        {"printf 'f\\n' | cpio --quiet -o -H newc > out", "newc"},
        // A compressed archive: the archive inside and the compression.
        {"tar --format=ustar -czf out f", "ustar, gzip"},
        {"tar --format=gnu -cjf out f", "gnu, bzip2"},
        {"tar --format=pax -cJf out f", "pax, xz"},
        {"printf 'f\\n' | cpio --quiet -o -H odc | zstd -q > out", "cpio, zstd"},
    };
    for (const auto& c : cases) {
        // Each command writes `out` from scratch, so the file from the case before does not
        // matter.
        ASSERT_EQ(RunIn(dir.Path(), c.command), 0) << c.command;
        AppHarness h;
        ASSERT_TRUE(h.app.OpenDocumentFile(dir / "out"));
        EXPECT_EQ(ShowDetails(h).format, c.format) << c.command;
        // A code that no format has is shown as old tar, with the compression.
        h.Doc().m_nArchiveType = 7;
        const std::string format = c.format;
        const size_t comma = format.find(',');
        // What follows the format is kept from the comma on: "ustar, gzip" must turn into "tar,
        // gzip", while "cpio" has no comma and turns into plain "tar".
        EXPECT_EQ(ShowDetails(h).format, "tar" + (comma == std::string::npos ? "" : format.substr(comma)));
    }
}

// Details is a pass that relies on the listing: when the archive is no
// longer the file that was listed, it lists it afresh instead of showing
// figures that do not belong to the lines.
TEST(Details, AnArchiveChangedSinceTheListingIsListedAfresh)
{
    // The three changes differ in what gives them away: mv puts another file at the path, tar -r
    // makes the same file longer, and touch alters only its time. The last must count as a change
    // as well, though its fresh listing has the same two lines.
    const struct {
        const char* what;
        const char* change;  // a shell command run in the archive's folder
        size_t lines;        // of the fresh listing
    } cases[] = {
        {"another file in its place", "tar --format=ustar -cf new.tar a b c && mv new.tar t.tar", 3},
        {"grown in place", "tar --format=ustar -rf t.tar c", 3},
        {"only touched", "touch -d 2001-02-03 t.tar", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const char* name : {"a", "b", "c"})
            WriteFile(dir / name, name);
        ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf t.tar a b"), 0);
        AppHarness h;
        ASSERT_TRUE(h.app.OpenDocumentFile(dir / "t.tar"));
        ASSERT_EQ(h.Lines().size(), 2u);
        ASSERT_EQ(RunIn(dir.Path(), c.change), 0);

        // The first Details only tells of the change and lists again. The second relies on that
        // fresh listing, so it shows the dialog with no further message.
        h.platform.ExpectMessage(msg::kArchiveChanged);
        h.app.DispatchCommand(ID_FILE_DETAILS);  // no dialog: the scripted platform would fail
        EXPECT_EQ(h.Lines().size(), c.lines);
        const Details d = ShowDetails(h);
        EXPECT_EQ(d.members, std::to_string(c.lines));
        EXPECT_EQ(d.size, std::to_string(ReadFile(dir / "t.tar").size()));
    }
}

TEST(Details, AnArchiveThatIsGoneCannotBeOpened)
{
    TempDir dir;
    // Two blocks of 512 zero bytes are the end mark of a tar archive, so this one opens with no
    // members.
    WriteFile(dir / "t.tar", std::string(1024, '\0'));
    AppHarness h;
    ASSERT_TRUE(h.app.OpenDocumentFile(dir / "t.tar"));
    // The file goes only after it was listed, so the failure comes from Details itself, and the
    // message must carry the reason ENOENT.
    ASSERT_EQ(::unlink((dir / "t.tar").c_str()), 0);
    h.platform.ExpectMessage(msg::CantOpen(dir / "t.tar", ENOENT));
    h.app.DispatchCommand(ID_FILE_DETAILS);
}

// An open archive whose listing holds exactly these lines.
void ShowLines(AppHarness& h, const TempDir& dir, const std::vector<std::string>& lines)
{
    // An archive with no members leaves the listing empty, and the lines are then put straight
    // into the list box. The tests can so choose texts that no member has to produce.
    WriteFile(dir / "empty.tar", std::string(1024, '\0'));
    // The ASSERT macros need a function that returns void, and a failure leaves only this helper,
    // not the test that called it.
    ASSERT_TRUE(h.app.OpenDocumentFile(dir / "empty.tar"));
    for (const auto& line : lines)
        h.form.m_listBox.AddString(line);
}

TEST(CopyAll, EveryLineEndsInLineFeed)
{
    TempDir dir;
    AppHarness h;
    ShowLines(h, dir, {"a", "b"});
    h.form.m_listBox.SetSel(0, true);  // the selection does not matter
    h.app.DispatchCommand(ID_ACTIONS_COPYALL);
    EXPECT_EQ(ScriptedPlatform::ClipboardText(), "a\nb\n");
}

TEST(CopyAll, AnArchiveWithNoMembersCopiesEmptyText)
{
    TempDir dir;
    AppHarness h;
    ShowLines(h, dir, {});
    h.app.DispatchCommand(ID_ACTIONS_COPYALL);
    // An empty text is expected, which is not the same as a clipboard that holds nothing.
    EXPECT_EQ(ScriptedPlatform::ClipboardText(), "");
}

TEST(CopyAll, AListingOver32767BytesIsCopiedWhole)
{
    // 100 lines of 399 bytes and their line feeds: 40000 bytes.
    std::vector<std::string> lines;
    std::string want;
    for (int i = 0; i < 100; ++i) {
        // 396 letters and a number from 100 to 199 make 399 bytes. The number makes each line
        // different, so a line lost or out of place shows in the comparison.
        lines.push_back(std::string(396, 'x') + std::to_string(100 + i));
        want += lines.back() + "\n";
    }
    TempDir dir;
    AppHarness h;
    ShowLines(h, dir, lines);
    // With another text there beforehand, a copy that did nothing cannot pass.
    ScriptedPlatform::SetClipboard("old contents");
    h.app.DispatchCommand(ID_ACTIONS_COPYALL);
    // The result may hold no text, so this is checked before the size is read through it.
    ASSERT_TRUE(ScriptedPlatform::ClipboardText());
    EXPECT_EQ(ScriptedPlatform::ClipboardText()->size(), 40000u);
    EXPECT_EQ(ScriptedPlatform::ClipboardText(), want);
}

TEST(CopyAll, ClipboardFailures)
{
    TempDir dir;
    AppHarness h;
    ShowLines(h, dir, {"a"});
    ScriptedPlatform::SetClipboard("theirs");
    // The first failure is a clipboard that cannot be opened; the second, below, opens but does
    // not take the text. Each has its own message, and both must leave "theirs" in place.
    h.platform.m_clipboardAvailable = false;
    h.platform.ExpectMessage(msg::kCannotOpenClipboard);
    h.app.DispatchCommand(ID_ACTIONS_COPYALL);
    EXPECT_EQ(ScriptedPlatform::ClipboardText(), "theirs") << "untouched when it cannot be opened";

    h.platform.m_clipboardAvailable = true;
    h.platform.m_clipboardAccepts = false;
    h.platform.ExpectMessage(msg::kCopyFails);
    h.app.DispatchCommand(ID_ACTIONS_COPYALL);
    EXPECT_EQ(ScriptedPlatform::ClipboardText(), "theirs") << "replaced only by a whole text";
}

TEST(CopyAll, CopiesTheLinesAsShownShortOrVerbose)
{
    TempDir dir;
    WriteFile(dir / "A", "1");
    ASSERT_EQ(RunIn(dir.Path(), "tar --format=ustar -cf t.tar A"), 0);
    AppHarness h;
    ASSERT_TRUE(h.app.OpenDocumentFile(dir / "t.tar"));
    h.app.DispatchCommand(ID_ACTIONS_COPYALL);
    EXPECT_EQ(ScriptedPlatform::ClipboardText(), h.Lines()[0] + "\n");
    // The line holds more than the name at first. Without this check the switch below could change
    // nothing and the test would still pass.
    EXPECT_NE(h.Lines()[0], "A");
    // The command switches to lines with the name alone, and the copy must follow what is shown
    // now.
    h.app.DispatchCommand(ID_VIEW_VERBOSE);
    h.app.DispatchCommand(ID_ACTIONS_COPYALL);
    EXPECT_EQ(ScriptedPlatform::ClipboardText(), "A\n");
}

TEST(CopyAll, NamesWithControlCharactersStayOneLineEach)
{
    TempDir dir;
    for (const char* name : {"two\nlines", "tab\there", "esc\033[31m", "del\177", "back\\slash"})
        WriteFile(dir / name, "");
    // The names reach tar with a zero byte after each, which --null expects, because one name
    // contains a line feed and would otherwise be read as two. The backslashes are doubled for
    // C++; printf in the shell then turns each escape into the real character.
    ASSERT_EQ(RunIn(dir.Path(), "printf 'two\\nlines\\0tab\\there\\0esc\\033[31m\\0del\\177\\0"
                                "back\\\\slash\\0' | tar --format=ustar --null -T - -cf c.tar"),
              0);
    AppHarness h;
    ASSERT_TRUE(h.app.OpenDocumentFile(dir / "c.tar"));
    h.app.DispatchCommand(ID_VIEW_VERBOSE);  // names only
    h.app.DispatchCommand(ID_ACTIONS_COPYALL);
    // A line feed and a tab are shown as \n and \t, and the escape and delete characters as three
    // octal digits, \033 and \177. The backslash in "back\slash" stays single.
    EXPECT_EQ(ScriptedPlatform::ClipboardText(),
              "two\\nlines\ntab\\there\nesc\\033[31m\ndel\\177\nback\\slash\n");
}

}  // namespace
}  // namespace ostrel::test
