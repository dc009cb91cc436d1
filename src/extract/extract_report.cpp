/*
 * Turns the tallies of one extraction into the status line and the closing message about members
 * that were skipped.
 */
#include "extract/extract_report.h"

#include "resources/read_resources.h"

namespace ostrel {

std::string ShownLines::Text() const
{
    std::string text;
    for (size_t i = 0; i < m_lines.size(); ++i)
        text += (i == 0 ? "" : "\n") + m_lines[i];
    // With 23 lines added, m_lines holds 20 and m_count is 23, so the text ends with AndMore(3).
    if (m_count > static_cast<int64_t>(m_lines.size()))
        text += "\n" + msg::AndMore(m_count - static_cast<int64_t>(m_lines.size()));
    return text;
}

void ExtractReport::Skipped(const std::string& name, const std::string& reason)
{
    m_skipped.Add(name + ": " + reason);
}

std::string ExtractReport::StatusText(bool stopped) const
{
    return stopped ? msg::Stopped(m_extracted) : msg::FinishedCounts(m_extracted, m_skipped.Count());
}

std::string ExtractReport::Summary() const
{
    if (m_skipped.Count() == 0)
        return {};
    return msg::kNotExtracted + "\n" + m_skipped.Text();
}

}  // namespace ostrel
