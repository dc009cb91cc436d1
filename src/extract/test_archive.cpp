/*
 * Reads an archive through to its end and collects what is wrong with it, then tells the user.
 * TestArchive opens a stream of its own and hands a reader to TestPass, whose Run alternates
 * between the next header and that member's data. The name of the last member read is kept
 * throughout, because a fault found between members is reported relative to it. Faults are
 * gathered in the report, and the pass goes on after a checksum fault but ends at one that leaves
 * nothing more to read. TestSummary words the result.
 */
#include "extract/test_archive.h"

#include <cerrno>
#include <vector>

#include "archive/archive_format.h"
#include "archive/member_reader.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"
#include "resources/test_resources.h"
#include "resources/write_resources.h"

namespace ostrel {

namespace {

constexpr size_t kReadBlock = 512 * 1024;
constexpr size_t kShownFaults = 20;
// How far the stream moves, how much data is read, or how many members
// pass, between two progress reports: a compressed stream may move little
// while much is read.
constexpr int64_t kProgressStride = 4 * 1024 * 1024;
constexpr int kProgressMembers = 2048;

// `format` has to contain "%d": without it find gives npos and replace throws. Only the first one
// is replaced.
std::string WithNumber(const std::string& format, int64_t number)
{
    std::string text = format;
    return text.replace(text.find("%d"), 2, std::to_string(number));
}

// One pass over one reader. Counts and faults add up in m_report, so an object serves a single
// Run.
class TestPass {
public:
    explicit TestPass(MemberReader& reader) : m_reader(reader), m_buffer(kReadBlock) {}
    TestReport Run();

private:
    // False when nothing after the member can be read.
    bool ReadData(const std::string& name);
    // After the last member; `headerAt` is where the next header begins.
    void AtEnd(ReadOutcome outcome, int64_t headerAt);
    void CompressedFault(int64_t headerAt, const std::string& pastIt);
    void Fault(const std::string& where, const std::string& what)
    {
        m_report.faults.push_back(where + ": " + what);
    }
    std::string Between() const
    {
        return m_last.empty() ? msg::kTestAtStart : msg::kTestAfter + m_last;
    }
    void ReportProgress(bool now);
    bool Stopped();

    MemberReader& m_reader;
    std::vector<unsigned char> m_buffer;
    TestReport m_report;
    std::string m_last;  // the name of the member read last, as the listing shows it
    int64_t m_lastProgress = 0;
    int64_t m_readSinceProgress = 0;
};

TestReport TestPass::Run()
{
    for (;;) {
        ArchiveMember member;
        int64_t headerAt = 0;
        const ReadOutcome outcome = m_reader.Next(member, headerAt);
        if (outcome != ReadOutcome::Member && outcome != ReadOutcome::BadChecksum) {
            AtEnd(outcome, headerAt);
            return m_report;
        }
        // A member whose header checksum is wrong is still counted and its data still read, so one
        // bad header does not hide later faults.
        ++m_report.members;
        // Set before the data is read, so that faults in this data and at the following header are
        // both placed by this name.
        m_last = ListingLine(member.name, member.stat, false);
        ThePlatform().SetMessageText(msg::kTesting + m_last);
        if (outcome == ReadOutcome::BadChecksum)
            Fault(m_last, msg::kTestHeaderChecksum);
        // ReadData comes first, and when it gives false Stopped is not asked again, which keeps
        // the stop that ReadData may have recorded from being overwritten.
        if (!ReadData(m_last) || Stopped())
            return m_report;
        if (m_report.members % kProgressMembers == 0)
            ReportProgress(true);
    }
}

bool TestPass::Stopped()
{
    m_report.stopped = ThePlatform().CancelRequested();
    return m_report.stopped;
}

// Reads the data block by block and throws it away; reading is what makes the reader run its
// checks. A bad data checksum is noted and gives true, so that Run goes on to the next header; the
// other faults give false and end the pass.
bool TestPass::ReadData(const std::string& name)
{
    for (;;) {
        size_t got = 0;
        const ReadOutcome outcome = m_reader.ReadData(m_buffer.data(), m_buffer.size(), got);
        m_readSinceProgress += static_cast<int64_t>(got);
        ReportProgress(false);
        switch (outcome) {
        // This outcome with bytes means there may be more; with none it marks the end of the data.
        // If each read fills the buffer, 1,200,000 bytes come as 524,288, 524,288 and 151,424,
        // then 0.
        case ReadOutcome::Member:
            if (got == 0)
                return true;
            if (Stopped())
                return false;
            break;
        case ReadOutcome::BadChecksum: Fault(name, msg::kTestDataChecksum); return true;
        case ReadOutcome::CutShort: Fault(name, msg::kTestDataCut); return false;
        case ReadOutcome::Corrupt: Fault(name, msg::kTestCompressed); return false;
        default: Fault(name, msg::kTestReadError); return false;
        }
    }
}

// A compressed stream's check covers everything it decoded: a fault that
// shows at a header, or after the end records, lies in the data of the
// member before unless the data was checked up to the header.
void TestPass::CompressedFault(int64_t headerAt, const std::string& pastIt)
{
    // With the header at 10240 and the stream checked up to 10240, the member before is cleared
    // and the fault is placed after it. Checked only up to 8192, the fault is put down to that
    // member's data. Before the first member there is none to blame.
    if (m_last.empty() || m_reader.Stream().CheckedUpTo() >= headerAt)
        Fault(Between(), pastIt);
    else
        Fault(m_last, msg::kTestCompressed);
}

void TestPass::AtEnd(ReadOutcome outcome, int64_t headerAt)
{
    switch (outcome) {
    case ReadOutcome::End:
        // Compressed data is checked at its end, after the archive's.
        if (m_reader.Stream().VerifyToEnd())
            return;
        // VerifyToEnd gives false for a failed read as well as for bad data, and only the latter
        // may be blamed on the compression.
        if (m_reader.Stream().ReadFailed())
            Fault(Between(), msg::kTestReadError);
        else
            CompressedFault(headerAt, msg::kTestAfterEnd);
        return;
    case ReadOutcome::CutShort:
        switch (m_reader.Cut()) {
        case CutPlace::Header: Fault(Between(), msg::kTestHeaderCut); return;
        case CutPlace::Name: Fault(Between(), msg::kTestNameCut); return;
        // The padding after the last member's data.
        case CutPlace::Data: Fault(m_last, msg::kTestDataCut); return;
        }
        return;
    case ReadOutcome::Corrupt:
        // Corrupt has two sources: compressed data that does not decode, or a header that makes no
        // sense in data that decoded. Only the first can reach back into the member before.
        if (m_reader.Stream().DataCorrupt())
            CompressedFault(headerAt, msg::kTestCompressed);
        else
            Fault(Between(), msg::kTestCorruptHeader);
        return;
    case ReadOutcome::ReadError: Fault(Between(), msg::kTestReadError); return;
    default: return;  // a file that ends where a header would begin is whole
    }
}

void TestPass::ReportProgress(bool now)
{
    const auto [done, total] = m_reader.Stream().Progress();
    // Either measure reaching 4 MiB is enough: eight full blocks of 512 KiB trigger a report even
    // if the compressed stream has hardly moved. `now` passes over both, for runs of small
    // members.
    if (!now && done - m_lastProgress < kProgressStride && m_readSinceProgress < kProgressStride)
        return;
    // Both measures start again at each report, forced ones too.
    m_lastProgress = done;
    m_readSinceProgress = 0;
    ThePlatform().ShowProgress(done, total);
}

std::string FileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TestReport TestMembers(MemberReader& reader) { return TestPass(reader).Run(); }

std::string TestSummary(const std::string& archiveName, const TestReport& report)
{
    if (report.faults.empty())
        return report.members == 1 ? msg::kNoErrorsFoundOne
                                   : WithNumber(msg::kNoErrorsFound, report.members);
    std::string text = msg::WithPath(msg::kErrorsFound, archiveName);
    // The report holds every fault, but the message lists at most 20: with 23, twenty lines are
    // followed by one that gives the number 3.
    for (size_t i = 0; i < report.faults.size() && i < kShownFaults; ++i)
        text += "\n" + report.faults[i];
    if (report.faults.size() > kShownFaults)
        text += "\n" + WithNumber(msg::kAndMore,
                                  static_cast<int64_t>(report.faults.size() - kShownFaults));
    return text;
}

void TestArchive(COstrelDoc& doc)
{
    const ArchiveFormat* format = FindFormat(doc.m_nArchiveType);
    if (!format) {
        ThePlatform().MessageBox(msg::kUnknownArchiveTypeCommand);
        return;
    }
    auto stream = ArchiveStream::Open(doc.m_strArchive, ArchiveStream::Mode::Read,
                                      format->bufferSize);
    if (!stream) {
        ThePlatform().MessageBox(msg::CantOpen(doc.m_strArchive, errno));
        return;
    }
    // Declared outside the block so that the wait cursor is gone before the message box opens,
    // while the report lives on.
    TestReport report;
    {
        CWaitCursor wait;
        report = TestMembers(*format->MakeReader(*stream));
        ThePlatform().EndProgress();
    }
    // A stopped test shows no summary, even if faults were found, as the part not read could not
    // be vouched for.
    if (report.stopped) {
        ThePlatform().SetMessageText(msg::kTestStopped);
        return;
    }
    ThePlatform().SetMessageText(msg::kFinished);
    ThePlatform().MessageBox(TestSummary(FileName(doc.m_strArchive), report),
                             report.faults.empty() ? MsgType::Information : MsgType::Ok);
}

}  // namespace ostrel
