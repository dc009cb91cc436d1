/*
 * Keeps a bounded list of paths, newest first and without duplicates, and copies it to and from
 * numbered settings.
 */
#include "app/recent_files.h"

#include <algorithm>

#include "platform/platform.h"
#include "resources/resources.h"

namespace ostrel {

namespace {

// Settings count from 1: index 0 ends in "1".
std::string Entry(int index) { return kSettingRecentFile + std::to_string(index + 1); }

}  // namespace

void CRecentFileList::ReadList()
{
    m_paths.clear();
    for (int i = 0; i < m_size; ++i) {
        std::string path = ThePlatform().GetProfileString(kSettingsRecentFiles, Entry(i), "");
        // Gaps and repeats are dropped, so later paths move up.
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(std::move(path));
    }
}

void CRecentFileList::WriteList() const
{
    // Slots past the end are written empty, or removed paths would return at the next ReadList.
    for (int i = 0; i < m_size; ++i)
        ThePlatform().WriteProfileString(kSettingsRecentFiles, Entry(i),
                                         i < Count() ? Path(i) : std::string());
}

void CRecentFileList::Add(const std::string& path)
{
    // Removing first keeps the path from appearing twice.
    Remove(path);
    m_paths.insert(m_paths.begin(), path);
    if (Count() > m_size)
        m_paths.resize(static_cast<size_t>(m_size));
}

void CRecentFileList::Remove(const std::string& path)
{
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
}

std::string CRecentFileList::MenuText(int index) const
{
    // A "&" of the path is shown, not taken for an access key.
    std::string text = "&" + std::to_string(index + 1) + " ";
    // For index 0, "/a&b" becomes "&1 /a&&b".
    for (char c : Path(index)) {
        text += c;
        if (c == '&')
            text += '&';
    }
    return text;
}

}  // namespace ostrel
