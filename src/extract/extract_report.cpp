/*
 * Counts what an extraction made and skipped, and words the closing status line and message from
 * those counts.
 */
#include "extract/extract_report.h"

#include "resources/read_resources.h"

namespace ostrel {

void ExtractReport::Skipped(const std::string& name, const std::string& reason)
{
    // Only the text is capped; the count below goes on.
    if (m_lines.size() < kNamesShown)
        m_lines.push_back(name + ": " + reason);
    ++m_skipped;
}

std::string ExtractReport::StatusText(bool stopped) const
{
    return stopped ? msg::Stopped(m_extracted) : msg::FinishedCounts(m_extracted, m_skipped);
}

std::string ExtractReport::Summary() const
{
    if (m_skipped == 0)
        return {};
    std::string text = msg::kNotExtracted;
    for (const std::string& line : m_lines)
        text += "\n" + line;
    // With 23 skipped and 20 lines kept, the last line stands for the other 3.
    if (m_skipped > static_cast<int64_t>(m_lines.size()))
        text += "\n" + msg::AndMore(m_skipped - static_cast<int64_t>(m_lines.size()));
    return text;
}

}  // namespace ostrel
