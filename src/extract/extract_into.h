#pragma once
// Extraction into a folder for the program's own use: members opened or
// dragged out, and the command line's extract actions. Names are kept
// whole, times restored, nothing is asked; the user's Read options and the
// listing's selection stay as they were.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class COstrelDoc;

// The members of listing lines (ascending; a directory's line takes what it
// holds, as Read does). False when the archive could not be opened, or the
// folder entered (the reason shown).
bool ExtractLinesInto(COstrelDoc& doc, const std::vector<int>& lines, const std::string& folder);
// Every member of the archive the document has opened, listed or not, in
// one walk over it that lists nothing. The entries extracted; nothing when
// the archive could not be opened, or the folder entered (the reason shown).
std::optional<int64_t> ExtractArchiveInto(COstrelDoc& doc, const std::string& folder);

}  // namespace ostrel
