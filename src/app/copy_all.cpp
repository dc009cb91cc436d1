// Copy All: the whole listing, as shown, onto the clipboard as plain text.

#include <new>
#include <string>

#include "resources/resources.h"
#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/platform.h"

namespace ostrel {

namespace {

// What the clipboard's plain text may hold, without its final zero byte.
constexpr size_t kClipboardLimit = 32767;

// The listing as clipboard text; false when it would pass the limit.
bool ListingText(const CListBox& listBox, std::string& text)
{
    const int count = listBox.GetCount();
    for (int i = 0; i < count; ++i) {
        const std::string line = listBox.GetText(i);
        if (text.size() + line.size() + 2 > kClipboardLimit)
            return false;
        text += line;
        text += "\r\n";
    }
    return true;
}

}  // namespace

void COstrelDoc::OnCopyAll()
{
    Platform& platform = ThePlatform();
    if (!platform.OpenClipboard()) {
        platform.MessageBox(msg::kCannotOpenClipboard);
        return;
    }
    platform.EmptyClipboard();
    std::string text;
    try {
        if (!ListingText(*View()->m_listBox, text))
            platform.MessageBox(msg::kCopyTooLarge);
        else if (!platform.SetClipboardText(text))
            platform.MessageBox(msg::kCopyFails);
    } catch (const std::bad_alloc&) {
        platform.MessageBox(msg::kOutOfGlobalMemory);
    }
    platform.CloseClipboard();
}

}  // namespace ostrel
