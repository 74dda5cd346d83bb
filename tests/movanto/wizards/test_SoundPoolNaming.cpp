// The loop-file naming rule, the instrument-name patterns and the list splitting, as tables.
#include "wizards/HarmonyFiles.h"
#include "wizards/ObjectHarmony.h"
#include "wizards/SoundPoolInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

// Runs fixed tables through the functions that take loop file names, instrument patterns, lists
// and variant paths apart; no test here creates a file. The first and last tables belong together:
// the loop rule accepts nearly any last character as a variant, while the variant path rule takes
// a single digit from 1 to 7. Failing rows are checked as closely as good ones, since outputs and
// return values are fixed for both.
TEST(SoundPoolNaming, LoopFileNamesGiveBaseVariantAndHarmony) {
    struct Case {
        const char* name;
        const char* base;
        const char* variant;
        // 0 means the last character gives no usable number, -1 that there is no variant at all,
        // as for intro and end parts or a name without an extension.
        int harmony;
        bool result;
    };
    // Only the last character before the extension is the variant. A digit stands for itself and a
    // letter for the last digit of its place in the alphabet: i is 9, j is 10 and gives 0, k is 11
    // and gives 1, s is 19 and gives 9. The base is lowered, the variant keeps its case.
    const Case cases[] = {
        {"bass1.wav", "bass", "1", 1, true},       {"Bass7.WAV", "bass", "7", 7, true},
        {"bass12.wav", "bass1", "2", 2, true},     {"bass0.wav", "bass", "0", 0, false},
        {"pada.wav", "pad", "a", 1, true},         {"padI.wav", "pad", "I", 9, true},
        {"padj.wav", "pad", "j", 0, false},        {"padk.wav", "pad", "k", 1, true},
        {"bass.wav", "bas", "s", 9, true},         {"bass_.wav", "bass_", "-", 0, false},
        {"drumend.wav", "drum", "-", -1, false},   {"drumintro.wav", "drum", "-", -1, false},
        {"noextension", "", "-", -1, false},       {"", "", "-", -1, false},
        {"two.dots.ogg", "two.dot", "s", 9, true},
    };
    for (const Case& c : cases) {
        CString base, variant;
        // Starts at 99, a value no row expects, so the checks prove the output is written even
        // when the function returns false.
        int harmony = 99;
        EXPECT_EQ(ParseLoopFileName(c.name, &base, &variant, &harmony), c.result) << c.name;
        EXPECT_STREQ(base, c.base) << c.name;
        EXPECT_STREQ(variant, c.variant) << c.name;
        EXPECT_EQ(harmony, c.harmony) << c.name;
    }
    EXPECT_FALSE(ParseLoopFileName(nullptr, nullptr, nullptr, nullptr));
}

TEST(SoundPoolNaming, PatternsMatchWholeNamesOrPrefixes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A pattern without a star matches the start of a name. With a star both ends count: *bass
    // needs the name to end in bass, and dr*ms refuses Drumset.
    const Case cases[] = {
        {"bass", "Bass", true},
        {"bass", "Bassline", true},
        {"bass", "Bas", false},
        {"*bass", "Slapbass", true},
        {"*bass", "Bassline", false},
        {"*bass", "ass", false},
        {"*syn*", "Synth", true},
        {"*syn*", "ModSyn", true},
        {"*syn*", "Pad", false},
        {"drum*", "Drums", true},
        {"drum*", "Dru", false},
        {"*a*b*", "xaxb", true},
        {"*a*b*", "xbxa", false},
        {"*", "anything", true},
        {"a**b", "axxb", true},
        // Text between the stars counts: the middle piece must be there, in order.
        {"a*b", "axxb", true},
        {"a*b", "axxc", false},
        {"*x*bass", "slapbass", false},
        {"*x*bass", "xslapbass", true},
        {"dr*ms", "Drums", true},
        {"dr*ms", "Drumset", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name, false), c.match) << c.pattern << " / " << c.name;
    // The last argument turns on case checking; the table above ran without it.
    EXPECT_FALSE(WildcardMatch("bass", "Bass", true));
    EXPECT_TRUE(WildcardMatch("Bass", "Bassline", true));
    // A long name of 400 characters must still match to its end, with the star covering the 398
    // between the first and the last.
    const std::string longName(400, 'a');
    EXPECT_TRUE(WildcardMatch("a*a", longName.c_str(), false));
}

TEST(SoundPoolNaming, ListsKeepEveryNonEmptyElement) {
    struct Case {
        const char* text;
        std::vector<std::string> elements;
    };
    // Empty elements are dropped wherever they stand, but blanks are kept, so the last row gives
    // Pad with its leading space.
    const Case cases[] = {
        {"BASS;DRUMS;X", {"BASS", "DRUMS", "X"}},
        {"BASS;;DRUMS", {"BASS", "DRUMS"}},
        {";BASS", {"BASS"}},
        {"BASS", {"BASS"}},
        {"B;", {"B"}},
        {";;", {}},
        {"*syn*; Pad", {"*syn*", " Pad"}},
    };
    for (const Case& c : cases) {
        CStringArray list;
        // The result tells whether at least one element was found, so a text of separators alone
        // gives false.
        EXPECT_EQ(SplitList(c.text, ';', &list), !c.elements.empty()) << c.text;
        ASSERT_EQ(size_t(list.GetSize()), c.elements.size()) << c.text;
        for (size_t i = 0; i < c.elements.size(); ++i)
            EXPECT_EQ(std::string(list.GetAt(INT_PTR(i))), c.elements[i]) << c.text;
    }
    CStringArray list;
    EXPECT_FALSE(SplitList("", ';', &list));
    EXPECT_FALSE(SplitList("a;b", ';', nullptr));
}

TEST(SoundPoolNaming, RepeatsCollapseAndAsciiLowers) {
    // Works in place, so the text must be writable. Each run of stars shrinks to one, and single
    // stars stay.
    char text[300] = "**a***b*";
    CollapseRepeats(text, '*');
    EXPECT_STREQ(text, "*a*b*");
    // The two bytes above the ASCII range must pass unchanged; only A to Z are lowered.
    char lower[] = "ABC\xc3\x89z";
    ToLowerAscii(lower);
    EXPECT_STREQ(lower, "abc\xc3\x89z");
    std::string longText(400, 'x');
    std::vector<char> buffer(longText.begin(), longText.end());
    buffer.push_back(0);
    CollapseRepeats(buffer.data(), '*');
    // The text has no stars, yet 400 characters come back as 259, which with the closing zero
    // makes 260. Longer texts are cut.
    EXPECT_EQ(std::strlen(buffer.data()), 259u);
}

TEST(SoundPoolNaming, VariantPathsNeedOneDigitOneToSeven) {
    struct Case {
        const char* path;
        bool ok;
        int number;
        const char* base;
    };
    // bass12 fails for its two digits, although the loop rule above reads it as bass1 with variant
    // 2. 8 and 0 are out of range, and 5.wav leaves no base name.
    const Case cases[] = {
        {"/p/Pool/Bass/bass3.wav", true, 3, "bass"},
        {"C:\\p\\Bass\\x7.ogg", true, 7, "x"},
        {"/p/bass12.wav", false, -1, ""},
        {"/p/bass8.wav", false, -1, ""},
        {"/p/bass0.wav", false, -1, ""},
        {"/p/5.wav", false, -1, ""},
    };
    for (const Case& c : cases) {
        CString folder, base, extension;
        int number = -1;
        EXPECT_EQ(ParseHarmonyVariantPath(c.path, &folder, &base, &number, &extension), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(number, c.number) << c.path;
            EXPECT_STREQ(base, c.base) << c.path;
            // Putting the parts together again must give the path back, apart from separators: the
            // row with backslashes is compared in its normalized form.
            EXPECT_EQ(MakeHarmonyVariantPath(folder, base, number, extension), NormalizePoolPath(c.path));
        }
        // None of these files is expected on disk, so the highest variant is the path's own
        // number, or -1 when the path does not parse.
        EXPECT_EQ(FindHighestHarmonyVariant(c.path, nullptr), c.ok ? c.number : -1) << c.path;
    }
}
