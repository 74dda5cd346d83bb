// The loader's road to the picture and video builders of the layer above: the picture flags it
// makes from its load flags, the video builder tried with each import filter that takes the file
// until one builds, and the answers without builders.
#include "project/ProjectLoader.h"
#include "project/ProjectLoaderSeam.h"

#include "PhysicalProjectsFixture.h"

#include "project/MediaTypeDetection.h"

#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using physicaltest::PhysicalProjectsTest;

// An import controller with a number of filters that all take the file as `type`; filter k's
// record carries k in its first word. Asked for the next one, it answers the filter after the one
// named (0 past the last), or with `ring` the first one again.
struct FilterChain : IFileImportController {
    int32_t type = PLT_VIDEO;
    DWORD filters = 3;
    bool ring = false;
    int32_t QueryType(const char*, DWORD info[4], DWORD flags) override {
        DWORD next = 1;
        if (flags & IFI_FLAG_NO_MEMORY) {
            next = info[0] + 1;
            if (next > filters) {
                if (!ring)
                    return 0;
                next = 1;
            }
        }
        info[0] = next;
        info[1] = 0xAB;
        info[2] = info[3] = 0;
        return type;
    }
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int32_t QueryModeChannels(const char*) override { return 0; }
    BOOL HasFilterForExtension(const char*) override { return FALSE; }
};

struct BuilderCalls {
    std::vector<DWORD> videoFilters; // first word of each record tried
    std::vector<DWORD> pictureFlags;
    DWORD buildsWith = 0; // the filter whose record builds (0: none)
    ProjektInfo* parent = nullptr;
};
BuilderCalls g_Calls;

ProjektInfo* MadeProject(const char* path, ProjektInfo* parent) {
    g_Calls.parent = parent;
    return NewMediaFileProjekt(path, parent ? parent->pi_Periods : 48000, 4800, SI_VIDEO);
}

ProjektInfo* FakeVideo(const char* path, ProjektInfo* parent, const DWORD info[4], int32_t, std::string* scratch) {
    g_Calls.videoFilters.push_back(info[0]);
    if (info[0] != g_Calls.buildsWith || info[1] != 0xAB) {
        *scratch += " [filter " + std::to_string(info[0]) + "]";
        return nullptr;
    }
    return MadeProject(path, parent);
}

ProjektInfo* FakePicture(const char* path, ProjektInfo* parent, DWORD flags) {
    g_Calls.pictureFlags.push_back(flags);
    return MadeProject(path, parent);
}

class MediaBuilderRoadTest : public PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        RegisterProjectLoaderServices();
        previous = GetFileImportController();
        SetFileImportController(&chain);
        static const MediaBuilderServices builders = [] {
            MediaBuilderServices s;
            s.loadPicture = &FakePicture;
            s.loadVideo = &FakeVideo;
            return s;
        }();
        SetMediaBuilderServices(&builders);
        g_Calls = BuilderCalls{};
        file = File("clip.bin", projectreadtest::Bytes(64, 7));
    }
    void TearDown() override {
        SetMediaBuilderServices(nullptr);
        SetFileImportController(previous);
        ForgetRememberedIFIType();
        PhysicalProjectsTest::TearDown();
    }
    HRESULT Load(ProjektInfo** p, ProjektInfo* parent, DWORD loadFlags = 0) {
        ForgetRememberedIFIType();
        CProjectLoader loader(file.c_str(), nullptr);
        return loader.Load(p, PLM_MEDIA, parent, loadFlags, 0, -1, 120.0f);
    }
    FilterChain chain;
    IFileImportController* previous = nullptr;
    std::string file;
};

// The builder runs with the first filter's record, then with each further filter while it fails;
// the road ends with the last filter, or when a filter comes round again.
TEST_F(MediaBuilderRoadTest, VideoBuilderTriesEachFilterThatTakesTheFile) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    struct Case {
        const char* name;
        DWORD buildsWith;
        bool ring;
        HRESULT result;
        std::vector<DWORD> tried;
    } cases[] = {
        {"the first filter builds", 1, false, S_OK, {1}},
        {"the third builds", 3, false, S_OK, {1, 2, 3}},
        {"none builds", 0, false, PLR_NO_PROJECT, {1, 2, 3}},
        {"none builds, the filters come round again", 0, true, PLR_NO_PROJECT, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Calls = BuilderCalls{};
        g_Calls.buildsWith = c.buildsWith;
        chain.ring = c.ring;
        ProjektInfo* p = nullptr;
        EXPECT_EQ(Load(&p, a, PLF_NO_REUSE), c.result);
        EXPECT_EQ(g_Calls.videoFilters, c.tried);
        EXPECT_EQ(p != nullptr, c.result == S_OK);
        if (p) {
            EXPECT_EQ(g_Calls.parent, a);
            EXPECT_EQ(p->pi_Periods, a->pi_Periods);
            CloseProjekt(p);
        }
    }
}

// A failed video load says the file cannot be read, with what the builders left.
TEST_F(MediaBuilderRoadTest, FailedVideoReportsWhatTheBuildersLeft) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    shown.clear();
    ProjektInfo* p = nullptr;
    EXPECT_EQ(Load(&p, a, PLF_NO_REUSE | PLF_REPORT), PLR_NO_PROJECT);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("ne peut être lu"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("[filter 1] [filter 2] [filter 3]"), std::string::npos) << shown[0];
}

// The picture flags come from the load flags' three picture bits.
TEST_F(MediaBuilderRoadTest, PictureFlagsFromTheLoadFlags) {
    chain.type = PLT_PICTURE;
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    const struct {
        DWORD loadFlags, pictureFlags;
    } cases[] = {
        {0, 0},
        {PLF_PICTURE_1, 1},
        {PLF_PICTURE_2, 2},
        {PLF_PICTURE_4, 4},
        {PLF_PICTURE_1 | PLF_PICTURE_2 | PLF_PICTURE_4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loadFlags);
        g_Calls = BuilderCalls{};
        ProjektInfo* p = nullptr;
        EXPECT_EQ(Load(&p, a, c.loadFlags), S_OK);
        EXPECT_EQ(g_Calls.pictureFlags, std::vector<DWORD>{c.pictureFlags});
        if (p)
            CloseProjekt(p);
    }
}

// Without builders neither kind gives a project, and nothing is called.
TEST_F(MediaBuilderRoadTest, NoBuildersNoProject) {
    SetMediaBuilderServices(nullptr);
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    for (int32_t type : {PLT_VIDEO, PLT_PICTURE}) {
        SCOPED_TRACE(type);
        chain.type = type;
        ProjektInfo* p = nullptr;
        EXPECT_EQ(Load(&p, a, PLF_NO_REUSE), PLR_NO_PROJECT);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_TRUE(g_Calls.videoFilters.empty());
    EXPECT_TRUE(g_Calls.pictureFlags.empty());
}

} // namespace
