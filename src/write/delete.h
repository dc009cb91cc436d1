#pragma once
// The Delete command.

#include <vector>

namespace ostrel {

class COstrelDoc;

// Removes the members of the listing lines (ascending) from the archive,
// once the user agrees.
void OnDelete(COstrelDoc& doc, const std::vector<int>& lines);

}  // namespace ostrel
