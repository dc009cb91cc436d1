#pragma once
// The last archives opened, the latest first, as the File menu lists them;
// kept in the settings file between runs.

#include <string>
#include <vector>

namespace ostrel {

class CRecentFileList {
public:
    explicit CRecentFileList(int size) : m_size(size) {}

    // From the settings, and back to them.
    void ReadList();
    void WriteList() const;

    // Puts a full path first; it leaves its old place, and the oldest goes
    // when the list is full.
    void Add(const std::string& path);
    void Remove(const std::string& path);

    int Count() const { return static_cast<int>(m_paths.size()); }
    const std::string& Path(int index) const { return m_paths.at(static_cast<size_t>(index)); }
    // "&1 /home/me/a.tar": the number is the item's access key.
    std::string MenuText(int index) const;

private:
    int m_size;
    std::vector<std::string> m_paths;
};

}  // namespace ostrel
