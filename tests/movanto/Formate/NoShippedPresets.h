// The program's data folder without the shipped export presets, for tests that count or match the
// presets they write themselves: links to every entry of the built folder except "Presets" (skins
// and strings stay), named by MOVANTO_PROGRAM_DIR while the object lives.
#pragma once

#include "ConfigurationFixture.h"

#include <win32/shellfolders.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace formatetest {

class ScopedProgramFolderWithoutPresets {
public:
    explicit ScopedProgramFolderWithoutPresets(const std::filesystem::path& at) {
        if (const char* before = std::getenv("MOVANTO_PROGRAM_DIR")) {
            m_saved = before;
            m_had = true;
        }
        std::error_code ec;
        std::filesystem::create_directories(at, ec);
        for (const auto& entry : std::filesystem::directory_iterator(win32::ProgramDataFolder(), ec))
            if (entry.path().filename() != "Presets")
                std::filesystem::create_symlink(entry.path(), at / entry.path().filename(), ec);
        setenv("MOVANTO_PROGRAM_DIR", at.c_str(), 1);
    }
    ~ScopedProgramFolderWithoutPresets() {
        if (m_had)
            setenv("MOVANTO_PROGRAM_DIR", m_saved.c_str(), 1);
        else
            unsetenv("MOVANTO_PROGRAM_DIR");
    }
    ScopedProgramFolderWithoutPresets(const ScopedProgramFolderWithoutPresets&) = delete;
    ScopedProgramFolderWithoutPresets& operator=(const ScopedProgramFolderWithoutPresets&) = delete;

private:
    std::string m_saved;
    bool m_had = false;
};

// A configuration of its own whose program folder holds no shipped presets.
class PresetFolderTest : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        programFolder.emplace(dir.path() / "program");
    }
    void TearDown() override {
        programFolder.reset();
        ConfigurationTest::TearDown();
    }
    std::optional<ScopedProgramFolderWithoutPresets> programFolder;
};

} // namespace formatetest
