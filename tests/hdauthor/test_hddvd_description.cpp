// Reading HD DVD description files into the project: defaults, values, colours, chapters and
// every rejection code.
#include "hddvd/HdDvdDescription.h"

#include "hddvd/DescTokenizer.h"
#include "support/Conversions.h"
#include "support/HdString.h"
#include "test_bd_desc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace hdauthor;

namespace {

// One title set with one menu, one VMG menu.
bdtest::Description BaseHdDvd() {
    // Tests start from this description and then set or remove keys. It already holds values the
    // reader insists on: taking away the version, the title set count, the source, or a menu's
    // background or subpicture is refused with a code of its own in EveryRejectionGivesItsCode.
    bdtest::Description d;
    d.Set("COMMON", "version", "2.0").Set("VMG", "titlesets", "1").Set("VMG", "menus", "1");
    d.Set("VMG_MENU1", "background", "vmg.mpg").Set("VMG_MENU1", "subpicture", "vmg.bmp");
    d.Set("VTS_1", "source", "title.evo").Set("VTS_1", "menus", "1");
    d.Set("VTS_1_MENU1", "background", "menu.mpg").Set("VTS_1_MENU1", "subpicture", "menu.bmp");
    return d;
}

// Read writes a description into the temporary directory, loads it into project_ and returns the
// result code, after which the test looks at project_ directly. File names in the description are
// expected to resolve against that same directory, which Beside reproduces.
class HdDvdDescTest : public ::testing::Test {
protected:
    HdResult Read(const bdtest::Description& d) {
        testsupport::WriteFileText(dir_.file("disc.ini"), d.Text());
        // Each call gets a new project, so a second Read in one test sees nothing left from the
        // first. The old project is destroyed here, so a reference obtained through Vts1() must
        // not be used after the next Read.
        project_ = NewHdDvdProject();
        EXPECT_TRUE(project_);
        const std::wstring path = Utf8ToWide(dir_.file("disc.ini").c_str());
        return ReadHdDvdDescription(project_.get(), path.c_str());
    }
    // The slots are numbered from 1 to match the section names. The pointer is not checked, so
    // call this only after a Read that succeeded and did not skip VTS_1.
    const HdDvdTitleSet& Vts1() const { return *project_->titleSets[1]; }
    // A file named in the description, as it is found beside the description.
    std::wstring Beside(const char* name) const { return Utf8ToWide(dir_.file(name).c_str()); }

    testsupport::ScopedTempDir dir_;
    std::unique_ptr<HdDvdProject> project_;
};

// The expected colour is computed with Bt601Colour, not written out, so the colour tests check
// which entry a value lands in and not the numbers of the conversion.
std::vector<uint8_t> Yuv(uint32_t r, uint32_t g, uint32_t b) {
    std::vector<uint8_t> out(3);
    Bt601Colour(r, g, b, out.data());
    return out;
}

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) {
    return std::vector<uint8_t>(p, p + n);
}

TEST_F(HdDvdDescTest, MinimalDescriptionTakesDefaults) {
    bdtest::Description d = BaseHdDvd();
    // The key source fills sources[0] and source1 fills sources[1]. As source2 is missing, source3
    // is not taken although it is set.
    d.Set("VTS_1", "source1", "title2.evo").Set("VTS_1", "source3", "skipped.evo");
    d.Set("VTS_1", "streamscanfile", "scan.bin");
    ASSERT_EQ(Read(d), HD_OK);
    const HdDvdProject& p = *project_;
    EXPECT_EQ(p.videoMode, kHdDvdModeEnv50);
    EXPECT_EQ(p.titleSetCount, 1u);
    EXPECT_EQ(p.firstPlay.kind, 0u);
    const HdDvdTitleSet& vts = Vts1();
    EXPECT_EQ(vts.sources[0], Beside("title.evo"));
    EXPECT_EQ(vts.sources[1], Beside("title2.evo"));
    EXPECT_TRUE(vts.sources[2].empty()); // the list stops at the first gap
    EXPECT_TRUE(vts.sources[3].empty());
    EXPECT_EQ(vts.streamScanFile, Beside("scan.bin"));
    EXPECT_EQ(vts.postCommand, kDescEndNone);

    const HdDvdDomainAttributes& title = vts.titleDomain;
    EXPECT_EQ(title.subpictureStreams, 0u);
    EXPECT_EQ(title.audioStreams, 0u);
    EXPECT_EQ(title.videoCoding, 1u);
    EXPECT_EQ(title.pictureSize, 12u);
    EXPECT_EQ(title.aspect, 2u);
    EXPECT_EQ(title.playTime, 1u);

    const HdDvdDomainAttributes& menuDomain = vts.menuDomain;
    EXPECT_EQ(menuDomain.subpictureStreams, 1u);
    EXPECT_EQ(menuDomain.subpicture.depthCode, 1u); // 2-bit on an HD disc
    EXPECT_EQ(menuDomain.subpicture.pictureSize, 12u);
    EXPECT_EQ(Bytes(menuDomain.subpicture.pixelMap, 4), (std::vector<uint8_t>{3, 2, 1, 0}));
    // Byte 45 starts entry 15, the last of 16 entries of three bytes. With no colortable keys it
    // holds converted black, which is not three zero bytes, since BT.601 black has mid-range
    // chroma.
    EXPECT_EQ(Bytes(menuDomain.subpicture.palette16 + 45, 3), Yuv(0, 0, 0));

    ASSERT_EQ(vts.menuCount, 1u);
    const HdDvdMenu& menu = vts.menus[0];
    EXPECT_EQ(menu.background, Beside("menu.mpg"));
    EXPECT_EQ(menu.subpicture, Beside("menu.bmp"));
    EXPECT_EQ(menu.playFrames, 11u);
    EXPECT_EQ(menu.menuType, kHdDvdMenuTitle);
    EXPECT_EQ(menu.motion, 0u);
    EXPECT_EQ(menu.buttonCount, 0u);
    ASSERT_EQ(p.vmg.menuCount, 1u);
    EXPECT_EQ(p.vmg.menus[0].background, Beside("vmg.mpg"));
}

// One way to spoil the base description and the code it must give. The changes are applied in
// order, and each inner vector needs exactly three items because the loop reads indexes 0 to 2
// without a check.
struct ErrorCase {
    const char* what;
    std::vector<std::vector<const char*>> sets; // section, key, value (nullptr removes)
    HdResult code;
};

TEST_F(HdDvdDescTest, EveryRejectionGivesItsCode) {
    // Codes named kDescErr report text that does not parse, such as a missing colon, comma or
    // bracket; those named kHdDescErr report a value that is missing or not allowed. Some cases
    // set a second key along with the bad one: channels, sample size and sample rate come with an
    // acoding, alpha and menu colours with spudepth 8.
    const std::vector<ErrorCase> cases = {
        {"no version", {{"COMMON", "version", nullptr}}, kHdDescErrVersionMissing},
        {"version 1", {{"COMMON", "version", "1.0"}}, kHdDescErrVersion},
        {"unknown mode", {{"COMMON", "mode", "SECAM"}}, kHdDescErrMode},
        {"no title sets", {{"VMG", "titlesets", nullptr}}, kHdDescErrNoTitleSets},
        {"100 title sets", {{"VMG", "titlesets", "100"}}, kHdDescErrTitleSetCount},
        {"aspect", {{"VTS_1", "videomode", "5:4"}}, kHdDescErrAspect},
        {"SD size in PAL",
         {{"COMMON", "mode", "PAL"}, {"VTS_1", "resolution", "720x480"}},
         kHdDescErrResolution},
        {"SD size on HD", {{"VTS_1", "resolution", "720x576"}}, kHdDescErrResolution},
        {"video coding", {{"VTS_1", "vcoding", "mpeg4"}}, kHdDescErrVideoCoding},
        {"audio coding", {{"VTS_1", "acoding", "ac3"}}, kHdDescErrAudioCoding},
        {"1 channel", {{"VTS_1", "acoding", "lpcm"}, {"VTS_1", "channel", "1"}}, kHdDescErrChannels},
        {"5 channels", {{"VTS_1", "acoding", "lpcm"}, {"VTS_1", "channel", "5"}}, kHdDescErrChannels},
        {"8 channels", {{"VTS_1", "acoding", "lpcm"}, {"VTS_1", "channel", "8"}}, kHdDescErrChannels},
        {"sample size", {{"VTS_1", "acoding", "lpcm"}, {"VTS_1", "samplesize", "18"}}, kHdDescErrSampleSize},
        {"sample rate", {{"VTS_1", "acoding", "lpcm"}, {"VTS_1", "samplerate", "44"}}, kHdDescErrSampleRate},
        {"language", {{"VTS_1", "acoding", "mlp"}, {"VTS_1", "language", "deu"}}, kHdDescErrLanguage},
        {"spu depth", {{"VTS_1_MENU", "spudepth", "4"}}, kHdDescErrSpuDepth},
        {"colour 256", {{"VMG_MENU", "colortable3", "256,0,0"}}, kHdDescErrColour},
        {"alpha 256",
         {{"VMG_MENU", "spudepth", "8"}, {"VMG_MENU", "colortable9", "1,2,3,256"}},
         kHdDescErrColour},
        {"menu colour",
         {{"VTS_1_MENU", "spudepth", "8"}, {"VTS_1_MENU1", "colorvalue2", "0,300,0"}},
         kHdDescErrColour},
        {"no background", {{"VTS_1_MENU1", "background", nullptr}}, kHdDescErrNoBackground},
        {"no subpicture", {{"VMG_MENU1", "subpicture", nullptr}}, kHdDescErrNoSubpicture},
        {"menu motion", {{"VTS_1_MENU1", "type", "moving"}}, kHdDescErrMotion},
        {"menu type", {{"VTS_1_MENU1", "menutype", "bonus"}}, kHdDescErrMenuType},
        {"post command", {{"VTS_1", "postcmd", "stop"}}, kHdDescErrPostCommand},
        {"no source", {{"VTS_1", "source", nullptr}}, kHdDescErrNoSource},
        {"100 VMG menus", {{"VMG", "menus", "100"}}, kHdDescErrMenuCount},
        {"100 VTS menus", {{"VTS_1", "menus", "100"}}, kHdDescErrMenuCount},
        {"49 buttons", {{"VTS_1_MENU1", "buttons", "49"}}, kHdDescErrButtons},
        {"9 actions",
         {{"VTS_1_MENU1", "buttons", "1"}, {"VTS_1_MENU1_BTN1", "actions", "9"}},
         kHdDescErrActions},
        {"missing action",
         {{"VTS_1_MENU1", "buttons", "1"},
          {"VTS_1_MENU1_BTN1", "actions", "2"},
          {"VTS_1_MENU1_BTN1", "action1", "BTN_ACTION_JUMP_TT(1,0,0)"}},
         kHdDescErrActions},
        {"513 chapters", {{"VTS_1", "chapters", "513"}}, kHdDescErrChapterCount},
        {"play time colon", {{"VTS_1_MENU1", "playtime", "10"}}, kDescErrColonExpected},
        {"play time dot", {{"VTS_1_MENU1", "playtime", "0:00:10"}}, kDescErrDotExpected},
        {"play time too long", {{"VTS_1_MENU1", "playtime", "4000000000:00:00.00"}}, kDescErrNumberExpected},
        {"first play open", {{"FIRSTPLAY", "cmd", "BTN_ACTION_JUMP_TT"}}, kDescErrOpenExpected},
        {"first play close", {{"FIRSTPLAY", "cmd", "BTN_ACTION_JUMP_TT(2,0,0"}}, kDescErrCloseExpected},
        {"first play number", {{"FIRSTPLAY", "cmd", "BTN_ACTION_JUMP_TT(x,0,0)"}}, kDescErrNumberExpected},
        {"colour set field", {{"VTS_1_MENU1", "colorset1", "1,2,3"}}, kDescErrCommaExpected},
    };
    for (const ErrorCase& c : cases) {
        // Starting again from the base keeps a key spoiled by one case from causing the failure of
        // the next.
        bdtest::Description d = BaseHdDvd();
        for (const auto& set : c.sets)
            d.Set(set[0], set[1], set[2]);
        EXPECT_EQ(Read(d), c.code) << c.what;
    }
}

TEST_F(HdDvdDescTest, AudioAndVideoValues) {
    bdtest::Description d = BaseHdDvd();
    // Values are matched without regard to case: ntsc and 720X480 work here, as NTSC and 1280x720
    // do elsewhere.
    d.Set("COMMON", "mode", "ntsc").Set("VTS_1", "resolution", "720X480").Set("VTS_1", "videomode", "16:9");
    d.Set("VTS_1", "vcoding", "VC1").Set("VTS_1", "acoding", "ddplus").Set("VTS_1", "channel", "6");
    d.Set("VTS_1", "samplerate", "96").Set("VTS_1", "samplesize", "24").Set("VTS_1", "language", "de");
    d.Set("VTS_1_MENU", "acoding", "lpcm").Set("VTS_1", "playtime", "7");
    ASSERT_EQ(Read(d), HD_OK);
    EXPECT_EQ(project_->videoMode, kHdDvdModeNtsc);
    const HdDvdDomainAttributes& t = Vts1().titleDomain;
    EXPECT_EQ(t.pictureSize, 5u);
    EXPECT_EQ(t.aspect, 3u);
    EXPECT_EQ(t.videoCoding, 3u);
    EXPECT_EQ(t.playTime, 7u);
    EXPECT_EQ(t.audioStreams, 1u);
    EXPECT_EQ(t.audio.coding, 7u);
    EXPECT_EQ(t.audio.streamId, 0xE0u);
    // The channel count is stored less one, so 6 becomes 5. The menu domain below has no channel
    // key and gets 1, which means two channels.
    EXPECT_EQ(t.audio.channelsMinusOne, 5u);
    EXPECT_EQ(t.audio.channelLayout, 20u);
    EXPECT_EQ(t.audio.sampleRateCode, 1u);
    EXPECT_EQ(t.audio.sampleSizeCode, 2u);
    // The two letters are packed as ASCII with the first in the high byte: d is 0x64 and e is
    // 0x65.
    EXPECT_EQ(t.audio.language, 0x6465u);
    // Defaults of a menu domain with audio; no resolution key gives code 12 even on NTSC.
    const HdDvdDomainAttributes& m = Vts1().menuDomain;
    EXPECT_EQ(m.pictureSize, 12u);
    EXPECT_EQ(m.subpicture.depthCode, 0u); // 2-bit on a standard-definition disc
    EXPECT_EQ(m.audio.streamId, 0xA0u);
    EXPECT_EQ(m.audio.channelsMinusOne, 1u);
    EXPECT_EQ(m.audio.channelLayout, 1u);
    EXPECT_EQ(m.audio.sampleRateCode, 0u);
    EXPECT_EQ(m.audio.language, 0x6465u); // absent: "de"

    bdtest::Description hd = BaseHdDvd();
    hd.Set("COMMON", "mode", "ENV60").Set("VTS_1", "resolution", "1280x720");
    ASSERT_EQ(Read(hd), HD_OK);
    EXPECT_EQ(Vts1().titleDomain.pictureSize, 8u);
}

TEST_F(HdDvdDescTest, DomainAndMenuColours) {
    bdtest::Description d = BaseHdDvd();
    // Keys count from 1 but entries from 0, so colortable3 is entry 2 and starts at byte 2 * 3 = 6
    // of the palette.
    d.Set("VTS_1_MENU", "colortable3", "255,0,0");
    d.Set("VTS_1_MENU1", "colorset2", "1,2,3,4,5,6,7,31");
    d.Set("VMG_MENU", "spudepth", "8").Set("VMG_MENU", "colortable3", "255,0,0");
    d.Set("VMG_MENU", "colortable4", "0,255,0,64");
    d.Set("VMG_MENU1", "colorvalue2", "0,0,255").Set("VMG_MENU1", "colorvalue3", "10,20,30,40");
    d.Set("VMG_MENU1", "colorset1", "1,1,1,1,1,1,1,1"); // ignored in an 8-bit domain
    ASSERT_EQ(Read(d), HD_OK);

    const HdDvdSubpictureAttributes& two = Vts1().menuDomain.subpicture;
    EXPECT_EQ(Bytes(two.palette16 + 6, 3), Yuv(255, 0, 0));
    const HdDvdMenu& sd = Vts1().menus[0];
    // A colour set packs eight values into four bytes, four bits each, so colorset2 fills bytes 4
    // to 7. The values 1 and 2 make 0x12; 31 keeps only its low four bits, so 7 and 31 make 0x7F.
    EXPECT_EQ(Bytes(sd.colourSets, 12),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x12, 0x34, 0x56, 0x7F, 0, 0, 0, 0}));
    // The three sets take 12 bytes and are stored twice, so both halves must agree.
    EXPECT_EQ(Bytes(sd.colourSets + 12, 12), Bytes(sd.colourSets, 12));

    const HdDvdSubpictureAttributes& eight = project_->vmg.menuDomain.subpicture;
    EXPECT_EQ(eight.depthCode, 4u);
    EXPECT_EQ(Bytes(eight.pixelMap, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Bytes(eight.palette256 + 6, 3), Yuv(255, 0, 0));
    // A colour given with three parts gets alpha 128. A fourth part replaces it, as the 64 of
    // colortable4 does in entry 3.
    EXPECT_EQ(eight.alpha256[2], 128);
    EXPECT_EQ(eight.alpha256[3], 64);
    EXPECT_EQ(eight.alpha256[0], 128); // absent entry
    const HdDvdMenu& vm = project_->vmg.menus[0];
    // The menu palette holds 256 colours of three bytes and then 256 alpha values from byte 768.
    // So colorvalue2, entry 1, has its colour at byte 3 and its alpha at 769. The whole 1024-byte
    // block is then repeated.
    EXPECT_EQ(Bytes(vm.palette + 3, 3), Yuv(0, 0, 255));
    EXPECT_EQ(vm.palette[768 + 1], 128);
    EXPECT_EQ(vm.palette[768 + 2], 40);
    // This differs from the domain table above, where an absent entry has alpha 128.
    EXPECT_EQ(vm.palette[768 + 0], 0); // absent entry keeps alpha 0
    EXPECT_EQ(Bytes(vm.palette + 1024, 1024), Bytes(vm.palette, 1024));
    EXPECT_EQ(Bytes(vm.colourSets, 24), std::vector<uint8_t>(24, 0));
}

TEST_F(HdDvdDescTest, ChaptersFillGapsFromTheEntryBefore) {
    bdtest::Description d = BaseHdDvd();
    // A chapter value is a start, optionally followed by registerValue and button. Chapters 2 and
    // 4 are missing and take the start of the one before, 0 and 90000. The registerValue is not
    // carried along: chapter 4 has 0, not the 5 of chapter 3.
    d.Set("VTS_1", "chapters", "4").Set("VTS_1", "chapter1", "0").Set("VTS_1", "chapter3", "90000,5,2");
    ASSERT_EQ(Read(d), HD_OK);
    const HdDvdTitleSet& vts = Vts1();
    ASSERT_EQ(vts.chapterCount, 4u);
    const uint32_t starts[4] = {0, 0, 90000, 90000};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(vts.chapters[k].start, starts[k]) << k;
    EXPECT_EQ(vts.chapters[2].registerValue, 5u);
    EXPECT_EQ(vts.chapters[2].button, 2u);
    EXPECT_EQ(vts.chapters[3].registerValue, 0u);

    // In the first read, the 0 of chapter 2 could be a copied start or just a default. A first
    // start of 45000 tells the two apart.
    d.Set("VTS_1", "chapter1", "45000").Set("VTS_1", "chapter3", nullptr).Set("VTS_1", "chapters", "2");
    ASSERT_EQ(Read(d), HD_OK);
    EXPECT_EQ(Vts1().chapters[1].start, 45000u);
}

TEST_F(HdDvdDescTest, SkippedTitleSetLeavesItsSlotEmpty) {
    bdtest::Description d = BaseHdDvd();
    // VTS_2 has no source, which would be refused for a set that is read; skipvts avoids that. The
    // count stays 3, so code that walks the sets must test each slot for null.
    d.Set("VMG", "titlesets", "3").Set("VTS_2", "skipvts", "1").Set("VTS_3", "source", "three.evo");
    // The five menus have no sections of their own, so reading them would fail for want of a
    // background. With skipmenu the count stays 0.
    d.Set("VTS_3_MENU", "skipmenu", "1").Set("VTS_3", "menus", "5"); // menus not read
    d.Set("VTS_3", "postcmd", "Previous");
    ASSERT_EQ(Read(d), HD_OK);
    EXPECT_EQ(project_->titleSetCount, 3u);
    ASSERT_TRUE(project_->titleSets[1]);
    EXPECT_FALSE(project_->titleSets[2]);
    ASSERT_TRUE(project_->titleSets[3]);
    const HdDvdTitleSet& three = *project_->titleSets[3];
    EXPECT_EQ(three.sources[0], Beside("three.evo"));
    EXPECT_NE(three.skipMenu, 0u);
    EXPECT_EQ(three.menuCount, 0u);
    EXPECT_EQ(three.postCommand, kDescEndPrevious);
}

TEST_F(HdDvdDescTest, MenuPlayTimeAndMotion) {
    struct Case {
        const char* mode;
        const char* type;
        const char* loop;
        uint32_t frames, motion, loopCount;
    };
    // The play time 0:00:10.05 is ten seconds and five frames: 10 * 25 + 5 = 255 for ENV50 and
    // PAL, while the 295 of ENV60 and NTSC equals 10 * 29 + 5. For an animated menu, loop 3 gives
    // motion 2 and keeps the count, loop 1 gives motion 1 with count 0, and loop 0 gives motion 0.
    // A still menu ignores loop.
    const Case cases[] = {{"ENV60", "animated", "3", 295, 2, 3},
                          {"ENV50", "ANIMATED", "1", 255, 1, 0},
                          {"PAL", "animated", "0", 255, 0, 0},
                          {"NTSC", "still", "3", 295, 0, 0}};
    for (const Case& c : cases) {
        bdtest::Description d = BaseHdDvd();
        d.Set("COMMON", "mode", c.mode).Set("VTS_1_MENU1", "playtime", "0:00:10.05");
        d.Set("VTS_1_MENU1", "type", c.type).Set("VTS_1_MENU1", "loop", c.loop);
        ASSERT_EQ(Read(d), HD_OK) << c.mode;
        const HdDvdMenu& menu = Vts1().menus[0];
        EXPECT_EQ(menu.playFrames, c.frames) << c.mode;
        EXPECT_EQ(menu.motion, c.motion) << c.mode;
        EXPECT_EQ(menu.loopCount, c.loopCount) << c.mode;
    }
}

TEST_F(HdDvdDescTest, CommandsAndButtons) {
    bdtest::Description d = BaseHdDvd();
    d.Set("FIRSTPLAY", "cmd", "btn_action_jump_tt(2,0,0)");
    d.Set("VTS_1_MENU1", "buttons", "2").Set("VTS_1_MENU1", "menutype", "Chapter");
    d.Set("VTS_1_MENU1_BTN1", "posleft", "10").Set("VTS_1_MENU1_BTN1", "posright", "110");
    d.Set("VTS_1_MENU1_BTN1", "postop", "20").Set("VTS_1_MENU1_BTN1", "posbottom", "60");
    d.Set("VTS_1_MENU1_BTN1", "linkright", "2").Set("VTS_1_MENU1_BTN1", "linkdown", "2");
    d.Set("VTS_1_MENU1_BTN1", "colorset", "1").Set("VTS_1_MENU1_BTN1", "autoaction", "1");
    d.Set("VTS_1_MENU1_BTN1", "actions", "2");
    d.Set("VTS_1_MENU1_BTN1", "action1", "BTN_ACTION_JUMP_VTSPTT(1,3,0)");
    d.Set("VTS_1_MENU1_BTN1", "action2", "BTN_ACTION_LINKPGCN(1,0,7)");
    // JUMP is not a known action name, yet it is not refused. The action still counts, with kind
    // BTN_ACTION_NONE and its numbers kept, so a comes out as 2 below.
    d.Set("VTS_1_MENU1_BTN2", "actions", "1").Set("VTS_1_MENU1_BTN2", "action1", "JUMP(2,0,0)");
    ASSERT_EQ(Read(d), HD_OK);
    EXPECT_EQ(project_->firstPlay.kind, BTN_ACTION_JUMP_TT);
    EXPECT_EQ(project_->firstPlay.a, 2u);

    const HdDvdMenu& menu = Vts1().menus[0];
    EXPECT_EQ(menu.menuType, kHdDvdMenuChapter);
    ASSERT_EQ(menu.buttonCount, 2u);
    const HdDvdButton& b = menu.buttons[0];
    EXPECT_EQ((std::vector<uint32_t>{b.left, b.right, b.top, b.bottom}),
              (std::vector<uint32_t>{10, 110, 20, 60}));
    EXPECT_EQ((std::vector<uint32_t>{b.linkUp, b.linkDown, b.linkLeft, b.linkRight}),
              (std::vector<uint32_t>{0, 2, 0, 2}));
    EXPECT_EQ(b.colourSet, 1u);
    EXPECT_EQ(b.autoAction, 1u);
    ASSERT_EQ(b.actionCount, 2u);
    // The three numbers in brackets go to a, b and c in order, so (1,3,0) puts 3 in b and (1,0,7)
    // puts 7 in c.
    EXPECT_EQ(b.actions[0].kind, BTN_ACTION_JUMP_VTSPTT);
    EXPECT_EQ(b.actions[0].b, 3u);
    EXPECT_EQ(b.actions[1].kind, BTN_ACTION_LINKPGCN);
    EXPECT_EQ(b.actions[1].c, 7u);
    ASSERT_EQ(menu.buttons[1].actionCount, 1u);
    EXPECT_EQ(menu.buttons[1].actions[0].kind, BTN_ACTION_NONE);
    EXPECT_EQ(menu.buttons[1].actions[0].a, 2u);

    // An unknown name is accepted for the first play command too. The read succeeds and leaves
    // kind 0, the same as with no FIRSTPLAY section at all.
    d.Set("FIRSTPLAY", "cmd", "JUMP(2,0,0)");
    ASSERT_EQ(Read(d), HD_OK);
    EXPECT_EQ(project_->firstPlay.kind, 0u);
}

TEST_F(HdDvdDescTest, NullArgumentsAreRejected) {
    HdDvdProject* none = nullptr;
    // This test writes no x.ini, so the result must come from the null argument and not from the
    // contents of a file.
    EXPECT_EQ(ReadHdDvdDescription(none, L"x.ini"), HD_E_INVALIDARG);
    auto project = NewHdDvdProject();
    ASSERT_TRUE(project);
    EXPECT_EQ(ReadHdDvdDescription(project.get(), nullptr), HD_E_INVALIDARG);
    EXPECT_EQ(ReadHdDvdTitleSet(project.get(), L"x.ini", 1, nullptr), HD_E_INVALIDARG);
}

} // namespace
