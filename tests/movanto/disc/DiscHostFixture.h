// The disc host's tests with a component folder of their own (the built component linked in by
// Bind), an encoder module with a settings blob, and everything reset afterwards.
#pragma once

#include "TestSupport.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscTypes.h"
#include "project/MovieDiscLink.h"

#include "FakeEncoderModule.h"

#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

class DiscHostTest : public ::testing::Test {
protected:
    explicit DiscHostTest(std::vector<uint8_t> blob) { Blob() = std::move(blob); }
    void SetUp() override {
        std::filesystem::create_directories(dir.file("components"));
        setenv("MOVANTO_COMPONENT_DIR", dir.file("components").c_str(), 1);
        ResetDiscProjectInfo();
        // Registered as the binding's first step does, so that a test can name the project first.
        RegisterDiscProjectRecord();
        SetDiscModuleFactory(&MakeModule);
        ResetDiscTypes();
    }
    void TearDown() override {
        ConnectDiscToProjectFiles(false);
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
        win32::SetAnswerHook({});
        unsetenv("MOVANTO_COMPONENT_DIR");
        ResetDiscTypes();
        SetDiscModuleFactory(nullptr);
        for (FakeModule* made : Made())
            delete made;
        Made().clear();
        Module() = nullptr;
        ResetDiscProjectInfo();
    }
    void Bind() {
        std::filesystem::create_symlink(DISCWRIGHT_PATH, dir.file("components/discwright.dll"));
        ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
        ASSERT_TRUE(IsDiscMakerLoaded());
    }
    static FakeModule*& Module() {
        static FakeModule* module = nullptr;
        return module;
    }
    static std::vector<uint8_t>& Blob() {
        static std::vector<uint8_t> blob;
        return blob;
    }
    // Every module made, freed at the end (a second binding makes another).
    static std::vector<FakeModule*>& Made() {
        static std::vector<FakeModule*> made;
        return made;
    }
    static IWOXVideoExport* MakeModule(uint32_t moduleClass) {
        Module() = Made().emplace_back(new FakeModule(moduleClass));
        Module()->blob = Blob();
        return Module();
    }

    testsupport::ScopedTempDir dir;
};
