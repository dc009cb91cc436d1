#pragma once
// The Test command: reads every member's data and writes nothing. It finds
// the faults that each form can show: tar header checksums, newc data
// checksums, each compression's own check, and data that the archive does
// not hold whole.

#include <string>
#include <vector>

namespace ostrel {

class COstrelDoc;
class MemberReader;

struct TestReport {
    int members = 0;
    // "name: what is wrong", in archive order; a fault between members is
    // named for the member before it.
    std::vector<std::string> faults;
    bool stopped = false;  // the user pressed Cancel
};

// Reads from the reader's position to the archive's end, to the first fault
// after which nothing more can be read, or until the user cancels.
TestReport TestMembers(MemberReader& reader);

// The one message at the end of a test.
std::string TestSummary(const std::string& archiveName, const TestReport& report);

// Actions > Test on the open archive.
void TestArchive(COstrelDoc& doc);

}  // namespace ostrel
