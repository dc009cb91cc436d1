// Extraction keeps only what a later member may need: a million empty
// members with names of 250 bytes are extracted, by Read and by the command
// line's walk, in a child process whose address space may grow by at most
// 32 MiB past what it holds once the archive is listed.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "extract/extract_into.h"
#include "extract/read_harness.h"
#include "support/archive_bytes.h"

namespace ostrel::test {
namespace {

constexpr int kMembers = 1000000;
constexpr int kPerDirectory = 1000;
constexpr int64_t kAllowance = 32 << 20;

// A ustar header of a name split at a "/" into its prefix and name fields.
std::string SplitHeader(const std::string& prefix, const std::string& name, char type)
{
    std::string header = TarHeader(name, "00000000000", type);
    header.replace(345, prefix.size(), prefix);
    if (type == '5')
        header.replace(100, 8, std::string("0000755\0", 8));
    return SealTar(header);
}

const std::string kTop(142, 'p');

// Member i's directory (149 bytes, the prefix field) and its name in it
// (100 bytes, the name field).
std::string DirectoryOf(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "/d%05d", i / kPerDirectory);
    return kTop + name;
}

std::string NameOf(int i)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", i);
    return std::string(93, 'f') + digits;
}

// The process's address space in bytes.
int64_t AddressSpace()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoll(line.substr(7)) * 1024;
    return 0;
}

class ExtractionMemory : public ReadHarness {
protected:
    void WriteArchive(const std::string& path)
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kMembers; ++i) {
            if (i % kPerDirectory == 0)
                out << SplitHeader(kTop, DirectoryOf(i).substr(kTop.size() + 1) + "/", '5');
            out << SplitHeader(DirectoryOf(i), NameOf(i), '0');
        }
        out << kTarEnd;
        ASSERT_TRUE(out.good());
    }

    // In the child: 0 when the run ended as it should under the limit,
    // through Read or through the command line's walk.
    int ExtractUnderLimit(bool commandLine, const std::string& into)
    {
        Open(dir / "million.tar");
        if (Listing().GetCount() != kMembers + kMembers / kPerDirectory)
            return 3;
        // Threads that start now take no arena of their own, which would
        // reserve far more address space than they use.
        ::mallopt(M_ARENA_MAX, 1);
        // The scripted platform records every status text; only the last
        // one is looked at, and the rest is the test's memory, not the
        // program's.
        platform().m_onProgress = [this](int64_t, int64_t) {
            std::vector<std::string>& texts = platform().m_statusTexts;
            if (texts.size() > 1)
                texts.erase(texts.begin(), texts.end() - 1);
        };
        const auto limit = static_cast<rlim_t>(AddressSpace() + kAllowance);
        const struct rlimit bound {limit, limit};
        if (::setrlimit(RLIMIT_AS, &bound) != 0)
            return 4;
        const int64_t entries = kMembers + kMembers / kPerDirectory;
        if (commandLine)
            return ExtractArchiveInto(harness.Doc(), into) == entries ? 0 : 2;
        Read(kDefaults, into);
        return platform().m_statusTexts.back() == msg::FinishedCounts(entries, 0) ? 0 : 2;
    }
};

TEST_F(ExtractionMemory, AMillionMembersTakeAtMost32MiBBeyondTheListing)
{
    WriteArchive(dir / "million.tar");
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "command line" : "Read");
        const TempDir into;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(ExtractUnderLimit(commandLine, into.Path()));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(PathExists(into / (DirectoryOf(kMembers - 1) + "/" + NameOf(kMembers - 1))));
    }
}

}  // namespace
}  // namespace ostrel::test
