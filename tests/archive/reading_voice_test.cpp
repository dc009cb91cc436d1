// The words of each pass for each outcome of the member reader.

#include "archive/reading_voice.h"

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "resources/write_resources.h"

namespace ostrel {
namespace {

// A step has two parts: whether the pass takes the member, and what it says. No member and an
// empty message together mean that the pass ends quietly. The same outcome can differ by pass: a
// bad checksum is taken when listing or extracting but stops an append, and the end of the archive
// is quiet except in extraction, where it is a header error.
TEST(StepFor, EachPassSaysEachOutcomeInItsOwnWords)
{
    // The results are dereferenced at once, so both codes must be known to FindFormat.
    const ArchiveFormat& tar = *FindFormat(ARCHIVE_USTAR);
    const ArchiveFormat& cpio = *FindFormat(ARCHIVE_CPIO);
    const std::string path = "/a/x.tar";
    using O = ReadOutcome;
    using P = ReadingPass;
    const struct {
        ReadingPass pass;
        ReadOutcome outcome;
        // The place of the cut matters when listing: a cut in the header or data reads as cut
        // short, one in the name as damage.
        CutPlace cut;
        const ArchiveFormat& format;
        bool takes;
        std::string message;
    } cases[] = {
        {P::Listing, O::Member, CutPlace::Header, tar, true, ""},
        {P::Listing, O::BadChecksum, CutPlace::Header, tar, true, ""},
        {P::Listing, O::End, CutPlace::Header, tar, false, ""},
        {P::Listing, O::EndOfFile, CutPlace::Header, tar, false, ""},
        {P::Listing, O::CutShort, CutPlace::Header, tar, false, "The archive is cut short after member 7"},
        {P::Listing, O::CutShort, CutPlace::Data, cpio, false, "The archive is cut short after member 7"},
        {P::Listing, O::CutShort, CutPlace::Name, cpio, false,
         "Corrupt archive - sorry\n/a/x.tar: damaged after member 7"},
        {P::Listing, O::Corrupt, CutPlace::Header, tar, false,
         "Corrupt archive - sorry\n/a/x.tar: damaged after member 7"},
        {P::Listing, O::ReadError, CutPlace::Header, tar, false, msg::kCantReadArchive},
        {P::Extraction, O::Member, CutPlace::Header, tar, true, ""},
        {P::Extraction, O::BadChecksum, CutPlace::Header, tar, true, ""},
        {P::Extraction, O::End, CutPlace::Header, tar, false, msg::kIoErrorTarHeader},
        {P::Extraction, O::EndOfFile, CutPlace::Header, cpio, false, msg::kIoErrorCpioHeader},
        {P::Extraction, O::CutShort, CutPlace::Data, tar, false, msg::kIoErrorTarHeader},
        {P::Extraction, O::ReadError, CutPlace::Header, cpio, false, msg::kIoErrorCpioHeader},
        {P::Extraction, O::Corrupt, CutPlace::Header, tar, false,
         "Corrupt archive - sorry\n/a/x.tar: damaged after member 7"},
        {P::Append, O::Member, CutPlace::Header, tar, true, ""},
        {P::Append, O::End, CutPlace::Header, tar, false, ""},
        {P::Append, O::EndOfFile, CutPlace::Header, cpio, false, ""},
        {P::Append, O::BadChecksum, CutPlace::Header, tar, false,
         "Cant append to /a/x.tar - the archive has a damaged header"},
        {P::Append, O::CutShort, CutPlace::Data, tar, false,
         "Cant append to /a/x.tar - the archive is cut short"},
        {P::Append, O::Corrupt, CutPlace::Header, cpio, false,
         "Cant append to /a/x.tar - the archive is corrupt"},
        {P::Append, O::ReadError, CutPlace::Header, tar, false,
         "Cant append to /a/x.tar - the archive cannot be read"},
    };
    for (const auto& c : cases) {
        // The trace gives pass and outcome as numbers. Listing with CutShort has three rows, which
        // only the cut place and format tell apart.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.pass)) + "/" + std::to_string(static_cast<int>(c.outcome)));
        // The 7 is the count of members read so far, and it turns up in the messages as "after
        // member 7".
        const PassStep step = StepFor(c.pass, c.outcome, c.cut, c.format, 7, path);
        EXPECT_EQ(step.takesMember, c.takes);
        EXPECT_EQ(step.message, c.message);
    }
    // With no member read there is no number to name, so the wording changes instead of saying
    // "after member 0".
    EXPECT_EQ(StepFor(P::Listing, O::Corrupt, CutPlace::Header, tar, 0, path).message,
              "Corrupt archive - sorry\n/a/x.tar: damaged before its first member");
    // The count is still 7 here, but without a path the whole second line is dropped, the member
    // number with it.
    EXPECT_EQ(StepFor(P::Listing, O::Corrupt, CutPlace::Header, tar, 7, "").message, msg::kCorruptArchive)
        << "a pass that knows no path says only the program's words";
}

}  // namespace
}  // namespace ostrel
