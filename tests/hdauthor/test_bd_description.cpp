/*
 * Checks how a disc description text becomes a project, and which code comes back when it is
 * refused. The tests mostly start from BaseDescription, change a few keys and pass the result to
 * the fixture's Read, which writes disc.ini and parses it into project_. Failures are compared by
 * result code, successes by the fields of the clip and menu records. The last test goes through
 * the exported calls instead and looks at the log file and the output folder.
 */
#include "test_bd_desc_fixture.h"

#include "support/Conversions.h"

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace bdtest;

namespace {

// One key to change, in the form Description::Set takes it: a null value removes the key.
struct Edit {
    const char* section;
    const char* key;
    const char* value;
};

// A base description of `type`, the edits that break it and the code Read must return. `name` only
// labels a failed check.
struct ErrorCase {
    const char* name;
    const char* type;
    std::vector<Edit> edits;
    HdResult code;
};

} // namespace

TEST_F(BdDescriptionTest, EveryDescriptionErrorHasItsCode) {
    // The edits hold bare character pointers, so a string whose c_str() goes into the table must
    // live as long as the table.
    const std::string longChapters = "1000";
    // The base has one menu, one clip and no chapters, so 2 is the first menu, title or first-play
    // number out of range, and chapter 1 is already too many. A row should break a single rule,
    // since only one code comes back. That is why the audio rows also set astreams and a coding: a
    // stream has to be present before its channel, rate or language is judged.
    const ErrorCase cases[] = {
        {"type missing", "BDMV", {{"COMMON", "type", nullptr}}, 0x0401040B},
        {"type unknown", "DVD", {}, 0x040103F3},
        {"version missing", "BDMV", {{"COMMON", "version", nullptr}}, 0x040103F1},
        {"version without dot", "BDMV", {{"COMMON", "version", "1"}}, 0x040103F0},
        {"version 2", "BDMV", {{"COMMON", "version", "2.0"}}, 0x040103F2},
        {"version not a number", "BDMV", {{"COMMON", "version", "a.0"}}, 0x040103EB},
        {"mode unknown", "BDMV", {{"COMMON", "mode", "SECAM"}}, 0x040103F3},
        {"marksize without comma", "BDMV", {{"COMMON", "marksize", "320"}}, 0x040103ED},
        {"menus not a number", "BDMV", {{"root", "menus", "one"}}, 0x040103EB},
        {"first play beyond clips", "BDMV", {{"FIRSTPLAY", "clip", "2"}}, 0x040313A4},
        {"clip without source", "BDMV", {{"clip_1", "source", nullptr}}, 0x04010409},
        {"mpeg1 on BDMV", "BDMV", {{"clip_1", "vcoding", "mpeg1"}}, 0x040103FF},
        {"unknown coding", "BDMV", {{"clip_1", "vcoding", "h263"}}, 0x040103FF},
        {"avc on BDAV", "BDAV", {{"clip_1", "vcoding", "avc"}}, 0x040103FF},
        {"mpeg2 on AVCHD", "AVCHD", {{"clip_1", "vcoding", "mpeg2"}}, 0x040103FF},
        {"NTSC size in PAL", "BDMV", {{"clip_1", "resolution", "720x480"}}, 0x040103FE},
        {"wide BDAV", "BDAV", {{"clip_1", "resolution", "1280X720"}}, 0x040103FE},
        {"narrow BDMV", "BDMV", {{"clip_1", "resolution", "352x288"}}, 0x040103FE},
        {"aspect unknown", "BDMV", {{"clip_1", "videomode", "21:9"}}, 0x04031395},
        {"progmode unknown", "BDMV", {{"clip_1", "progmode", "both"}}, 0x04031389},
        {"frame rate one decimal", "BDMV", {{"clip_1", "frmRate", "25.0"}}, 0x040313B3},
        {"nine audio streams", "BDMV", {{"clip_1", "astreams", "9"}}, 0x04031388},
        {"audio coding unknown",
         "BDMV",
         {{"clip_1", "astreams", "1"}, {"clip_1", "acoding", "dts"}},
         0x04010400},
        {"layer2 on BDMV",
         "BDMV",
         {{"clip_1", "astreams", "1"}, {"clip_1", "acoding", "layer2"}},
         0x040313AE},
        {"nine channels",
         "BDMV",
         {{"clip_1", "astreams", "1"}, {"clip_1", "acoding", "ac3"}, {"clip_1", "channel", "9"}},
         0x04010401},
        {"zero channels in stream 2",
         "BDMV",
         {{"clip_1", "astreams", "2"}, {"clip_1", "acoding2", "ac3"}, {"clip_1", "channel2", "0"}},
         0x04010401},
        {"sample rate unknown",
         "BDMV",
         {{"clip_1", "astreams", "1"}, {"clip_1", "acoding", "lpcm"}, {"clip_1", "samplerate", "22"}},
         0x040313B0},
        {"44 kHz on BDMV",
         "BDMV",
         {{"clip_1", "astreams", "1"}, {"clip_1", "acoding", "lpcm"}, {"clip_1", "samplerate", "44"}},
         0x040313B1},
        {"language of two letters",
         "BDMV",
         {{"clip_1", "astreams", "1"}, {"clip_1", "acoding", "ac3"}, {"clip_1", "language", "fr"}},
         0x04010406},
        {"language not letters",
         "BDMV",
         {{"clip_1", "astreams", "1"}, {"clip_1", "acoding", "ac3"}, {"clip_1", "language", "f1a"}},
         0x04010406},
        {"sample size unknown",
         "BDMV",
         {{"clip_1", "astreams", "1"}, {"clip_1", "acoding", "lpcm"}, {"clip_1", "samplesize", "8"}},
         0x040313B2},
        {"postcmd unknown", "BDMV", {{"clip_1", "postcmd", "jump"}}, 0x040313A5},
        {"postprm above menus",
         "BDMV",
         {{"clip_1", "postcmd", "title"}, {"clip_1", "postprm", "2"}},
         0x040313AF},
        {"postprm zero", "BDMV", {{"clip_1", "postprm", "0"}}, 0x040313AF},
        {"chapter count beyond bound", "BDMV", {{"clip_1", "chapters", longChapters.c_str()}}, 0x0401040F},
        {"chapter time not a number",
         "BDMV",
         {{"clip_1", "chapters", "1"}, {"clip_1", "chapter1", "1:00"}},
         0x040103EB},
        {"menu without background", "BDMV", {{"MENU_1", "background", nullptr}}, 0x04031396},
        {"menu without subpicture", "BDMV", {{"MENU_1", "subpicture", nullptr}}, 0x04031397},
        {"menu type unknown", "BDMV", {{"MENU_1", "type", "rotating"}}, 0x0403139C},
        {"49 buttons", "BDMV", {{"MENU_1", "buttons", "49"}}, 0x0403139B},
        {"colour above 255", "BDMV", {{"MENU_1", "colortable7", "256,0,0"}}, 0x04031399},
        {"colour without comma", "BDMV", {{"MENU_1", "colortable7", "255"}}, 0x040103ED},
        {"button blank before bracket",
         "BDMV",
         {{"MENU_1", "buttons", "1"}, {"MENU_1", "button1", "10,110,20,60,1,1,1,1,BD_CMD_MOVIE 1,0)"}},
         0x040103EE},
        {"button without closing bracket",
         "BDMV",
         {{"MENU_1", "buttons", "1"}, {"MENU_1", "button1", "10,110,20,60,1,1,1,1,BD_CMD_MOVIE(1,0"}},
         0x040103EF},
        {"button missing comma",
         "BDMV",
         {{"MENU_1", "buttons", "1"}, {"MENU_1", "button1", "10,110,20,60,1,1,1 1,BD_CMD_MOVIE(1,0)"}},
         0x040103EB},
        {"button missing", "BDMV", {{"MENU_1", "buttons", "1"}}, 0x040103EB},
        // Button targets that would jump to nothing.
        {"button to menu 2 of 1",
         "BDMV",
         {{"MENU_1", "buttons", "1"}, {"MENU_1", "button1", "0,10,0,10,1,1,1,1,BD_CMD_MENU(2,0)"}},
         0x040103FA},
        {"button to menu 0",
         "BDMV",
         {{"MENU_1", "buttons", "1"}, {"MENU_1", "button1", "0,10,0,10,1,1,1,1,BD_CMD_MENU(0,0)"}},
         0x040103FA},
        {"button to title 2 of 1",
         "BDMV",
         {{"MENU_1", "buttons", "1"}, {"MENU_1", "button1", "0,10,0,10,1,1,1,1,BD_CMD_MOVIE(2,0)"}},
         0x04010404},
        {"button to chapter 1 of none",
         "BDMV",
         {{"MENU_1", "buttons", "1"}, {"MENU_1", "button1", "0,10,0,10,1,1,1,1,BD_CMD_MOVIE(1,1)"}},
         0x04010404},
    };
    for (const ErrorCase& c : cases) {
        // A fresh base for each row keeps one row's edits out of the next. The check does not stop
        // the loop, so a single run shows all rows that differ.
        Description d = BaseDescription(c.type);
        for (const Edit& e : c.edits)
            d.Set(e.section, e.key, e.value);
        EXPECT_EQ(Read(d), c.code) << c.name;
    }
}

// Two clips share the NTSC mode. The first sets nearly everything, while the second leaves out
// resolution, audio and chapters, so its record shows the defaults.
TEST_F(BdDescriptionTest, CommonAndClipKeysAreRead) {
    Description d = BaseDescription();
    d.Set("COMMON", "mode", "ntsc").Set("COMMON", "project", "Holiday").Set("COMMON", "marksize", "160,90");
    d.Set("root", "clips", "2").Set("FIRSTPLAY", "clip", "2");
    d.Set("clip_1", "clipname", "Beach")
        .Set("clip_1", "clippic", "beach.bmp")
        .Set("clip_1", "resolution", "1280x720");
    d.Set("clip_1", "progmode", "progressive")
        .Set("clip_1", "videomode", "4:3")
        .Set("clip_1", "postcmd", "next");
    // The chapter time is beyond 32 bits, whose largest value is 4294967295. Chapter 3 is one unit
    // later, so a rounded or truncated time would show.
    d.Set("clip_1", "chapters", "3").Set("clip_1", "chapter1", "0").Set("clip_1", "chapter2", "9000000000");
    d.Set("clip_1", "chapter3", "9000000001");
    d.Set("clip_1", "markname2", "A name that is longer than twenty-two").Set("clip_1", "markpic2", "m2.bmp");
    // Streams without suffix and with suffix 3: packed into entries 0 and 1.
    d.Set("clip_1", "astreams", "2").Set("clip_1", "acoding", "ac3").Set("clip_1", "channel", "6");
    d.Set("clip_1", "acoding3", "lpcm").Set("clip_1", "samplerate3", "96").Set("clip_1", "samplesize3", "24");
    // Each stream's language (ISO 639-2, any case): the first one's given, the second without one.
    d.Set("clip_1", "language", "DEU");
    d.Set("clip_2", "source", "clip2.m2ts")
        .Set("clip_2", "frmRate", "29,969999")
        .Set("clip_2", "postcmd", "root");
    // Allowed because the base has one menu; a 2 here would be refused.
    d.Set("clip_2", "postprm", "1");
    ASSERT_EQ(Read(d), 0u);

    EXPECT_EQ(project_->discType, kBdDiscBdmv);
    EXPECT_EQ(project_->videoMode, kBdModeNtsc);
    EXPECT_EQ(project_->projectName, L"Holiday");
    EXPECT_EQ(project_->markPictureWidth, 160u);
    EXPECT_EQ(project_->markPictureHeight, 90u);
    // marksize changes the mark pictures only: the clip picture width keeps its 320.
    EXPECT_EQ(project_->clipPictureWidth, 320u);
    EXPECT_EQ(project_->firstPlayClip, 2u);
    ASSERT_EQ(project_->ClipCount(), 2u);
    ASSERT_EQ(project_->MenuCount(), 1u);

    const BdRecord& c1 = *project_->clips[0];
    EXPECT_EQ(c1.kind, kBdRecordClip);
    EXPECT_EQ(c1.playItemCount, 1u);
    EXPECT_EQ(c1.clipName, L"Beach");
    EXPECT_EQ(c1.clipPictureWidth, 320u);
    EXPECT_EQ(c1.videoCoding, kBdVideoMpeg2);
    EXPECT_EQ(c1.width, 1280u);
    EXPECT_EQ(c1.height, 720u);
    // Format 5 belongs to 1280x720. The second clip, without a resolution, gets 1920 and format 4.
    EXPECT_EQ(c1.videoFormat, 5u);
    EXPECT_EQ(c1.frameRateCode, 7u); // NTSC progressive
    EXPECT_EQ(c1.aspectCode, 2u);
    EXPECT_EQ(c1.endAction, kDescEndNext);
    // "next" without a postprm leaves the parameter at 0.
    EXPECT_EQ(c1.postParameter, 0u);
    ASSERT_EQ(c1.audioCount, 2u);
    EXPECT_EQ(c1.audio[0].codingType, kBdAudioAc3);
    EXPECT_EQ(c1.audio[0].channels, 6u);
    // The presentation type follows the channels: 6 channels give 6, and the second stream, which
    // names none, gets 2 channels and type 3.
    EXPECT_EQ(c1.audio[0].presentationType, 6u);
    // No samplerate was given for this stream, and code 1 is the default. The second stream's 96
    // gives code 4, and its sample size of 24 gives code 3.
    EXPECT_EQ(c1.audio[0].samplingCode, 1u);
    EXPECT_EQ(c1.audio[1].codingType, kBdAudioLpcm);
    EXPECT_EQ(c1.audio[1].channels, 2u);
    EXPECT_EQ(c1.audio[1].presentationType, 3u);
    EXPECT_EQ(c1.audio[1].samplingCode, 4u);
    EXPECT_EQ(c1.audio[1].sampleSizeCode, 3u);
    // The language is stored in lower case, and a stream without one gets "und".
    EXPECT_STREQ(c1.audio[0].language, "deu");
    EXPECT_STREQ(c1.audio[1].language, "und");
    ASSERT_EQ(c1.marks.size(), 3u);
    EXPECT_EQ(c1.marks[1].time, 9000000000ull);
    // Names are cut to 22 characters, and the blank at the end counts as one of them.
    EXPECT_EQ(c1.marks[1].name, L"A name that is longer ");
    EXPECT_EQ(c1.marks[1].pictureWidth, 160u);
    // A mark without a picture keeps a width of 0; only the second mark, which has a markpic,
    // takes the size from marksize.
    EXPECT_EQ(c1.marks[0].pictureWidth, 0u);
    EXPECT_EQ(c1.marks[2].time, 9000000001ull);
    EXPECT_TRUE(c1.marks[2].name.empty());

    const BdRecord& c2 = *project_->clips[1];
    EXPECT_EQ(c2.width, 1920u);
    EXPECT_EQ(c2.videoFormat, 4u);
    // Code 4 comes from the frmRate of this clip, written with a comma as the decimal mark.
    EXPECT_EQ(c2.frameRateCode, 4u);
    EXPECT_EQ(c2.endAction, kDescEndRoot);
    EXPECT_EQ(c2.postParameter, 1u);
    EXPECT_EQ(c2.audioCount, 0u);
}

TEST_F(BdDescriptionTest, ValueFormsAcceptedAsDocumented) {
    // `field` points to a member of BdRecord, so one table can check a different field in each
    // row. It only fits members of type uint32_t.
    struct Case {
        const char* type;
        Edit edit;
        uint32_t BdRecord::*field;
        uint32_t expected;
    };
    // The frame rates need their six decimals, while the character before them may be a point, a
    // comma or even an x; "25.0" is refused in the error table. Some rows check a default and not
    // the edited key: the AVCHD row expects AVC though only progmode is set, and "title" without a
    // postprm gives parameter 1.
    const Case cases[] = {
        {"BDMV", {"clip_1", "frmRate", "25.000000"}, &BdRecord::frameRateCode, 3},
        {"BDMV", {"clip_1", "frmRate", "25,000000"}, &BdRecord::frameRateCode, 3},
        {"BDMV", {"clip_1", "frmRate", "59x939999"}, &BdRecord::frameRateCode, 7},
        {"BDMV", {"clip_1", "resolution", "1920x1080"}, &BdRecord::width, 1920},
        {"BDMV", {"clip_1", "vcoding", "VC1"}, &BdRecord::videoCoding, kBdVideoVc1},
        {"BDAV", {"clip_1", "vcoding", "mpeg1"}, &BdRecord::videoCoding, kBdVideoMpeg1},
        {"BDAV", {"clip_1", "resolution", "352x288"}, &BdRecord::width, 352},
        {"BDAV", {"clip_1", "postcmd", "title"}, &BdRecord::postParameter, 1},
        {"AVCHD", {"clip_1", "progmode", "interlace"}, &BdRecord::videoCoding, kBdVideoAvc},
        {"BDMV", {"clip_1", "postcmd", "LAST"}, &BdRecord::endAction, kDescEndLast},
        // 576-line progressive has no video format code of its own.
        {"BDAV", {"clip_1", "progmode", "progressive"}, &BdRecord::videoFormat, 0},
    };
    for (const Case& c : cases) {
        Description d = BaseDescription(c.type);
        d.Set(c.edit.section, c.edit.key, c.edit.value);
        ASSERT_EQ(Read(d), 0u) << c.edit.value;
        EXPECT_EQ(project_->clips[0]->*c.field, c.expected) << c.edit.value;
    }
    // layer2 is fine outside BDMV.
    Description d = BaseDescription("BDAV");
    // Both layer2 and a rate of 44 are refused on BDMV by the error table, so this is the
    // counterpart that must pass.
    d.Set("clip_1", "astreams", "1").Set("clip_1", "acoding", "layer2").Set("clip_1", "samplerate", "44");
    ASSERT_EQ(Read(d), 0u);
    EXPECT_EQ(project_->clips[0]->audio[0].codingType, kBdAudioLayer2);
    EXPECT_EQ(project_->clips[0]->audio[0].samplingCode, 2u);
}

TEST_F(BdDescriptionTest, AudioStreamCountFollowsPresentKeys) {
    // astreams 1 reads only the stream without suffix.
    Description d = BaseDescription();
    d.Set("clip_1", "astreams", "1").Set("clip_1", "acoding2", "ac3");
    ASSERT_EQ(Read(d), 0u);
    // The only coding key has suffix 2, which is not looked at when astreams is 1. The result is a
    // clip without audio, not an error.
    EXPECT_EQ(project_->clips[0]->audioCount, 0u);
    // astreams 2 tries every suffix, whatever the count says.
    d.Set("clip_1", "astreams", "2").Set("clip_1", "acoding5", "none").Set("clip_1", "acoding8", "ac3");
    ASSERT_EQ(Read(d), 0u);
    const BdRecord& c = *project_->clips[0];
    // acoding2 is still set from the first half, so suffixes 2, 5 and 8 are present. They are
    // packed into entries 0, 1 and 2, and the count becomes 3 although astreams says 2.
    ASSERT_EQ(c.audioCount, 3u);
    EXPECT_EQ(c.audio[0].codingType, kBdAudioAc3);
    // A coding of "none" still takes up an entry, so the stream after it is not moved forward.
    EXPECT_EQ(c.audio[1].codingType, kBdAudioNone);
    EXPECT_EQ(c.audio[2].codingType, kBdAudioAc3);
}

TEST_F(BdDescriptionTest, MenuPaletteButtonsAndModes) {
    Description d = BaseDescription();
    d.Set("MENU_1", "colortable1", "255,255,255,40").Set("MENU_1", "colortable2", "0,0,255");
    d.Set("MENU_1", "colortable9", "255,0,0").Set("MENU_1", "buttons", "3");
    // The numbers are left, right, top and bottom, then the buttons reached by up, down, left and
    // right, then the command with two parameters.
    d.Set("MENU_1", "button1", "10,110,20,60,1,2,1,1,BD_CMD_MOVIE(1,0)")
        .Set("MENU_1", "button1spu", "b1.bmp");
    // Blanks after the commas are accepted, unlike the blank before the bracket in the error
    // table.
    d.Set("MENU_1", "button2", "10, 110, 70, 120, 1, 2, 2, 2, Whatever(3,4)");
    d.Set("MENU_1", "button3", "0,1,2,3,3,3,3,3,(5,6)");
    d.Set("MENU_1", "astreams", "1").Set("MENU_1", "acoding", "ac3");
    ASSERT_EQ(Read(d), 0u);
    const BdRecord& m = *project_->menus[0];
    EXPECT_EQ(m.kind, kBdRecordMenu);
    EXPECT_EQ(m.graphicsCount, 1u);
    EXPECT_EQ(m.paletteHeight, 1080u);
    // Counts the colortable keys that are present, not the palette entries they fill.
    EXPECT_EQ(m.definedColours, 3u);
    EXPECT_EQ(m.audioCount, 1u);
    // The fourth number of colortable1, 40, does not reach the palette: the expected colour has 0
    // as its last argument, while the other two defined colours have 160.
    const uint32_t white = hdauthor::Bt709Colour(255, 255, 255, 0);
    const uint32_t blue = hdauthor::Bt709Colour(0, 0, 255, 160);
    EXPECT_EQ(m.palette[0], white);
    // colortable1 fills entries 0 and 1, and colortable2 fills 2 and 3. colortable9 fills only
    // entry 8, because entry 9 still has the value of an undefined colour.
    EXPECT_EQ(m.palette[1], white);
    EXPECT_EQ(m.palette[2], blue);
    EXPECT_EQ(m.palette[3], blue);
    EXPECT_EQ(m.palette[8], hdauthor::Bt709Colour(255, 0, 0, 160));
    EXPECT_EQ(m.palette[9], hdauthor::Bt709Colour(0, 0, 0, 0));
    EXPECT_EQ(m.menuMode, kBdMenuStill);
    ASSERT_EQ(m.buttonCount, 3u);
    const BdButtonRecord& b = m.buttons[0];
    EXPECT_EQ(std::vector<uint32_t>({b.left, b.right, b.top, b.bottom, b.up, b.down, b.leftNeighbour,
                                     b.rightNeighbour, b.action, b.param1, b.param2}),
              std::vector<uint32_t>({10, 110, 20, 60, 1, 2, 1, 1, kBdActionMovie, 1, 0}));
    // A bitmap name without a folder is taken relative to the folder of the description file.
    EXPECT_EQ(b.bitmap, hdauthor::Utf8ToWide(dir_.file("b1.bmp").c_str()));
    EXPECT_EQ(m.buttons[1].action, kBdActionNone); // an unknown action word is no error
    // The parameters are kept even though the action word was not recognised.
    EXPECT_EQ(m.buttons[1].param2, 4u);
    EXPECT_TRUE(m.buttons[1].bitmap.empty());
    EXPECT_EQ(m.buttons[2].action, kBdActionNone); // no action word at all
    EXPECT_EQ(m.buttons[2].param1, 5u);

    // One combination of loop and delay for an animated menu. A null pointer leaves that key out
    // of the description.
    struct ModeCase {
        const char* loop;
        const char* delay;
        uint32_t mode;
        size_t marks;
        uint64_t secondTime;
    };
    // The mode depends on which keys are there: no loop plays once, a loop of 5 counts, 0 is
    // endless, and 0 with a delay waits between runs. The counted and delayed modes also leave two
    // marks, and the second carries the number as its time, 5 or 30.
    const ModeCase modes[] = {{nullptr, nullptr, kBdMenuAnimatedOnce, 0, 0},
                              {"5", nullptr, kBdMenuAnimatedCount, 2, 5},
                              {"0", nullptr, kBdMenuAnimatedEndless, 0, 0},
                              {"0", "30", kBdMenuAnimatedDelay, 2, 30}};
    for (const ModeCase& c : modes) {
        Description a = BaseDescription();
        a.Set("MENU_1", "type", "Animated").Set("MENU_1", "loop", c.loop).Set("MENU_1", "delay", c.delay);
        ASSERT_EQ(Read(a), 0u);
        const BdRecord& r = *project_->menus[0];
        EXPECT_EQ(r.menuMode, c.mode);
        // Has to stop the test on a mismatch, because marks[1] is read next without a bounds
        // check.
        ASSERT_EQ(r.marks.size(), c.marks);
        if (c.marks) {
            EXPECT_EQ(r.marks[1].time, c.secondTime);
        }
    }
}

TEST_F(BdDescriptionTest, EmptyDiscAndPostParameterWithoutMenus) {
    // A disc without a title (no root section, or no clips beside a menu) is refused.
    Description d;
    // Minor version 5 is accepted, so the missing title is what the reader reports.
    d.Set("COMMON", "type", "BDMV").Set("COMMON", "version", "1.5");
    EXPECT_EQ(Read(d), HD_ERR_NO_TITLE);
    d = BaseDescription();
    // The menu is still counted here, but a menu alone does not make a title.
    d.Set("root", "clips", "0");
    EXPECT_EQ(Read(d), HD_ERR_NO_TITLE);
    // Without menus any postprm of at least 1 is accepted.
    Description e = BaseDescription();
    // With the base's single menu a postprm of 2 is already refused. With no menu there is no
    // upper bound to check against, and 7 is stored unchanged.
    e.Set("root", "menus", "0").Set("clip_1", "postprm", "7");
    ASSERT_EQ(Read(e), 0u);
    EXPECT_EQ(project_->clips[0]->postParameter, 7u);
}

// Uses the exported call, which builds its own project, so the project_ of the fixture stays null.
TEST_F(BdDescriptionTest, ExportLogsTheFailureAsItsLine) {
    Description d = BaseDescription();
    d.Set("FIRSTPLAY", "clip", "2");
    testsupport::WriteFileText(dir_.file("disc.ini"), d.Text());
    const std::string log = dir_.file("log.txt");
    const HdErrorCode code =
        ParseBluRayDesc(dir_.file("disc.ini").c_str(), dir_.file("out").c_str(), "", nullptr, 0, log.c_str());
    // The same code that the first-play row of the error table expects from Read, passed on
    // unchanged.
    EXPECT_EQ(code, 0x040313A4u);
    std::ifstream in(log, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string narrow;
    // The log has two bytes for a character, low byte first, so taking every second byte gives
    // plain text for ASCII. There is no byte order mark, as it would show up before "Error" in the
    // comparison.
    for (size_t i = 0; i < bytes.size(); i += 2)
        narrow += bytes[i];
    // The code is logged as eight lower-case hex digits with its leading zero, and the line ends
    // with CR LF.
    EXPECT_EQ(narrow, "Error: 040313a4 - \r\n");
    // Nothing was written for a description that failed.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out") + "/BDMV"));
    // A null description path is answered with the Windows code for an invalid argument.
    EXPECT_EQ(ParseBluRayDescW(nullptr, L"x", nullptr, nullptr, 0, nullptr), 0x80070057u);
}
