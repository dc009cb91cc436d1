#pragma once
// Choosing members by their listing lines: the File Selection dialog of the
// Select command, and the match that Select applies.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace ostrel {

class CListBox;
class COstrelDoc;

class CSelectDlg : public CDialog {
public:
    CSelectDlg();

    std::string m_strPattern;

    void DoDataExchange(CDataExchange& dx) override;
};

// The member name in a listing line: the line itself, or what follows the
// seven verbose columns and their two blanks.
std::string_view NameOfLine(std::string_view line, bool verbose);

// Whether a Select text picks a line: a text with "*", "?" or "[" is a
// wildcard pattern on the member's name, or on any path it ends in (so
// "*.txt" finds docs/a.txt); any other text is a piece of the line. Both
// without regard to case. Made once for a text, asked of many lines.
class LineMatcher {
public:
    LineMatcher(std::string text, bool verbose);
    bool operator()(std::string_view line) const;

private:
    std::string m_text;  // lower case, unless a pattern
    bool m_pattern;
    bool m_verbose;
};

// Selects every line that the text picks; the other lines keep their state.
void SelectMatchingLines(CListBox& list, const std::string& text, bool verbose);

// The lines from `first` on, of the next `count`, that the text picks,
// ascending: the find bar asks for them a stretch at a time, so that the
// window answers between stretches of a long listing.
std::vector<int> MatchingLines(const CListBox& list, const LineMatcher& matches, int first,
                               int count);

// The lines a Read of the selection takes, ascending: the selected lines
// and every line whose member lies below a selected one (a directory's line
// takes what it holds).
std::vector<int> LinesToRead(const CListBox& list, bool verbose);

// The Select command: asks for a text and selects the lines it picks.
void OnSelect(COstrelDoc& doc);
void OnSelectAll(COstrelDoc& doc);
void OnDeselectAll(COstrelDoc& doc);

}  // namespace ostrel
