#include "audio/PageMemory.h"

#include "RuViCore/CoreFile.h"
#include "audio/SbGlobals.h"
#include "model/SampleInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One 16-bit sample with its file and one page in the cache holding its second block.
class PageMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        path = dir.file("track.raw");
        std::strncpy(file.fsi_Name, path.c_str(), sizeof(file.fsi_Name) - 1);
        file.fsi_File = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
        ASSERT_NE(file.fsi_File, nullptr);
        file.fsi_DataOffset = 44;
        file.fsi_OpenFlags = FSI_OPEN_CREATED;
        sample.si_Extension = &file;
        sample.si_Bits = 16;
        sample.si_BytesPerSample = sample.si_FileBytesPerSample = 2;
        block.be_FirstSample = 4;
        block.be_EndSample = 8;
        block.be_PhysStart = 8;
        block.be_PhysEnd = 16;
        for (int i = 0; i < 8; ++i)
            buffer[i] = static_cast<char>('a' + i);
        page.pe_Memory = buffer;
        page.pe_BufferSize = sizeof(buffer);
        page.pe_Sample = &sample;
        page.pe_Block = &block;
        page.pe_FirstSample = 4;
        page.pe_EndSample = 8;
        page.pe_PhysStart = 8;
        page.pe_PhysEnd = 16;
        page.pe_Flags = PE_READ | PE_CHANGED;
        block.be_Page = &page;
        ListAddTail(&SampleBase->sb_PageList.list, &page.pe_Node, &SampleBase->sb_PageList.count, 0);
    }
    void TearDown() override {
        ListRemove(&page.pe_Node, &SampleBase->sb_PageList.count, 0);
        FreeSampleBase();
        if (file.fsi_File)
            CoreFileClose(file.fsi_File);
    }
    std::string FileBytes() {
        CoreFileClose(file.fsi_File);
        file.fsi_File = nullptr;
        return testsupport::ReadFileText(path);
    }

    testsupport::ScopedTempDir dir;
    std::string path;
    FileSampleInfo file{};
    SampleInfo sample{};
    BlockEntry block{};
    PageEntry page{};
    char buffer[8];
};

TEST_F(PageMemoryTest, FindsThePageOfABlock) {
    PageEntry query{};
    query.pe_Sample = &sample;
    query.pe_FirstSample = 4;
    query.pe_EndSample = 8;
    EXPECT_EQ(FindthisPage(&query), &page);
    query.pe_EndSample = 9;
    EXPECT_EQ(FindthisPage(&query), nullptr);
    EXPECT_EQ(FindthisPage(nullptr), nullptr);
}

TEST_F(PageMemoryTest, WritesChangedPagesAtTheirFilePositionAndLetsThemGo) {
    EXPECT_EQ(WriteAllPagesForSI(nullptr, &sample), 1);
    EXPECT_EQ(page.pe_Flags & PE_CHANGED, 0u);
    EXPECT_EQ(FreeAllPagesForSI(&sample), 1);
    EXPECT_EQ(page.pe_Sample, nullptr);
    EXPECT_EQ(block.be_Page, nullptr);
    const std::string bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 44u + 16u);
    EXPECT_EQ(bytes.substr(52, 8), "abcdefgh");
}

TEST_F(PageMemoryTest, APageThatCannotBeWrittenIsReportedAndStillLetGo) {
    // A user's file opened read-only, and a layout the page would need converting for.
    for (int variant = 0; variant < 2; ++variant) {
        file.fsi_OpenFlags = variant == 0 ? FSI_OPEN_READONLY : FSI_OPEN_CREATED;
        sample.si_Bits = variant == 0 ? 16 : 24;
        sample.si_FileBytesPerSample = variant == 0 ? 2 : 3;
        page.pe_Flags = PE_CHANGED;
        EXPECT_EQ(WritePageChain(&page), 0) << variant;
        EXPECT_EQ(WriteAllPagesForSI(nullptr, &sample), 0) << variant;
        EXPECT_NE(page.pe_Flags & PE_CHANGED, 0u) << variant;
    }
    // Freeing the sample's pages never leaves one pointing at it.
    EXPECT_EQ(FreeAllPagesForSI(&sample), 1);
    EXPECT_EQ(page.pe_Sample, nullptr);
    EXPECT_EQ(block.be_Page, nullptr);
    EXPECT_EQ(FileBytes(), "");
}

} // namespace
