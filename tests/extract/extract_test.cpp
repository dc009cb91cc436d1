// Extraction through the Read command on the scripted platform, from
// archives that the peers make during the test.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "read_harness.h"
#include "support/archive_bytes.h"

namespace ostrel::test {
namespace {

// Runs the Read command over archives and compares the tree on disk, the messages and the last
// status text with what is expected. Most tests write files into the source, have a peer archive
// them through Archive, list the result with Open and extract it with Read; where no peer would
// write the bytes needed, a test patches an archive or assembles one from headers. Messages and
// dialogs are announced to the platform before the step that raises them, so the order of those
// calls is part of each test.
class Extract : public ReadHarness {
protected:
    // The small tree that every peer archives.
    void MakeTree()
    {
        // A parent comes before its child in this list, as each call makes one directory.
        for (const char* sub : {"src", "docs", "LongDirectoryName", "LongDirectoryName/deeper"})
            ASSERT_TRUE(MakeDir(source + "/" + sub));
        // The sizes sit at the edges of tar's 512-byte record: no data at all, exactly one record,
        // and 513 bytes, which take two records with 511 bytes of padding. A slip in the rounding
        // would lose the members that follow.
        WriteFile(source + "/src/main.c", "");
        WriteFile(source + "/src/Record.dat", Bytes(512));
        WriteFile(source + "/src/Record+1.dat", Bytes(513, 'b'));
        WriteFile(source + "/docs/ReadMe.first.txt", Bytes(1000, 'c'));
        WriteFile(source + "/LongDirectoryName/deeper/notes.text", Bytes(100, 'd'));
        WriteFile(source + "/ReadOnly.txt", "read me, do not write");
        ASSERT_EQ(::chmod((source + "/ReadOnly.txt").c_str(), 0444), 0);
    }

    // Archives `names` from the source with a peer's command, which reads
    // the names on its standard input or finds them after it.
    std::string Archive(const std::string& name, const std::string& command)
    {
        // The commands end in ">", so appending the quoted path turns it into a redirection. The
        // peer runs inside the source, which keeps the stored names relative. A failure is an
        // EXPECT because an ASSERT cannot leave a function that returns a value.
        EXPECT_EQ(RunIn(source, command + " " + Quote(dir / name)), 0) << command;
        return dir / name;
    }

    // The tree as it looks with names cut to eight characters and an extension of three:
    // LongDirectoryName becomes LongDire, notes.text becomes notes.tex, and ReadMe.first.txt keeps
    // its first and last parts as ReadMe.txt. A key ending in "/" is a directory. The ten entries
    // are also the ten that the final status text counts.
    std::map<std::string, std::string> ExpectedTree()
    {
        return {
            {"src/", ""},
            {"src/main.c", ""},
            {"src/Record.dat", Bytes(512)},
            {"src/Record+1.dat", Bytes(513, 'b')},
            {"docs/", ""},
            {"docs/ReadMe.txt", Bytes(1000, 'c')},
            {"LongDire/", ""},
            {"LongDire/deeper/", ""},
            {"LongDire/deeper/notes.tex", Bytes(100, 'd')},
            {"ReadOnly.txt", "read me, do not write"},
        };
    }
};

// Only the top names: tar and bsdtar walk down the directories themselves, while for cpio a find
// lists what lies below.
constexpr char kTreeNames[] = "src docs LongDirectoryName ReadOnly.txt";

TEST_F(Extract, EachPeersArchiveGivesTheMappedTree)
{
    MakeTree();
    const std::string names = kTreeNames;
    const std::string find = "find " + names + " | ";
    const std::pair<const char*, std::string> peers[] = {
        {"a.tar", "tar --format=v7 -cf /dev/stdout " + names + " >"},
        {"b.tar", "tar --format=ustar -cf /dev/stdout " + names + " >"},
        {"c.tar", "tar --format=pax -cf /dev/stdout " + names + " >"},
        {"d.cpio", find + "cpio --quiet -o -H odc >"},
        {"e.tar", "bsdtar --format=ustar -cf - " + names + " >"},
        {"f.tar", "bsdtar --format=pax -cf - " + names + " >"},
        {"g.cpio", "bsdtar --format=odc -cf - " + names + " >"},
    };
    for (const auto& [name, command] : peers) {
        SCOPED_TRACE(name);
        // A directory for each peer, so that files left by the one before cannot make up for a
        // member this one lost.
        const std::string into = dir / (std::string(name) + ".out");
        ASSERT_TRUE(MakeDir(into));
        Open(Archive(name, command));
        Read({}, into);
        EXPECT_EQ(Tree(into), ExpectedTree());
        EXPECT_TRUE(ReadOnly(into + "/ReadOnly.txt"));
        EXPECT_FALSE(ReadOnly(into + "/src/Record.dat"));
        EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(10, 0));
        EXPECT_EQ(GetCurrentDir(), into);  // the target stays current
    }
}

TEST_F(Extract, EveryFileShowsItsNameInTheStatusBar)
{
    MakeTree();
    Open(Archive("a.tar", "tar --format=ustar -cf /dev/stdout src >"));
    // Open may have left texts of its own; only those from here on belong to the run.
    const size_t beforeRead = platform().m_statusTexts.size();
    Read();
    std::vector<std::string> texts(platform().m_statusTexts.begin() + beforeRead,
                                   platform().m_statusTexts.end());
    // tar stores a directory's files in the order the file system returns them, so the texts are
    // sorted before they are compared. The count of 4 is the three files and src itself, which
    // shows no "Reading" line.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Finished: 4 extracted, 0 skipped", "Reading src/Record+1.dat",
                                               "Reading src/Record.dat", "Reading src/main.c"}));
}

// Ten members of one record each; member 8's header says its size is
// negative, which makes the archive corrupt there, so reading it would show
// a message.
TEST_F(Extract, SelectedLinesThreeAndSevenReadNothingAfterSeven)
{
    std::string names;
    for (int i = 0; i < 10; ++i) {
        WriteFile(source + "/f" + std::to_string(i), "member " + std::to_string(i));
        names += " f" + std::to_string(i);
    }
    const std::string tar = Archive("ten.tar", "tar --format=ustar -cf /dev/stdout" + names + " >");
    std::string bytes = ReadFile(tar);
    // Each member takes 1024 bytes, a header and one record of data, so the header of member 8
    // starts at byte 8192.
    std::string header = bytes.substr(8 * 1024, 512);
    // The size field starts at byte 124. The length 3 is given because the NUL belongs to the
    // text, and the header is sealed again so that the size, not the checksum, is what is wrong
    // with it.
    header.replace(124, 3, std::string("-1\0", 3));
    bytes.replace(8 * 1024, 512, test::SealTar(header));
    WriteFile(tar, bytes);
    // The damage is met once, by Open, which then lists members 0 to 7. No second message is
    // announced for the Read below.
    platform().ExpectMessage("Corrupt archive - sorry\n" + tar + ": damaged after member 8");
    Open(tar);
    ASSERT_EQ(Listing().GetCount(), 8);
    Listing().SetSel(3, true);
    Listing().SetSel(7, true);

    platform().ExpectDialog(IDD_READ, [&](ScriptedDialog& d) {
        // With lines selected in the listing, the dialog comes up set to selected files, and the
        // test leaves that choice as it finds it.
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_SELECTED_ONLY), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_ALL_FILES), 0);
        d.Type(IDC_DIRECTORY, target);
        d.Press(IDOK);
    });
    harness.app.DispatchCommand(ID_ACTIONS_READ);
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"f3", "member 3"},
                                                                 {"f7", "member 7"}}));
}

TEST_F(Extract, SelectedFilesOnlyWithNoLineSelectedReadsNothing)
{
    WriteFile(source + "/a", "a");
    Open(Archive("a.tar", "tar -cf /dev/stdout a >"));
    platform().ExpectMessage(msg::kNoFilesSelected);
    Read({.selectedOnly = true});
    EXPECT_TRUE(Tree(target).empty());
}

TEST_F(Extract, DoNotOverwriteLeavesExistingFiles)
{
    WriteFile(source + "/old", "from the archive");
    WriteFile(source + "/new", "from the archive");
    const std::string tar = Archive("a.tar", "tar -cf /dev/stdout old new >");
    Open(tar);
    WriteFile(target + "/old", "was here");
    Read({.noOverwrite = true});
    EXPECT_EQ(ReadFile(target + "/old"), "was here");
    EXPECT_EQ(ReadFile(target + "/new"), "from the archive");
    // The second run differs only in the option, which shows that it was the option that kept the
    // old file.
    Read();
    EXPECT_EQ(ReadFile(target + "/old"), "from the archive");
}

TEST_F(Extract, IgnoreOlderSkipsOnlyMembersOlderThanTheFile)
{
    constexpr int64_t kTime = 1000000000;
    for (const char* name : {"same", "newer", "absent"}) {
        WriteFile(source + "/" + name, "from the archive");
        // The time is set after the file is written, since writing would change it again.
        SetMtime(source + "/" + name, kTime);
    }
    Open(Archive("a.tar", "tar -cf /dev/stdout same newer absent >"));
    WriteFile(target + "/same", "was here");
    SetMtime(target + "/same", kTime);
    WriteFile(target + "/newer", "was here");
    // One second newer than the member is enough to keep the file. A file of the very same time,
    // as in "same", is replaced, because an equal member is not older.
    SetMtime(target + "/newer", kTime + 1);
    Read({.ignoreOlder = true});
    EXPECT_EQ(ReadFile(target + "/same"), "from the archive");
    EXPECT_EQ(ReadFile(target + "/newer"), "was here");
    EXPECT_EQ(ReadFile(target + "/absent"), "from the archive");
}

TEST_F(Extract, RestoreTimesGivesTheMembersTime)
{
    constexpr int64_t kTime = 1234567890;
    WriteFile(source + "/a", "a");
    SetMtime(source + "/a", kTime);
    Open(Archive("a.tar", "tar -cf /dev/stdout a >"));
    Read();
    // Without the option the file has the time of its extraction, so the match after the second
    // run can only come from restoring.
    EXPECT_NE(StatPath(target + "/a")->mtime, kTime);
    Read({.restoreTimes = true});
    EXPECT_EQ(StatPath(target + "/a")->mtime, kTime);
    EXPECT_EQ(StatPath(target + "/a")->atime, kTime);
}

// Empty files are made another way than files with data: they take their
// mode and times all the same, replace what is in the way without writing
// into it, and leave it with "Do not overwrite".
TEST_F(Extract, EmptyFilesTakeModesTimesAndTheRulesOfReplacing)
{
    constexpr int64_t kTime = 1234567890;
    // Three modes that differ in more than the write bits, so a mode fixed for all empty files
    // would show.
    const std::pair<const char*, mode_t> files[] = {{"private", 0600}, {"tool", 0755}, {"over", 0644}};
    for (const auto& [name, mode] : files) {
        WriteFile(source + "/" + name, "");
        ASSERT_EQ(::chmod((source + "/" + name).c_str(), mode), 0);
        SetMtime(source + "/" + name, kTime);
    }
    Open(Archive("a.tar", "tar --format=ustar -cf /dev/stdout private tool over >"));
    WriteFile(target + "/over", "was here");
    // "twin" is a second name of the file in the way. Truncating "over" in place would empty
    // "twin" too; it keeps its text only if the member arrives as a new file under the name.
    ASSERT_EQ(::link((target + "/over").c_str(), (target + "/twin").c_str()), 0);
    // These defaults restore times, which the checks below need and a bare Read() does not do.
    Read(kDefaults);
    for (const auto& [name, mode] : files) {
        const std::optional<FileStatus> made = StatPath(target + "/" + name);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->kind, FileKind::Regular) << name;
        EXPECT_EQ(made->size, 0) << name;
        // With a umask of 027, for instance, 0755 comes out as 0750, while 0600 stays as it is.
        EXPECT_EQ(made->mode & 0777, mode & ~CurrentUmask()) << name;
        EXPECT_EQ(made->mtime, kTime) << name;
        EXPECT_EQ(made->atime, kTime) << name;
    }
    EXPECT_EQ(ReadFile(target + "/twin"), "was here");

    WriteFile(target + "/private", "mine");
    Read({.noOverwrite = true});
    EXPECT_EQ(ReadFile(target + "/private"), "mine");
    // The time is checked as well as the text: a file that is left alone must not be given the
    // member's time either.
    EXPECT_NE(StatPath(target + "/private")->mtime, kTime);
}

TEST_F(Extract, RenameKeepsSkipsRenamesAndCancels)
{
    ASSERT_TRUE(MakeDir(source + "/dir"));
    for (const char* name : {"Keep.Me.txt", "skip", "LongMemberName.text", "dir/later", "last"})
        WriteFile(source + "/" + name, name);
    Open(Archive("a.tar", "tar --format=ustar -cf /dev/stdout Keep.Me.txt skip dir "
                          "LongMemberName.text last >"));
    struct Answer {
        std::string from;
        std::string to;  // "" skips
        int button;
    };
    // The dialogs are queued in the order the run will ask for them: first the Read dialog, then
    // one Rename dialog for each file member up to the cancel.
    ExpectReadDialog({.rename = true});
    // The directory member never comes to the dialog.
    const Answer answers[] = {
        {"Keep.txt", ".", IDOK},
        {"skip", "", IDOK},
        {"dir/later", "Sub Dir/Own Name.TXT", IDOK},
        {"LongMemb.tex", "", IDCANCEL},
    };
    for (const Answer& answer : answers)
        platform().ExpectDialog(IDD_RENAME, [answer](ScriptedDialog& d) {
            EXPECT_EQ(d.Text(IDC_RENAME_FROM), answer.from);
            EXPECT_EQ(d.Text(IDC_RENAME_TO), "");
            d.Type(IDC_RENAME_TO, answer.to);
            d.Press(answer.button);
        });
    harness.app.DispatchCommand(ID_ACTIONS_READ);
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{
                                {"Keep.txt", "Keep.Me.txt"},
                                {"dir/", ""},
                                {"Sub Dir/", ""},
                                {"Sub Dir/Own Name.TXT", "dir/later"},
                            }));
    // Counted are Keep.txt, dir and the renamed file. "Sub Dir" is no member, the member skipped
    // by an empty answer does not count as skipped, and "last" is never reached after the cancel.
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(3, 0));
}

TEST_F(Extract, RenameShowsTheLongNameWhenLongNamesAreKept)
{
    WriteFile(source + "/LongMemberName.text", "x");
    Open(Archive("a.tar", "tar -cf /dev/stdout LongMemberName.text >"));
    ExpectReadDialog({.rename = true, .keepLongNames = true});
    platform().ExpectDialog(IDD_RENAME, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_RENAME_FROM), "LongMemberName.text");
        d.Type(IDC_RENAME_TO, ".");
        d.Press(IDOK);
    });
    harness.app.DispatchCommand(ID_ACTIONS_READ);
    EXPECT_EQ(ReadFile(target + "/LongMemberName.text"), "x");
}

TEST_F(Extract, LongNamesKeepMembersThatTheCutWouldMerge)
{
    ASSERT_TRUE(MakeDir(source + "/Long Directory Name"));
    WriteFile(source + "/archive.tar.gz", "tar");
    WriteFile(source + "/archive.zip.gz", "zip");
    WriteFile(source + "/Long Directory Name/file name.text", "spaced");
    Open(Archive("a.tar", "tar -cf /dev/stdout archive.tar.gz archive.zip.gz 'Long Directory Name' >"));
    Read();
    // Both archives are cut to archive.gz, so the later member replaces the earlier and "zip" is
    // what remains. Spaces are dropped before the cut: "file name.text" becomes filename.tex.
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{
                                {"archive.gz", "zip"},
                                {"LongDire/", ""},
                                {"LongDire/filename.tex", "spaced"},
                            }));
    const std::string into = dir / "long";
    ASSERT_TRUE(MakeDir(into));
    // The same listing is read again with long names kept, and now both members survive, spaces
    // included.
    Read({.keepLongNames = true}, into);
    EXPECT_EQ(Tree(into), (std::map<std::string, std::string>{
                              {"archive.tar.gz", "tar"},
                              {"archive.zip.gz", "zip"},
                              {"Long Directory Name/", ""},
                              {"Long Directory Name/file name.text", "spaced"},
                          }));
}

// A tar header whose stored checksum does not match: the question, in the
// program's words, for member b, and what each answer makes of the run.
struct ChecksumAnswer {
    // Also the last part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int button;
    std::map<std::string, std::string> tree;
    // Where it matters: the members extracted, as the last status text counts them.
    std::optional<int> finished = std::nullopt;
};

// GoogleTest finds this by its name and prints the case's name in a failure, not the bytes of the
// struct.
void PrintTo(const ChecksumAnswer& answer, std::ostream* out) { *out << answer.name; }

const ChecksumAnswer kChecksumAnswers[] = {
    {"YesExtractsTheMember", IDYES, {{"a", "member a"}, {"b", "member b"}, {"c", "member c"}}},
    {"NoStepsOverItAndGoesOn", IDNO, {{"a", "member a"}, {"c", "member c"}}},
    {"CancelEndsTheRun", IDCANCEL, {{"a", "member a"}}, 1},
};

// Takes the source, target and helpers from Extract and adds only the parameter.
class ChecksumQuestion : public Extract, public ::testing::WithParamInterface<ChecksumAnswer> {};

TEST_P(ChecksumQuestion, AnswerDecidesTheMember)
{
    const ChecksumAnswer& c = GetParam();
    for (const char* name : {"a", "b", "c"})
        WriteFile(source + "/" + name, std::string("member ") + name);
    const std::string tar = Archive("a.tar", "tar --format=ustar -cf /dev/stdout a b c >");
    std::string bytes = ReadFile(tar);
    // The header of "b" follows the 1024 bytes of "a", and its checksum field starts at byte 148.
    // Six digits are overwritten and the header is deliberately not sealed again.
    bytes.replace(1024 + 148, 6, "000001");
    WriteFile(tar, bytes);
    // Open reports the damage with its count, name and offset and still lists the archive; the
    // question about the member comes only with the Read, so it is announced after Open.
    platform().ExpectMessage(msg::DamagedHeaders(tar, 1, "b", 1024));
    Open(tar);
    platform().ExpectMessage(
        "Header checksum error for file b!!!  This could indicate a media fault.  Select YES to "
        "extract the file anyway, NO to skip this file, or CANCEL to abandon.",
        c.button);
    Read();
    // "c" in the tree after YES and after NO shows that the run kept its step past the damaged
    // header.
    EXPECT_EQ(Tree(target), c.tree);
    if (c.finished) {
        EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(*c.finished, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(EachAnswer, ChecksumQuestion, testing::ValuesIn(kChecksumAnswers),
                         [](const testing::TestParamInfo<ChecksumAnswer>& info) {
                             return std::string(info.param.name);
                         });

// Other writers sum all 512 bytes and put bytes after 500 ("tar" and a NUL
// at 508); their sound headers raise no question.
TEST_F(Extract, StandardChecksumsRaiseNoQuestion)
{
    std::string header = TarHeader("standard", "00000000004");
    // The length 4 keeps the NUL that a plain literal would end at. Sealing comes after this
    // change, so the sum covers these bytes too.
    header.replace(508, 4, std::string("tar\0", 4));
    header = SealTar(header);
    // Four bytes of data and 508 of padding fill one record. No message is announced, so a
    // checksum question would fail the test.
    WriteFile(dir / "std.tar", header + "data" + std::string(508, '\0') + kTarEnd);
    Open(dir / "std.tar");
    Read();
    EXPECT_EQ(ReadFile(target + "/standard"), "data");
}

// The data of a member ends early: the message names the file, which is
// removed, and the run ends.
TEST_F(Extract, DataCutShortNamesAndRemovesTheFileAndEndsTheRun)
{
    const std::string data = Bytes(2000);
    WriteFile(source + "/cut", data);
    WriteFile(source + "/after", "after");
    struct Case {
        const char* archive;
        std::string command;
        // The offset of the first data byte: after the 512-byte header in tar, and in cpio after a
        // header of 76 bytes and the name "cut" with its NUL, which makes 80.
        size_t dataStart;
        const std::string& message;
    };
    const Case cases[] = {
        {"cut.tar", "tar --format=ustar -cf /dev/stdout cut after >", 512, msg::kIoErrorTarFile},
        {"cut.cpio", "printf 'cut\\nafter\\n' | cpio --quiet -o -H odc >", 76 + 4,
         msg::kIoErrorCpioFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string archive = Archive(c.archive, c.command);
        // Leaves 1100 of the 2000 bytes of data, so the cut falls inside the first member: the tar
        // ends at byte 1612, the cpio at 1180.
        ASSERT_EQ(::truncate(archive.c_str(), static_cast<off_t>(c.dataStart + 1100)), 0);
        // Open notices the cut too, but the member's header is whole, so its line is listed and
        // can be read.
        platform().ExpectMessage(msg::kCutShortAfter + "1");
        Open(archive);
        ASSERT_EQ(Listing().GetCount(), 1);
        platform().ExpectMessage("cut: " + c.message);
        const std::string into = dir / (std::string(c.archive) + ".out");
        ASSERT_TRUE(MakeDir(into));
        Read({.restoreTimes = true}, into);
        EXPECT_TRUE(Tree(into).empty());
        EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(0, 0));
    }
}

// A full disk, as a file size limit: the failed write is reported and the
// run ends; it never counts as written.
TEST_F(Extract, AFailedWriteIsReportedAndEndsTheRun)
{
    WriteFile(source + "/big", Bytes(4000));
    WriteFile(source + "/small", "small");
    // The archive is made before the limit is set, as the peer would inherit it and could fail on
    // its own output.
    Open(Archive("a.tar", "tar -cf /dev/stdout big small >"));
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard limit stays, since an ordinary user could not raise
    // it again afterwards.
    const rlimit limited{1000, old.rlim_max};
    // By default this signal ends the process. Ignored, it lets the write past byte 1000 fail with
    // an error that the program can report.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    platform().ExpectMessage("big" + msg::kWriteFileFails + ": File too large");
    Read();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(PathExists(target + "/big")) << "a file cut short is removed";
    // "small" would fit under the limit; it is absent because the run ended at "big".
    EXPECT_FALSE(PathExists(target + "/small"));
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(0, 0));
}

// Tar members of every kind: links and FIFOs are made; members that carry
// data without being files (a pax header, a GNU long name) are stepped over
// whole, and a directory or device whose size field is not 0 carries no
// data, so each line stays its member.
TEST_F(Extract, TarKindsAreMadeAndKeepStep)
{
    WriteFile(source + "/file", "file");
    ASSERT_EQ(::symlink("file", (source + "/soft").c_str()), 0);
    ASSERT_EQ(::link((source + "/file").c_str(), (source + "/hard").c_str()), 0);
    ASSERT_EQ(::mkfifo((source + "/fifo").c_str(), 0640), 0);
    // Over the 100 characters of the name field, so GNU tar puts a long name member in front of
    // this one.
    const std::string longName(120, 'n');
    WriteFile(source + "/" + longName, "long");
    WriteFile(source + "/after", "after");
    Open(Archive("links.tar", "tar --format=gnu -cf /dev/stdout file soft hard fifo " + longName +
                                  " after >"));
    Read({.keepLongNames = true});
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"file", "file"},
                                                                 {"soft@", "file"},
                                                                 {"hard", "file"},
                                                                 {"fifo|", ""},
                                                                 {longName, "long"},
                                                                 {"after", "after"}}));
    // Equal text would also fit a copy; the same inode proves a link.
    EXPECT_EQ(LStatPath(target + "/hard")->ino, LStatPath(target + "/file")->ino);
    EXPECT_EQ(LStatPath(target + "/fifo")->mode & 07777, 0640u);

    // The sizes are octal: 1750 is 1000 bytes for the directory and 12 is 10 bytes for the device,
    // yet the next header follows each at once. A reader that believed the first size would step
    // over two records and land past "next".
    const std::string withData = SealTar(TarHeader("dir/", "00000001750", '5')) +
                                 SealTar(TarHeader("x", "00000000012", '3')) +
                                 SealTar(TarHeader("next", "00000000004")) + "next" +
                                 std::string(508, '\0') + kTarEnd;
    WriteFile(dir / "data.tar", withData);
    Open(dir / "data.tar");
    ASSERT_EQ(Listing().GetCount(), 3);
    // Only the file is selected, so the device is never made and the directory has to stay absent.
    Listing().SetSel(2, true);
    Read({.selectedOnly = true});
    EXPECT_EQ(ReadFile(target + "/next"), "next");
    EXPECT_FALSE(PathExists(target + "/dir"));
}

// Builds a member of the odc format, where header, name, NUL and data follow each other without
// padding. The name size counts the NUL: "link" holding "target" gives 000005 and 00000000006.
std::string CpioOfMode(const std::string& name, const std::string& data, const std::string& mode)
{
    char namesize[8], filesize[16];
    std::snprintf(namesize, sizeof namesize, "%06o", static_cast<unsigned>(name.size() + 1));
    std::snprintf(filesize, sizeof filesize, "%011o", static_cast<unsigned>(data.size()));
    return CpioHeader(namesize, filesize, mode) + name + '\0' + data;
}

// cpio members are told apart by their file type: a symbolic link holds
// its target as its data, a FIFO is made, devices and sockets are counted
// as skipped and named at the end. A directory's data is stepped over.
TEST_F(Extract, CpioKindsComeFromTheFileType)
{
    // The leading digits of each mode give the type: 06 a block device, 12 a symbolic link, 01 a
    // FIFO, 02 a character device, 14 a socket, 04 a directory and 10 a file. "after" comes last,
    // so it is found only if the three bytes of "dirdata" were stepped over.
    const std::string cpio = CpioOfMode("blk", "", "060644") + CpioOfMode("link", "target", "120777") +
                             CpioOfMode("fifo", "", "010644") + CpioOfMode("chr", "", "020644") +
                             CpioOfMode("sock", "", "140755") + CpioOfMode("dirdata", "xyz", "040755") +
                             CpioOfMode("after", "after", "100644") + kCpioTrailer;
    WriteFile(dir / "kinds.cpio", cpio + std::string(512, '\0'));
    Open(dir / "kinds.cpio");
    ASSERT_EQ(Listing().GetCount(), 7);
    platform().ExpectMessage(NotExtracted({"blk: device", "chr: device", "sock: socket"}));
    Read();
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"link@", "target"},
                                                                 {"fifo|", ""},
                                                                 {"dirdata/", ""},
                                                                 {"after", "after"}}));
    // The link, the FIFO, the directory and the file are made; the two devices and the socket are
    // skipped, and the run still goes to its end.
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(4, 3));
}

// The end names the first twenty members it skipped and counts the rest.
TEST_F(Extract, TheEndNamesTwentySkippedMembersAndCountsTheRest)
{
    std::string cpio;
    std::vector<std::string> lines;
    for (int i = 0; i < 25; ++i) {
        const std::string name = "dev" + std::to_string(i);
        cpio += CpioOfMode(name, "", "020644");
        // Only dev0 to dev19 are expected by name; the other five appear as the number in the last
        // line of the message.
        if (i < 20)
            lines.push_back(name + ": device");
    }
    WriteFile(dir / "devices.cpio", cpio + kCpioTrailer);
    Open(dir / "devices.cpio");
    platform().ExpectMessage(NotExtracted(lines) + "\nand 5 more");
    Read();
    // The limit of twenty applies to the message only: the status text counts all 25.
    EXPECT_EQ(platform().m_statusTexts.back(), msg::FinishedCounts(0, 25));
}

}  // namespace
}  // namespace ostrel::test
