// The help's table of archive formats names every format of the program's
// format table, each as Details shows it, and says which of them Write
// offers; a format added, renamed or made writable shows here.

#include <QFile>
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <regex>
#include <string>

#include "archive/archive_format.h"

namespace ostrel {
namespace {

// Details name to the Write Archive choice ("none" for a read-only format),
// from the rows marked class="format" of the built-in help page.
std::map<std::string, std::string> HelpFormatRows()
{
    QFile page(QStringLiteral(":/help/formats.html"));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const std::string html = page.readAll().toStdString();
    const std::regex row(R"(<tr class="format">([\s\S]*?)</tr>)");
    const std::regex cell(R"(<td>([\s\S]*?)</td>)");
    const std::regex code(R"(^<code>([^<]*)</code>$)");
    std::map<std::string, std::string> rows;
    for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string inner = (*r)[1];
        std::vector<std::string> cells;
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator(); ++c)
            cells.push_back((*c)[1]);
        std::smatch name;
        if (cells.size() != 4 || !std::regex_match(cells[1], name, code)) {
            rows["(malformed row) " + inner] = "";
            continue;
        }
        rows[name[1]] = cells[3];
    }
    return rows;
}

TEST(HelpFormats, TheHelpTableListsEveryFormatOfTheProgramAndWhetherItIsWritten)
{
    const auto rows = HelpFormatRows();
    ASSERT_FALSE(rows.empty()) << "formats.html has no rows of class format";
    std::map<std::string, bool> table;
    for (int type = std::numeric_limits<int16_t>::min(); type <= std::numeric_limits<int16_t>::max(); ++type)
        if (const ArchiveFormat* format = FindFormat(static_cast<int16_t>(type)))
            table[std::string(format->name)] = format->Writable();
    ASSERT_FALSE(table.empty());

    for (const auto& [name, writable] : table) {
        const auto row = rows.find(name);
        ASSERT_NE(row, rows.end()) << "the help does not list the format " << name;
        EXPECT_EQ(row->second != "none", writable)
            << name << ": the help's Write Archive choice is \"" << row->second << "\"";
    }
    for (const auto& [name, choice] : rows)
        EXPECT_TRUE(table.count(name)) << "the help lists a format the program does not have: " << name;
}

}  // namespace
}  // namespace ostrel
