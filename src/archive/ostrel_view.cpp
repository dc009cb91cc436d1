#include "archive/ostrel_view.h"

#include <algorithm>

#include "resources/resources.h"
#include "archive/ostrel_doc.h"
#include "archive/shown_name.h"
#include "platform/clock.h"

namespace ostrel {

namespace {

// printf's %<width>d: space padding before the sign, zero padding after it.
char* PutDecimal(char* out, int64_t value, int width, char pad = ' ')
{
    // Two digits a division: every listed line has five numbers.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[20];
    int count = 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude has no
    // signed form. It has 19 digits, so the buffer holds it.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits are collected last one first: 12345 gives the pairs 45 and 23, then the single 1, and
    // the final loop writes them out backwards.
    for (; magnitude >= 100; magnitude /= 100) {
        const char* pair = kPairs + 2 * (magnitude % 100);
        digits[count++] = pair[1];
        digits[count++] = pair[0];
    }
    if (magnitude >= 10) {
        digits[count++] = kPairs[2 * magnitude + 1];
        digits[count++] = kPairs[2 * magnitude];
    } else {
        digits[count++] = static_cast<char>('0' + magnitude);
    }
    // The sign takes one place of the width: -5 in width 4 becomes "  -5" with blanks and "-005"
    // with zeros. A number wider than the width is written whole.
    int padding = width - count - (value < 0 ? 1 : 0);
    if (pad == ' ')
        for (; padding > 0; --padding)
            *out++ = ' ';
    if (value < 0)
        *out++ = '-';
    for (; padding > 0; --padding)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// printf's %0<width>o.
char* PutOctal(char* out, uint32_t value, int width)
{
    char digits[11];
    int count = 0;
    // The body runs once even for 0, which must give one digit; 32 bits need at most the 11 digits
    // of the buffer.
    do {
        digits[count++] = static_cast<char>('0' + (value & 7));
        value >>= 3;
    } while (value != 0);
    for (int padding = width - count; padding > 0; --padding)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// The name as stored, case and all (Makefile and makefile are two files),
// shown as the listing shows names.
void AppendName(std::string& line, const std::string& name) { AppendShownName(line, name); }

}  // namespace

std::string ListingLine(const std::string& name, const MemberStat& st, bool verbose)
{
    // The maker is a temporary, but the line is copied into the returned string before it goes.
    return ListingLineMaker().Make(name, st, verbose);
}

const std::string& ListingLineMaker::Make(const std::string& name, const MemberStat& st,
                                          bool verbose)
{
    m_line.clear();
    if (verbose) {
        char columns[96];  // six numbers of at most 20 characters and their blanks
        char* out = PutOctal(columns, st.mode, 6);
        *out++ = ' ';
        // Where each number's column ends after the mode, as "%d %5d %5d %9ld"
        // puts numbers that fit. A wider one (a cpio owner of six digits or
        // more, ten links) takes the blanks of the columns after it, so that
        // the date keeps its column while they last.
        const char* const numbers = out;
        const auto put = [&](int64_t value, int columnEnd) {
            out = PutDecimal(out, value, std::max(0, columnEnd - static_cast<int>(out - numbers)));
        };
        put(st.nlink, 1);
        *out++ = ' ';
        put(st.uid, 7);
        *out++ = ' ';
        put(st.gid, 13);
        *out++ = ' ';
        put(st.size, 23);
        *out++ = ' ';
        *out++ = ' ';
        m_line.append(columns, out);
        m_line += Date(st.mtime);
        m_line += "  ";
    }
    AppendName(m_line, name);
    return m_line;
}

std::string_view ListingLineMaker::Date(int64_t mtime)
{
    // A run of members with the same time skips the calendar conversion. The length test keeps the
    // first call from matching a date that was never formatted. The view returned points into
    // m_date, which the next different time overwrites.
    if (m_dateLength > 0 && mtime == m_dateTime)
        return {m_date, m_dateLength};
    m_dateTime = mtime;
    const auto tm = LocalTime(mtime);
    if (!tm) {
        // A time the calendar cannot show keeps the column's width.
        constexpr std::string_view kUnknown = "\?\?-\?\?-\?\?\?\? \?\?:\?\?";
        m_dateLength = kUnknown.copy(m_date, kUnknown.size());
        return {m_date, m_dateLength};
    }
    // tm_mon counts from 0 and tm_year from 1900, so 3 January 2024 at 09:05 gives "03-01-2024
    // 09:05". The year is added in 64 bits so that a far one cannot overflow int.
    char* out = PutDecimal(m_date, tm->tm_mday, 2, '0');
    *out++ = '-';
    out = PutDecimal(out, tm->tm_mon + 1, 2, '0');
    *out++ = '-';
    out = PutDecimal(out, tm->tm_year + int64_t{1900}, 4, '0');
    *out++ = ' ';
    out = PutDecimal(out, tm->tm_hour, 2, '0');
    *out++ = ':';
    out = PutDecimal(out, tm->tm_min, 2, '0');
    m_dateLength = static_cast<size_t>(out - m_date);
    return {m_date, m_dateLength};
}

COstrelView::COstrelView() : CFormView(ListingFormTemplate()) {}

COstrelDoc* COstrelView::GetDocument() const
{
    return static_cast<COstrelDoc*>(CFormView::GetDocument());
}

void COstrelView::BindControls(FormHost& host) { m_listBox = host.ListBox(IDC_LISTBOX); }

void COstrelView::FitListBox(bool repaint)
{
    Host()->MoveItem(IDC_LISTBOX, Host()->ClientRect(), repaint);
}

void COstrelView::OnInitialUpdate()
{
    if (Host()) {
        FitListBox(false);
        Host()->SetFixedFont(IDC_LISTBOX);
    }
    // Emptied before the listing, which adds its lines after those already there.
    if (m_listBox)
        m_listBox->ResetContent();
    if (GetDocument()->ArchiveOpen())
        GetDocument()->ListArchive();
}

void COstrelView::OnSize(int kind, int, int)
{
    // Other kinds, such as minimizing, leave the list box at its last size.
    if (m_listBox && (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED))
        FitListBox(true);
}

int COstrelView::AddListingLine(const std::string& name, const MemberStat& st)
{
    // The caller gets LB_ERR, as from a failed insertion, when no list box is bound.
    if (!m_listBox)
        return LB_ERR;
    return m_listBox->AddString(m_lines.Make(name, st, GetDocument()->m_bVerbose));
}

}  // namespace ostrel
