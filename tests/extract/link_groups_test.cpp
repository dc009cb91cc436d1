// Which name of a cpio file of several links holds its data, which names
// become links to it, and what is left when the run ends, for the orders in
// which the archive may give the names and their data.

#include "extract/link_groups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

// One name met by the reader, of the file of inode `ino`.
struct Name {
    std::string name;
    int64_t dataSize = 0;
    bool taken = true;  // chosen for extraction; otherwise passed over
    uint32_t ino = 7;
    int32_t links = 0;  // the file's link count; 0: the row's
};

// What the extraction is told to make, in order: "a" a file with the data,
// "a:empty" an empty one, "b>a" a link to a.
struct Row {
    const char* what;
    int32_t links;
    std::vector<Name> names;
    std::vector<std::string> made;
    // Left when the run ends: names of each unfilled group, "!" before a
    // group whose names did not all come.
    std::vector<std::string> leftover;
};

ArchiveMember MemberOf(const Name& name, int32_t links)
{
    ArchiveMember member;
    member.name = name.name;
    member.dataSize = name.dataSize;
    member.stat.size = name.dataSize;
    member.stat.mode = S_IFREG | 0644;
    member.stat.dev = 1;
    member.stat.ino = name.ino;
    member.stat.nlink = name.links != 0 ? name.links : links;
    return member;
}

// Drives the groups as the extraction does, and writes down what it makes.
void Place(LinkGroups& groups, const ArchiveMember& member, const std::string& holder,
           std::vector<std::string>& made)
{
    made.push_back(holder);
    for (const std::string& link : groups.HoldData(member, holder))
        made.push_back(link + ">" + holder);
}

void DriveGroups(const Row& row, std::vector<std::string>& made, std::vector<std::string>& leftover)
{
    LinkGroups groups;
    for (const Name& name : row.names) {
        const ArchiveMember member = MemberOf(name, row.links);
        groups.CountName(member);
        if (!name.taken) {
            if (const std::optional<std::string> holder = groups.FirstAwaiting(member))
                Place(groups, member, *holder, made);
            continue;
        }
        groups.ReleaseName(name.name);
        if (const std::optional<std::string> holder = groups.HolderOf(member))
            made.push_back(name.name + ">" + *holder);
        else if (name.dataSize == 0) {
            made.push_back(name.name + ":empty");
            groups.AwaitData(member, name.name);
        } else {
            Place(groups, member, name.name, made);
        }
    }
    for (const LinkGroups::Unfilled& group : groups.EndRun()) {
        std::string names;
        for (const std::string& name : group.names)
            names += (names.empty() ? "" : " ") + name;
        leftover.push_back((group.complete ? "" : "!") + names);
    }
}

TEST(LinkGroups, NamesAndDataInEveryOrder)
{
    const Row rows[] = {
        {"data with the first name", 3, {{"a", 5}, {"b", 5}, {"c", 5}}, {"a", "b>a", "c>a"}, {}},
        {"data with the last name (newc)", 3, {{"a"}, {"b"}, {"c", 5}},
         {"a:empty", "b:empty", "c", "a>c", "b>c"}, {}},
        {"data in the middle", 3, {{"a"}, {"b", 5}, {"c"}}, {"a:empty", "b", "a>b", "c>b"}, {}},
        {"all names empty: an empty file", 3, {{"a"}, {"b"}, {"c"}},
         {"a:empty", "b:empty", "c:empty"}, {"a b c"}},
        {"names still to come when the run ends", 3, {{"a"}, {"b"}},
         {"a:empty", "b:empty"}, {"!a b"}},
        {"data brought by a name passed over", 3, {{"a"}, {"b"}, {"c", 5, false}},
         {"a:empty", "b:empty", "a", "b>a"}, {}},
        {"a passed name without data brings nothing", 3, {{"a"}, {"b", 0, false}},
         {"a:empty"}, {"!a"}},
        {"a later member takes a waiting name", 2,
         {{"a"}, {"a", 3, true, 9, 1}, {"b", 5}}, {"a:empty", "a", "b"}, {}},
        {"a later member takes a waiting name of an all-empty group", 2,
         {{"a"}, {"b"}, {"a", 3, true, 9, 1}}, {"a:empty", "b:empty", "a"}, {"b"}},
        {"a group placed whole is forgotten: its inode may start another", 2,
         {{"a"}, {"b", 5}, {"c"}, {"d", 5}}, {"a:empty", "b", "a>b", "c:empty", "d", "c>d"}, {}},
        {"two files interleaved", 2, {{"a"}, {"x", 0, true, 8}, {"b", 5}, {"y", 4, true, 8}},
         {"a:empty", "x:empty", "b", "a>b", "y", "x>y"}, {}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> made, leftover;
        DriveGroups(row, made, leftover);
        EXPECT_EQ(made, row.made) << row.what;
        EXPECT_EQ(leftover, row.leftover) << row.what;
    }
}

// The members after the chosen ones are read only while a taken name waits
// for data that a name still to come may bring.
TEST(LinkGroups, LaterDataIsAwaitedOnlyWhileNamesAreToCome)
{
    LinkGroups groups;
    EXPECT_FALSE(groups.AwaitingLaterData());
    const ArchiveMember a = MemberOf({"a"}, 3), b = MemberOf({"b"}, 3);
    groups.CountName(a);
    groups.AwaitData(a, "a");
    EXPECT_TRUE(groups.AwaitingLaterData());
    groups.CountName(b);
    groups.CountName(b);
    EXPECT_FALSE(groups.AwaitingLaterData()) << "every name came";

    LinkGroups released;
    released.CountName(a);
    released.AwaitData(a, "a");
    released.ReleaseName("a");
    EXPECT_FALSE(released.AwaitingLaterData()) << "the waiting name was taken by another";

    LinkGroups held;
    held.CountName(a);
    held.AwaitData(a, "a");
    held.CountName(b);
    held.HoldData(b, "b");
    EXPECT_FALSE(held.AwaitingLaterData()) << "the data came";
}

}  // namespace
}  // namespace ostrel
