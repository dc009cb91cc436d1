/*
 * Turns a search text, or a selection, into line indexes of the archive listing. A LineMatcher is
 * built from the text and judges one line at a time: a pattern sees just the name that NameOfLine
 * cuts out, a plain text is sought in the whole line. LinesToRead widens a selection to the
 * members below its names. The verbose flag has to agree with how the lines were written, since it
 * decides where the name begins.
 */
#include "extract/selection.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>

#include "archive/ostrel_doc.h"
#include "archive/ostrel_view.h"
#include "platform/ascii.h"
#include "platform/listbox.h"
#include "platform/platform.h"
#include "resources/read_resources.h"
#include "resources/resources.h"

namespace ostrel {

CSelectDlg::CSelectDlg() : CDialog(SelectTemplate())
{
    OnButton(IDC_SELECT_HELP,
             [] { ThePlatform().WinHelp(HELP_CONTEXT_SELECT, HelpCommand::Context); });
}

void CSelectDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, IDC_PATTERN, m_strPattern); }

namespace {

constexpr int kVerboseColumns = 7;  // mode, links, owner, group, size, date, time

bool IsPattern(const std::string& text) { return text.find_first_of("*?[") != std::string::npos; }

// Only `line` is lowered here, so `lowerText` has to come in lower case, as the LineMatcher
// constructor makes it.
bool HoldsIgnoringCase(std::string_view line, std::string_view lowerText)
{
    return lowerText.empty() ||
           std::search(line.begin(), line.end(), lowerText.begin(), lowerText.end(),
                       [](char a, char b) { return LowerAscii(a) == b; }) != line.end();
}

bool NameMatches(const std::string& pattern, std::string_view name)
{
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    const std::string whole(name);
    // Tries the whole name, then what follows each slash: for "a?.txt" and "docs/ab.txt" the try
    // at 0 fails, the slash at 4 moves the start to 5, and "ab.txt" matches.
    for (size_t start = 0; start <= whole.size();) {
        if (::fnmatch(pattern.c_str(), whole.c_str() + start, FNM_CASEFOLD) == 0)
            return true;
        const size_t slash = whole.find('/', start);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return false;
}

std::string_view WithoutTrailingSlashes(std::string_view name)
{
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    return name;
}

}  // namespace

std::string_view NameOfLine(std::string_view line, bool verbose)
{
    if (!verbose)
        return line;
    size_t at = 0;
    for (int column = 0; column < kVerboseColumns; ++column) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        while (at < line.size() && line[at] != ' ')
            ++at;
    }
    // Exactly two blanks are passed over, so a name that itself begins with a blank keeps it. The
    // bound keeps substr from throwing on a line that ends early.
    return line.substr(std::min(at + 2, line.size()));
}

LineMatcher::LineMatcher(std::string text, bool verbose)
    : m_pattern(IsPattern(text)), m_verbose(verbose)
{
    m_text = m_pattern ? std::move(text) : LowerAscii(text);
}

bool LineMatcher::operator()(std::string_view line) const
{
    if (m_pattern)
        return NameMatches(m_text, NameOfLine(line, m_verbose));
    return HoldsIgnoringCase(line, m_text);
}

void SelectMatchingLines(CListBox& list, const std::string& text, bool verbose)
{
    const LineMatcher matches(text, verbose);
    for (int line : MatchingLines(list, matches, 0, list.GetCount()))
        list.SetSel(line, true);
}

std::vector<int> MatchingLines(const CListBox& list, const LineMatcher& matches, int first,
                               int count)
{
    std::vector<int> lines;
    // Added in 64 bits so that a large `first` plus `count` cannot overflow. With 100 lines, first
    // 90 and count 20, the end is 100.
    const int64_t end = std::min<int64_t>(list.GetCount(), int64_t{first} + std::max(count, 0));
    for (int i = std::max(first, 0); i < end; ++i)
        if (matches(list.GetText(i)))
            lines.push_back(i);
    return lines;
}

std::vector<int> LinesToRead(const CListBox& list, bool verbose)
{
    std::vector<int> lines = list.GetSelItems();
    std::set<std::string, std::less<>> selected;
    for (int line : lines)
        selected.emplace(WithoutTrailingSlashes(NameOfLine(list.GetText(line), verbose)));
    std::vector<int> below;
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        // `name` is a view into this string, which therefore has to live as long as the loop body.
        const std::string text = list.GetText(i);
        const std::string_view name = NameOfLine(text, verbose);
        // Looks up each parent path, shortest first: "docs/sub/a.txt" asks for "docs", then
        // "docs/sub".
        for (size_t slash = name.find('/'); slash != std::string_view::npos;
             slash = name.find('/', slash + 1)) {
            // A slash that ends the name opens no level below it, so "docs/" does not count as
            // lying below "docs".
            if (slash + 1 < name.size() && selected.count(name.substr(0, slash))) {
                below.push_back(i);
                break;
            }
        }
    }
    std::vector<int> all;
    all.reserve(lines.size() + below.size());
    // Needs both lists ascending; a line that is selected and also lies below a selected one comes
    // out once.
    std::set_union(lines.begin(), lines.end(), below.begin(), below.end(), std::back_inserter(all));
    return all;
}

void OnSelect(COstrelDoc& doc)
{
    CSelectDlg dialog;
    if (dialog.DoModal() == IDOK)
        SelectMatchingLines(*doc.View()->m_listBox, dialog.m_strPattern, doc.m_bVerbose);
}

void OnSelectAll(COstrelDoc& doc) { doc.View()->m_listBox->SetSel(-1, true); }

void OnDeselectAll(COstrelDoc& doc) { doc.View()->m_listBox->SetSel(-1, false); }

}  // namespace ostrel
