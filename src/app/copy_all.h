#pragma once
// The Copy All command.

namespace ostrel {

class COstrelDoc;

// The whole listing, as shown, onto the clipboard as plain text.
void OnCopyAll(COstrelDoc& doc);

}  // namespace ostrel
