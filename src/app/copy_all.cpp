// Copy All: the whole listing, as shown, onto the clipboard as plain text.
// Every line ends in "\n", the Linux text convention; a listing of any
// length is copied, and the clipboard is replaced only once the text is
// complete, so a copy that fails leaves the clipboard as it was.

#include "app/copy_all.h"

#include <new>
#include <string>

#include "resources/resources.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/platform.h"

namespace ostrel {

namespace {

// Sized before it is filled: growing by doubling would hold the old and the
// new buffer at once, three times the text at the worst.
std::string ListingText(const CListBox& listBox)
{
    const int count = listBox.GetCount();
    size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += listBox.GetText(i).size() + 1;
    std::string text;
    text.reserve(size);
    for (int i = 0; i < count; ++i) {
        text += listBox.GetText(i);
        text += '\n';
    }
    return text;
}

}  // namespace

void OnCopyAll(COstrelDoc& doc)
{
    const CListBox* listBox = doc.View()->m_listBox;
    if (!listBox)
        return;  // the window has gone
    Platform& platform = ThePlatform();
    if (!platform.OpenClipboard()) {
        platform.MessageBox(msg::kCannotOpenClipboard);
        return;
    }
    try {
        if (!platform.SetClipboardText(ListingText(*listBox)))
            platform.MessageBox(msg::kCopyFails);
    } catch (const std::bad_alloc&) {
        platform.MessageBox(msg::kOutOfGlobalMemory);
    }
    platform.CloseClipboard();
}

}  // namespace ostrel
