// The program's folders in a temporary folder (program, shared, user), for tests that read the
// program's own files.
#pragma once

#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/IniFile.h"

#include <filesystem>
#include <memory>
#include <string>

namespace configtest {

// Sets up a configuration manager on folders below root and makes it the program's own for the
// lifetime of the object; the destructor undoes the global settings.
class ScopedConfiguration : public CConfigManFactory {
public:
    explicit ScopedConfiguration(const std::string& root) {
        InitIniFileRegistry();
        TConfigurationRoots roots;
        for (const char* sub : {"prog", "common", "commondocs", "config", "data"})
            std::filesystem::create_directories(root + "/" + sub);
        roots.programFolder = (root + "/prog").c_str();
        roots.commonAppData = (root + "/common").c_str();
        roots.commonDocuments = (root + "/commondocs").c_str();
        roots.userAppData = (root + "/config").c_str();
        roots.userDocuments = (root + "/data").c_str();
        roots.accountName = "tester";
        roots.programFileName = "movanto";
        manager = std::make_unique<CConfigurationManager>(roots);
        // Registered only once the manager exists, because GetConfigurationManager hands out
        // whatever the pointer holds, and null before that.
        SetConfigManFactory(this);
        CAppServices::SetSettingsFile(manager->GetUserIniPath());
    }
    ~ScopedConfiguration() override {
        CAppServices::SetSettingsFile("");
        // The global pointer is cleared before the manager goes, so nobody can fetch a destroyed
        // one; the ini registry, set up first, is freed last.
        SetConfigManFactory(nullptr);
        manager.reset();
        FreeIniFileRegistry();
    }
    // A copy would not be the object registered as the factory, yet its destructor would clear the
    // registration.
    ScopedConfiguration(const ScopedConfiguration&) = delete;
    ScopedConfiguration& operator=(const ScopedConfiguration&) = delete;
    CConfigurationManager* GetConfigurationManager() override { return manager.get(); }
    std::unique_ptr<CConfigurationManager> manager;
};

} // namespace configtest
