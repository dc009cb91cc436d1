#include "archive/ostrel_view.h"
#include "archive/shown_name.h"


#include <gtest/gtest.h>

#include "support/time_zone.h"

namespace ostrel {
namespace {

using test::TimeZone;

// One link; uid and gid keep the defaults of MemberStat, which the wanted lines show as 0.
MemberStat Stat(uint32_t mode, int64_t size, int64_t mtime)
{
    MemberStat st;
    st.mode = mode;
    st.nlink = 1;
    st.size = size;
    st.mtime = mtime;
    return st;
}

// Changes its own copy, so it can wrap a Stat(...) inside the table.
MemberStat Ids(MemberStat st, int32_t nlink, uint32_t uid, uint32_t gid)
{
    st.nlink = nlink;
    st.uid = uid;
    st.gid = gid;
    return st;
}

TEST(ListingLine, VerboseAndShortForms)
{
    TimeZone utc("UTC");
    // 14:07 on 5 March 1997
    const MemberStat st = Stat(0100644, 1234, 857570820);
    const struct {
        std::string name;
        MemberStat st;
        bool verbose;
        std::string want;
    } cases[] = {
        {"Dir/File.txt", st, true, "100644 1     0     0      1234  05-03-1997 14:07  Dir/File.txt"},
        {"Dir/File.txt", st, false, "Dir/File.txt"},
        {"README.TXT", st, false, "README.TXT"},
        {"Makefile", st, false, "Makefile"},
        {"makefile", st, false, "makefile"},
        {"\xC3\x84rger/\xE2\x82\xAC\xF0\x9F\x93\xA6", st, false,
         "\xC3\x84rger/\xE2\x82\xAC\xF0\x9F\x93\xA6"},
        // Bytes that are not UTF-8 as octal escapes: Latin-1, a lone
        // continuation, a cut sequence, an overlong form, a surrogate, past U+10FFFF.
        {"\xE9T\xE9", st, false, "\\351T\\351"},
        {"\xFF.bin", st, false, "\\377.bin"},
        {"a\x80", st, false, "a\\200"},
        {"cut\xE2\x82", st, false, "cut\\342\\202"},
        {"\xC0\xAF", st, false, "\\300\\257"},
        {"\xED\xA0\x80", st, false, "\\355\\240\\200"},
        {"\xF4\x90\x80\x80", st, false, "\\364\\220\\200\\200"},
        {"big", Stat(0644, 12345678901, 857570820), true,
         "000644 1     0     0 12345678901  05-03-1997 14:07  big"},
        {"future", Stat(0644, 0, 4102444800), true,
         "000644 1     0     0         0  01-01-2100 00:00  future"},
        {"old", Stat(0644, 0, -86400), true, "000644 1     0     0         0  31-12-1969 00:00  old"},
        // Numbers wider than their columns take the blanks after them, and
        // the date stays where every other line has it.
        {"ids", Ids(Stat(0120777, 0, 857570820), 12, 4294967294u, 1234567), true,
         "120777 12 4294967294 1234567 0  05-03-1997 14:07  ids"},
        {"odc", Ids(Stat(0100644, 1234, 857570820), 1, 262143, 0), true,
         "100644 1 262143    0      1234  05-03-1997 14:07  odc"},
        {"newc", Ids(Stat(0100644, 1234, 857570820), 2, 3000000, 3000000), true,
         "100644 2 3000000 3000000  1234  05-03-1997 14:07  newc"},
        {"links", Ids(Stat(040755, 0, 857570820), 10, 0, 0), true,
         "040755 10    0     0         0  05-03-1997 14:07  links"},
        {"no room", Ids(Stat(0644, 12345678901, 857570820), 1, 3000000, 3000000), true,
         "000644 1 3000000 3000000 12345678901  05-03-1997 14:07  no room"},
        {"year999", Stat(0644, 0, -30641760000), true,
         "000644 1     0     0         0  01-01-0999 00:00  year999"},
        // Control characters as GNU tar shows them: one member, one line.
        {"Two\nLines", st, false, "Two\\nLines"},
        {"tab\there", st, false, "tab\\there"},
        {"cr\r", st, false, "cr\\r"},
        {"\033[31mRED", st, false, "\\033[31mRED"},
        {"del\177", st, false, "del\\177"},
        {"\001\037", st, false, "\\001\\037"},
        {"back\\slash", st, false, "back\\slash"},
        {"A\nB", st, true, "100644 1     0     0      1234  05-03-1997 14:07  A\\nB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListingLine(c.name, c.st, c.verbose), c.want) << c.want;
}

TEST(ListingLine, DatesAreLocalTime)
{
    TimeZone berlin("Europe/Berlin");
    // The second that is 14:07 in UTC: in early March Berlin is one hour ahead.
    EXPECT_EQ(ListingLine("x", Stat(0644, 0, 857570820), true),
              "000644 1     0     0         0  05-03-1997 15:07  x");
}


// Names are looked at eight bytes at a time: a byte is shown as it is shown
// alone wherever it stands in a longer name.
TEST(ShownName, EveryByteAtEveryPlaceOfALongName)
{
    for (int byte = 0; byte < 256; ++byte)
        for (size_t at = 0; at < 17; ++at) {
            // Two blocks of eight and one byte over, so the byte meets every place of a block and
            // the rest after them.
            std::string name(17, 'a');
            name[at] = static_cast<char>(byte);
            // The wanted form comes from ShownName too: this holds only that the place makes no
            // difference, while the escapes themselves are held by the table above.
            const std::string alone = ShownName(std::string(1, static_cast<char>(byte)));
            EXPECT_EQ(ShownName(name), std::string(at, 'a') + alone + std::string(16 - at, 'a'))
                << byte << " at " << at;
        }
}

}  // namespace
}  // namespace ostrel
