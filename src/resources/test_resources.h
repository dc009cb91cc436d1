#pragma once
// The texts of the Test command, which reads every member of an archive and
// reports what is damaged.

#include <string>

namespace ostrel {

namespace msg {
inline const std::string kTesting = "Testing ";  // + member name
// The status after a test that the user stopped; no message follows.
inline const std::string kTestStopped = "Stopped: the test is incomplete";
// The whole archive read without a fault.
inline const std::string kNoErrorsFound = "No errors found in %d members";
inline const std::string kNoErrorsFoundOne = "No errors found in 1 member";
inline const std::string kErrorsFound = "Errors found in %s:";  // the archive's name
// How many faults the list leaves out.
inline const std::string kAndMore = "and %d more";

// The faults, after the member's name and ": ".
inline const std::string kTestHeaderChecksum = "header checksum error";
inline const std::string kTestDataChecksum = "data checksum error";
inline const std::string kTestDataCut = "the archive ends inside its data";
inline const std::string kTestCompressed = "the compressed data is damaged";
inline const std::string kTestReadError = "the archive cannot be read";
// A fault between members, after "after NAME: " or "at the start: ".
inline const std::string kTestAfter = "after ";
inline const std::string kTestAtStart = "at the start";
inline const std::string kTestHeaderCut = "the archive ends inside a header";
inline const std::string kTestNameCut = "the archive ends inside a member name";
inline const std::string kTestCorruptHeader = "corrupt header";
inline const std::string kTestAfterEnd = "the compressed data after the archive's end is damaged";
}  // namespace msg

}  // namespace ostrel
