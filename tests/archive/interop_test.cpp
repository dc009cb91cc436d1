// Archives made by GNU tar, GNU cpio and bsdtar list with the names, modes,
// links, owners, sizes and times that the peer put in.

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {
namespace {

// Builds a small tree, has an outside archiver pack it, opens the result in the application and
// checks each listed line against the file on disk. Each parameter carries a shell command and the
// format family that decides which expectations apply. Lines are split into fields and compared as
// text with values formatted from lstat, except the owner and group, which the command fixes.
struct Peer {
    const char* what;
    std::string command;  // makes "out" from the three paths, without descending
    bool cpio;
};

struct VerboseLine {
    std::string mode, links, uid, gid, size, date, time, name;
};

// Fields are split at white space, so a name would end at its first space; fields missing from a
// short line stay empty and fail their comparison.
VerboseLine Parse(const std::string& line)
{
    std::istringstream in(line);
    VerboseLine v;
    in >> v.mode >> v.links >> v.uid >> v.gid >> v.size >> v.date >> v.time >> v.name;
    return v;
}

std::string Octal(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06o", value);
    return text;
}

// Uses local time: 852480000 gives 05-01-1997 and 16:00 when the zone is UTC.
std::string Date(int64_t t, bool time)
{
    auto tm = LocalTime(t);
    char text[32];
    if (time)
        std::snprintf(text, sizeof text, "%02d:%02d", tm->tm_hour, tm->tm_min);
    else
        std::snprintf(text, sizeof text, "%02d-%02d-%04d", tm->tm_mday, tm->tm_mon + 1, tm->tm_year + 1900);
    return text;
}

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const Peer& peer, std::ostream* out) { *out << peer.what; }

class Interop : public ::testing::TestWithParam<Peer> {};

TEST_P(Interop, VerboseLinesAgreeWithWhatThePeerStored)
{
    const Peer& peer = GetParam();
    TempDir dir;
    ::mkdir((dir / "Docs").c_str(), 0750);
    WriteFile(dir / "Docs/Notes.txt", "");
    WriteFile(dir / "README.TXT", std::string(1234, 'r'));
    ::chmod((dir / "README.TXT").c_str(), 0640);
    SetMtime(dir / "README.TXT", 852480000);
    SetMtime(dir / "Docs/Notes.txt", 2000000000);  // after 2033
    // Set after Notes.txt is created, since adding an entry to a directory changes its time.
    SetMtime(dir / "Docs", 1700000000);
    ASSERT_EQ(RunIn(dir.Path(), peer.command), 0) << peer.command;

    AppHarness h;
    ASSERT_TRUE(h.app.OpenDocumentFile(dir / "out"));
    const std::vector<std::string> paths = {"Docs", "Docs/Notes.txt", "README.TXT"};
    ASSERT_EQ(h.Lines().size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(h.Lines()[i]);
        struct stat st {};
        ASSERT_EQ(::lstat((dir / paths[i]).c_str(), &st), 0);
        const bool isDir = S_ISDIR(st.st_mode);
        const VerboseLine v = Parse(h.Lines()[i]);
        EXPECT_EQ(v.name, paths[i] + (isDir && !peer.cpio ? "/" : ""));
        // A cpio mode includes the file type bits, a tar mode only the permissions: README.TXT
        // gives 100640 and 000640.
        EXPECT_EQ(v.mode, Octal(peer.cpio ? st.st_mode : st.st_mode & 07777));
        // Tar headers have no link count, so 1 is expected even for a directory.
        EXPECT_EQ(v.links, peer.cpio ? std::to_string(st.st_nlink) : "1");
        EXPECT_EQ(v.uid, "1234");
        EXPECT_EQ(v.gid, "5678");
        // Archives store 0 for a directory, whatever size lstat reports.
        EXPECT_EQ(v.size, isDir ? "0" : std::to_string(st.st_size));
        EXPECT_EQ(v.date, Date(st.st_mtime, false));
        EXPECT_EQ(v.time, Date(st.st_mtime, true));
    }
    EXPECT_EQ(h.Doc().m_nArchiveType, peer.cpio ? ARCHIVE_CPIO : peer.command.find("v7") != std::string::npos
                                                                      ? ARCHIVE_TAR
                                                                      : ARCHIVE_USTAR);
}

const char kPaths[] = " Docs Docs/Notes.txt README.TXT";
// The doubled backslashes leave \n for the shell's printf, which feeds cpio one path a line.
const char kPathLines[] = "printf 'Docs\\nDocs/Notes.txt\\nREADME.TXT\\n'";

// Every peer stores the owner 1234 and the group 5678, which no file of the
// tree has, so the listing must show what the header holds.
const std::string kGnuTar = "tar --owner=1234 --group=5678 --no-recursion ";
const std::string kBsdtar = "bsdtar --uid 1234 --gid 5678 -n ";

INSTANTIATE_TEST_SUITE_P(
    Peers, Interop,
    ::testing::Values(
        Peer{"gnu_tar_v7", kGnuTar + "--format=v7 -cf out" + kPaths, false},
        Peer{"gnu_tar_ustar", kGnuTar + "--format=ustar -cf out" + kPaths, false},
        Peer{"gnu_cpio_odc", std::string(kPathLines) + " | cpio --quiet -o -H odc -R 1234:5678 > out", true},
        Peer{"bsdtar_ustar", kBsdtar + "--format ustar -cf out" + kPaths, false},
        Peer{"bsdtar_odc", kBsdtar + "--format odc -cf out" + kPaths, true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ostrel::test
