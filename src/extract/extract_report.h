#pragma once
// What one extraction made and what it could not make, and how the end of
// the run tells the user: the status line and one message for the rest.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class ExtractReport {
public:
    // Names listed in the message; the rest are counted.
    static constexpr size_t kNamesShown = 20;

    void Extracted() { ++m_extracted; }
    // An entry counted as extracted that was taken away again.
    void Unmade() { --m_extracted; }
    // A member that was not made, with the reason in a few words.
    void Skipped(const std::string& name, const std::string& reason);

    int64_t ExtractedCount() const { return m_extracted; }

    // "Finished: N extracted, M skipped", or "Stopped: N extracted" after
    // the user stopped the run.
    std::string StatusText(bool stopped) const;
    // The names and reasons of what was skipped; empty when nothing was.
    std::string Summary() const;

private:
    int64_t m_extracted = 0;
    int64_t m_skipped = 0;
    std::vector<std::string> m_lines;  // the first kNamesShown
};

}  // namespace ostrel
