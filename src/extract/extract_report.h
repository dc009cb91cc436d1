#pragma once
// What one extraction made and what it could not make, and how the end of
// the run tells the user: the status line and one message for the rest.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// The lines of a message at the end of a run: the first few named, the
// rest counted.
class ShownLines {
public:
    static constexpr size_t kShown = 20;

    void Add(std::string line)
    {
        if (m_lines.size() < kShown)
            m_lines.push_back(std::move(line));
        ++m_count;
    }
    int64_t Count() const { return m_count; }
    // A line each, and "and N more"; empty when none came.
    std::string Text() const;

private:
    std::vector<std::string> m_lines;  // the first kShown
    int64_t m_count = 0;
};

class ExtractReport {
public:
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
    ShownLines m_skipped;
};

}  // namespace ostrel
