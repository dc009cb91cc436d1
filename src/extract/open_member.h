#pragma once
// Members opened with the desktop's applications and dragged out of the
// window. Either way they are extracted first, names whole and nothing
// asked, into a new folder of the run's private folder.

#include <string>
#include <vector>

namespace ostrel {

class COstrelDoc;
class PrivateFolder;

// Extracts the member of a listing line and opens it with the desktop's
// default application: a directory opens as the folder it was extracted
// to. A member that could run (an execute bit, a desktop entry) is opened
// only when the user says so.
void OpenMember(COstrelDoc& doc, int line, PrivateFolder& folder);

// Extracts the members of the selected lines; the paths of those that no
// other selected member holds, to be offered to a drop. Empty when nothing
// could be extracted (the reason shown).
std::vector<std::string> ExtractForDrag(COstrelDoc& doc, PrivateFolder& folder);

}  // namespace ostrel
