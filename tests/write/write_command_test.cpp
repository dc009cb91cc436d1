// The Write command on the scripted platform with a real file system:
// the bytes written, Create and Append, the end records, and New's Write.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

#include "resources/read_resources.h"
#include "resources/resources.h"
#include "platform/file_services.h"
#include "support/hex_diff.h"
#include "write/write_harness.h"

namespace ostrel::test {
namespace {

constexpr int64_t kTime = 852480000;  // Sun Jan  5 16:00:00 1997 UTC

// lstat describes a link itself and not its target. A failure is reported but does not stop the
// caller, which then works with a zeroed struct.
struct stat StatOf(const std::string& file)
{
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st;
}

// A header as the tar rules lay it out, with the owner of `file`.
std::string TarHeaderOf(const std::string& name, const std::string& file, unsigned mode,
                        int64_t size, int64_t mtime, bool ustar, char type = '0')
{
    const struct stat st = StatOf(file);
    std::string r(512, '\0');
    // The name goes in at offset 0 and has to fit its 100 bytes: a longer one would run on into
    // the mode field and be partly overwritten there.
    r.replace(0, name.size(), name);
    // Replaces as many bytes as the text has, so the record keeps its 512 bytes and whatever a
    // field does not fill stays zero.
    auto put = [&r](size_t at, const std::string& text) { r.replace(at, text.size(), text); };
    // Six digits and a space leave the last byte of these 8-byte fields NUL: 0644 gives "000644 "
    // and a zero byte. Owner ids above 0777777, which is 262143, do not fit this form.
    put(100, Octal(mode, 6) + " ");
    put(108, Octal(st.st_uid, 6) + " ");
    put(116, Octal(st.st_gid, 6) + " ");
    put(124, Octal(static_cast<uint64_t>(size), 11) + " ");
    put(136, Octal(static_cast<uint64_t>(mtime), 11) + " ");
    // The checksum field counts as eight blanks while the sum is taken, so it must be blank before
    // the loop below.
    put(148, "        ");
    r[156] = type;
    if (ustar) {
        // The literal is split because "\000" in one piece would be read as a single octal escape;
        // the length 8 is given because the text has a NUL within it.
        put(257, std::string("ustar\0" "00", 8));
        if (const passwd* user = ::getpwuid(st.st_uid))
            put(265, user->pw_name);
        if (const group* grp = ::getgrgid(st.st_gid))
            put(297, grp->gr_name);
        put(329, "000000 ");
        put(337, "000000 ");
    }
    unsigned sum = 0;
    // The sum needs the other fields in place, so it comes after them. Bytes are added as
    // unsigned, else one above 127 in a name could count as negative. The 12 bytes from 500 on are
    // zero and would add nothing.
    for (size_t i = 0; i < 500; ++i)
        sum += static_cast<unsigned char>(r[i]);
    put(148, Octal(sum, 6) + " ");
    // The digits and the space replaced seven of the eight blanks; the last one becomes NUL here.
    r[155] = '\0';
    return r;
}

std::string TarMemberOf(const std::string& name, const std::string& file, unsigned mode,
                        const std::string& data, int64_t mtime, bool ustar)
{
    std::string member =
        TarHeaderOf(name, file, mode, static_cast<int64_t>(data.size()), mtime, ustar);
    member += data;
    // Fills the last block with zeros: 5 bytes get 507 more, and 600 get 424 to reach 1024. The
    // outer modulo keeps empty data from getting a whole block of zeros.
    member.append((512 - data.size() % 512) % 512, '\0');
    return member;
}

// A cpio member: device 0 and the file's number in this archive as inode;
// `mode` with its file type.
std::string CpioMemberOf(const std::string& name, unsigned mode, const std::string& data,
                         int64_t mtime, unsigned number, const std::string& file)
{
    const struct stat st = StatOf(file);
    // The fields before the name make 76 bytes in all. The name's length counts its closing NUL,
    // so that of "a.txt" is stored as 000006, and nothing pads the name or the data.
    return "070707" + Octal(0, 6) + Octal(number, 6) + Octal(mode, 6) + Octal(st.st_uid, 6) +
           Octal(st.st_gid, 6) + Octal(st.st_nlink, 6) + Octal(0, 6) +
           Octal(static_cast<uint64_t>(mtime), 11) + Octal(name.size() + 1, 6) +
           Octal(data.size(), 11) + name + '\0' + data;
}

const std::string kTarEndRecords(1024, '\0');
// Octal 13 is 11, the ten characters of the name and its NUL; with the 76 bytes of fields the
// trailer is 87 bytes long, the number that the tests below count with.
const std::string kCpioTrailerMember =
    "070707" + std::string(53, '0') + "000013" + std::string(11, '0') + "TRAILER!!!" + '\0';

void MakeFile(const std::string& path, const std::string& data, unsigned mode, int64_t mtime)
{
    // The time is set after the write, which would change it. chmod gives the exact mode whatever
    // the umask. A failed ASSERT_EQ leaves this helper and not the test that called it.
    WriteFile(path, data);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    SetMtime(path, mtime);
}

// a.txt, then the directory src and in it src/empty and src/main.c: each
// directory's files before its subdirectories, a directory before its
// contents, names sorted.
class SmallTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir((src / "src").c_str(), 0755), 0);
        // Each entry has its own time, from kTime to kTime + 3, so that a time put in the wrong
        // header shows as a difference.
        MakeFile(src / "a.txt", "hello", 0644, kTime);
        MakeFile(src / "src/main.c", std::string(600, 'm'), 0755, kTime + 2);
        MakeFile(src / "src/empty", "", 0600, kTime + 1);
        // The directory's time is set last, since making a file in it changes it.
        SetMtime(src / "src", kTime + 3);
    }
    std::string A(bool ustar) { return TarMemberOf("a.txt", src / "a.txt", 0644, "hello", kTime, ustar); }
    std::string Tar(bool ustar)
    {
        // The directory has type '5', size 0 and a slash at the end of its name. The whole is 4608
        // bytes: 1024 for a.txt, 512 each for src/ and src/empty, 1536 for src/main.c and 1024 of
        // end records.
        return A(ustar) + TarHeaderOf("src/", src / "src", 0755, 0, kTime + 3, ustar, '5') +
               TarMemberOf("src/empty", src / "src/empty", 0600, "", kTime + 1, ustar) +
               TarMemberOf("src/main.c", src / "src/main.c", 0755, std::string(600, 'm'), kTime + 2,
                           ustar) +
               kTarEndRecords;
    }
    std::string Cpio()
    {
        // Modes carry the file type here, 0100000 for a file and 040000 for a directory, and the
        // numbers 1 to 4 follow the order in the archive. The directory's name has no slash.
        return CpioMemberOf("a.txt", 0100644, "hello", kTime, 1, src / "a.txt") +
               CpioMemberOf("src", 040755, "", kTime + 3, 2, src / "src") +
               CpioMemberOf("src/empty", 0100600, "", kTime + 1, 3, src / "src/empty") +
               CpioMemberOf("src/main.c", 0100755, std::string(600, 'm'), kTime + 2, 4,
                            src / "src/main.c") +
               kCpioTrailerMember;
    }
    static std::vector<std::string> Members(int format)
    {
        return {"a.txt", format == IDC_WRITE_CPIO ? "src" : "src/", "src/empty", "src/main.c"};
    }

    TempDir src;
    TempDir out;
    WriteHarness h;
};

TEST_F(SmallTree, CreateWritesTheBytesOfEachFormat)
{
    const std::pair<int, std::string> cases[] = {
        {IDC_WRITE_USTAR, Tar(true)}, {IDC_WRITE_TAR, Tar(false)}, {IDC_WRITE_CPIO, Cpio()}};
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(format);
        const std::string archive = out / ("a" + std::to_string(format));
        h.New(archive, {.directory = src.Path(), .format = format});
        EXPECT_EQ(HexDiff(ReadFile(archive), expected), "");
        EXPECT_EQ(h.Names(), Members(format));
        EXPECT_EQ(h.platform.m_statusTexts.back(), "Finished");
    }
}

TEST_F(SmallTree, CpioOfOneSmallFileHasNoPadding)
{
    const std::string archive = out / "one.cpio";
    h.New(archive, {.directory = src.Path(), .files = "a.txt", .format = IDC_WRITE_CPIO});
    // The fields take 76 bytes, "a.txt" and its NUL 6, the data 5 and the trailer 87. That makes
    // 174, where a fill to whole blocks would give 512.
    EXPECT_EQ(ReadFile(archive).size(), 76u + 6 + 5 + 87);
}

TEST_F(SmallTree, AppendAddsBehindTheMembersAndEndsAfresh)
{
    const std::string main(600, 'm');
    const std::string tarAdded =
        A(true) + TarMemberOf("src/main.c", src / "src/main.c", 0755, main, kTime + 2, true);
    // Numbered after the members already there.
    const std::string cpioAdded =
        CpioMemberOf("a.txt", 0100644, "hello", kTime, 5, src / "a.txt") +
        CpioMemberOf("src/main.c", 0100755, main, kTime + 2, 6, src / "src/main.c");
    // Each expected archive is the old one without its end, then the new members, then a new end:
    // 1024 bytes are cut from the tar archive and 87 from the cpio one.
    const std::string tar = Tar(true), cpio = Cpio();
    const std::pair<int, std::string> cases[] = {
        {IDC_WRITE_USTAR, tar.substr(0, tar.size() - 1024) + tarAdded + kTarEndRecords},
        {IDC_WRITE_CPIO, cpio.substr(0, cpio.size() - 87) + cpioAdded + kCpioTrailerMember},
    };
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(format);
        const std::string archive = out / ("a" + std::to_string(format));
        h.New(archive, {.directory = src.Path(), .format = format});
        // The patterns are held against the name without its folders, so main.c is found within
        // src; src itself matches neither and is not added again, which is why both expected texts
        // lack it.
        h.Write({.directory = src.Path(), .files = "a.txt main.c", .append = true});
        EXPECT_EQ(HexDiff(ReadFile(archive), expected), "");
        std::vector<std::string> names = Members(format);
        names.insert(names.end(), {"a.txt", "src/main.c"});
        EXPECT_EQ(h.Names(), names);
    }
}

// The lines after each Append are those a listing afresh gives, also where
// a pax global record before the end bears on the new members.
TEST_F(SmallTree, AppendsInARowListWhatAListingAfreshShows)
{
    TempDir more;
    MakeFile(more / "x", "first", 0644, kTime);
    MakeFile(more / "y", "second", 0644, kTime);
    // The -1 stands for an archive that GNU tar makes: its --pax-option with a plain = puts the
    // path record into a global header.
    const std::pair<std::string, int> cases[] = {
        {"u.tar", IDC_WRITE_USTAR}, {"c.cpio", IDC_WRITE_CPIO}, {"g.tar", -1}};
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(name);
        const std::string archive = out / name;
        if (format < 0) {
            ASSERT_EQ(RunIn(src.Path(), "tar --format=pax --pax-option=path=kept -cf " + Quote(archive) +
                                            " a.txt"),
                      0);
            h.Open(archive);
        } else {
            h.New(archive, {.directory = src.Path(), .format = format});
        }
        for (const char* file : {"x", "y"}) {
            h.Write({.directory = more.Path(), .files = file, .append = true});
            // The lines are taken before the archive is closed, and opening it again builds the
            // list from the file. The second file is then appended to the reopened archive.
            const std::vector<std::string> lines = h.Lines();
            h.Doc().OnCloseArchive();
            h.Open(archive);
            EXPECT_EQ(h.Lines(), lines) << file;
        }
        // Four members of the tree, or the single a.txt, and the two appended; the global record
        // has no line of its own.
        EXPECT_EQ(h.Lines().size(), format < 0 ? 3u : 6u);
    }
}

TEST_F(SmallTree, AppendToAnArchiveChangedSinceItWasListedWritesNothing)
{
    const std::string archive = out / "a.tar";
    h.New(archive, {.directory = src.Path(), .files = "a.txt", .format = IDC_WRITE_USTAR});
    // Another program adds a member behind the listing's back.
    const std::string grown = Tar(true);
    // The listing still knows one member, while the file now holds four. An Append at the place
    // where the listing saw the end would write over the three added since.
    WriteFile(archive, grown);
    h.platform.ExpectMessage(msg::kArchiveChanged);
    h.Write({.directory = src.Path(), .files = "a.txt", .append = true});
    EXPECT_EQ(HexDiff(ReadFile(archive), grown), "");
    // The list now shows all four, so it was read anew after the message.
    EXPECT_EQ(h.Names(), Members(IDC_WRITE_USTAR));
}

TEST_F(SmallTree, AppendKeepsTheArchivesFormat)
{
    const std::string archive = out / "u.tar";
    h.New(archive, {.directory = src.Path(), .files = "a.txt", .format = IDC_WRITE_USTAR});
    // The old tar format is chosen here, but both members come out with ustar headers: Append goes
    // by the archive.
    h.Write({.directory = src.Path(), .files = "a.txt", .format = IDC_WRITE_TAR, .append = true});
    EXPECT_EQ(HexDiff(ReadFile(archive), A(true) + A(true) + kTarEndRecords), "");
    EXPECT_EQ(h.Doc().m_nArchiveType, ARCHIVE_USTAR);
}

TEST_F(SmallTree, AppendOfNothingLeavesTheArchiveAsItWas)
{
    const std::string archive = out / "a.tar";
    h.New(archive, {.directory = src.Path(), .format = IDC_WRITE_USTAR});
    h.Write({.directory = src.Path(), .files = "*.none", .append = true});
    EXPECT_EQ(HexDiff(ReadFile(archive), Tar(true)), "");
    EXPECT_EQ(h.Names().size(), 4u);
}

TEST_F(SmallTree, CreateOfNothingOverMembersLeavesThemAlone)
{
    const std::string archive = out / "a.tar";
    h.New(archive, {.directory = src.Path(), .format = IDC_WRITE_USTAR});
    ExpectReplaceQuestion(h);
    h.platform.ExpectMessage("No files written to archive");
    // The question comes first and the search finds nothing after it, so both messages are
    // expected. The cpio format chosen is not taken over either, as no new archive came to be.
    h.Write({.directory = src.Path(), .files = "*.none", .format = IDC_WRITE_CPIO});
    EXPECT_EQ(HexDiff(ReadFile(archive), Tar(true)), "");
    EXPECT_EQ(h.Doc().m_nArchiveType, ARCHIVE_USTAR);
    EXPECT_EQ(h.Names().size(), 4u);
}

// A Create over the open archive's members asks first, No being the safe
// answer: No shows the dialog again, where Cancel leaves the archive byte
// for byte and Append asks nothing; Yes puts the new archive in its place.
TEST_F(SmallTree, CreateOverMembersAsksBeforeReplacingThem)
{
    const std::string archive = out / "a.tar";
    h.New(archive, {.directory = src.Path(), .format = IDC_WRITE_USTAR});
    const std::string written = ReadFile(archive);
    const WriteOptions createA{.directory = src.Path(), .files = "a.txt"};

    h.platform.ExpectMessage("Replace the 4 members of " + archive + " with a new archive?", IDNO);
    h.platform.ExpectDialog(IDD_WRITE, FillWriteDialog(createA));
    h.platform.ExpectDialog(IDD_WRITE, [](ScriptedDialog& d) { d.Press(IDCANCEL); });
    h.app.DispatchCommand(ID_ACTIONS_WRITE);
    ASSERT_EQ(h.platform.m_messageTypes.size(), 1u);
    EXPECT_EQ(h.platform.m_messageTypes.back(), MsgType::YesNoDefaultNo);
    EXPECT_EQ(ReadFile(archive), written);
    EXPECT_EQ(h.Names().size(), 4u);

    h.platform.ExpectMessage("Replace the 4 members of " + archive + " with a new archive?", IDNO);
    h.platform.ExpectDialog(IDD_WRITE, FillWriteDialog(createA));
    // A single question is queued for two dialogs: the Append chosen in the second one must not
    // ask.
    h.platform.ExpectDialog(IDD_WRITE, FillWriteDialog({.directory = src.Path(), .files = "a.txt",
                                                        .append = true}));
    h.app.DispatchCommand(ID_ACTIONS_WRITE);
    const std::string appended = written.substr(0, written.size() - kTarEndRecords.size()) + A(true) +
                                 kTarEndRecords;
    EXPECT_EQ(HexDiff(ReadFile(archive), appended), "");
    EXPECT_EQ(h.Names().size(), 5u);

    // The count is that of the list at this moment, the four members and the one just appended.
    h.platform.ExpectMessage("Replace the 5 members of " + archive + " with a new archive?", IDYES);
    h.Write(createA);
    EXPECT_EQ(HexDiff(ReadFile(archive), A(true) + kTarEndRecords), "");
    EXPECT_EQ(h.Names(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(h.platform.m_messages.size(), 3u);
}

TEST_F(SmallTree, WriteOfNothingRemovesAnArchiveWithoutMembers)
{
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        const std::string archive = out / "zeros.tar";
        WriteFile(archive, std::string(10240, '\0'));  // opens as an old tar archive, empty
        h.Open(archive);
        h.platform.ExpectMessage("No files written to archive");
        h.Write({.directory = src.Path(), .files = "*.none", .append = append});
        EXPECT_FALSE(PathExists(archive));
        EXPECT_TRUE(h.Lines().empty());
        // The document still names the archive although its file is gone; it is closed before the
        // next round makes and opens a new one.
        EXPECT_EQ(h.Doc().m_strArchive, archive);
        h.app.DispatchCommand(ID_FILE_CLOSEARCHIVE);
    }
}

TEST_F(SmallTree, NewThatWritesNothingRemovesTheFileItMade)
{
    const std::string archive = out / "new.tar";
    // New makes the file before the Write runs, so a Write that adds no member has to take it away
    // again.
    h.platform.ExpectMessage("No files written to archive");
    h.New(archive, {.directory = src.Path(), .files = "*.none"});
    EXPECT_FALSE(PathExists(archive));
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
}

TEST_F(SmallTree, CancelAfterNewRemovesTheFileNewMade)
{
    const std::string archive = out / "new.tar";
    h.platform.ExpectNewArchive(FileChoice{archive, "new.tar"});
    // The command makes the file and posts the Write; the dialog comes when RunPosted runs it,
    // which is why it is expected after the check of the empty file.
    h.app.DispatchCommand(ID_FILE_NEW);
    EXPECT_EQ(ReadFile(archive), "");
    h.platform.ExpectDialog(IDD_WRITE, [](ScriptedDialog& d) { d.Press(IDCANCEL); });
    h.platform.RunPosted(h.app);
    EXPECT_FALSE(PathExists(archive));
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");
    EXPECT_FALSE(h.Enabled(ID_ACTIONS_WRITE));
}

// The old archive stays byte for byte until the queued Write completes.
TEST_F(SmallTree, NewOverAnArchiveKeepsItUntilTheWriteCompletes)
{
    const std::string archive = out / "old.tar";
    // The four bytes after the end records belong to no member, so their loss would show that the
    // file had been written again.
    const std::string old = Tar(true) + "tail";
    WriteFile(archive, old);
    ASSERT_EQ(::chmod(archive.c_str(), 0640), 0);

    h.platform.ExpectNewArchive(FileChoice{archive, "old.tar"});
    h.app.DispatchCommand(ID_FILE_NEW);
    EXPECT_EQ(ReadFile(archive), old);
    // The old file has four members, yet the list is empty: New does not show what it is going to
    // replace.
    EXPECT_TRUE(h.Lines().empty());
    h.platform.ExpectDialog(IDD_WRITE, [](ScriptedDialog& d) { d.Press(IDCANCEL); });
    h.platform.RunPosted(h.app);
    EXPECT_EQ(ReadFile(archive), old);
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");

    h.platform.ExpectMessage("No files written to archive");
    // Nothing to write leaves the old file in place, where a file that New made itself would be
    // removed.
    h.New(archive, {.directory = src.Path(), .files = "*.none"});
    EXPECT_EQ(ReadFile(archive), old);
    EXPECT_EQ(h.Doc().GetTitle(), "[No Archive]");

    // Append makes a new archive too: the old file is no part of it.
    h.New(archive, {.directory = src.Path(), .files = "a.txt", .append = true});
    EXPECT_EQ(HexDiff(ReadFile(archive), A(true) + kTarEndRecords), "");
    EXPECT_EQ(h.Doc().GetTitle(), "old.tar");
    EXPECT_EQ(h.Names(), std::vector<std::string>{"a.txt"});
    // The contents are new by now, but the mode must be the 0640 set above. The mask drops the
    // file type from st_mode and keeps the permission bits.
    struct stat st {};
    ASSERT_EQ(::stat(archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the archive keeps its permissions";
}

TEST_F(SmallTree, CancelLeavesAnOpenArchiveAlone)
{
    const std::string archive = out / "a.tar";
    h.New(archive, {.directory = src.Path()});
    h.platform.ExpectDialog(IDD_WRITE, [](ScriptedDialog& d) { d.Press(IDCANCEL); });
    h.app.DispatchCommand(ID_ACTIONS_WRITE);
    EXPECT_EQ(HexDiff(ReadFile(archive), Tar(true)), "");
    EXPECT_EQ(h.Doc().m_strArchive, archive);
    EXPECT_EQ(h.Names().size(), 4u);
}

TEST_F(SmallTree, AReadOnlyArchiveIsNotWritten)
{
    const std::string archive = out / "a.tar";
    h.New(archive, {.directory = src.Path()});
    // The folder stays writable, so the refusal comes from the mode of the file itself. Append
    // fails when it opens the archive; Create asks first and fails after the answer, with another
    // text.
    ASSERT_EQ(::chmod(archive.c_str(), 0444), 0);
    h.platform.ExpectMessage(msg::CantOpen(archive, EACCES));
    h.Write({.directory = src.Path(), .append = true});
    ExpectReplaceQuestion(h);
    h.platform.ExpectMessage(msg::CantCreate(archive, EACCES));
    h.Write({.directory = src.Path()});
    EXPECT_EQ(HexDiff(ReadFile(archive), Tar(true)), "");
}

TEST_F(SmallTree, DialogStartsFromItsDefaults)
{
    const std::string archive = out / "a.cpio";
    h.New(archive, {.directory = src.Path(), .files = "a.txt", .format = IDC_WRITE_CPIO});
    // The directory field starts from the current directory, so the test moves to a known one
    // before the dialog opens.
    ASSERT_TRUE(ChangeDir(out.Path()));
    h.platform.ExpectDialog(IDD_WRITE, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(IDC_WRITE_DIRECTORY), out.Path());
        EXPECT_EQ(d.Text(IDC_WRITE_FILES), "*.*");
        EXPECT_EQ(d.Text(IDC_WRITE_MTIME), "Any");
        EXPECT_EQ(d.Text(IDC_WRITE_SIZE), "Any");
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_DESCEND), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_CPIO), 1);  // the archive's format
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_USTAR), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_CREATE), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_APPEND), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_WRITE_LOG), 1);
        d.Press(IDCANCEL);
    });
    h.app.DispatchCommand(ID_ACTIONS_WRITE);
}

TEST_F(SmallTree, SourceDirectoryIsTakenAsTyped)
{
    const std::string archive = out / "a.tar";
    h.New(archive, {.directory = src.Path() + "/", .files = "a.txt"});
    // The slash typed at the end is dropped from the directory that is kept.
    EXPECT_EQ(h.Doc().m_strDirectory, src.Path());
    EXPECT_EQ(h.Names(), std::vector<std::string>{"a.txt"});

    // A directory that cannot be entered brings the dialog back, with its defaults.
    const std::string here = GetCurrentDir().value();
    h.platform.ExpectDialog(IDD_WRITE, FillWriteDialog({.directory = src / "nowhere"}));
    // The / binds more tightly than the +, so the path is joined before the message is put
    // together.
    h.platform.ExpectMessage("Cant access specified directory\n" + src / "nowhere" +
                             ": No such file or directory");
    h.platform.ExpectDialog(IDD_WRITE, [&](ScriptedDialog& d) {
        // The field shows the current directory again and not the one typed.
        EXPECT_EQ(d.Text(IDC_WRITE_DIRECTORY), here);
        EXPECT_EQ(d.Text(IDC_WRITE_FILES), "*.*");
        d.Press(IDCANCEL);
    });
    h.app.DispatchCommand(ID_ACTIONS_WRITE);
    EXPECT_EQ(h.Names(), std::vector<std::string>{"a.txt"});
}

TEST_F(SmallTree, BrowseChoosesTheSourceDirectory)
{
    h.Doc().m_bVerbose = 0;
    h.platform.ExpectDialog(IDD_WRITE, [&](ScriptedDialog& d) {
        d.Type(IDC_WRITE_DIRECTORY, src / "nowhere");
        // The message is queued within the dialog's function, right before the press that brings
        // it up. A Browse that fails leaves the typed text as it is and the dialog open.
        h.platform.ExpectMessage("Cant access specified directory\n" + src / "nowhere" +
                                 ": No such file or directory");
        d.Press(IDC_WRITE_BROWSE);
        EXPECT_EQ(d.Text(IDC_WRITE_DIRECTORY), src / "nowhere");
        d.Type(IDC_WRITE_DIRECTORY, src.Path());
        h.platform.ExpectDialog(IDD_BROWSE, [&](ScriptedDialog& b) {
            EXPECT_EQ(b.Text(IDC_CURRENT_DIR), src.Path());
            const auto& lines = static_cast<FakeListBox*>(b.ListBox(IDC_DIRS))->Lines();
            EXPECT_EQ(lines, (std::vector<std::string>{"[..]", "[src]"}));
            b.DoubleClick(IDC_DIRS, 1);
            b.Press(IDOK);
        });
        d.Press(IDC_WRITE_BROWSE);
        EXPECT_EQ(d.Text(IDC_WRITE_DIRECTORY), src / "src");
        d.Press(IDOK);
    });
    h.platform.ExpectNewArchive(FileChoice{out / "b.tar", "b.tar"});
    h.app.DispatchCommand(ID_FILE_NEW);
    h.platform.RunPosted(h.app);
    // Names count from the chosen folder, so they have no src/ before them.
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"empty", "main.c"}));
}

TEST_F(SmallTree, WriteGoesBackToTheDirectoryItStartedIn)
{
    // The test starts in a folder other than the source, otherwise a Write that stayed in the
    // source would go unnoticed.
    ASSERT_TRUE(ChangeDir(out.Path()));
    h.New(out / "a.tar", {.directory = src.Path()});
    EXPECT_EQ(GetCurrentDir(), out.Path());
}

TEST_F(SmallTree, CriteriaChooseTheFiles)
{
    SetMtime(src / "src/main.c", 0);  // 1970: older than any day count
    const std::string dir = src.Path();
    // The files have 5, 0 and 600 bytes: "+10" takes the 600, "<6" takes 5 and 0, and "5" takes
    // the exact size. The times lie in 1997 but for that of src/main.c, so ">20000" days takes
    // that file alone and "-1" takes none. Without descending, size 0 finds nothing, as src/empty
    // is not reached.
    const std::pair<WriteOptions, std::vector<std::string>> cases[] = {
        // A directory passes the criteria as a file would: src's size is its
        // directory's, some kilobytes; its files are written either way.
        {{.directory = dir, .size = "+10"}, {"src/", "src/main.c"}},
        {{.directory = dir, .size = "<6"}, {"a.txt", "src/empty"}},
        {{.directory = dir, .size = "5"}, {"a.txt"}},
        {{.directory = dir, .mtime = "+7"}, {"a.txt", "src/", "src/empty", "src/main.c"}},
        {{.directory = dir, .mtime = ">20000"}, {"src/main.c"}},
        {{.directory = dir, .mtime = "-1"}, {}},
        {{.directory = dir, .size = "0", .descend = false}, {}},
    };
    for (const auto& [options, names] : cases) {
        SCOPED_TRACE(options.size + " " + options.mtime);
        if (names.empty())
            h.platform.ExpectMessage("No files written to archive");
        h.New(out / "c.tar", options);
        // After a Write without members New leaves no archive open, so there is no list to
        // compare.
        if (!names.empty()) {
            EXPECT_EQ(h.Names(), names);
        }
    }
}

// Links are stored, never followed; hidden files and directories are
// gathered like any other.
TEST(Write, NamesKeepTheirCaseAndOnlyRealDirectoriesAreEntered)
{
    TempDir src, out;
    for (const char* sub : {"Doc", "Doc/Old", ".git", "zeta"})
        ASSERT_EQ(::mkdir((src / sub).c_str(), 0755), 0);
    for (const char* file : {"README.TXT", "Makefile", "makefile", "Doc/Old/Note.Txt",
                             "Doc/b", ".git/config", "zeta/z", "locked"})
        WriteFile(src / file, file);
    ASSERT_EQ(::chmod((src / "locked").c_str(), 0444), 0);
    ASSERT_EQ(::symlink("Doc", (src / "link").c_str()), 0);
    ASSERT_EQ(::symlink("README.TXT", (src / "readme.lnk").c_str()), 0);
    ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0644), 0);
    WriteHarness h;
    h.Doc().m_bVerbose = 0;
    h.New(out / "a.tar", {.directory = src.Path()});
    // Capitals sort before small letters and a dot before both, so .git comes before Doc. No line
    // begins with link/, though link leads to Doc.
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"Makefile", "README.TXT", "link", "locked",
                                                   "makefile", "pipe", "readme.lnk", ".git/",
                                                   ".git/config", "Doc/", "Doc/b", "Doc/Old/",
                                                   "Doc/Old/Note.Txt", "zeta/", "zeta/z"}));
    // The archive keeps each name as the file has it.
    const std::string bytes = ReadFile(out / "a.tar");
    for (const char* name : {"Makefile", "makefile", "README.TXT", "Doc/Old/Note.Txt"})
        EXPECT_NE(bytes.find(name), std::string::npos) << name;
    // Makefile and README.TXT take 1024 bytes each, a header and one block, and link is a header
    // alone, so the header of locked starts at 2560; its mode is 100 bytes further on.
    EXPECT_EQ(bytes.substr(2 * 1024 + 512 + 100, 7), "000444 ") << "read-only mode";
}

// Files the search found regular and that change before their turn are
// stored as they are by then: a link as a link, a FIFO as a FIFO, a removed
// one not at all.
TEST(Write, FilesChangedSinceTheSearchAreStoredAsTheyAreThen)
{
    TempDir src, out;
    // The progress shown after sixteen members changes the files after them.
    for (int i = 0; i < 16; ++i)
        WriteFile(src / ("a" + std::to_string(10 + i)), "a");
    for (const char* name : {"b_fifo", "b_gone", "b_link"})
        WriteFile(src / name, name);
    WriteHarness h;
    h.Doc().m_bVerbose = 0;
    bool changed = false;
    h.platform.m_onProgress = [&](int64_t, int64_t) {
        // The progress may be shown again; exchange sets the flag and returns its old value, so
        // the files are changed once.
        if (std::exchange(changed, true))
            return;
        for (const char* name : {"b_fifo", "b_gone", "b_link"})
            ASSERT_EQ(::unlink((src / name).c_str()), 0);
        ASSERT_EQ(::mkfifo((src / "b_fifo").c_str(), 0644), 0);
        ASSERT_EQ(::symlink("a10", (src / "b_link").c_str()), 0);
    };
    h.New(out / "a.tar", {.directory = src.Path()});
    // Were no progress shown, the files would be stored unchanged and the checks below would mean
    // nothing.
    ASSERT_TRUE(changed);
    const std::vector<std::string> lines = h.Lines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"b_fifo", "b_link"}));
    // The 16 files and the two made anew are 18; b_gone has no line.
    EXPECT_EQ(lines.size(), 18u);
    // The letter at the start of tar's line is the type stored in the header: p for a FIFO, l for
    // a link.
    EXPECT_EQ(RunIn(out.Path(), "tar -tvf a.tar b_fifo | grep -q '^p'"), 0);
    EXPECT_EQ(RunIn(out.Path(), "tar -tvf a.tar b_link | grep -q '^l.* -> a10$'"), 0);
}

TEST(Write, TheArchiveIsNeverWrittenIntoItself)
{
    TempDir src;
    WriteFile(src / "a", "a");
    WriteHarness h;
    h.Doc().m_bVerbose = 0;
    // The archive lies in the very folder that is searched, so New, Append and Create must each
    // leave it out. Append would otherwise take in the file it is adding to.
    h.New(src / "self.tar", {.directory = src.Path()});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"a"});
    h.Write({.directory = src.Path(), .append = true});
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"a", "a"}));
    ExpectReplaceQuestion(h);
    h.Write({.directory = src.Path()});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"a"});
}

TEST(Write, FilesAHeaderCannotHoldAreLeftOutWithAMessage)
{
    TempDir src, out;
    std::string deep = src.Path();
    std::string member;
    // Four folders with 30 letters and a slash give 124 characters, and "long" makes 128. That is
    // past the 100 of the old tar name field but within ustar, which splits a name at a slash into
    // prefix and name.
    for (int i = 0; i < 4; ++i) {
        const std::string part = std::string(30, static_cast<char>('a' + i));
        deep += "/" + part;
        member += part + "/";
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    WriteFile(deep + "/long", "x");
    WriteFile(src / "short", "x");
    WriteFile(src / "TRAILER!!!", "x");
    WriteHarness h;
    h.Doc().m_bVerbose = 0;
    // The directories match no pattern: only the files are members.
    const std::string files = "short long TRAILER!!!";
    h.platform.ExpectMessage("tar: filename > 100 characters.: " + member + "long");
    h.New(out / "old.tar", {.directory = src.Path(), .files = files, .format = IDC_WRITE_TAR});
    // The long name was asked for before TRAILER!!! but comes behind it where it is stored, as a
    // folder's own files go before those of its subfolders. In tar the name TRAILER!!! is like any
    // other.
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"short", "TRAILER!!!"}));

    h.New(out / "new.tar", {.directory = src.Path(), .files = files, .format = IDC_WRITE_USTAR});
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"short", "TRAILER!!!", member + "long"}));

    // The cpio format has no trouble with 128 characters, but a member with the trailer's name
    // would end the archive for a reader, so that is the one left out here.
    h.platform.ExpectMessage(
        "TRAILER!!! ends a cpio archive and cannot be a member name; left out: TRAILER!!!");
    h.New(out / "a.cpio", {.directory = src.Path(), .files = files, .format = IDC_WRITE_CPIO});
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"short", member + "long"}));
}

// GNU cpio makes a member with more than one link a link to an earlier
// member of the same device and inode, and drops its data.
TEST(Write, CpioGivesEachFileItsOwnNumberAndLinksShareOne)
{
    TempDir src, more, out;
    WriteFile(src / "a", "first");
    WriteFile(src / "c", "other");
    // b is a second link to a's file, so both have number 1, and c has 2; x and y share 3 and z
    // has 4, counted on over two Appends. Numbers that began again at 1 would make x a link to a
    // when GNU cpio unpacks them.
    ASSERT_EQ(::link((src / "a").c_str(), (src / "b").c_str()), 0);
    WriteFile(more / "x", "appended");
    ASSERT_EQ(::link((more / "x").c_str(), (more / "y").c_str()), 0);
    WriteHarness h;
    h.New(out / "a.cpio", {.directory = src.Path(), .format = IDC_WRITE_CPIO});
    h.Write({.directory = more.Path(), .append = true});  // numbered after the members there
    TempDir last;
    WriteFile(last / "z", "again");
    h.Write({.directory = last.Path(), .append = true});  // and after the last Append's
    const std::string bytes = ReadFile(out / "a.cpio");
    std::vector<std::string> identities;  // device and inode fields of each member
    // Walks from header to header: the name's length is at 59 and the data's at 65, both octal.
    // For c the step is 76 + 2 + 5 = 83 bytes. The trailer is visited too and gives the last,
    // all-zero entry.
    for (size_t at = 0; at + 76 <= bytes.size(); ) {
        identities.push_back(bytes.substr(at + 6, 12));
        const size_t namesize = std::stoul(bytes.substr(at + 59, 6), nullptr, 8);
        const size_t filesize = std::stoul(bytes.substr(at + 65, 11), nullptr, 8);
        at += 76 + namesize + filesize;
    }
    EXPECT_EQ(identities, (std::vector<std::string>{"000000000001", "000000000001", "000000000002",
                                                    "000000000003", "000000000003",
                                                    "000000000004", "000000000000"}));
    TempDir into;
    ASSERT_EQ(RunIn(into.Path(), "cpio --quiet -i < " + Quote(out / "a.cpio")), 0);
    for (const auto& [name, data] : {std::pair{"a", "first"}, {"b", "first"}, {"c", "other"},
                                     {"x", "appended"}, {"y", "appended"}, {"z", "again"}})
        EXPECT_EQ(ReadFile(into / name), data) << name;
}


// New starts the dialog with the compression the name asks for; a Create
// writes it, and the archive lists as the members it holds.
// A compression chosen that the name does not say renames the new archive
// before it is written, so that no name says other data than its file's.
TEST(Write, AChosenCompressionGivesTheArchiveItsName)
{
    TempDir src, out;
    WriteFile(src / "a.txt", "hello");
    const struct {
        const char* named;
        int compression;
        const char* made;
        const char* undo;
    } cases[] = {
        {"big2.tar", IDC_WRITE_GZIP, "big2.tar.gz", "gzip -dc"},
        {"big2.tar.xz", IDC_WRITE_ZSTD, "big2.tar.zst", "zstd -dcq"},
        {"big2.tgz", IDC_WRITE_NONE, "big2.tar", "cat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        WriteHarness h;
        h.Doc().m_bVerbose = 0;
        h.New(out / c.named, {.directory = src.Path(), .compression = c.compression});
        EXPECT_EQ(h.Doc().GetTitle(), c.made);
        EXPECT_EQ(h.Doc().m_strArchive, out / c.made);
        EXPECT_FALSE(PathExists(out / c.named)) << "New's empty file goes with its name";
        // The gzip and zstd tools fail on data of another kind, so in those cases the listing
        // comes out right only if the file is compressed as its new name says.
        EXPECT_EQ(RunIn(out.Path(), std::string(c.undo) + " < " + c.made + " | tar -tf - > listed"), 0);
        EXPECT_EQ(ReadFile(out / "listed"), "a.txt\n");
        RemoveTree(out / c.made);
    }

    // A Create over the open archive leaves it and writes the new name; a
    // file that has that name is replaced only when the user says so.
    ASSERT_EQ(RunIn(src.Path(), "tar -cf " + Quote(out / "open.tar") + " a.txt"), 0);
    const std::string open = ReadFile(out / "open.tar");
    // The gzip Create writes open.tar.gz, where another file is in the way. No keeps that file and
    // Yes replaces it; either way open.tar keeps the bytes read above, although its members are
    // the ones listed.
    WriteFile(out / "open.tar.gz", "someone's file");
    WriteHarness h;
    h.Open(out / "open.tar");
    h.platform.ExpectMessage(out / "open.tar.gz exists already. Replace it?", IDNO);
    h.platform.ExpectDialog(IDD_WRITE, [](ScriptedDialog& d) { d.Press(IDCANCEL); });
    h.Write({.directory = src.Path(), .compression = IDC_WRITE_GZIP});
    EXPECT_EQ(ReadFile(out / "open.tar.gz"), "someone's file");
    h.platform.ExpectMessage(out / "open.tar.gz exists already. Replace it?", IDYES);
    h.Write({.directory = src.Path(), .compression = IDC_WRITE_GZIP});
    EXPECT_EQ(ReadFile(out / "open.tar"), open);
    EXPECT_EQ(h.Doc().GetTitle(), "open.tar.gz");
    EXPECT_EQ(RunIn(out.Path(), "gzip -t open.tar.gz"), 0);
}

TEST(Write, ANewArchiveIsCompressedAsItsNameSays)
{
    TempDir src, out;
    WriteFile(src / "a.txt", "hello");
    const struct {
        const char* name;
        int format;
        const char* undo;
    } cases[] = {
        {"a.tar.gz", IDC_WRITE_USTAR, "gzip -dc"},
        {"a.tbz2", IDC_WRITE_USTAR, "bzip2 -dc"},
        {"a.tar.xz", IDC_WRITE_PAX, "xz -dc"},
        {"a.cpio.zst", IDC_WRITE_CPIO, "zstd -dcq"},
        {"a.tar", IDC_WRITE_USTAR, "cat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHarness h;
        h.Doc().m_bVerbose = 0;
        // No compression is passed on, so the ending of the name decides it: .tbz2 and .cpio.zst
        // count as well as .tar.gz.
        h.New(out / c.name, {.directory = src.Path(), .format = c.format});
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"a.txt"});
        const std::string list = c.format == IDC_WRITE_CPIO ? " | cpio --quiet -it" : " | tar -tf -";
        // One outside tool undoes the compression and another reads the list, so the file is
        // judged without the program's own reader.
        EXPECT_EQ(RunIn(out.Path(), std::string(c.undo) + " < " + Quote(out / c.name) + list +
                                        " > listed"),
                  0);
        EXPECT_EQ(ReadFile(out / "listed"), "a.txt\n");
        // Append writes the archive afresh, compressed as it was.
        h.Write({.directory = src.Path(), .append = true});
        EXPECT_EQ(h.Lines(), (std::vector<std::string>{"a.txt", "a.txt"}));
        EXPECT_EQ(RunIn(out.Path(), std::string(c.undo) + " < " + Quote(out / c.name) + list +
                                        " > listed"),
                  0);
        EXPECT_EQ(ReadFile(out / "listed"), "a.txt\na.txt\n");
    }
}


// The listing that ends a compressed Create is read from what the Write
// recorded of it: it is the listing that opening the archive gives. A Read
// after it, which takes up a gzip file at the writer's restart points,
// gives every file.
TEST(Write, ACompressedCreateListsAndReadsAsTheArchiveOpened)
{
    TempDir src, out;
    WriteFile(src / "empty", "");
    WriteFile(src / "small.txt", "hello");
    std::string big;
    for (uint32_t x = 1; big.size() < (12u << 20);) {
        // The numbers are the same in each run: unsigned arithmetic wraps at 32 bits, and from 1
        // the first value is 1103527590. A number divisible by 7 ends the line. The text stops
        // growing at 12 MiB or a few bytes past it.
        x = x * 1103515245 + 12345;
        big += std::to_string(x) + (x % 7 ? " " : "\n");
    }
    WriteFile(src / "big.txt", big);
    MakeDir(src / "sub");
    MakeDir(src / "sub/deeper");
    // The folders' 11 characters and 95 more make 106, so the ustar cases have to split the name.
    WriteFile(src / ("sub/deeper/" + std::string(95, 'n')), "a name past 100 bytes");
    ASSERT_EQ(::symlink("small.txt", (src / "link").c_str()), 0);
    const struct {
        const char* name;
        int format;
    } cases[] = {
        {"a.tar.gz", IDC_WRITE_USTAR},
        {"a.tar.zst", IDC_WRITE_PAX},
        {"a.cpio.bz2", IDC_WRITE_CPIO},
        {"a.tar.xz", IDC_WRITE_USTAR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = out / c.name;
        WriteHarness h;
        h.New(archive, {.directory = src.Path(), .format = c.format});
        ASSERT_EQ(h.Lines().size(), 7u);
        TempDir into;
        h.ReadAllInto(into.Path());
        // With --no-dereference links are compared as links, so one read back as a copy of
        // small.txt would count as a difference.
        EXPECT_EQ(RunIn(out.Path(), "diff -r --no-dereference " + Quote(src.Path()) + " " + Quote(into.Path())), 0);
        // A second harness has no record of the Write, so its lines come from the archive file
        // itself.
        WriteHarness opened;
        opened.Open(archive);
        EXPECT_EQ(h.Lines(), opened.Lines());
    }
}

// What no format holds, or a format's field cannot: a message each and a
// line in the log, and the other files are written. An owner past six
// octal digits fits ustar's seven.
TEST(Write, DevicesSocketsAndWideOwnersAreLeftOutWithAMessageAndALogLine)
{
    TempDir src, out;
    WriteFile(src / "plain", "p");
    WriteFile(src / "wide", "w");
    // The owner 262144 is 1000000 in octal, one digit more than the cpio field has. Giving a file
    // to another owner and making a device both need privileges.
    if (::chown((src / "wide").c_str(), 262144, 262145) != 0 ||
        ::mknod((src / "dev").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "needs root";
    // A socket's path has a short limit, about a hundred bytes, so it is bound by a relative name
    // from within src. The name stays in the folder when the process ends.
    ASSERT_EQ(RunIn(src.Path(), "python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('sock')\""), 0);
    const struct {
        int format;
        std::vector<std::string> messages;
        std::vector<std::string> names;
    } cases[] = {
        {IDC_WRITE_CPIO,
         {"Devices are not archived; left out: dev", "Sockets are not archived; left out: sock",
          msg::kOwnerTooWide + "wide"},
         {"plain"}},
        {IDC_WRITE_USTAR,
         {"Devices are not archived; left out: dev", "Sockets are not archived; left out: sock"},
         {"plain", "wide"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        WriteHarness h;
        h.Doc().m_bVerbose = 0;
        // The messages are queued in the order of the sorted names: dev, sock, wide.
        for (const std::string& message : c.messages)
            h.platform.ExpectMessage(message);
        h.New(out / ("a" + std::to_string(c.format)), {.directory = src.Path(), .format = c.format, .log = true});
        EXPECT_EQ(h.Lines(), c.names);
        const std::string log = ReadFile(h.state.LogPath());
        for (const std::string& message : c.messages)
            EXPECT_NE(log.find("Left out: " + message + "\n"), std::string::npos) << message;
    }
    const std::string list = out / "listed";
    // With --numeric-owner tar prints the ids, so that the result does not depend on user names;
    // both numbers must come back whole from their seven digits.
    ASSERT_EQ(RunIn(out.Path(), "tar --numeric-owner -tvf " + Quote(out / ("a" + std::to_string(IDC_WRITE_USTAR))) +
                                    " wide > " + Quote(list)),
              0);
    EXPECT_NE(ReadFile(list).find("262144/262145"), std::string::npos) << ReadFile(list);
}

}  // namespace
}  // namespace ostrel::test
