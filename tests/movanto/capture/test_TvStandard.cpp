// The default television standard from the user's territory, its cache bits and the country list.
#include "CaptureTestSupport.h"

#include "capture/TvStandard.h"
#include "core/ProgramOptionBits.h"
#include "model/SearchServices.h"

#include <windows.h>
#include <win32/messagebox.h>
#include <win32/sysinfo.h>

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Exercises the television-standard functions under chosen locale environments and compares their
// answers with fixed tables. ScopedLocaleEnv sets the user's territory for a block, and Detect
// gathers the return value and the outputs of one detection so that a case can compare them
// together. Kernel32Withheld forces the path that has no geographical functions. The start-up test
// shares one option word with the code through RegisterTvStandard, so its steps build on each
// other and must keep their order. The list and warning tests go through a real combo box and a
// message box hook.
struct Detected {
    int32_t standard;
    uint32_t bits;
    int32_t code;
    std::string name;
};

Detected Detect() {
    Detected d{};
    // Starts as "x" so that a case expecting an empty name passes only if the call really writes
    // an empty string.
    char name[128] = "x";
    d.standard = DetectVideoStandardFromCountry(&d.bits, &d.code, name);
    d.name = name;
    return d;
}

// Withholds the module for the lifetime of the object; the destructor gives it back, so the next
// case finds the geographical functions again.
class Kernel32Withheld {
public:
    Kernel32Withheld() { win32::WithholdBuiltInModuleForTesting("kernel32", true); }
    ~Kernel32Withheld() { win32::WithholdBuiltInModuleForTesting("kernel32", false); }
};

TEST(TvStandard, TheTerritoryDecidesByGeographicalIdThenLocale) {
    // One expected detection: standard is 1 for NTSC and 0 for PAL, bits come from the table row
    // found, code is the calling code. With de_DE both paths reach 0x10 and 49, and only the name
    // tells them apart.
    struct Case {
        const char* env;
        bool withoutGeoFunctions;
        int32_t standard;
        uint32_t bits;
        int32_t code;
        const char* name;
    } cases[] = {
        {"en_US.UTF-8", false, 1, 0x1, 1, "United States"},
        {"de_DE.UTF-8", false, 0, 0x10, 49, "Germany"},
        // Without GetUserGeoID the locale's row decides and the name is the locale's own.
        {"de_DE.UTF-8", true, 0, 0x10, 49, "Deutschland"},
        {"en_US.UTF-8", true, 1, 0x1, 1, "United States"},
        // Australia's geographical id (12) has no row: PAL with no bits, although its locale
        // (3081) has one; without the geographical functions the locale's row is found.
        {"en_AU.UTF-8", false, 0, 0, 0, "Australia"},
        {"en_AU.UTF-8", true, 0, 0x10, 0, ""},
        // No territory: PAL.
        {"C", false, 0, 0, 0, ""},
        {"POSIX", true, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        ScopedLocaleEnv env(c.env);
        Detected d;
        if (c.withoutGeoFunctions) {
            // Must stay alive across Detect; as a temporary it would give the module back before
            // the call.
            Kernel32Withheld withheld;
            d = Detect();
        } else {
            d = Detect();
        }
        const std::string what = std::string(c.env) + (c.withoutGeoFunctions ? " (locale)" : " (geo)");
        EXPECT_EQ(d.standard, c.standard) << what;
        EXPECT_EQ(d.bits, c.bits) << what;
        EXPECT_EQ(d.code, c.code) << what;
        EXPECT_EQ(d.name, c.name) << what;
    }
    // Every output may be null.
    ScopedLocaleEnv env("en_US.UTF-8");
    // Only the return value is left to check: 1, the NTSC of the United States.
    EXPECT_EQ(DetectVideoStandardFromCountry(nullptr, nullptr, nullptr), 1);
}

TEST(TvStandard, TheTableKnowsItsTellingRowsAndKinds) {
    size_t n = 0;
    const TvCountryRow* rows = TvCountryTable(&n);
    // An assertion that ends the test, because the lines below index the table.
    ASSERT_GT(n, 200u);
    EXPECT_EQ(rows[0].callingCode, 1);
    EXPECT_EQ(rows[0].standardBits, 0x1u);
    EXPECT_EQ(rows[0].geoId, 244);
    EXPECT_EQ(rows[0].lcid, 1033u);
    // Returns the first row with this id, so the order of the table matters where rows share one;
    // null when no row has it.
    auto firstGeo = [&](int32_t geo) -> const TvCountryRow* {
        for (size_t i = 0; i < n; ++i)
            if (rows[i].geoId == geo)
                return &rows[i];
        return nullptr;
    };
    // Rows that tell the kinds apart. Ids 167 and 48 share calling code 61 but differ in bits:
    // 0x10 is not NTSC, while 0x15 is, although it contains 0x10 as well.
    struct Telling {
        int32_t geo;
        uint16_t code;
        uint32_t bits;
        bool ntsc;
    } telling[] = {
        {94, 49, 0x10, false},  {84, 33, 0x40000, false}, {242, 44, 0x100, false}, {122, 81, 0x2, true},
        {32, 55, 0x200, false}, {11, 54, 0x400, false},   {203, 7, 0x2000, false}, {167, 61, 0x10, false},
        {48, 61, 0x15, true},   {45, 86, 0x20, false},
    };
    for (const Telling& t : telling) {
        const TvCountryRow* r = firstGeo(t.geo);
        // Stops the test before a missing row is dereferenced.
        ASSERT_NE(r, nullptr) << t.geo;
        EXPECT_EQ(r->callingCode, t.code) << t.geo;
        EXPECT_EQ(r->standardBits, t.bits) << t.geo;
        EXPECT_EQ(IsNtscStandardBits(r->standardBits), t.ntsc) << t.geo;
    }
    // The first row of code 61 is PAL, the one after it carries NTSC bits.
    for (size_t i = 0; i < n; ++i)
        if (rows[i].callingCode == 61) {
            EXPECT_EQ(rows[i].standardBits, 0x10u);
            EXPECT_EQ(rows[i + 1].callingCode, 61);
            EXPECT_EQ(rows[i + 1].standardBits, 0x15u);
            break;
        }
    EXPECT_TRUE(IsSecamStandardBits(0x40000));
    EXPECT_FALSE(IsSecamStandardBits(0x10));
    // NTSC wins in a mixed mask: 0x15 is 0x10 | 0x4 | 0x1, and 0x10 alone does not count as NTSC.
    EXPECT_EQ(SystemStandardName(0x15), "NTSC");
    EXPECT_EQ(SystemStandardName(0x1000), "SECAM");
    EXPECT_EQ(SystemStandardName(0x100), "PAL");
    EXPECT_EQ(ProgramStandardName(1), "NTSC");
    EXPECT_EQ(ProgramStandardName(0), "PAL/SECAM");
    // A value other than 0 and 1 has an empty name; the warning test below relies on this with 2.
    EXPECT_EQ(ProgramStandardName(2), "");
}

TEST(TvStandard, TheCacheBitsAnswerOnceSet) {
    // The option word before the call, the answer, and the word afterwards. A cached bit beats the
    // locale: German with the NTSC bit still answers 1. Without one the country is detected and
    // its bit added, so 0x4 under en_US becomes PROGRAM_OPTION3_NTSC | 0x4 and the unrelated bit
    // survives.
    struct Case {
        const char* env;
        uint32_t word;
        int32_t answer;
        uint32_t after;
    } cases[] = {
        {"de_DE.UTF-8", PROGRAM_OPTION3_NTSC | 0x4, 1, PROGRAM_OPTION3_NTSC | 0x4},
        {"en_US.UTF-8", PROGRAM_OPTION3_PAL, 0, PROGRAM_OPTION3_PAL},
        {"en_US.UTF-8", 0x4, 1, PROGRAM_OPTION3_NTSC | 0x4},
        {"de_DE.UTF-8", 0, 0, PROGRAM_OPTION3_PAL},
        {"C", 0, 0, PROGRAM_OPTION3_PAL},
    };
    for (const Case& c : cases) {
        ScopedLocaleEnv env(c.env);
        // A copy, since the call may write the detected bit back through the pointer.
        uint32_t word = c.word;
        EXPECT_EQ(DefaultVideoStandardFromCache(&word), c.answer) << c.env << " " << c.word;
        EXPECT_EQ(word, c.after) << c.env << " " << c.word;
    }
}

TEST(TvStandard, StartUpTakesTheStoredNormElseTheCountryAndTheProgramFollows) {
    uint32_t word = 0;
    // Hands over the address of a local, which the calls below read and write; it has to be
    // unregistered before the test returns.
    RegisterTvStandard(&word);
    {
        ScopedLocaleEnv env("en_US.UTF-8");
        // 0x2000 is the stored PAL bit. The locale alone would give NTSC, so a PAL result shows
        // that the stored norm comes first.
        InitTvStandard(0x2000 | 0x40000); // the settings hold PAL
        EXPECT_EQ(word, PROGRAM_OPTION3_PAL);
        EXPECT_EQ(GetDefaultVideoStandard(), 0);
        // Cleared so that the bit found after the next call can only come from that call.
        word = 0;
        InitTvStandard(0x40000); // none: the country's NTSC
        EXPECT_EQ(word, PROGRAM_OPTION3_NTSC);
        EXPECT_EQ(GetDefaultVideoStandard(), 1);
        // The frame rate follows the default standard: 30000 / 1001, about 29.97, for NTSC and 25
        // for PAL.
        EXPECT_DOUBLE_EQ(GetCurrentFrameRate(), 30000.0 / 1001.0);
    }
    {
        // Cached: another locale changes nothing until the bits are cleared.
        ScopedLocaleEnv env("de_DE.UTF-8");
        EXPECT_EQ(GetDefaultVideoStandard(), 1);
        word = 0;
        EXPECT_EQ(GetDefaultVideoStandard(), 0);
        EXPECT_DOUBLE_EQ(GetCurrentFrameRate(), 25.0);
    }
    // The user's choice in the settings comes before the cache.
    uint32_t stored = 0x1000 | 0x40000;
    // The settings are registered by address too, so the assignments to stored below take effect
    // without registering again. The word holds PAL from the German detection, yet 0x1000 in the
    // settings makes the answer NTSC.
    RegisterTvStandard(&word, &stored);
    EXPECT_EQ(GetDefaultVideoStandard(), 1);
    stored = 0x2000;
    EXPECT_EQ(GetDefaultVideoStandard(), 0);
    stored = 0x3000; // both: not a choice
    // With 0x1000 and 0x2000 both set the settings decide nothing, and the cached NTSC bit
    // answers.
    word = PROGRAM_OPTION3_NTSC;
    EXPECT_EQ(GetDefaultVideoStandard(), 1);
    // Drops the addresses of both locals before they go out of scope. The NTSC bit in word no
    // longer counts, hence the 0 below.
    RegisterTvStandard(nullptr);
    EXPECT_EQ(GetDefaultVideoStandard(), 0);
}

TEST(TvStandard, CountryNamesAndTheCountryList) {
    ScopedLocaleEnv env("en_US.UTF-8");
    char name[128] = "";
    const int32_t germany[] = {49};
    EXPECT_TRUE(GetCountryNameForCode(germany, name));
    EXPECT_STREQ(name, "Deutschland");
    // A code without a country still succeeds and yields the name of the user's own territory;
    // only a null code pointer fails.
    const int32_t unknown[] = {12345};
    EXPECT_TRUE(GetCountryNameForCode(unknown, name));
    EXPECT_STREQ(name, "United States");
    EXPECT_FALSE(GetCountryNameForCode(nullptr, name));

    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // Reads the list back as pairs of shown text and item data, the latter being the calling code.
    auto items = [&] {
        std::vector<std::pair<std::string, int>> out;
        const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[200] = "";
            SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            out.emplace_back(text, int(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0)));
        }
        return out;
    };
    // Gives the calling code of the selection, not its index, because positions depend on which
    // locales the machine has. CB_GETCURSEL is negative without a selection, which becomes -1.
    auto selected = [&] {
        const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        return at < 0 ? -1 : int(SendMessageA(combo, CB_GETITEMDATA, WPARAM(at), 0));
    };
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("stale"));
    FillCountryList(combo, -1);
    const auto list = items();
    // The languages whose default territory has a locale here, each calling code once: the test
    // machine's English and German, and French where its locale is generated too.
    const auto hasLocale = [](const char* name) {
        locale_t l = newlocale(LC_ALL_MASK, name, locale_t(0));
        if (l)
            freelocale(l);
        return l != locale_t(0);
    };
    int us = 0, de = 0, fr = 0;
    std::set<int> codes;
    for (const auto& [text, code] : list) {
        // Adds 0 or 1 per entry, so a country listed twice would count 2 and fail below.
        us += text == "United States [1]" && code == 1;
        de += text == "Deutschland [49]" && code == 49;
        fr += text == "France [33]" && code == 33;
        // insert reports false in second for a code already seen, which catches duplicates.
        EXPECT_TRUE(codes.insert(code).second) << text;
    }
    EXPECT_EQ(us, 1);
    EXPECT_EQ(de, 1);
    EXPECT_EQ(fr, hasLocale("fr_FR.UTF-8") ? 1 : 0);
    EXPECT_EQ(selected(), 1);
    FillCountryList(combo, 49);
    EXPECT_EQ(selected(), 49);
    FillCountryList(combo, 777); // not listed: the user's
    EXPECT_EQ(selected(), 1);
    DestroyWindow(combo);
}

TEST(TvStandard, TheWarningNamesBothStandardsOnlyWhenTheyDiffer) {
    ScopedLocaleEnv env("de_DE.UTF-8");
    std::vector<std::string> shown;
    // Captures each message text and answers 1 in the user's place, so no box waits for a click.
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        shown.push_back(q.text);
        return 1;
    });
    const uint8_t pal = 0, ntsc = 1, other = 2;
    // The German default is PAL, value 0, so an equal program standard shows nothing.
    ShowTvSystemWarning(&pal);
    EXPECT_TRUE(shown.empty());
    ShowTvSystemWarning(&ntsc);
    ShowTvSystemWarning(&other);
    // Restored before the ASSERT, which may leave the test early: the hook refers to the local
    // vector shown.
    win32::SetAnswerHook(previous);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("« Germany »"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("système « PAL »"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("programme « NTSC »"), std::string::npos) << shown[0];
    // Value 2 differs from the default and so warns, but has no name, which leaves the quotes
    // empty.
    EXPECT_NE(shown[1].find("programme «  »"), std::string::npos) << shown[1];
}

} // namespace
