/*
 * Checks helpers around arrangements: colours derived from file names and skins, copying an object
 * to another track, look-ups over the open projects, cleaning up a second view and spare pages,
 * and probing a wave project file for its original. Skin reader and bitmap releaser are replaced
 * by local functions that record their calls in file-level variables. Both are registered
 * globally, so each case withdraws its replacement before it ends. The file probe runs on small
 * RIFF files written into a temporary folder.
 */
#include "model/ArrangementServices.h"

#include "ObjectsOnTracksFixture.h"
#include "TestSupport.h"

#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ViewServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using objectstest::ObjectsTest;

// Each channel starts at 50, and the characters are dealt to red, green and blue in turn,
// multiplied by the weight. For "abcdefghijklm" with weight 1 red gets a, d, g, j, m = 0+3+6+9+12
// = 30, so 80 (0x50); green gets 22, so 72 (0x48); blue gets 26, so 76 (0x4C). Red is the lowest
// byte. In "a-b" the green channel is 50 + 45 x 8 and is capped at 255.
TEST(ArrangementServices, ColourFromFileNameWeighsTheBaseName) {
    struct Case {
        const char* path;
        uint32_t expected;
    } cases[] = {
        {"abc", 0x423A32},                    // weight 8: red 50, green 58, blue 66
        {"C:\\Clips\\ABC.avi", 0x423A32},     // folder, extension and case do not count
        {"/home/u/Videos/abc.mov", 0x423A32}, //
        {"", 0x323232},
        {nullptr, 0x323232},
        {"/x/.mov", 0x323232},       // no base name at all
        {"999", 0xFFFFFF},           // '9' maps to 36: 50 + 36 x 8 is capped at 255
        {"a-b", 0x3AFF32},           // other bytes keep their value ('-' 0x2D)
        {"abcdefghijklm", 0x4C4850}, // 13 characters: weight 1
    };
    // The null path is replaced in the message because streaming a null character pointer is
    // undefined.
    for (const Case& k : cases)
        EXPECT_EQ(ColorFromFileName(k.path), k.expected) << (k.path ? k.path : "(null)");
}

std::vector<std::string> SkinKeys;
std::vector<int> SkinDefaults;
// Hands out colours as left = red, top = green, right = blue. Unknown keys return 0 and leave the
// rectangle alone, which is how the caller tells a missing key from a black one.
int FakeSkin(const char* section, const char* key, RECT* rect, int defaultArg, int applyOffset) {
    SkinKeys.push_back(key);
    SkinDefaults.push_back(defaultArg);
    EXPECT_STREQ(section, "ARRANGEMENT_OBJECT");
    EXPECT_EQ(applyOffset, 0);
    const std::string k = key;
    if (k == "OBJECT_FOREGROUND_COLOR_1")
        *rect = RECT{1, 2, 3, 0};
    else if (k == "OBJECT_FOREGROUND_COLOR_1_SKIN03")
        *rect = RECT{0x110, 0x20, 0x30, 0}; // only the low bytes count
    else if (k == "OBJECT_BACKGROUND_COLOR_32")
        *rect = RECT{7, 8, 9, 0};
    else
        return 0;
    return 1;
}

// Keys count from 1 and the palettes from 0, so key 32 fills index 31. Two palettes of 32 colours,
// each asked for plainly and then with the skin suffix, make 128 queries. Colour 0 is first read
// as 1, 2, 3 and then replaced by the suffixed entry, whose 0x110 is cut to 0x10, giving 0x302010.
TEST_F(ObjectsTest, SkinColoursFillThePalettesAndTheSkinSuffixOverrides) {
    SampleBase->sb_ObjectForeground[1] = 0x123456;
    SampleBase->sb_SkinNumber = 3;
    SkinKeys.clear();
    SkinDefaults.clear();
    SetSkinRectReader(FakeSkin);
    ReadObjectColoursFromSkin();
    // Withdrawn before the checks, because a failing ASSERT leaves the function at once and would
    // keep the fake reader installed.
    SetSkinRectReader(nullptr);
    EXPECT_EQ(SampleBase->sb_ObjectForeground[0], 0x302010u);
    EXPECT_EQ(SampleBase->sb_ObjectForeground[1], 0x123456u); // missing keys keep the colour
    EXPECT_EQ(SampleBase->sb_ObjectBackground[31], 0x090807u);
    ASSERT_EQ(SkinKeys.size(), 128u);
    EXPECT_EQ(SkinKeys[1], "OBJECT_FOREGROUND_COLOR_1_SKIN03");
    EXPECT_EQ(SkinDefaults[0], 1);
    EXPECT_EQ(std::count(SkinDefaults.begin(), SkinDefaults.end(), 1), 1);
}

// Position 0x7FFFFFFF means behind the track's last object and -1 means the source's own start.
// The copy leaves group 5 and becomes the selected object, while the source loses its selection
// and split mark.
TEST_F(ObjectsTest, DuplicateToTrackPlacesTheCopyBehindTheLastObject) {
    ProjektInfo* a = Arrangement(3);
    PlayListEntry* o = Add(Track(a, 0), 9600, 19200);
    o->ple_Flags = PLE_SELECTED | PLE_SPLIT_SECOND;
    o->ple_Group = 5;
    Add(Track(a, 2), 0, 48000)->ple_Flags = 0;

    PlayListEntry* first = DuplicateObjectToTrack(a, Track(a, 1), 0x7FFFFFFF, o, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ple_StartZeit, 0); // an empty track ends at 0
    EXPECT_EQ(first->ple_EndZeit, 9600);
    EXPECT_EQ(first->ple_Group, 0);
    EXPECT_EQ(first->ple_Flags & (PLE_SELECTED | PLE_CHANGED), PLE_SELECTED | PLE_CHANGED);
    EXPECT_EQ(o->ple_Flags & (PLE_SELECTED | PLE_SPLIT_SECOND), 0u);
    EXPECT_EQ(Track(a, 1)->si_PlayListEntryList.count, 1);

    PlayListEntry* behind = DuplicateObjectToTrack(a, Track(a, 2), 0x7FFFFFFF, o, 0);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(behind->ple_StartZeit, 48000);
    // The start 9600 lies inside the 0-48000 object already on this track: keeping the position
    // does not look for free space.
    PlayListEntry* kept = DuplicateObjectToTrack(a, Track(a, 2), -1, o, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ple_StartZeit, 9600);
    // From an arrangement of another rate the copy's positions are converted.
    ProjektInfo* fast = Arrangement(1);
    // The target runs at twice the source's rate, so 9600-19200 becomes 19200-38400, the same time
    // span in the new unit.
    fast->pi_Periods = 96000;
    PlayListEntry* converted = DuplicateObjectToTrack(fast, Track(fast, 0), -1, o, 0);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->ple_StartZeit, 19200);
    EXPECT_EQ(converted->ple_EndZeit, 38400);
    EXPECT_EQ(DuplicateObjectToTrack(a, nullptr, 0, o, 0), nullptr);
    EXPECT_EQ(DuplicateObjectToTrack(a, Track(a, 1), 0, nullptr, 0), nullptr);
}

TEST_F(ObjectsTest, ArrangementLookUps) {
    ProjektInfo* fixed = Arrangement(1);
    ProjektInfo* free = Arrangement(1);
    ProjektInfo* hidden = model->AddArrangement(1, 100000, false);
    SetTrackLayoutKind(fixed, 4);
    // The list starts with an entry that must not survive: the function replaces the contents and
    // does not append. The filter is optional, and so is the list when just the number is wanted.
    std::vector<ProjektInfo*> found{hidden};
    EXPECT_EQ(CollectVisibleArrangements(nullptr, &found), 2);
    EXPECT_EQ(found, (std::vector<ProjektInfo*>{fixed, free}));
    EXPECT_EQ(CollectVisibleArrangements(IsFixedTrackLayout, &found), 1);
    EXPECT_EQ(found, std::vector<ProjektInfo*>{fixed});
    EXPECT_EQ(CollectVisibleArrangements(IsLayoutZero, nullptr), 1);
    SetTrackLayoutKind(fixed, 0);

    int frame = 0;
    // The address of a local serves as a unique window handle that is compared with the stored
    // one. It is taken out again below, before the local goes out of scope.
    free->pi_FrameWnd = &frame;
    EXPECT_EQ(FindArrangementOfWindow(reinterpret_cast<HWND>(&frame)), free);
    EXPECT_EQ(FindArrangementOfWindow(nullptr), nullptr);
    free->pi_FrameWnd = nullptr;

    ProjektInfo* wave = model->AddWaveProjekt(1000, 1);
    PlayListEntry* o = Add(Track(free, 0), 0, 100);
    o->ple_PI = wave;
    EXPECT_EQ(IsProjectUsedInArrangement(wave, free), 1);
    EXPECT_EQ(IsProjectUsedInArrangement(wave, fixed), 0);

    SampleInfo* title = model->Media(SI_TITLE);
    o->ple_Sample = title;
    EXPECT_EQ(IsPictureTitleOrFxObject(o), 1);
    o->ple_Sample = nullptr;
    EXPECT_EQ(IsPictureTitleOrFxObject(o), 0);
    // No project at all counts as a picture, title or effect, whereas an object without a sample
    // does not. Callers cannot swap the two checks where null may occur.
    EXPECT_EQ(IsPictureTitleOrFxProject(nullptr), 1);
    wave->pi_SampleFlags = SI_PICTURE;
    EXPECT_EQ(IsPictureTitleOrFxProject(wave), 1);
    wave->pi_SampleFlags = SI_VIDEO;
    EXPECT_EQ(IsPictureTitleOrFxProject(wave), 0);
}

int ReleasedBitmaps = 0;

// With no project open, four spare pages are trimmed to two. One more makes three, and with an
// arrangement open trimming leaves them alone. Going back to one view must release the second
// view's bitmap once and clear its slot, so that no later cleanup releases it again.
TEST_F(ObjectsTest, SecondViewAndPagesAreCleanedUp) {
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(AllocPageEntry(1), nullptr);
    TrimPageList(); // no project left
    EXPECT_EQ(SampleBase->sb_PageList.count, 2);
    ASSERT_NE(AllocPageEntry(1), nullptr);
    ProjektInfo* a = Arrangement(2);
    TrimPageList(); // an arrangement is open
    EXPECT_EQ(SampleBase->sb_PageList.count, 3);

    int bitmap = 0;
    Track(a, 1)->si_Bitmaps[1] = &bitmap;
    const ViewResourceReleaser releaser{nullptr, [](void*) { ++ReleasedBitmaps; }};
    SetViewResourceReleaser(&releaser);
    a->pi_ViewCount = 2;
    EXPECT_EQ(ResetToSingleView(a), 0);
    EXPECT_EQ(a->pi_ViewCount, 1);
    EXPECT_EQ(ReleasedBitmaps, 1);
    EXPECT_EQ(Track(a, 1)->si_Bitmaps[1], nullptr);
    SetViewResourceReleaser(nullptr);
}

// A hard-disk wave project file: "RIFF" "KVOR" with "PROI" (flags at 188), "SHDP" and "HOVN".
void WriteHdp(const std::string& path, uint32_t flags, const std::string& original) {
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The size field holds the data length without the padding. RIFF chunks start at even offsets,
    // so odd data gets one extra zero byte; without it a reader would look for the next chunk one
    // byte off.
    auto chunk = [&](std::string& s, const char* id, const std::string& data) {
        s.append(id, 4);
        le32(s, static_cast<uint32_t>(data.size()));
        s += data;
        if (data.size() & 1)
            s.push_back('\0');
    };
    std::string proi(848, '\0');
    for (int i = 0; i < 4; ++i)
        proi[188 + i] = static_cast<char>((flags >> (8 * i)) & 0xFF);
    std::string body = "KVOR";
    chunk(body, "PROI", proi);
    chunk(body, "SHDP", std::string(824, '\0'));
    chunk(body, "HOVN", original + '\0');
    std::string file = "RIFF";
    // The RIFF size covers the form type and the chunks but not the eight bytes of "RIFF" and the
    // size itself.
    le32(file, static_cast<uint32_t>(body.size()));
    file += body;
    // Binary mode prevents newline translation, which would shift offsets on Windows. The
    // temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << file;
}

// Both conditions are tried separately: one file names an existing original but lacks the flag,
// the other has the flag but names a file that was never written. Text that is not RIFF, a missing
// file, an empty path and null must all answer 0.
TEST(ArrangementServices, HdpOriginalExistsOnlyWithTheFlagAndTheFile) {
    testsupport::ScopedTempDir dir;
    const std::string original = dir.file("film.mpg");
    testsupport::WriteFileText(original, "x");
    struct Case {
        const char* name;
        uint32_t flags;
        std::string original;
        int expected;
    } cases[] = {{"ok.HDP", 0x2000000u, original, 1},
                 {"noflag.HDP", 0x1000u, original, 0},
                 {"gone.HDP", 0x2000000u, dir.file("gone.mpg"), 0}};
    for (const Case& k : cases) {
        WriteHdp(dir.file(k.name), k.flags, k.original);
        EXPECT_EQ(HdpOriginalFileExists(dir.file(k.name).c_str()), k.expected) << k.name;
    }
    testsupport::WriteFileText(dir.file("text.HDP"), "not a riff file at all");
    EXPECT_EQ(HdpOriginalFileExists(dir.file("text.HDP").c_str()), 0);
    EXPECT_EQ(HdpOriginalFileExists(dir.file("missing.HDP").c_str()), 0);
    EXPECT_EQ(HdpOriginalFileExists(""), 0);
    EXPECT_EQ(HdpOriginalFileExists(nullptr), 0);
}

} // namespace
