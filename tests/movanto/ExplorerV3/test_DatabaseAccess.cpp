/*
 * Tests the database side of the explorer's media sources: which locations count as grouping
 * nodes, when the external media scanner is started, and what happens once the database is marked
 * unavailable. The scanner tests register a small shell script in the registry and learn from a
 * file it writes whether it ran and with which argument. The registry key and the database flag
 * outlive a single test, so both are put back afterwards.
 */
#include "ExplorerV3/ExplorerMediaSources.h"

#include "core/TextHelpers.h"

#include <windows.h>
#include "win32/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Each text taken before the next is loaded: the loader answers in one buffer.
std::string Group(UINT kind, UINT grouping) {
    const std::string first = LoadResString(kind);
    const std::string second = LoadResString(grouping);
    return "db::\n" + first + "\n" + second;
}

TEST(ExplorerDatabase, OnlyTheElevenGroupingNodesAreGroupLocations) {
    // A grouping node is the prefix followed by exactly one kind and one grouping, each on its own
    // line. One part fewer, one part more or a pairing outside the known set is refused, and so is
    // a different letter case.
    const struct {
        std::string location;
        bool group;
    } cases[] = {
        {Group(6277, 6271), true},                   // Photos / Catégories
        {Group(6273, 7209), true},                   // Musique / Dossier musique
        {Group(6278, 7208), true},                   // Vidéos / Dossier vidéo
        {"db::\nphotos\nCatégories", false},         // compared exactly
        {Group(6277, 6275), false},                  // Photos / Albums is no grouping node
        {std::string("db::\n") + LoadResString(6277), false},
        {Group(6277, 6271) + "\n2020", false},       // a group below the node
        {"fs::/home/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExplorerMediaSources::IsDatabaseGroupLocation(c.location), c.group) << c.location;
}

class MediaScannerTest : public ::testing::Test {
protected:
    const char* kKey = "Software\\Orvel\\Common\\Database\\AudioScanner\\";
    fs::path m_folder;
    void SetUp() override {
        // The process id keeps runs going on at the same time out of each other's folder.
        m_folder = fs::temp_directory_path() / ("scanner-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        // Also cleared before the test, so values left by a run that broke off cannot stand in for
        // the missing key.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
        fs::remove_all(m_folder);
    }
    void Set(const char* name, const std::string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key), ERROR_SUCCESS);
        // The length of a REG_SZ value includes its closing zero, hence the + 1.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
        RegCloseKey(key);
    }
};

TEST_F(MediaScannerTest, TheRegisteredProgramStartsWithTheScanSwitchOnlyWhenNamed) {
    // No key, then a path without a name: nothing starts.
    EXPECT_FALSE(ExplorerMediaSources::StartMediaScanner(true));
    const fs::path program = m_folder / "scanner.sh";
    const fs::path marker = m_folder / "started";
    // The script writes its first argument to the marker, so the file proves both the start and
    // the switch passed.
    std::ofstream(program) << "#!/bin/sh\necho \"$1\" > '" << marker.string() << "'\n";
    // Without the execute permission the script could not be started as a program.
    fs::permissions(program, fs::perms::owner_all);
    Set("Path", program.string());
    EXPECT_FALSE(ExplorerMediaSources::StartMediaScanner(true));
    EXPECT_FALSE(fs::exists(marker));
    // The photo program's key is another one.
    Set("Name", "Music Scanner");
    // With false the photo scanner is asked for, and the values set here do not count for it.
    EXPECT_FALSE(ExplorerMediaSources::StartMediaScanner(false));
    ASSERT_TRUE(ExplorerMediaSources::StartMediaScanner(true));
    std::string argument;
    // The program runs on its own, so its output is polled for up to 200 * 25 ms = 5 seconds. The
    // loop waits for text and not just for the file, because the shell creates the file before
    // echo writes to it.
    for (int i = 0; i < 200 && argument.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream(marker) >> argument;
    }
    EXPECT_EQ(argument, "/mediascan");
    // A path that is no program is not handed to the desktop's opener with arguments.
    Set("Path", (m_folder / "missing.exe").string());
    EXPECT_FALSE(ExplorerMediaSources::StartMediaScanner(true));
}

TEST(ExplorerDatabase, AfterAFailedLoginTheDatabaseIsNotAskedAgain) {
    ExplorerMediaSources sources;
    // The flag is static and shared by all instances, so it has to be set back at the end or later
    // tests in this process would find no database.
    ExplorerMediaSources::SetDatabaseAvailableForTesting(false);
    int warned = 0;
    EXPECT_FALSE(sources.EnsureDatabaseTree(0, [&] { ++warned; }));
    EXPECT_FALSE(sources.EnsureDatabaseTree(0, [&] { ++warned; }));
    EXPECT_EQ(sources.CreateDatabaseRootScanner(), nullptr);
    EXPECT_FALSE(sources.HasDatabaseTree());
    // The callback stays uncalled on both attempts: a database already known to be unavailable is
    // refused without another warning.
    EXPECT_EQ(warned, 0);
    ExplorerMediaSources::SetDatabaseAvailableForTesting(true);
}

} // namespace
