// The descriptors of style marker names, the kind prefixes of style track names, the composer's
// random numbers and its choice histories.
#include "wizards/composer/ComposerHelpers.h"
#include "wizards/composer/ComposerHistory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Each row is one marker name with everything the parser must give back. The order of the fields
// decides: in "e{Joie,AB,4,8,9} C" AB is the sequence, 4 and 8 the bounds, and the surplus 9
// becomes the word in place of C.
TEST(ComposerHelpers, TagDescriptors) {
    struct Case {
        const char* text;
        bool result, details, nameOnly;
        const char *name, *sequence;
        int minBeats, maxBeats;
        const char* word;
    } cases[] = {
        {"e{Joie}", true, false, true, "Joie", "", 0, 0, ""},
        {"e{Joie,ABBA,8,16} intro", true, true, false, "Joie", "ABBA", 8, 16, "intro"},
        {"e{Joie,8,16}", true, true, false, "Joie", "", 8, 16, ""},
        {"e{Joie, 8}", true, true, false, "Joie", "", 8, 0, "unchanged"},
        {"e{Joie,AB} B", true, true, false, "Joie", "AB", 0, 0, "B"},
        {"e{Joie,8} outro", true, true, false, "Joie", "", 8, 0, "outro"},
        {"e{Joie} fin", true, false, true, "Joie", "", 0, 0, "fin"},
        {"x, e{Joie} fin", true, true, false, "Joie", "", 0, 0, "fin"},
        {"e{Joie,AB,4,8,9} C", true, true, false, "Joie", "AB", 4, 8, "9"},
        {"e{Joie", true, false, true, "Joie", "", 0, 0, ""},
        {"pont A", true, false, false, "", "", 0, 0, "pont A"},
        {"e{ , ;}", false, false, false, "", "", 0, 0, ""},
        {"e{ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,SEQUENCE12} mot", true, true, false,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", "SEQUENCE1", 0, 0, "mot"},
    };
    for (const Case& c : cases) {
        SECAEmotion e;
        // Both flags start true, so a row expecting false passes only if the parser writes them.
        bool details = true, nameOnly = true;
        // The filler tells a buffer left alone from one that was emptied: "e{Joie, 8}" leaves it,
        // "e{Joie,8,16}" clears it.
        char word[30] = "unchanged";
        EXPECT_EQ(ParseTagDescriptor(c.text, &e, details, nameOnly, word, kDescriptorSeparators), c.result)
            << c.text;
        // After a refusal the outputs are not compared, so the zeros and empty strings in that row
        // promise nothing.
        if (!c.result)
            continue;
        EXPECT_EQ(details, c.details) << c.text;
        EXPECT_EQ(nameOnly, c.nameOnly) << c.text;
        // The long row shows the cuts: 29 characters of the name are kept and 9 of the sequence.
        EXPECT_STREQ(e.name, c.name) << c.text;
        EXPECT_STREQ(e.sequence, c.sequence) << c.text;
        EXPECT_EQ(e.minBeats, c.minBeats) << c.text;
        EXPECT_EQ(e.maxBeats, c.maxBeats) << c.text;
        if (std::string(c.text).find("e{") != std::string::npos || c.word[0])
            EXPECT_STREQ(word, c.word) << c.text;
    }
}

// The order of the prefix arguments decides, not the place in the name: "SV_Piano SO_Piano" gives
// kind 1 because SO is passed first. The separator must follow the prefix directly, so "SOV_x"
// matches nothing, while "SO_" is found with an empty value.
TEST(ComposerHelpers, TrackPrefixes) {
    struct Case {
        const char* name;
        bool found;
        int kind;
        const char* value;
    } cases[] = {
        {"Basse SV_2", true, 2, "2"},
        {"SV_Piano SO_Piano", true, 1, "Piano"},
        {"D_Batterie", true, 3, "Batterie"},
        {"SO_", true, 1, ""},
        {"Voix", false, 0, ""},
        {"SOV_x", false, 0, ""},
    };
    for (const Case& c : cases) {
        SECATrack t;
        // A start value that no row expects: without a match the kind must be reset to 0, not left
        // as it was.
        t.kind = 7;
        CopyField(t.name, c.name);
        char value[32] = {};
        EXPECT_EQ(FindPrefixedValue(&t, value, "SO", "SV", "D", "_"), c.found) << c.name;
        EXPECT_EQ(t.kind, c.kind) << c.name;
        if (c.found)
            EXPECT_STREQ(value, c.value) << c.name;
    }
    EXPECT_EQ(AbsDifference(3, 9), 6);
    EXPECT_EQ(AbsDifference(9, 3), 6);
}

TEST(ComposerHelpers, RandomNumbersStayInTheirBoundsAndRepeatWithTheSeed) {
    SeedComposerRandom(77);
    std::set<int> seen;
    int raw = 0;
    for (int i = 0; i < 4000; ++i) {
        EXPECT_EQ(RandomBetween(5, 5), 5);
        // The bounds come in reverse order on purpose; both ends belong to the range, hence the
        // seven values 3 to 9 counted below.
        const int v = RandomBetween(9, 3);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 9);
        seen.insert(v);
        const int r = ComposerRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        raw = std::max(raw, r);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_GT(raw, 32000); // the whole range 0..32767, not glibc's
    // By now thousands of draws have moved the generator on, so seeding has to replace its whole
    // state for the two pairs to agree.
    SeedComposerRandom(77);
    const int a = ComposerRandom(), b = ComposerRandom();
    SeedComposerRandom(77);
    EXPECT_EQ(ComposerRandom(), a);
    EXPECT_EQ(ComposerRandom(), b);
}

// Patterns differ by group; the history compares them by value.
struct Patterns {
    // The patterns point at this member and the histories keep pointers to the patterns, so the
    // object must outlive the history and should not be copied. Each test declares it first.
    SECAEmotion emotion;
    SECAPattern p[40];
    Patterns() {
        CopyField(emotion.name, "Joie");
        for (int i = 0; i < 40; ++i) {
            p[i].group = i;
            p[i].beats = 8;
            p[i].emotion = &emotion;
        }
    }
};

TEST(ComposerHistory, PushPrevAndFullRing) {
    Patterns ps;
    CECAPatternHistory h(4);
    SECAPattern* out = nullptr;
    EXPECT_FALSE(h.First(out));
    // Six pushes into four slots: 4 and 5 overwrite 0 and 1, leaving 4, 5, 2, 3 in the slots and
    // slot 2 as the next to be written.
    for (int i = 0; i < 6; ++i)
        h.Push(&ps.p[i]);
    EXPECT_EQ(h.Size(), 4);
    EXPECT_EQ(h.Next(), 2);
    ASSERT_TRUE(h.First(out));
    EXPECT_EQ(out->group, 5);
    std::vector<int> walk{out->group};
    // The walk goes from slot 1 to 0, wraps to 3 and stops at 2, the oldest, instead of circling
    // on to the newest.
    while (h.Prev(out))
        walk.push_back(out->group);
    EXPECT_EQ(walk, (std::vector<int>{5, 4, 3, 2}));
    EXPECT_FALSE(h.Prev(out));
    EXPECT_EQ(h.Cursor(), 2); // left on the oldest entry
    EXPECT_FALSE(h.Contains(&ps.p[1]));
    SECAPattern copy; // same pattern by value
    copy.group = 3;
    copy.beats = 8;
    copy.emotion = &ps.emotion;
    EXPECT_TRUE(h.Contains(&copy));
    // Group and emotion agree with an entry here; the half beat alone makes it another pattern.
    SECAPattern longer;
    longer.group = 3;
    longer.beats = 8.5f;
    longer.emotion = &ps.emotion;
    EXPECT_FALSE(h.Contains(&longer));
}

TEST(ComposerHistory, UseBumpsTowardTheNewestEnd) {
    Patterns ps;
    CECAPatternHistory h(5);
    // Four new items in a ring of five fill slots 0 to 3 without wrapping, so slot numbers read as
    // age below.
    for (int i = 0; i < 4; ++i)
        h.Use(&ps.p[i]);
    h.Use(&ps.p[3]); // the newest: only its count rises
    EXPECT_EQ(h.At(3).count, 2);
    EXPECT_EQ(h.At(3).item, &ps.p[3]);
    h.Use(&ps.p[1]); // moves to the newest end, the newer ones step back
    EXPECT_EQ(h.At(3).item, &ps.p[1]);
    EXPECT_EQ(h.At(3).count, 2);
    EXPECT_EQ(h.At(2).item, &ps.p[3]);
    EXPECT_EQ(h.At(1).item, &ps.p[2]);
    EXPECT_EQ(h.Last(), 3);
    // The old item stood in slot 1, but the new one enters at the newest end, with a count of 1.
    EXPECT_TRUE(h.ReplaceEntry(&ps.p[2], &ps.p[9]));
    EXPECT_EQ(h.At(3).item, &ps.p[9]);
    EXPECT_EQ(h.At(3).count, 1);
    EXPECT_FALSE(h.ReplaceEntry(&ps.p[0], &ps.p[9])); // already there
    EXPECT_FALSE(h.ReplaceEntry(&ps.p[7], &ps.p[8])); // old one not there
}

TEST(ComposerHistory, ResizeKeepsTheNewest) {
    Patterns ps;
    CECAPatternHistory h(40);
    for (int i = 0; i < 30; ++i)
        h.Push(&ps.p[i]);
    // Patterns 20 to 29 move to slots 0 to 9, oldest first. The ring is then exactly full, so the
    // next write wraps to slot 0.
    h.Resize(10);
    EXPECT_EQ(h.Capacity(), 10);
    EXPECT_EQ(h.Size(), 10);
    EXPECT_EQ(h.Next(), 0);
    EXPECT_EQ(h.Last(), 9);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(h.At(i).item->group, 20 + i);
    h.Push(&ps.p[35]); // overwrites the oldest, slot 0
    EXPECT_EQ(h.At(0).item->group, 35);

    CECAPatternHistory small(3);
    small.Push(&ps.p[1]);
    small.Push(&ps.p[2]);
    // Growing a ring that is not full keeps its entries in place, and writing goes on right behind
    // them at slot 2.
    small.Resize(6);
    EXPECT_EQ(small.Size(), 2);
    EXPECT_EQ(small.Next(), 2);
    EXPECT_EQ(small.At(1).item->group, 2);

    CECAPatternHistory empty(20);
    empty.Resize(7);
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.Cursor(), 0);
    // Last is 0 here just as it would be with a single entry in slot 0; only the size tells the
    // two apart.
    EXPECT_EQ(empty.Last(), 0);
    EXPECT_EQ(empty.Next(), 0);
    SECAPattern* out = nullptr;
    EXPECT_FALSE(empty.First(out));
}

} // namespace
