// Menu arrangements as the component builds them: the description read back (loop marker, length,
// path buffer), the common values set, marked tracks emptied, the menu bitmaps written as BMP
// files and placed above the content, and the encoding's refusals.
#include "disc/DiscMenus.h"

#include "disc/DiscConversion.h"
#include "disc/DiscProject.h"
#include "disc/DiscSizeEstimate.h"
#include "disc/DiscTypes.h"
#include "Formate/ExportInterfaces.h"
#include "Formate/import/ImportInterfaces.h"
#include "core/Exceptions.h"
#include "shell/AppObject.h"
#include "Formate/ExportJob.h"
#include "project/SaveLinks.h"
#include "model/ArrangementEditing.h"
#include "model/Markers.h"
#include "project/MovieDiscLink.h"

#include "../model/ArrangementFixture.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Fixture for the menu tests: an arrangement of 16 tracks with 480000 samples, which is 10 s at
// the 48000 set in pi_Periods. Tracks are counted from 0, so the tests about running out of room
// work with tracks 13 to 15.
class DiscMenus : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // Done before and after each test, so that disc project information set by one test does
        // not reach the next.
        ResetDiscProjectInfo();
        menu = NewArrangement(16, 480000);
        ASSERT_NE(menu, nullptr);
        menu->pi_Periods = 48000;
    }
    void TearDown() override {
        // The mask ~0u covers every mark bit, so a marked track is emptied whichever mark it
        // carries. This uses menu and so comes before the base class takes its arrangements down.
        ClearMarkedTracks(menu, ~0u);
        ArrangementTest::TearDown();
        ResetDiscProjectInfo();
    }
    // Makes a marker of type 5 whose start and end are the same position. Returns null if the
    // entry could not be made, otherwise the entry itself, so that a test can watch it being
    // moved.
    MarkerListEntry* Named(int32_t position, const char* name) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
        MarkerListEntry* m = NewCursorEntry(menu, 5, &d, nullptr);
        // The name is written into the entry itself, cut to the size of mle_Name, so the later
        // name comparisons do not depend on what NewCursorEntry does with the descriptor's name.
        if (m)
            std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", name);
        return m;
    }
    // A zeroed record asks for no path, because fileName is null and fileNameLen is 0. The size
    // must be filled in, since CBMenuLoop refuses a record that is shorter.
    static TDiscMenuInfo Info() {
        TDiscMenuInfo info{};
        info.cbSize = sizeof info;
        return info;
    }

    ProjektInfo* menu = nullptr;
};

TEST_F(DiscMenus, DescriptionReportsTheLastLoopMarkerAndTheMenuLength) {
    AddObject(menu, 0, 0, 96000);
    AddObject(menu, 3, 48000, 144000);
    MarkerListEntry* first = Named(24000, "menuLoop");
    // A marker of the same type with another name stands between the two loop markers and must be
    // passed over. The loop markers differ in upper and lower case and both count.
    Named(30000, "other");
    MarkerListEntry* second = Named(72000, "MENULOOP");
    menu->pi_Res[0] = 720;
    menu->pi_Res[1] = 576;
    menu->pi_AspectRatio = 16.0 / 9.0;
    menu->pi_FrameRate = 25.0;
    TDiscMenuInfo info = Info();
    ASSERT_EQ(CBMenuLoop(menu, &info), 0);
    EXPECT_EQ(info.length.unit, 0u);
    // The length is the end of the last object over all tracks, here 144000 on track 3, and not
    // the arrangement's own size of 480000.
    EXPECT_EQ(info.length.value, 144000);
    EXPECT_EQ(info.loopStart.value, 72000);
    EXPECT_EQ(info.width, 720u);
    EXPECT_EQ(info.height, 576u);
    // The arrangement keeps the aspect as a double and the record as a float, hence the comparison
    // in float precision.
    EXPECT_FLOAT_EQ(info.aspectRatio, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(info.frameRate, 25.0f);

    // The common values move the first loop marker; the description then reports the later one.
    TMenuCommon c{};
    c.cbSize = sizeof c;
    c.aspectRatio = 4.0f / 3.0f;
    c.loopStart = TDiscTime{0, 0, 96000};
    // A negative length means that the size stays as it is; the check of pi_Size below relies on
    // it.
    c.length = TDiscTime{0, 0, -1};
    const int32_t size = menu->pi_Size;
    ASSERT_EQ(CBMenuCommon(menu, &c), 0);
    EXPECT_EQ(menu->pi_Size, size);
    // The expected value is the float quotient widened to double, because the aspect came in
    // through a float field. The double 4.0 / 3.0 would differ from it after about seven digits.
    EXPECT_DOUBLE_EQ(menu->pi_AspectRatio, 4.0f / 3.0f);
    // The marker first goes from 24000 to 96000 and so passes second, which stays at 72000.
    EXPECT_EQ(first->mle_StartSample, 96000);
    EXPECT_EQ(second->mle_StartSample, 72000);
    ASSERT_EQ(CBMenuLoop(menu, &info), 0);
    // The answer is now the marker that was created first, so the position decides which loop
    // marker is last, not the order of creation.
    EXPECT_EQ(info.loopStart.value, 96000);
}

// A length of 0 gives the default of 384000 samples, 8 s at 48000. A positive length is taken as
// it is and a negative one changes nothing.
TEST_F(DiscMenus, CommonValuesSetTheLengthAndMakeTheLoopMarker) {
    struct Case {
        int64_t length;
        int32_t expected;
    } cases[] = {{0, 384000}, {240000, 240000}, {-5, 240000}};
    // The cases build on each other: -5 expects 240000 because the case before it set that size.
    // Reordering them changes the expected values.
    for (const Case& k : cases) {
        TMenuCommon c{};
        c.cbSize = sizeof c;
        c.aspectRatio = 16.0f / 9.0f;
        c.loopStart = TDiscTime{0, 0, -1};
        c.length = TDiscTime{0, 0, k.length};
        ASSERT_EQ(CBMenuCommon(menu, &c), 0) << k.length;
        EXPECT_EQ(menu->pi_Size, k.expected) << k.length;
    }
    // All three calls passed a loop start of -1, which makes no marker.
    EXPECT_EQ(FindCursorEntry(menu, 5, "Menuloop"), nullptr);
    TMenuCommon c{};
    c.cbSize = sizeof c;
    c.loopStart = TDiscTime{0, 0, 12000};
    c.length = TDiscTime{0, 0, -1};
    ASSERT_EQ(CBMenuCommon(menu, &c), 0);
    // With no loop marker to move, a loop start of 0 or more creates one of type 5 under this
    // name; 12000 is the first such value in this test.
    ASSERT_NE(FindCursorEntry(menu, 5, "Menuloop"), nullptr);
    EXPECT_EQ(FindCursorEntry(menu, 5, "Menuloop")->mle_StartSample, 12000);
    // A length whose sample memory passes 2^31 bytes is refused.
    c.length = TDiscTime{0, 0, int64_t{1} << 40};
    EXPECT_EQ(CBMenuCommon(menu, &c), 1);
    // The refused length leaves the size from the earlier cases in place, so the limit is checked
    // before anything is changed.
    EXPECT_EQ(menu->pi_Size, 240000);
}

TEST_F(DiscMenus, ShortRecordsAndSmallPathBuffersAreRefused) {
    TDiscMenuInfo info = Info();
    // One byte too few is enough for a refusal. The same holds for the other two records below.
    info.cbSize = sizeof info - 1;
    EXPECT_EQ(CBMenuLoop(menu, &info), 1);
    EXPECT_EQ(CBMenuLoop(nullptr, &info), 1);
    TMenuCommon c{};
    c.cbSize = sizeof c - 1;
    EXPECT_EQ(CBMenuCommon(menu, &c), 1);
    TMenuEditInfo edit{};
    edit.cbSize = sizeof edit - 1;
    EXPECT_EQ(CBMenuEditInfo(menu, &edit), 1);

    // The path buffer must hold the path and its terminator.
    const std::string path = std::string(menu->pi_DirName) +
                             (menu->pi_DirName[std::strlen(menu->pi_DirName) - 1] == '/' ? "" : "/") + "Film.OVQ";
    // Filled with x so that any write by a refused call would show. The buffer is one byte longer
    // than the path, for the terminator.
    std::vector<char> buffer(path.size() + 1, 'x');
    info = Info();
    info.fileName = buffer.data();
    // Announces room for the characters but not for the terminator, so the call must fail and
    // leave the buffer untouched.
    info.fileNameLen = static_cast<uint32_t>(path.size());
    EXPECT_EQ(CBMenuLoop(menu, &info), 1);
    EXPECT_EQ(buffer[0], 'x');
    info.fileNameLen = static_cast<uint32_t>(buffer.size());
    ASSERT_EQ(CBMenuLoop(menu, &info), 0);
    EXPECT_EQ(std::string(buffer.data()), path);
}

TEST_F(DiscMenus, MarkedTracksAreEmptiedByTheirMark) {
    // An arrangement without objects has no last used track and answers -1, as 0 would mean the
    // first track.
    EXPECT_EQ(GetLastUsedTrackNumber(menu), -1);
    AddObject(menu, 1, 0, 1000);
    AddObject(menu, 1, 1000, 2000);
    AddObject(menu, 4, 0, 1000);
    AddObject(menu, 9, 0, 1000);
    SetMenuTrackMarks(Track(menu, 1), MENU_TRACK_CONTENT);
    SetMenuTrackMarks(Track(menu, 4), MENU_TRACK_CONTENT | MENU_TRACK_LAYER);
    SetMenuTrackMarks(Track(menu, 9), MENU_TRACK_OVERLAY);
    EXPECT_EQ(GetLastUsedTrackNumber(menu), 9);
    // Takes out track 9 alone, as tracks 1 and 4 do not carry the overlay mark. The last used
    // track then falls from 9 to 4.
    EXPECT_EQ(ClearMarkedTracks(menu, MENU_TRACK_OVERLAY), 1);
    EXPECT_EQ(GetLastUsedTrackNumber(menu), 4);
    // Empties tracks 1 and 4. Track 4 has two marks, and having the content mark among them is
    // enough for it to be emptied.
    ASSERT_EQ(CBClearMenuContentTracks(menu), 0);
    EXPECT_EQ(GetLastUsedTrackNumber(menu), -1);
    // Only the mark that was asked for is taken off. Track 4 had content and layer and keeps
    // layer, although its objects are gone.
    EXPECT_EQ(GetMenuTrackMarks(Track(menu, 4)), MENU_TRACK_LAYER);
    EXPECT_EQ(GetMenuTrackMarks(Track(menu, 1)), 0u);
    EXPECT_EQ(CBClearMenuLayerTracks(nullptr), 1);
    EXPECT_EQ(CBMenuUnsupported(nullptr, nullptr, nullptr), 1);
}

TEST_F(DiscMenus, OverlayTracksAreCopiedOntoTheLastTracksWhenThereIsRoom) {
    ProjektInfo* source = NewArrangement(16, 480000);
    ASSERT_NE(source, nullptr);
    AddObject(source, 3, 0, 96000);
    AddObject(source, 5, 48000, 480000);
    AddObject(source, 6, 0, 1000);
    SetMenuTrackMarks(Track(source, 3), MENU_TRACK_OVERLAY);
    SetMenuTrackMarks(Track(source, 5), MENU_TRACK_OVERLAY);
    SetMenuTrackMarks(Track(source, 6), MENU_TRACK_CONTENT);
    // Two overlay tracks need 16 - last used - 1 >= 2: refused with track 14 used.
    AddObject(menu, 14, 0, 1000);
    // With track 14 in use the sum is 16 - 14 - 1 = 1, one track too few for the two overlay
    // tracks.
    EXPECT_EQ(CBCopyMenuOverlayTracks(source, menu), 1);
    // The refusal comes before any copying; the first overlay track is not placed on track 15 even
    // though that one is free.
    EXPECT_TRUE(Objects(menu, 15).empty());
    // Frees track 14 again, so that the object placed next on track 13 is the last one and 16 - 13
    // - 1 = 2 tracks remain.
    DeleteObjectFromTrack(Track(menu, 14), CountedListFirst<PlayListEntry>(Track(menu, 14)->si_PlayListEntryList));
    AddObject(menu, 13, 0, 1000);
    ASSERT_EQ(CBCopyMenuOverlayTracks(source, menu), 0);
    // The order of the source is kept: track 3 goes to 14 and track 5 to 15, each with its times
    // unchanged. Track 6 is marked as content and is not copied.
    EXPECT_EQ(Objects(menu, 14), std::vector<std::string>{"0-96000"});
    EXPECT_EQ(Objects(menu, 15), std::vector<std::string>{"48000-480000"});
    EXPECT_EQ(GetMenuTrackMarks(Track(menu, 15)), MENU_TRACK_OVERLAY);
    EXPECT_EQ(CBCopyMenuOverlayTracks(nullptr, menu), 1);
    // TearDown clears the marks of menu only, so those of the second arrangement are cleared here.
    ClearMarkedTracks(source, ~0u);
}

TEST_F(DiscMenus, EditInfoReportsAChangedMenu) {
    TMenuEditInfo edit{};
    edit.cbSize = sizeof edit;
    menu->pi_ChangeCount = 3;
    ASSERT_EQ(CBMenuEditInfo(menu, &edit), 0);
    EXPECT_EQ(edit.arrangement, menu);
    // The record holds a yes or no and not the count: three changes give 1.
    EXPECT_EQ(edit.modified, 1);
    int notOpen = 0;
    // The address of an int stands for a handle that is no open arrangement. The call still
    // succeeds, and it must find this out without reading a ProjektInfo through the pointer. The
    // same record is used again, so the values of the first call have to be overwritten.
    ASSERT_EQ(CBMenuEditInfo(&notOpen, &edit), 0);
    EXPECT_EQ(edit.arrangement, nullptr);
    EXPECT_EQ(edit.modified, 0);
}

TEST_F(DiscMenus, NewMenuIsAnAuxiliaryArrangementOfSixteenTracks) {
    auto* made = static_cast<ProjektInfo*>(CBNewMenuArrangement());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->pi_Flags2 & PI2_MENU_ARRANGEMENT);
    EXPECT_EQ(made->pi_SampleInfoList.count, 16);
    EXPECT_EQ(made->pi_Periods, 48000);
    auto* second = static_cast<ProjektInfo*>(CBNewMenuArrangement());
    ASSERT_NE(second, nullptr);
    // Two menus open at once must have different file names.
    EXPECT_STRNE(made->pi_FileName, second->pi_FileName);
    // Unsaved changes do not hold up the closing: the menu counts as changed and is closed all the
    // same.
    made->pi_ChangeCount = 5;
    EXPECT_EQ(CBCloseMenuArrangement(made), 0);
    EXPECT_FALSE(IsOpenArrangement(made));
    EXPECT_EQ(CBCloseMenuArrangement(second), 0);
    EXPECT_EQ(CBCloseMenuArrangement(nullptr), 1);
}

// The movie's main video track is the one with the most video; what the style wizard attached
// to it (marked in the second flag word) does not count, a mark in the first word means nothing.
TEST_F(DiscMenus, TheMainVideoTrackLeavesOutTheStyleWizardsElements) {
    ProjektInfo* movie = NewArrangement(2, 480000);
    ASSERT_NE(movie, nullptr);
    // One sample on the stack serves both objects; its video flag is what makes them count as
    // video.
    SampleInfo video{};
    video.si_Flags = SI_VIDEO;
    PlayListEntry* element = AddObject(movie, 0, 0, 300000);
    PlayListEntry* clip = AddObject(movie, 1, 0, 100000);
    element->ple_Sample = clip->ple_Sample = &video;
    element->ple_Flags2 |= PLE2_STYLE_ELEMENT;
    // Track 0 has 300000 samples of video against 100000 on track 1, but its object is marked as a
    // style element and drops out, so track 1 wins.
    EXPECT_EQ(FindMainVideoTrack(movie), Track(movie, 1));
    element->ple_Flags2 &= ~PLE2_STYLE_ELEMENT;
    // The same object with the mark removed and a bit set in the first flag word instead: it
    // counts again, and track 0 wins with its 300000 samples.
    element->ple_Flags |= 0x80000u;
    EXPECT_EQ(FindMainVideoTrack(movie), Track(movie, 0));
    // The sample ends with this function while the objects live until TearDown, so the pointers
    // must be taken off first.
    element->ple_Sample = clip->ple_Sample = nullptr;
}

// The border is the middle of 4:3 and 16:9, about 1.556: 1.55 falls below it and 1.6 above. The
// exact middle goes to 4:3, and values outside the two, such as 1.0 and 2.35, go to the nearer
// end.
TEST(DiscMenuAspect, NearestOfTheTwo) {
    struct Case {
        double aspect, expected;
    } cases[] = {{1.55, 4.0 / 3.0}, {1.6, 16.0 / 9.0}, {(4.0 / 3.0 + 16.0 / 9.0) / 2, 4.0 / 3.0}, {2.35, 16.0 / 9.0},
                 {1.0, 4.0 / 3.0}};
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(NearestMenuAspect(k.aspect), k.expected) << k.aspect;
}

// A packed bitmap of 4 x 2 pixels: header, table (masks or palette), pixels.
std::vector<uint8_t> Packed(uint16_t bits, uint32_t compression, const std::vector<uint8_t>& table,
                            const std::vector<uint8_t>& pixels) {
    // Rows of a BMP are padded to four bytes, so four pixels need no filling at any depth used
    // here: 12 bytes a row at 24 bits, 16 at 32 bits and 4 at 8 bits, times two rows.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biSizeImage = static_cast<DWORD>(pixels.size());
    // A palette entry has four bytes, so a table of 8 bytes gives two colours. Above 8 bits the
    // table holds colour masks, which are not counted as colours.
    h.biClrUsed = bits <= 8 ? static_cast<DWORD>(table.size() / 4) : 0;
    std::vector<uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A file that cannot be opened gives an empty vector, which the size checks of the callers then
// report.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the bytes because the offsets used, such as 2 and 10, are not multiples of four. The
// range is not checked, so the caller must have compared the file's size first.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(DiscMenuBitmaps, FilesKeepTheirTableBeforeThePixels) {
    testsupport::ScopedTempDir dir;
    // The bytes run from 1 to 32, all different, so a shifted or cut pixel block cannot pass for
    // the right one.
    std::vector<uint8_t> pixels(32);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i + 1);
    // Three masks of four bytes each, low byte first: 0x00FF0000, 0x0000FF00 and 0x000000FF.
    const std::vector<uint8_t> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    struct Case {
        uint16_t bits;
        uint32_t compression;
        std::vector<uint8_t> table;
        size_t pixelBytes;
    } cases[] = {{24, BI_RGB, {}, 24}, {32, BI_BITFIELDS, masks, 32}, {8, BI_RGB, std::vector<uint8_t>(8, 7), 8}};
    for (const Case& k : cases) {
        const std::vector<uint8_t> px(pixels.begin(), pixels.begin() + static_cast<long>(k.pixelBytes));
        const std::string path = dir.file("m" + std::to_string(k.bits) + ".bmp");
        ASSERT_TRUE(WritePackedBitmapFile(path.c_str(), Packed(k.bits, k.compression, k.table, px).data()));
        const std::vector<uint8_t> file = ReadAll(path);
        // A file header of 14 bytes and an info header of 40 come before the table. The pixels
        // therefore start at 54 without a table, at 66 behind the masks and at 62 behind the
        // palette of two colours.
        const uint32_t offset = 54 + static_cast<uint32_t>(k.table.size());
        // Fatal on a mismatch, because the reads below index into the file without checking.
        ASSERT_EQ(file.size(), offset + k.pixelBytes) << k.bits;
        EXPECT_EQ(file[0], 'B');
        // The file header's own fields: the whole size at byte 2 and the start of the pixels at
        // byte 10. The info header follows at 14, which puts its compression field at 30.
        EXPECT_EQ(U32(file, 2), file.size());
        EXPECT_EQ(U32(file, 10), offset);
        EXPECT_EQ(U32(file, 14), 40u);
        EXPECT_EQ(U32(file, 30), k.compression);
        EXPECT_TRUE(std::equal(k.table.begin(), k.table.end(), file.begin() + 54)) << k.bits;
        EXPECT_TRUE(std::equal(px.begin(), px.end(), file.begin() + offset)) << k.bits;
    }
    // A header size of 0 counts as 40; a picture without width is refused.
    std::vector<uint8_t> zero = Packed(24, BI_RGB, {}, std::vector<uint8_t>(24, 9));
    // Clears biSize, the first four bytes of the header.
    std::memset(zero.data(), 0, 4);
    ASSERT_TRUE(WritePackedBitmapFile(dir.file("zero.bmp").c_str(), zero.data()));
    EXPECT_EQ(ReadAll(dir.file("zero.bmp")).size(), 54u + 24u);
    std::vector<uint8_t> flat = Packed(24, BI_RGB, {}, {});
    // Clears biWidth, which lies at byte 4 behind biSize.
    std::memset(flat.data() + 4, 0, 4);
    EXPECT_FALSE(WritePackedBitmapFile(dir.file("flat.bmp").c_str(), flat.data()));
}

TEST_F(DiscMenus, BitmapsAboveTheLastContentTrackAreRefused) {
    AddObject(menu, 14, 0, 1000); // the second-to-last track is in use: no room for the mask
    const std::vector<uint8_t> bitmap = Packed(24, BI_RGB, {}, std::vector<uint8_t>(24, 1));
    EXPECT_EQ(CBRenderMenuBitmaps(menu, nullptr, bitmap.data()), 1);
    // The last track is free, yet nothing is put there: the room is checked before the first
    // bitmap is placed.
    EXPECT_EQ(Track(menu, 15)->si_PlayListEntryList.count, 0);
    EXPECT_EQ(CBRenderMenuBitmaps(nullptr, bitmap.data(), bitmap.data()), 1);
}

TEST_F(DiscMenus, EncodingRefusesShortOptionsAndRestoresTheCallerCode) {
    AddObject(menu, 0, 0, 96000);
    TEncodeOptions options{};
    options.cbSize = sizeof options - 1;
    EXPECT_EQ(CBEncodeMenu(menu, nullptr, &options, nullptr), 1);
    // The options are still one byte short here, so this call has two reasons to be refused.
    EXPECT_EQ(CBEncodeMenu(nullptr, "x.mpg", &options, nullptr), 1);
    // Without an encoder module the encoding fails and the caller code is back at 0.
    options.cbSize = sizeof options;
    testsupport::ScopedTempDir dir;
    EXPECT_NE(CBEncodeMenu(menu, dir.file("menu.mpg").c_str(), &options, nullptr), 0);
    EXPECT_EQ(GetMenuEncodingCallerCode(), 0);
    // A multiplexer hint is gone again after a failed encoding.
    uint8_t hint[40] = {};
    // This is 3 s at 48000. With the format's rate of 25 it belongs to frame 3 * 25 = 75, the
    // frame asked for after the encoding.
    const int64_t ticks = 48000 * 3;
    const uint32_t answers[2] = {7, 9};
    std::memcpy(hint + 16, &ticks, 8);
    std::memcpy(hint + 32, answers, 8);
    options.muxHintEnabled = 1;
    options.muxHint = hint;
    TContentFormat format{};
    format.cbSize = sizeof format;
    format.rate = 25.0f;
    EXPECT_NE(CBEncodeMenu(menu, dir.file("hinted.mpg").c_str(), &options, &format), 0);
    EXPECT_EQ(GetDiscBurnerUI().QueryStoredAnswer(1, 5, 75, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(GetMenuEncodingCallerCode(), 0);
    // With skip set nothing is written.
    options.skip = 1;
    EXPECT_EQ(CBEncodeMenu(menu, dir.file("skip.mpg").c_str(), &options, nullptr), 0);
    EXPECT_FALSE(std::ifstream(dir.file("skip.mpg")).good());
}


// An exporter that notes what the menu set-up writes into its settings and which presets it loads.
class MenuExporter final : public IWOXExportSettings, public IWOXParameter, public IWOXStatus {
public:
    // Each of the three interfaces brings its own IUnknown, so the casts choose the matching base.
    // IUnknown is answered through the settings interface each time, as COM wants one identity for
    // an object.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXExportSettings))
            *out = static_cast<IWOXExportSettings*>(this);
        else if (IsEqualGUID(iid, IID_IWOXParameter))
            *out = static_cast<IWOXParameter*>(this);
        else if (IsEqualGUID(iid, IID_IWOXStatus))
            *out = static_cast<IWOXStatus*>(this);
        else
            return E_NOINTERFACE;
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Does not delete at 0, since the exporter lives on the stack. The count starts at 1, and a
    // caller that releases all it queried brings it back to 1.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // Modes 0x2001 and 0x1FF08 read settings and are answered from the fields below. Every other
    // mode counts as a write and is recorded in order, so a test can check both the values and
    // their sequence.
    STDMETHODIMP DoWithSettings(ExportSettingValues* v, uint32_t mode) override {
        if (mode == 0x2001) {
            // Both fields get the same value, so 0 stands for an exporter with no automatic aspect
            // to switch off.
            v->esv_AutoAspect = v->esv_AutoAspectAllowed = autoAspect;
            return S_OK;
        }
        if (mode == 0x1FF08) {
            v->esv_Width = 1;
            v->esv_Height = 1;
            // The norm is handed over in the first reserved value; the code under test picks the
            // frame's height and the rate by it.
            v->esv_Reserved[0] = norm;
            return S_OK;
        }
        // Stored as a copy, because the caller may go on changing its values after the call. Only
        // the frame write, mode 0x710, can be made to fail.
        written.push_back({mode, *v});
        return mode == 0x710 ? frameAnswer : S_OK;
    }
    STDMETHODIMP ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetParameter(uint32_t, uint32_t*, void*, uint32_t*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetParameter(uint32_t, uint32_t, const void*, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStatus(void*, int64_t*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatus(const void* block, int64_t size, uint32_t code) override {
        // No block and a size of 0 means that the code names a preset to load. Other calls are
        // accepted and not recorded.
        if (!block && size == 0)
            presets.push_back(code);
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_OK; }

    struct Write {
        uint32_t mode;
        ExportSettingValues values;
    };
    uint32_t autoAspect = 0x400;
    int32_t norm = 1;
    HRESULT frameAnswer = S_OK;
    std::vector<Write> written;
    std::vector<uint32_t> presets;
    ULONG refs = 1;
};

// A menu's frame by the content format's size class in the exporter's norm (or the format's own
// frame in its extended layout), its aspect the nearer of 16:9 and 4:3, the automatic aspect ratio
// switched off first and the menu preset loaded last; an unknown size class or a refused frame
// stops before the preset.
TEST(DiscMenuEncoding, TheExporterIsSetToTheMenusFrameRateAndAspect) {
    // In the plain layout the frame and rate come from size class and norm: class 3 gives 352 x
    // 240 at 29.97 in norm 2 and 352 x 288 at 25 in norm 1. The 1920 x 1080 and 23.976 that each
    // case puts into the format count in the extended layout alone, where the size class of 7 is
    // ignored.
    const double wide = 16.0 / 9.0, normal = 4.0 / 3.0;
    const struct {
        uint8_t layout;
        uint32_t frameSize;
        int32_t norm;
        double aspect;
        uint32_t autoAspect;
        int32_t width, height;
        double rate, written;
    } cases[] = {
        {0, 0, 1, 1.6, 0x400, 720, 576, 25.0, wide},
        {0, 1, 2, 1.55, 0x400, 704, 480, 29.97, normal},
        {0, 2, 1, normal, 0, 352, 576, 25.0, normal},
        {0, 3, 2, wide, 0, 352, 240, 29.97, wide},
        {0, 3, 1, 2.35, 0x400, 352, 288, 25.0, wide},
        // the extended layout's own frame; a tie of the aspects is 4:3
        {1, 7, 2, (wide + normal) / 2, 0, 1920, 1080, 23.976f, normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layout) << " " << c.frameSize << " " << c.norm << " " << c.aspect);
        MenuExporter e;
        e.autoAspect = c.autoAspect;
        e.norm = c.norm;
        TContentFormat format{};
        format.cbSize = sizeof format;
        format.layout = c.layout;
        format.frameSize = c.frameSize;
        format.width = 1920;
        format.height = 1080;
        format.rate = 23.976f;
        // The cast names one base, as a plain conversion to IUnknown would be ambiguous with three
        // interfaces.
        ConfigureExportForDvdMenu(static_cast<IWOXExportSettings*>(&e), &format, c.aspect);
        // Switching off the automatic aspect is a write of its own and happens only if the
        // exporter reported one. With autoAspect 0 the frame write is the sole entry.
        ASSERT_EQ(e.written.size(), c.autoAspect ? 2u : 1u);
        if (c.autoAspect) {
            EXPECT_EQ(e.written[0].mode, 0x2010u);
            // What the exporter allows is written back as it was read; the choice itself alone
            // goes to 0.
            EXPECT_EQ(e.written[0].values.esv_AutoAspectAllowed, 0x400u);
            EXPECT_EQ(e.written[0].values.esv_AutoAspect, 0u);
        }
        const ExportSettingValues& frame = e.written.back().values;
        EXPECT_EQ(e.written.back().mode, 0x710u);
        EXPECT_EQ(frame.esv_Width, c.width);
        EXPECT_EQ(frame.esv_Height, c.height);
        EXPECT_NEAR(frame.esv_FrameRate, c.rate, 1e-6);
        EXPECT_DOUBLE_EQ(frame.esv_AspectRatio, c.written);
        EXPECT_EQ(e.presets, std::vector<uint32_t>{68});
        EXPECT_EQ(e.refs, 1u) << "every interface is released";
    }
    // Runs the set-up with one thing wrong and turns the exception into its result code. Without
    // an exception the code stays S_OK, which no call expects. If another exporter is passed, e is
    // not used and its two checks hold by themselves.
    const auto refused = [](uint32_t frameSize, HRESULT frameAnswer, IUnknown* exporter, HRESULT expected) {
        MenuExporter e;
        e.frameAnswer = frameAnswer;
        TContentFormat format{};
        format.cbSize = sizeof format;
        format.frameSize = frameSize;
        HRESULT code = S_OK;
        try {
            ConfigureExportForDvdMenu(exporter ? exporter : static_cast<IWOXExportSettings*>(&e), &format, 1.5);
        } catch (const CInfoException& x) {
            code = x.GetResult();
        }
        EXPECT_EQ(code, expected) << frameSize;
        EXPECT_TRUE(e.presets.empty()) << frameSize;
        EXPECT_EQ(e.refs, 1u) << frameSize;
    };
    // The plain layout knows the size classes 0 to 3, so 4 is the first unknown one.
    refused(4, S_OK, nullptr, E_FAIL);
    // S_FALSE would pass a SUCCEEDED test, yet it stops the set-up: the frame write has to answer
    // S_OK exactly.
    refused(0, S_FALSE, nullptr, E_FAIL);
    // An exporter without the settings interface: the query's own code.
    struct NoSettings : IUnknown {
        STDMETHODIMP QueryInterface(REFIID, void** out) override {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // Fixed counts will do, since the query hands out no interface and the object lives on the
        // stack.
        STDMETHODIMP_(ULONG) AddRef() override { return 1; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
    } bare;
    refused(0, S_OK, &bare, E_NOINTERFACE);
}

// The component's options: shorter than the host's record they are refused; otherwise copied
// with the host's size.
TEST(DiscMenuEncoding, EncodeOptionsShorterThanTheHostsRecordAreRefused) {
    TEncodeOptions given{};
    given.skip = 1;
    given.muxHintEnabled = 1;
    TEncodeOptions local{};
    // No size at all, a size in between and one byte too few: each must fail before the copy.
    for (uint32_t size : {0u, 35u, uint32_t(sizeof given) - 1}) {
        given.cbSize = size;
        EXPECT_EQ(SetEncodeOptions(&local, &given), E_FAIL) << size;
    }
    // A caller with a longer record is accepted. The copy takes the part the host knows and
    // carries the host's size, not the caller's.
    given.cbSize = sizeof given + 8;
    ASSERT_EQ(SetEncodeOptions(&local, &given), S_OK);
    EXPECT_EQ(local.cbSize, sizeof local);
    EXPECT_EQ(local.skip, 1);
    EXPECT_EQ(local.muxHintEnabled, 1u);
    EXPECT_EQ(SetEncodeOptions(nullptr, &given), E_FAIL);
    EXPECT_EQ(SetEncodeOptions(&local, nullptr), E_FAIL);
}

// A menu's size estimate on the disc's MPEG module: the encoder's bytes for the menu's length,
// taken with the exporter set to the menu; the module's settings are as before afterwards.
TEST_F(DiscMenus, TheMenuEstimateLeavesTheEncodersSettingsAsTheyWere) {
    ResetDiscTypes();
    SetDiscModuleFactory(nullptr);
    struct Reset {
        // Runs at every exit, also when an ASSERT leaves the test early, so the disc type does not
        // stay set for later tests.
        ~Reset() { ResetDiscTypes(); }
    } reset;
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    IWOXVideoExport* module = GetDiscEncoderModule();
    ASSERT_NE(module, nullptr);
    IWOXStatus* status = nullptr;
    ASSERT_EQ(module->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)), S_OK);
    // Reads the module's settings as bytes in two steps: a null buffer asks for the size, the
    // second call fills a buffer of that size.
    const auto blob = [status] {
        int64_t size = 0;
        EXPECT_EQ(status->GetStatus(nullptr, &size, 0), S_OK);
        std::vector<uint8_t> b(static_cast<size_t>(size));
        EXPECT_EQ(status->GetStatus(b.data(), &size, 0), S_OK);
        return b;
    };
    const std::vector<uint8_t> before = blob();
    AddObject(menu, 0, 0, 96000);
    menu->pi_AspectRatio = 16.0 / 9.0;
    TEncodeOptions options{};
    options.cbSize = sizeof options;
    TContentFormat format{};
    format.cbSize = sizeof format;
    // A null file name together with a format asks for the estimate, which is written into the
    // format; no file is encoded.
    ASSERT_EQ(CBEncodeMenu(menu, nullptr, &options, &format), 0);
    int64_t size = 0;
    // The estimate is a 64-bit number at byte 32 of the format record, copied out so that
    // alignment does not matter.
    std::memcpy(&size, reinterpret_cast<const uint8_t*>(&format) + 32, sizeof size);
    int32_t perSecond = 0;
    ASSERT_TRUE(GetEncoderBytesPerSecond(&perSecond));
    // The object ends at 96000, which is 2 s at 48000, so the estimate is two seconds' worth of
    // bytes. The product is formed in 64 bits and cannot overflow.
    EXPECT_EQ(size, static_cast<int64_t>(perSecond) * 2);
    EXPECT_TRUE(blob() == before) << "the module's settings were not put back";
    status->Release();
}

// With "DebugMenuVipPath" set, every menu to encode is first saved there as a movie carrying a
// disc project (a numbered continuation of an earlier copy goes); without it nothing is written.
TEST_F(DiscMenus, AMenuToEncodeIsKeptWhereTheSettingsSay) {
    testsupport::ScopedTempDir dir;
    const std::string settings = dir.file("settings.ini"), copy = dir.file("MenuCopy.OVQ");
    struct Forget {
        // Declared after dir, so it is destroyed first and the settings file is out of use before
        // its directory goes.
        ~Forget() { CNelk4App::SetSettingsFile(""); }
    } forget;
    CNelk4App::SetSettingsFile(settings.c_str());
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_pProject = menu;
    // No exporter: the encoding fails, after the copy.
    EXPECT_EQ(EncodeDvdMenu(job, nullptr, 4.0 / 3.0), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(VIPHasDiscProject(menu), 0);
    // Written between two calls with the same job, so the setting has to be read at each encoding
    // and not once for all.
    std::ofstream(settings) << "[DiscMaker]\nDebugMenuVipPath=" << copy << "\n";
    std::ofstream(dir.file("MenuCopy_01.OVQ")) << "old";
    EXPECT_EQ(EncodeDvdMenu(job, nullptr, 4.0 / 3.0), E_FAIL);
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(dir.file("MenuCopy_01.OVQ")));
    // The disc project is attached to the menu itself before it is saved and stays there, even
    // though the encoding failed.
    EXPECT_EQ(VIPHasDiscProject(menu), 1);
    // Saving the copy also gives the open menu the name of the copy.
    EXPECT_STREQ(menu->pi_FileName, "MenuCopy.OVQ");
}

// Excerpts of a movie whose main track holds two clips of 2 s (96000 samples each).
class DiscMenuExcerpts : public DiscMenus {
protected:
    void SetUp() override {
        DiscMenus::SetUp();
        movie = NewArrangement(2, 192000);
        ASSERT_NE(movie, nullptr);
        movie->pi_Periods = 48000;
        for (int32_t start : {0, 96000}) {
            PlayListEntry* o = AddObject(movie, 0, start, start + 96000);
            // Both clips play the same stretch of their source, 0 to 96000, wherever they stand in
            // the movie. The movie's cut is therefore at 96000.
            o->ple_StartSample = o->ple_OrigStartSample = 0;
            o->ple_EndSample = o->ple_OrigEndSample = 96000;
        }
    }
    // A time with unit 0 counts in samples.
    static TDiscTime At(int64_t samples) { return TDiscTime{0, 0, samples}; }
    // Places an excerpt of movie on menu and returns the call's own code, 0 for done and 1 for
    // refused. Fields that are not set stay zero.
    int32_t Insert(bool moving, int64_t in, int64_t play, int64_t at, int64_t length, bool loop) {
        TMenuVisual v{};
        v.cbSize = sizeof v;
        v.moving = moving ? 1 : 0;
        v.kind = 1;
        v.source = movie;
        TInsertInfo i{};
        i.cbSize = sizeof i;
        i.inPoint = At(in);
        i.playLength = At(play);
        i.position = At(at);
        i.length = At(length);
        i.loop = loop ? 1 : 0;
        return CBInsertMenuVisual(menu, &v, &i);
    }

    ProjektInfo* movie = nullptr;
    testsupport::ScopedTempDir dir;
};

// The looped case needs 480000 / 96000 = 5 copies. The one across the cut takes 76800 to 115200 of
// the movie, 19200 samples on each side of 96000, so it becomes two objects set end to end from
// 19200 on. An excerpt that starts behind the movie's 192000 samples succeeds and places nothing.
TEST_F(DiscMenuExcerpts, ExcerptsFillTheirPlaceInTheMenu) {
    struct Case {
        const char* what;
        bool moving;
        int64_t in, play, at, length;
        bool loop;
        std::vector<std::string> objects;
    } cases[] = {
        {"looped 2 s over 10 s", true, 0, 96000, 0, 480000, true,
         {"0-96000", "96000-192000", "192000-288000", "288000-384000", "384000-480000"}},
        {"across the clips' cut", true, 76800, 38400, 19200, 38400, false, {"19200-38400", "38400-57600"}},
        // One frame held over the length, though the play length would run into the next clip.
        {"a still frame held", false, 48000, 96000, 0, 240000, true, {"0-240000"}},
        {"behind the movie", true, 400000, 48000, 0, 96000, true, {}},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(Insert(k.moving, k.in, k.play, k.at, k.length, k.loop), 0) << k.what;
        EXPECT_EQ(Objects(menu, 0), k.objects) << k.what;
        if (!k.objects.empty())
            EXPECT_EQ(GetMenuTrackMarks(Track(menu, 0)), MENU_TRACK_CONTENT) << k.what;
        // Each case expects to start on an empty track 0, as the visual goes to the next free
        // track. The loop below takes out what carried no mark.
        ClearMarkedTracks(menu, ~0u);
        while (PlayListEntry* o = CountedListFirst<PlayListEntry>(Track(menu, 0)->si_PlayListEntryList))
            DeleteObjectFromTrack(Track(menu, 0), o);
    }
}

TEST_F(DiscMenuExcerpts, ExcerptsOfNoLengthAndShortRecordsAreRefused) {
    // A play length of 0 with loop would copy empty excerpts for ever: refused, nothing placed.
    EXPECT_EQ(Insert(true, 0, 0, 0, 480000, true), 1);
    // A still frame is held to the same rule as a moving excerpt, and a negative play length is
    // refused like 0.
    EXPECT_EQ(Insert(false, 0, -48000, 0, 480000, true), 1);
    EXPECT_TRUE(Objects(menu, 0).empty());
    TMenuVisual v{};
    v.cbSize = sizeof v - 1;
    v.kind = 1;
    v.source = movie;
    TInsertInfo i{};
    i.cbSize = sizeof i;
    EXPECT_EQ(CBInsertMenuVisual(menu, &v, &i), 1);
    // The faults are put right one at a time, so each refusal has a single cause: first the short
    // visual, then the short insert record, then the missing source.
    v.cbSize = sizeof v;
    i.cbSize = sizeof i - 1;
    EXPECT_EQ(CBInsertMenuVisual(menu, &v, &i), 1);
    i.cbSize = sizeof i;
    v.source = nullptr;
    EXPECT_EQ(CBInsertMenuVisual(menu, &v, &i), 1);
    // Menu sound: a file that cannot be imported fails, no file adds nothing.
    EXPECT_EQ(CBAddMenuAudio(menu, dir.file("gone.wav").c_str(), &i), 1);
    EXPECT_EQ(CBAddMenuAudio(menu, "", &i), 0);
    i.cbSize = sizeof i - 1;
    // The same empty name succeeded just before, so the record's size is checked ahead of the
    // name.
    EXPECT_EQ(CBAddMenuAudio(menu, "", &i), 1);
}

TEST_F(DiscMenuExcerpts, TheNextFreeTrackTakesTheVisual) {
    AddObject(menu, 0, 0, 480000);
    AddObject(menu, 1, 0, 96000);
    // From the last used track on: track 1 is free behind 96000, track 2 at 0.
    EXPECT_EQ(FindFreeMenuTrack(menu, 96000), 1);
    EXPECT_EQ(FindFreeMenuTrack(menu, 0), 2);
    for (int t = 2; t < 15; ++t)
        AddObject(menu, t, 0, 96000);
    // Tracks 0 to 14 are now taken at 0. Track 15 is empty but is not given out, so the answer is
    // -1 and the insertion below is refused.
    EXPECT_EQ(FindFreeMenuTrack(menu, 0), -1);
    EXPECT_EQ(Insert(true, 0, 96000, 0, 96000, false), 1);
    EXPECT_TRUE(Objects(menu, 15).empty());
}

// Each movie gets placeholders / movies places and the remainder goes one by one to the first
// movies. With 5 places and 2 movies that is 2 each and one more for movie 0. The fraction steps
// through the plain share, 0.0 and 0.5, and the extra place starts again at 0.0.
TEST(DiscMenuTemplates, PlaceholdersAreSharedOutAmongTheMovies) {
    struct Case {
        int32_t placeholders, movies;
        std::vector<std::pair<int32_t, double>> expected; // movie, fraction
    } cases[] = {
        {3, 2, {{0, 0.0}, {0, 0.0}, {1, 0.0}}},
        {4, 1, {{0, 0.0}, {0, 0.25}, {0, 0.5}, {0, 0.75}}},
        {2, 3, {{0, 0.0}, {1, 0.0}}},
        {5, 2, {{0, 0.0}, {0, 0.5}, {0, 0.0}, {1, 0.0}, {1, 0.5}}},
    };
    for (const Case& k : cases) {
        CPlaceholderDistribution share(k.placeholders, k.movies);
        for (size_t i = 0; i < k.expected.size(); ++i) {
            // Starts at -1, a value no case expects, so a call that leaves it unwritten shows.
            double fraction = -1;
            EXPECT_EQ(share.NextMovie(&fraction), k.expected[i].first) << k.placeholders << "/" << k.movies << " #" << i;
            EXPECT_DOUBLE_EQ(fraction, k.expected[i].second) << k.placeholders << "/" << k.movies << " #" << i;
            // Moves on to the next place; without it NextMovie repeats its answer.
            share.Done();
        }
    }
    // A placeholder that stays open does not count: the next one asks the same movie again.
    CPlaceholderDistribution share(2, 2);
    double fraction = 0;
    EXPECT_EQ(share.NextMovie(&fraction), 0);
    EXPECT_EQ(share.NextMovie(&fraction), 0);
    share.Done();
    EXPECT_EQ(share.NextMovie(&fraction), 1);
}

// The start is start + fraction * (end - start). In the second case that is 48000 + 0.75 * 432000
// = 372000, and with 192000 more it would end at 564000. It is therefore moved back to 480000 -
// 192000 = 288000.
TEST(DiscMenuTemplates, ExcerptsStayInsideTheMoviesSpan) {
    struct Case {
        int64_t start, end;
        double fraction;
        int64_t length, from, to;
    } cases[] = {
        {0, 480000, 0.25, 96000, 120000, 216000},   // a quarter in
        {48000, 480000, 0.75, 192000, 288000, 480000}, // runs over the end: moved back
        {0, 48000, 0.5, 96000, 0, 48000},           // longer than the span: from 0
        {1000, 1000, 0.0, 500, 500, 1000},          // an empty span
    };
    // The move back stops at 0 and not at the span's start: the empty span at 1000 with a length
    // of 500 gives 500 to 1000, and 48000 - 96000 gives 0.
    for (const Case& k : cases) {
        int64_t from = -1, to = -1;
        PlaceExcerpt(k.start, k.end, k.fraction, k.length, &from, &to);
        EXPECT_EQ(from, k.from) << k.start << " " << k.fraction;
        EXPECT_EQ(to, k.to) << k.start << " " << k.fraction;
    }
}

TEST(DiscMenuEncoding, TheMultiplexersHintAnswersItsOwnQuestionOnly) {
    CDiscBurnerUI ui;
    uint32_t first = 0, second = 0;
    EXPECT_EQ(ui.QueryStoredAnswer(1, 5, 75, &first, &second), S_FALSE);
    // The arguments are the frame and the two answers. The query must then name kind 1, item 5 and
    // this same frame.
    ui.SetMuxHint(75, 7, 9);
    EXPECT_EQ(ui.QueryStoredAnswer(1, 5, 75, &first, &second), S_OK);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(second, 9u);
    // Each case differs from the stored question in a single value, so each of the three is shown
    // to be compared.
    struct Case {
        int32_t kind, item;
        int64_t frame;
    } others[] = {{1, 5, 74}, {2, 5, 75}, {1, 4, 75}};
    for (const Case& k : others)
        EXPECT_EQ(ui.QueryStoredAnswer(k.kind, k.item, k.frame, &first, &second), S_FALSE) << k.frame;
    ui.SetMuxHint(75, 7, 0); // an answer of 0 answers nothing
    EXPECT_EQ(ui.QueryStoredAnswer(1, 5, 75, &first, &second), S_FALSE);
    // Stores a working hint again; otherwise the query after ClearMuxHint would fail because of
    // the 0 and prove nothing.
    ui.SetMuxHint(75, 7, 9);
    ui.ClearMuxHint();
    EXPECT_EQ(ui.QueryStoredAnswer(1, 5, 75, &first, &second), S_FALSE);
}

} // namespace
