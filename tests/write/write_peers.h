#pragma once
// What the peers say of an archive Ostrel wrote, and the shape of a tree to
// compare what they extract with its source.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace ostrel::test {

struct Said {
    int status;
    std::string out;
    std::string err;
};

// Runs a shell command in `dir`, keeping what it says.
inline Said RunCapturing(const std::string& dir, const std::string& command)
{
    TempDir said;
    const int status =
        RunIn(dir, command + " >" + Quote(said / "out") + " 2>" + Quote(said / "err"));
    return {status, ReadFile(said / "out"), ReadFile(said / "err")};
}

// One line a path below `dir`, sorted: kind, permission bits (setuid,
// setgid and sticky too), link target, contents of a regular file, and for
// a file with other links the first of its names. Paths in `omitted`, and
// what lies below them, are left out.
inline std::string TreeShape(const std::string& dir, const std::vector<std::string>& omitted = {})
{
    const Said run = RunCapturing(
        dir, "find . -mindepth 1 -printf '%P\\t%y\\t%#m\\t%l\\t%n\\t%i\\n' | LC_ALL=C sort");
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::map<std::string, std::string> firstOfInode;
    std::string shape, line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        f.resize(6);
        const std::string& path = f[0];
        const bool skip = std::any_of(omitted.begin(), omitted.end(), [&](const std::string& o) {
            return path == o || path.starts_with(o + "/");
        });
        if (skip)
            continue;
        shape += path + " " + f[1] + " " + f[2] + " " + f[3];
        if (f[1] == "f") {
            shape += " " + std::to_string(std::hash<std::string>{}(ReadFile(dir + "/" + path)));
            if (f[4] != "1")
                shape += " linked " + firstOfInode.try_emplace(f[5], path).first->second;
        }
        shape += "\n";
    }
    return shape;
}

// GNU tar (or GNU cpio, after `undo` has undone any compression) and
// bsdtar list the archive without a word on standard error.
inline void ExpectPeersListQuietly(const std::string& archive, bool cpio,
                                   const std::string& undo = "cat")
{
    for (const std::string& command :
         {cpio ? undo + " < " + Quote(archive) + " | cpio --quiet -itv" : "tar -tvf " + Quote(archive),
          "bsdtar -tvf " + Quote(archive)}) {
        const Said list = RunCapturing("/", command);
        EXPECT_EQ(list.status, 0) << command;
        EXPECT_EQ(list.err, "") << command;
    }
}

}  // namespace ostrel::test
