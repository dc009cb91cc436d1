#pragma once
// A folder of this run of the program alone: where members are extracted to
// be opened or dragged out. It lies under $XDG_RUNTIME_DIR (the temporary
// directory when that is not set), has mode 0700, is made on first use and
// goes, with all it holds, when the object goes. The run holds a lock in it
// meanwhile, so that one killed is told from one still running.

#include <optional>
#include <string>

namespace ostrel {

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // A new, empty folder inside it, for one extraction; nothing when none
    // could be made (errno tells why).
    std::optional<std::string> NewFolder();
    // Empty before the first NewFolder.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_lock = -1;
};

// Removes the private folders that runs of the program left when they were
// killed: those whose lock nobody holds.
void RemoveLeftPrivateFolders();

// Removes a directory and all it holds, links as links; folders that an
// archive made read-only are opened up first. False when something stayed.
bool RemoveTree(const std::string& path);

}  // namespace ostrel
