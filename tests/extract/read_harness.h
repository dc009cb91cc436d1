#pragma once
// The program on the scripted platform with a source tree, archives made
// from it and a target directory, and the Read command as the user runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "resources/read_resources.h"
#include "resources/resources.h"
#include "platform/file_services.h"
#include "support/app_harness.h"
#include "support/fixtures.h"

namespace ostrel::test {

struct ReadOptions {
    bool selectedOnly = false;
    bool rename = false;
    bool noOverwrite = false;
    bool ignoreOlder = false;
    bool restoreTimes = false;
    bool keepLongNames = false;
};

// The Read dialog as it first opens.
inline constexpr ReadOptions kDefaults{.restoreTimes = true, .keepLongNames = true};

class ReadHarness : public ::testing::Test {
protected:
    ReadHarness()
    {
        MakeDir(source);
        MakeDir(target);
    }

    // Opens the archive in the program; it is listed at once.
    void Open(const std::string& path) { ASSERT_TRUE(harness.app.OpenDocumentFile(path)); }

    // Runs Read into the target with the options set in the dialog.
    void Read(const ReadOptions& options = {}, const std::string& into = "")
    {
        ExpectReadDialog(options, into);
        harness.app.DispatchCommand(ID_ACTIONS_READ);
    }

    // The user's part of Read: the dialog, filled in and accepted.
    void ExpectReadDialog(const ReadOptions& options = {}, const std::string& into = "")
    {
        platform().ExpectDialog(IDD_READ, [=, this](ScriptedDialog& d) {
            d.Type(IDC_DIRECTORY, into.empty() ? target : into);
            d.Check(options.selectedOnly ? IDC_SELECTED_ONLY : IDC_ALL_FILES);
            d.Check(IDC_RENAME_INTERACTIVELY, options.rename);
            d.Check(IDC_NO_OVERWRITE, options.noOverwrite);
            d.Check(IDC_IGNORE_OLDER, options.ignoreOlder);
            d.Check(IDC_RESTORE_TIMES, options.restoreTimes);
            d.Check(IDC_KEEP_LONG_NAMES, options.keepLongNames);
            d.Press(IDOK);
        });
    }

    // Every entry below `root`: files with their bytes, directories with "/"
    // after their names, links with "@" and their targets, FIFOs with "|".
    static std::map<std::string, std::string> Tree(const std::string& root)
    {
        std::map<std::string, std::string> tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string name = entry.path().lexically_relative(root).string();
            if (entry.is_symlink())
                tree[name + "@"] = std::filesystem::read_symlink(entry.path()).string();
            else if (entry.is_directory())
                tree[name + "/"] = "";
            else if (entry.is_fifo())
                tree[name + "|"] = "";
            else
                tree[name] = ReadFile(entry.path().string());
        }
        return tree;
    }

    // A file of `size` bytes that tells its own offsets apart.
    static std::string Bytes(size_t size, char seed = 'a')
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(seed + (i * 7 + i / 512) % 23);
        return bytes;
    }

    static bool ReadOnly(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
    }

    // The message at the end of a run that skipped these "name: reason" lines.
    static std::string NotExtracted(const std::vector<std::string>& lines)
    {
        std::string text = msg::kNotExtracted;
        for (const std::string& line : lines)
            text += "\n" + line;
        return text;
    }

    ScriptedPlatform& platform() { return harness.platform; }
    CListBox& Listing() { return harness.form.m_listBox; }

    TempDir dir;
    CurrentDirSaver saved;  // Read leaves the target current
    AppHarness harness;
    std::string source = dir / "source";
    std::string target = dir / "target";
};

}  // namespace ostrel::test
