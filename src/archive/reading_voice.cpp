#include "archive/reading_voice.h"

#include "resources/resources.h"
#include "resources/write_resources.h"

namespace ostrel {

namespace {

PassStep Stop(std::string message = {}) { return {false, std::move(message)}; }

// The archive's path, when the pass knows it, names the archive and the place.
std::string Corrupt(const std::string& path, int members)
{
    return path.empty() ? msg::kCorruptArchive : msg::CorruptArchive(path, members);
}

PassStep ListingStep(ReadOutcome outcome, CutPlace cut, int members, const std::string& path)
{
    switch (outcome) {
    case ReadOutcome::Member:
    case ReadOutcome::BadChecksum: return {true, {}};
    case ReadOutcome::End:
    case ReadOutcome::EndOfFile: return Stop();
    case ReadOutcome::CutShort:
        // A member without its whole name has no line to show.
        if (cut == CutPlace::Name)
            return Stop(Corrupt(path, members));
        return Stop(msg::kCutShortAfter + std::to_string(members));
    case ReadOutcome::Corrupt: return Stop(Corrupt(path, members));
    case ReadOutcome::ReadError: break;
    }
    return Stop(msg::kCantReadArchive);
}

// Extraction asks only for members that the listing showed: a header that
// is not there could not be read.
PassStep ExtractionStep(ReadOutcome outcome, const ArchiveFormat& format, int members,
                        const std::string& path)
{
    switch (outcome) {
    case ReadOutcome::Member:
    case ReadOutcome::BadChecksum: return {true, {}};
    case ReadOutcome::Corrupt: return Stop(Corrupt(path, members));
    default: return Stop(format.noHeader);
    }
}

// Append writes only after a sound end; anything else leaves the archive.
PassStep AppendStep(ReadOutcome outcome, const std::string& path)
{
    switch (outcome) {
    case ReadOutcome::Member: return {true, {}};
    case ReadOutcome::End:
    case ReadOutcome::EndOfFile: return Stop();
    case ReadOutcome::BadChecksum: return Stop(msg::WithPath(msg::kAppendDamaged, path));
    case ReadOutcome::CutShort: return Stop(msg::WithPath(msg::kAppendCutShort, path));
    case ReadOutcome::Corrupt: return Stop(msg::WithPath(msg::kAppendCorrupt, path));
    case ReadOutcome::ReadError: break;
    }
    return Stop(msg::WithPath(msg::kAppendReadError, path));
}

}  // namespace

ReadOutcome CheckDataAfterEnd(ReadOutcome outcome, ArchiveStream& stream)
{
    if (outcome != ReadOutcome::End || stream.VerifyToEnd())
        return outcome;
    if (stream.ReadFailed())
        return ReadOutcome::ReadError;
    return stream.DataCutShort() ? ReadOutcome::CutShort : ReadOutcome::Corrupt;
}

PassStep StepFor(ReadingPass pass, ReadOutcome outcome, CutPlace cut, const ArchiveFormat& format,
                 int members, const std::string& path)
{
    switch (pass) {
    case ReadingPass::Listing: return ListingStep(outcome, cut, members, path);
    case ReadingPass::Extraction: return ExtractionStep(outcome, format, members, path);
    case ReadingPass::Append: break;
    }
    return AppendStep(outcome, path);
}

}  // namespace ostrel
