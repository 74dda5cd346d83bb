// A configuration manager whose program, shared and per-user folders lie in a fresh temporary
// folder, installed as the program's one and with its settings file loaded.
#pragma once

#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

class ConfigurationTest : public ::testing::Test, public CConfigManFactory {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitIniFileRegistry());
        for (const char* sub : {"prog", "common", "commondocs", "config", "data"})
            std::filesystem::create_directories(dir.path() / sub);
        TConfigurationRoots roots;
        roots.programFolder = dir.file("prog").c_str();
        roots.commonAppData = dir.file("common").c_str();
        roots.commonDocuments = dir.file("commondocs").c_str();
        roots.userAppData = dir.file("config").c_str();
        roots.userDocuments = dir.file("data").c_str();
        roots.accountName = "tester";
        roots.programFileName = "movanto";
        manager = std::make_unique<CConfigurationManager>(roots);
        SetConfigManFactory(this);
        CAppServices::SetSettingsFile(manager->GetUserIniPath());
    }
    void TearDown() override {
        CAppServices::SetSettingsFile("");
        SetConfigManFactory(nullptr);
        manager.reset();
        FreeIniFileRegistry();
    }
    CConfigurationManager* GetConfigurationManager() override { return manager.get(); }
    // A path below the temporary folder.
    std::string P(const std::string& relative) { return dir.file(relative); }

    ScopedTempDir dir;
    std::unique_ptr<CConfigurationManager> manager;
};

} // namespace testsupport
