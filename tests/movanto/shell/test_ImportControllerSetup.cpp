// The program's file-import controller as the project files reach it: import types with the
// module id as information, channel counts from the controller registered before, the
// extension question, and the earlier controller back at exit. The wave file is made by sox.
#include "shell/ImportControllerSetup.h"

#include "Formate/import/ImportController.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectLoaderTypes.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {
const GUID kRiffRow = {0xC943F92D, 0x1A2C, 0x4094, {0x8D, 0x6D, 0xAA, 0xB4, 0xC6, 0xAA, 0xB9, 0x2F}};
} // namespace

TEST(ImportControllerSetup, TheProjectFilesAskTheImportController) {
    const std::string wav = (testsupport::SandboxDir() / "six.wav").string();
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 48000 -c 6 -b 16 " + wav + " synth 0.1 sine 300"), 0);
    SetFileImportController(nullptr);
    RegisterLoaderImportController();
    IFileImportController* before = GetFileImportController();
    ASSERT_NE(before, nullptr);

    StartFileImportController();
    ASSERT_NE(GetImportController(), nullptr);
    EXPECT_NE(GetFileImportController(), before);
    DWORD info[4] = {};
    EXPECT_EQ(GetIFITypeAndInfo(wav.c_str(), __FILE__, __LINE__, info), 40);
    EXPECT_EQ(std::memcmp(info, &kRiffRow, sizeof info), 0);
    // A fresh answer starts at the first row again.
    DWORD fresh[4] = {};
    EXPECT_EQ(GetIFIType(wav.c_str(), __FILE__, __LINE__, fresh, IFI_FLAG_NO_MEMORY), 40);
    EXPECT_EQ(GetIFIModeChannels(wav.c_str(), 0), 6);
    EXPECT_EQ(GetIFITypeOfFile("/no/such/file.wav", __FILE__, __LINE__), -3);
    EXPECT_TRUE(HasImportFilterForExtension("/v/clip.AVI"));
    EXPECT_FALSE(HasImportFilterForExtension("/v/clip.avix"));
    EXPECT_FALSE(HasImportFilterForExtension("/v/song.mid")); // one of the program's own formats
    EXPECT_EQ(HasImportPropertyBit3(0, 0, 0, 0), 0);

    StopFileImportController();
    EXPECT_EQ(GetImportController(), nullptr);
    EXPECT_EQ(GetFileImportController(), before);
    SetFileImportController(nullptr);
}
