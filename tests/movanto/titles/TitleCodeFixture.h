// The media tests' arrangement with the title code registered as the program does it: title
// records, the loader's title projects, and a check that every title record went with its object.
#pragma once

#include "../project/PhysicalProjectsFixture.h"

#include "RuViCore/CoreMemory.h"
#include "project/ProjectLoader.h"
#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"
#include "titles/TitleRecord.h"
#include "titles/TitleStyles.h"

#include <win32/shellfolders.h>

#include <gtest/gtest.h>

#include <string>

namespace titletest {

class TitleCodeTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        RegisterProjectLoaderServices();
        RegisterTitleServices();
        RegisterTitleProjectBuilder();
        titleBytes = GetMemoryTypeBytes(kTitleMemoryType);
    }
    void TearDown() override {
        UnregisterTitleProjectBuilder();
        PhysicalProjectsTest::TearDown();
        // The last confirmed style keeps a copy of its text until it is replaced.
        LastTitleStyle().SetRtf(nullptr, 0);
        LastTitleStyleValid() = false;
        EXPECT_EQ(GetMemoryTypeBytes(kTitleMemoryType), titleBytes) << "title records left behind";
        UnregisterTitleServices();
    }
    // The shipped standard title folder's file.
    static std::string Shipped(const char* name) {
        return win32::ProgramDataFolder() + "/Titles/standard/" + name;
    }

    int64_t titleBytes = 0;
};

} // namespace titletest
