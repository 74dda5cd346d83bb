// Style descriptions read into style records: the numbered sections end at the first gap or
// nameless section, lengths in samples or plain counts, the music and file slots, the marks of
// "first" and "last" files, beat alignment texts, and values that would leave their folder.
#include "StyleFixture.h"

#include <cmath>

namespace {

using styletest::kRate;
using styletest::StyleTest;

// Sections are read by number from 1 upward. With no [3] the reading stops, so the named [4] is
// never reached and only a and b become entries.
TEST_F(StyleTest, NumberedSectionsEndAtTheFirstGapOrNamelessSection) {
    VideoStyleListEntry* s = Load("[Style]\nname=Voyage\n[1]\nname=a\n[2]\nname=b\n[4]\nname=d\n");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->vs_Name, "Voyage");
    ASSERT_EQ(Entries(s).size(), 2u);
    EXPECT_EQ(s->vs_Entries.count, 2);

    // A type and a length do not make a section count: [2] lacks a name, so it ends the list and
    // takes the valid [3] with it. With no [Style] section the record's name stays empty.
    VideoStyleListEntry* t = Load("[1]\nname=a\n[2]\ntype=9\nminlength=3\n[3]\nname=c\n", nullptr, "T");
    EXPECT_EQ(Entries(t).size(), 1u);
    EXPECT_STREQ(t->vs_Name, "");
}

TEST_F(StyleTest, DefaultsOfStyleAndEntry) {
    VideoStyleListEntry* s = Load("[1]\nname=a\n");
    EXPECT_EQ(s->vs_Intensity, 50);
    EXPECT_EQ(s->vs_Sort, -1);
    EXPECT_EQ(s->vs_BeatAlign, 3);
    EXPECT_EQ(s->vs_EffectFactor, 1.0);
    VideoStyleEffect* e = Entries(s).at(0);
    EXPECT_EQ(e->ve_MinVal, 0);
    EXPECT_EQ(e->ve_MaxVal, 100);
    EXPECT_EQ(e->ve_Frequency, 1);
    // A fresh entry starts at pass 1. With frequency 1 it drops to 0 once the entry has been laid,
    // which marks it as used up.
    EXPECT_EQ(e->ve_Pass, 1);
    // -1 stands for no limit. It is distinct from 0, which is a real value that unreadable text
    // can yield.
    EXPECT_EQ(e->ve_MinLength, -1);
    EXPECT_EQ(e->ve_MaxLength, -1);
    EXPECT_EQ(e->ve_MinPos, -1);
    EXPECT_EQ(e->ve_Flags, 0u);
    EXPECT_EQ(e->ve_Reuse, STYLE_REUSE_READY);

    // Only maxpos is given here; one of the two bounds is enough to mark the entry as positioned.
    VideoStyleListEntry* p =
        Load("[Style]\nDisableVideoProcessing=1\n[1]\nname=a\nmaxpos=90\n", nullptr, "P");
    EXPECT_TRUE(p->vs_Flags & STYLE_FLAG_NO_VIDEO_PROCESSING);
    EXPECT_TRUE(Entries(p).at(0)->ve_Flags & STYLE_ENTRY_POSITIONED);
}

TEST_F(StyleTest, LengthsAreSamplesOrCountsAndBadValuesCountAsNone) {
    // The type decides the unit. Type 9 takes seconds times the rate, so 2.5 gives 110250 at
    // 44100, while types 10 and 14 keep a plain count, 2.5 being cut to 2. Negative, nan, infinite
    // and too large values all collapse to -1; 1e12 seconds would not fit in 32 bits. Empty text
    // also means none, but text that is no number reads as 0.
    struct Case {
        const char* text;
        int type;
        int32_t rate;
        int32_t want;
    } cases[] = {
        {"2.5", 9, 44100, 110250}, {"2.5", 9, 48000, 120000}, {"2.5", 10, 44100, 2}, {"-1", 9, 44100, -1},
        {"-1", 13, 44100, -1},     {"-1.5", 9, 44100, -1},    {"nan", 9, 44100, -1}, {"inf", 5, 44100, -1},
        {"1e12", 9, 44100, -1},    {"abc", 9, 44100, 0},      {"", 9, 44100, -1},    {"4", 14, 48000, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleLengthOfText(c.text, c.type, c.rate), c.want) << c.text << " type " << c.type;

    // Through the file: no arrangement gives 44100, an arrangement its own rate.
    const std::string ini = "[1]\nname=a\ntype=9\nminlength=2.5\nmaxlength=1e12\n";
    EXPECT_EQ(Entries(Load(ini)).at(0)->ve_MinLength, 110250);
    EXPECT_EQ(Entries(Load(ini)).at(0)->ve_MaxLength, -1);
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    // This is 2.5 seconds in whole samples at the arrangement's rate, where the load without an
    // arrangement gave 2.5 * 44100.
    EXPECT_EQ(Entries(Load(ini, a, "R")).at(0)->ve_MinLength, 2 * kRate + kRate / 2);
}

TEST_F(StyleTest, MusicAndFileKeysFillConsecutiveSlots) {
    VideoStyleListEntry* one = Load("[Sound]\nfile=a.ogg\nfile1=b.ogg\nfile2=c.ogg\n[1]\nname=x\n");
    // A plain file key overrides the numbered ones: b.ogg and c.ogg are dropped, not appended.
    EXPECT_EQ(one->vs_MusicCount, 1);
    EXPECT_EQ(std::string(one->vs_Music[0]), Music() + "a.ogg");

    // Unlike a gap between sections, a gap between file numbers does not end the reading. The
    // missing file2 is skipped and file3 moves up into slot 1, so slots below the count are filled
    // without holes.
    VideoStyleListEntry* gap =
        Load("[Sound]\nfile1=b.ogg\nfile3=d.ogg\n[1]\nname=x\nfile1=p.cfx\nfile3=q.cfx\n", nullptr, "G");
    ASSERT_EQ(gap->vs_MusicCount, 2);
    EXPECT_EQ(std::string(gap->vs_Music[1]), Music() + "d.ogg");
    VideoStyleEffect* e = Entries(gap).at(0);
    ASSERT_EQ(e->ve_FileCount, 2);
    EXPECT_STREQ(e->ve_Files[1], "q.cfx");
}

TEST_F(StyleTest, ValuesThatLeaveTheirFolderCountAsMissing) {
    // A value is confined when it cannot climb above its folder or name a root. Either slash at
    // the start and a drive letter are refused, as is sub/../../a, which goes down one level and
    // up two. Two dots matter only as a whole path part, so ..a.cfx is an ordinary name.
    struct Case {
        const char* value;
        bool confined;
    } cases[] = {
        {"a.cfx", true},        {"sub/a.cfx", true}, {"sub\\a.cfx", true},
        {"..", false},          {"../a.cfx", false}, {"sub/../../a", false},
        {"/etc/passwd", false}, {"\\a", false},      {"C:\\a.cfx", false},
        {"c:a", false},         {"", false},         {"..a.cfx", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsConfinedStyleValue(c.value), c.confined) << c.value;

    // A refused value takes no slot, just like an absent key: ok.ogg from file2 lands in music
    // slot 0, and the entry's own file2 becomes its file 0. Single values such as the preview and
    // transition_in stay empty.
    VideoStyleListEntry* s = Load(
        "[Thumbavi]\nfile=../x.avi\n[Sound]\nfile1=../../m.ogg\nfile2=ok.ogg\n[1]\nname=a\nfile1=/abs.cfx\n"
        "file2=good_first.cfx\ntransition_in=../t.trp\n");
    EXPECT_STREQ(s->vs_Preview, "");
    EXPECT_EQ(s->vs_MusicCount, 1);
    EXPECT_EQ(std::string(s->vs_Music[0]), Music() + "ok.ogg");
    VideoStyleEffect* e = Entries(s).at(0);
    EXPECT_EQ(e->ve_FileCount, 1);
    EXPECT_STREQ(e->ve_Files[0], "good_first.cfx");
    EXPECT_STREQ(e->ve_TransitionIn, "");
}

TEST_F(StyleTest, FirstAndLastMarksAreCaseSensitive) {
    // Marks from different files add up, but one name gives at most one mark, and first wins over
    // last: first_last.cfx sets only STYLE_ENTRY_FIRST. Capitalised First and Last set nothing.
    struct Case {
        const char* files;
        uint32_t flags;
    } cases[] = {
        {"file1=intro_first.tfx\nfile2=Last.tfx\n", STYLE_ENTRY_FIRST},
        {"file1=a_last.cfx\n", STYLE_ENTRY_LAST},
        {"file1=first_last.cfx\n", STYLE_ENTRY_FIRST},
        {"file1=a_first.cfx\nfile2=b_last.cfx\n", STYLE_ENTRY_FIRST | STYLE_ENTRY_LAST},
        {"file1=First.cfx\n", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        VideoStyleListEntry* s =
            Load(std::string("[1]\nname=a\n") + c.files, nullptr, "F" + std::to_string(n++));
        EXPECT_EQ(Entries(s).at(0)->ve_Flags & (STYLE_ENTRY_FIRST | STYLE_ENTRY_LAST), c.flags) << c.files;
    }
}

TEST_F(StyleTest, BeatAlignmentTexts) {
    struct Case {
        const char* text;
        int32_t style, entry;
    } cases[] = {{"Left", 1, 1}, {"right", 2, 2}, {"CENTER", 3, 3}, {"middle", 3, 0}, {"", 3, 0}};
    // The second argument is the fallback for unknown or empty text. A style falls back to 3 and
    // an entry to 0, so middle gives 3 in one column and 0 in the other. Known words match in any
    // case.
    for (const Case& c : cases) {
        EXPECT_EQ(StyleBeatAlignOfText(c.text, 3), c.style) << c.text;
        EXPECT_EQ(StyleBeatAlignOfText(c.text, 0), c.entry) << c.text;
    }
    VideoStyleListEntry* s = Load("[Transition]\nbeatalign=Left\n[1]\nname=a\nbeatalign=middle\n");
    EXPECT_EQ(s->vs_BeatAlign, 1);
    // The entry's unknown text gives the entry fallback 0; the style's Left is not copied into it.
    EXPECT_EQ(Entries(s).at(0)->ve_BeatAlign, 0);
}

TEST_F(StyleTest, MissingDescriptionGivesDefaultsWithoutEntries) {
    std::filesystem::create_directories(Styles() + "Empty");
    LoadVideoStyle(nullptr, (Styles() + "Empty/").c_str());
    // The folder exists but holds no description, and a record is added all the same. It is
    // fetched as the last one in the shared style list.
    VideoStyleListEntry* s = CountedListLast<VideoStyleListEntry>(SampleBase->sb_VideoStyleList);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->vs_Entries.count, 0);
    EXPECT_EQ(s->vs_Intensity, 50);
}

} // namespace
