#pragma once
// The Write command, and the Append of what is dropped on the window.

#include <functional>
#include <string>
#include <vector>

namespace ostrel {

class COstrelDoc;

// `browse` runs the Browse button of the Write Archive dialog: from the
// directory text; true, with the directory chosen, when one was taken.
void OnWrite(COstrelDoc& doc, const std::function<bool(std::string& directory)>& browse);
// Appends the files and folders `names` of `folder`, as a Write with the
// dialog's defaults would: dropped on the window.
void OnAddDropped(COstrelDoc& doc, const std::string& folder, const std::vector<std::string>& names);

}  // namespace ostrel
