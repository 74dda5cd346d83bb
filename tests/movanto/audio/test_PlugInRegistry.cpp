// The plug-in registry as the filter mapper fills it, the short names, the folder table of
// "DxPlugins.ini" and the slot menu built from the registry.
#include "audio/PlugInRegistry.h"

#include "core/AppServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "samples/AudioSampleFixture.h"

#include <dshow.h>
#include "dshow/graph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Ids differ in Data1 alone, so equal numbers give equal ids and callers must keep n distinct
// within a test. Character codes serve as numbers too, as in TestClsid('c').
CLSID TestClsid(uint32_t n) {
    CLSID c{};
    c.Data1 = 0x7E570000u + n;
    c.Data2 = 0x1234;
    c.Data3 = 0x4567;
    c.Data4[0] = 0x89;
    return c;
}

// Widens byte by byte without decoding, which is right for ASCII names only.
std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// A "DxPlugins.ini" of the test's own (tests run side by side), read in place of the program's.
struct ScopedIni {
    // The member folder is built before this body runs, so the path can point into it. The unnamed
    // stream closes at the end of its statement, so the text is on disk before anything reads the
    // ini.
    explicit ScopedIni(const std::string& text) {
        SetDxPluginsIniPath(folder.file("DxPlugins.ini").c_str());
        std::ofstream(DxPluginsIniPath()) << text;
    }
    // Runs before the member folder is destroyed, so the path is let go while the folder still
    // exists.
    ~ScopedIni() { SetDxPluginsIniPath(nullptr); }
    testsupport::ScopedTempDir folder;
};

// Entry 0 is skipped because it stands for "no plug-in" and answers GUID_NULL. The first index
// that PlugInName refuses ends the list.
std::vector<std::string> RegistryNames() {
    std::vector<std::string> names;
    char name[PLUGIN_NAME_BYTES];
    for (int32_t i = 1; PlugInName(i, name) == 0; ++i)
        names.push_back(name);
    return names;
}

// The registry, the folder table, the slot query and the settings path are shared by the whole
// process, so each test starts from a cleared state and puts the settings path back afterwards.
class PlugInRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CAppServices::GetSettingsFile();
        CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
        ClearPlugInRegistry();
        ResetPlugInFolders();
        SetPlugInMenuTarget(nullptr, 0, 0, nullptr);
    }
    void TearDown() override {
        ClearPlugInRegistry();
        ResetPlugInFolders();
        // The menu test installs a query that answers from its own variable; dropping it here
        // keeps later tests from getting that answer.
        SetSlotRegistryValueQuery(nullptr);
        // The fixture's folder is a member and outlives this call, so the settings path never
        // names a folder already gone.
        CAppServices::SetSettingsFile(saved);
    }
    testsupport::ScopedTempDir dir;
    CString saved;
};

// Filters registered with the mapper as audio transforms, as an installed plug-in package
// registers them, then scanned.
TEST_F(PlugInRegistryTest, ScanSortsNumbersAndHides) {
    // SUCCEEDED also accepts S_FALSE, which COM returns when this thread was initialised before.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    IFilterMapper2* mapper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(&mapper)),
              S_OK);
    const REGPINTYPES wave{&MEDIATYPE_Audio, &MEDIASUBTYPE_WAVE};
    // A made-up major type: the filter that carries it has the same pin layout as the others and
    // differs only in not being audio.
    const GUID notAudio = TestClsid(99);
    const REGPINTYPES video{&notAudio, &GUID_NULL};
    // One input pin and one output pin, each with a single media type; flags of 0 mean input.
    const REGFILTERPINS2 audioPins[] = {{0, 1, 1, &wave, 0, nullptr, nullptr},
                                        {REG_PINFLAG_B_OUTPUT, 1, 1, &wave, 0, nullptr, nullptr}};
    const REGFILTERPINS2 videoPins[] = {{0, 1, 1, &video, 0, nullptr, nullptr},
                                        {REG_PINFLAG_B_OUTPUT, 1, 1, &video, 0, nullptr, nullptr}};
    struct Filter {
        const char* name;
        CLSID clsid;
        bool audio;
    };
    // This filter gets a fixed class id instead of a test id. Its pins are audio like those of the
    // listed filters, yet the scan must leave it out.
    CLSID acmWrapper{};
    CLSIDFromString(u"{6A08CF80-0E18-11CF-A24D-0020AFD79767}", &acmWrapper);
    // The names are deliberately unsorted. "Alpha Gate" and "alpha Gate" differ only in case, so
    // they count as equal in the sort and must stay in this order.
    const Filter filters[] = {
        {"zeta Echo", TestClsid(1), true},         {"Alpha Gate", TestClsid(2), true},
        {"alpha Gate", TestClsid(3), true},        {"Hidden By Ini", TestClsid(4), true},
        {"Hidden By Setting", TestClsid(5), true}, {"Pinnacle Tone", TestClsid(6), true},
        {"ACM Wrapper", acmWrapper, true},         {"Video Blur", TestClsid(7), false},
        {"Mid Chorus", TestClsid(8), true},
    };
    for (const Filter& f : filters) {
        REGFILTER2 data{};
        // Version 2 tells the mapper to read the pins as REGFILTERPINS2, which is why cPins2 and
        // rgPins2 are filled below.
        data.dwVersion = 2;
        data.dwMerit = MERIT_NORMAL;
        data.cPins2 = 2;
        data.rgPins2 = f.audio ? audioPins : videoPins;
        ASSERT_EQ(mapper->RegisterFilter(f.clsid, Wide(f.name).c_str(), nullptr, nullptr, nullptr, &data),
                  S_OK)
            << f.name;
    }
    // An entry with value 0 does not hide: "Mid Chorus" is named here and must still be listed.
    ScopedIni ini("[DirectX_Hide]\nHidden By Ini=1\nMid Chorus=0\n");
    // Hiding has a second source beside the ini, the settings file, which the fixture has moved to
    // its own folder.
    CAppServices::WriteSettingInt("DirectX", "Hidden By Setting", 1);
    CAppServices::WriteSettingInt("DirectX", "IgnoreOldRuntime", 1);

    EXPECT_EQ(ScanAudioPlugIns(), 0);
    // Equal names keep the order found; hidden and excluded filters take no number.
    std::vector<std::string> ours;
    std::vector<int32_t> numbers;
    // The mapper may know other filters as well, so only names from this test are compared. The
    // ones that must be missing are let through too; otherwise a wrongly listed one would go
    // unnoticed.
    for (const std::string& n : RegistryNames())
        if (n == "zeta Echo" || n == "Alpha Gate" || n == "alpha Gate" || n == "Mid Chorus" ||
            n.find("Hidden") == 0 || n == "Pinnacle Tone" || n == "ACM Wrapper" || n == "Video Blur")
            ours.push_back(n);
    EXPECT_EQ(ours, (std::vector<std::string>{"Alpha Gate", "alpha Gate", "Mid Chorus", "zeta Echo"}));
    // The count includes entry 0, so it is one more than the number of names and also the first
    // index out of range.
    EXPECT_EQ(PlugInCount(), static_cast<int32_t>(RegistryNames().size()) + 1);
    // Numbers are dense over the listed plug-ins.
    std::vector<bool> seen(RegistryNames().size() + 1, false);
    for (int32_t i = 1; i <= static_cast<int32_t>(RegistryNames().size()); ++i) {
        CLSID c{};
        ASSERT_EQ(PlugInClsid(i, &c), 0);
        int32_t value = 0;
        EXPECT_EQ(PlugInIndexFromClsid(c, &value), 0);
        EXPECT_EQ(value, i + 1); // the k-th entry answers k + 1
    }
    int32_t value = -1;
    // An unknown id returns 1 and sets the value to 0, while GUID_NULL is found and gives 1. A
    // value of 0 therefore means "not found", 1 "no plug-in" and k + 1 the k-th entry.
    EXPECT_EQ(PlugInIndexFromClsid(TestClsid(4), &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(PlugInIndexFromClsid(GUID_NULL, &value), 0);
    EXPECT_EQ(value, 1);
    CLSID c{};
    EXPECT_EQ(PlugInClsid(0, &c), 0);
    EXPECT_EQ(c, GUID_NULL);
    char name[PLUGIN_NAME_BYTES];
    EXPECT_EQ(PlugInName(PlugInCount(), name), E_FAIL);
    EXPECT_EQ(PlugInClsid(PlugInCount(), &c), E_FAIL);

    // Registrations belong to the mapper, not to the registry that TearDown clears, so they are
    // taken back one by one or a later scan could find them.
    for (const Filter& f : filters)
        mapper->UnregisterFilter(nullptr, nullptr, f.clsid);
    mapper->Release();
    CAppServices::WriteSettingInt("DirectX", "Hidden By Setting", 0);
    CoUninitialize();
}

TEST_F(PlugInRegistryTest, NumbersFollowDiscoveryAndTheIndexAnswersPlusOne) {
    for (const char* n : {"c", "a", "b"})
        AddPlugInToRegistry(n, TestClsid(static_cast<uint32_t>(n[0])));
    EXPECT_EQ(RegistryNames(), (std::vector<std::string>{"a", "b", "c"}));
    int32_t value = 0;
    // "c" was added first but sorts third, so it answers 3 + 1 = 4: the value follows the sorted
    // place, not the order of adding.
    EXPECT_EQ(PlugInIndexFromClsid(TestClsid('c'), &value), 0);
    EXPECT_EQ(value, 4); // the third entry
    EXPECT_EQ(PlugInCount(), 4);
}

TEST_F(PlugInRegistryTest, ShortNames) {
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"Waves Renaissance Compressor", " COMP"}, // pairs apply in order to the evolving text
        {"Sonic Foundry Simple Delay", "DLY"},
        {"Multi-Tap Delay", "MULT DLY"},
        {"mda Delay Delay", "DLY Delay"}, // each pair at most once
        {"TC Native Reverb", "REV"},
        {"Plain", "Plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[PLUGIN_NAME_BYTES * 2] = {};
        // The result is 1 even when nothing was shortened, as for "Plain" and the empty name; it
        // reports that a name was given, not that it changed.
        EXPECT_EQ(ShortPlugInName(c.name, out), 1);
        EXPECT_STREQ(out, c.want) << c.name;
    }
    // Without a name the result is 0 and the caller's buffer keeps its old text.
    char out[8] = "keep";
    EXPECT_EQ(ShortPlugInName(nullptr, out), 0);
    EXPECT_STREQ(out, "keep");
}

TEST_F(PlugInRegistryTest, FolderTableFromTheIni) {
    const std::string longValue(150, 'x');
    struct Case {
        std::string ini;
        std::vector<std::string> prefixes; // the table's rows
    } cases[] = {
        {"", {"VST", "Waves", "Sonic Foundry"}}, // no Folder01: the built-in rows (first three checked)
        {"[DirectX_Folders]\nFolder01=\"TAP \"\n", {"VST", "TAP "}}, // quotes keep the blank
        {"[DirectX_Folders]\nFolder01=One\nFolder02=Two\nFolder04=Four\n", {"VST", "One", "Two"}},
        {"[DirectX_Folders]\nFolder01=" + longValue + "\n", {"VST", std::string(99, 'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        ScopedIni ini(c.ini);
        // The table is not refreshed by changing the ini path, so each case reads it explicitly.
        ReadPlugInFolders();
        for (size_t r = 0; r < c.prefixes.size(); ++r) {
            ASSERT_NE(PlugInFolderPrefix(static_cast<int32_t>(r)), nullptr) << r;
            EXPECT_EQ(PlugInFolderPrefix(static_cast<int32_t>(r)), c.prefixes[r]);
        }
        // The row after the expected ones must be missing. With Folder01, 02 and 04 given, rows 0
        // to 2 exist and row 3 is null: reading stops at the gap, so "Four" is never taken. The
        // built-in table is exempt because only its first rows are listed.
        if (!c.ini.empty())
            EXPECT_EQ(PlugInFolderPrefix(static_cast<int32_t>(c.prefixes.size())), nullptr);
        // Row 0 is fixed and comes before the ini's own rows, so Folder01 lands in row 1.
        EXPECT_STREQ(PlugInFolderTitle(0), "VST DX");
    }
}

// The root's items as text: "name" for a command ("*" when checked, "|" before a column break),
// "[title: ...]" for a submenu.
std::string Describe(HMENU menu) {
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        char text[256] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (!out.empty())
            out += ", ";
        if (state & MF_MENUBARBREAK)
            out += "|";
        // A separator has neither text nor submenu, so it is finished here, after any column mark.
        if (state & MF_SEPARATOR) {
            out += "-";
            continue;
        }
        if (state & MF_CHECKED)
            out += "*";
        // The check mark is already written, so a checked folder reads "*[Waves: ...]"; the
        // recursion then marks the items inside.
        if (HMENU sub = GetSubMenu(menu, i))
            out += "[" + std::string(text) + ": " + Describe(sub) + "]";
        else
            out += text;
    }
    return out;
}

TEST_F(PlugInRegistryTest, MenuOfTheSlot) {
    const int32_t rows = PlugInMenuRowsPerColumn();
    // The expected texts hold no column mark, so a column must take at least the four root items
    // of the longest case.
    ASSERT_GT(rows, 3);
    struct Case {
        const char* what;
        std::vector<std::string> plugins;
        uint8_t kind;
        uint32_t masterFlags;
        int32_t currentValue; // the slot graph's plug-in (registry value), 0: no graph
        std::string want;
    } cases[] = {
        {"empty track slot", {}, PLUGIN_SLOT_TRACK, 0, 0, "*Pas d'effet"},
        {"empty aux 1 return", {}, PLUGIN_SLOT_AUX1, 0, 0, "*Pas d'effet, Réverb, -"},
        {"aux 1 with the reverb", {}, PLUGIN_SLOT_AUX1, 0x2000000u, 0, "Pas d'effet, *Réverb, -"},
        {"aux 2 sees its own flag", {}, PLUGIN_SLOT_AUX2, 0x2000000u, 0, "*Pas d'effet, Réverb, -"},
        {"folders by prefix",
         {"Waves C1", "Waves Q10", "VST Chorus", "Other"},
         PLUGIN_SLOT_TRACK,
         0,
         0,
         "*Pas d'effet, Other, [VST DX: VST Chorus], [Waves: Waves C1, Waves Q10]"},
        {"the slot's plug-in checks its folder",
         {"Waves C1", "Waves Q10", "Other"},
         PLUGIN_SLOT_TRACK,
         0,
         4, // registry value 4: the third entry, "Waves Q10", command 50004
         "Pas d'effet, Other, *[Waves: Waves C1, *Waves Q10]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case fills the registry anew, since leftover plug-ins would shift the values.
        // "Waves C1", "Waves Q10" and "Other" sort to Other, Waves C1, Waves Q10, which makes
        // "Waves Q10" entry 3 with value 4.
        ClearPlugInRegistry();
        uint32_t n = 0;
        for (const std::string& p : c.plugins)
            AddPlugInToRegistry(p.c_str(), TestClsid(++n));
        ProjektInfo project{};
        project.pi_MasterFX.mf_Flags = c.masterFlags;
        // Static because a lambda without captures can read it and still convert to a plain
        // function pointer. The initialiser runs only once, so the value is assigned again for
        // every case.
        static int32_t current = 0;
        current = c.currentValue;
        SetSlotRegistryValueQuery([](void*, int32_t, int32_t* value) {
            *value = current;
            return current != 0;
        });
        // Stands in for a graph merely by having an address; the query above ignores the pointer
        // it receives.
        int dummyGraph = 0;
        void* graph = c.currentValue ? &dummyGraph : nullptr;
        SetPlugInMenuTarget(&graph, c.kind, 0, &project);
        HMENU root = CreatePopupMenu();
        HMENU subs[PLUGIN_MENU_SUBMENUS];
        for (HMENU& m : subs)
            m = CreatePopupMenu();
        BuildPlugInMenu(root, subs);
        EXPECT_EQ(Describe(root), c.want);
        // Command ids are the base plus the registry value. The lookup by command also searches
        // submenus, so it finds the plug-in's item inside its folder from the root.
        if (c.currentValue)
            EXPECT_EQ(
                GetMenuState(root, PLUGIN_CMD_REVERB + static_cast<UINT>(c.currentValue), MF_BYCOMMAND) &
                    MF_CHECKED,
                static_cast<UINT>(MF_CHECKED));
        DestroyMenu(root);
    }
}

TEST_F(PlugInRegistryTest, LongListsBreakIntoColumns) {
    const int32_t rows = PlugInMenuRowsPerColumn();
    // Twenty more plug-ins than a column holds, all in the Waves folder.
    for (int32_t i = 0; i < rows + 20; ++i) {
        // Zero padding makes the alphabetical order the same as the numeric one.
        char name[32];
        std::snprintf(name, sizeof name, "Waves %04d", i);
        AddPlugInToRegistry(name, TestClsid(static_cast<uint32_t>(i + 1)));
    }
    SetPlugInMenuTarget(nullptr, PLUGIN_SLOT_TRACK, 0, nullptr);
    HMENU root = CreatePopupMenu();
    HMENU subs[PLUGIN_MENU_SUBMENUS];
    for (HMENU& m : subs)
        m = CreatePopupMenu();
    BuildPlugInMenu(root, subs);
    ASSERT_EQ(GetMenuItemCount(root), 2); // "Pas d'effet" and the folder
    HMENU waves = GetSubMenu(root, 1);
    ASSERT_EQ(GetMenuItemCount(waves), rows + 20);
    // Exactly one item starts a new column. With 40 rows there would be 60 items and the break
    // would sit on item 40; a second one, at 80, would lie past the end. This holds while a column
    // takes at least 20 rows.
    for (int32_t i = 0; i < rows + 20; ++i)
        EXPECT_EQ((GetMenuState(waves, static_cast<UINT>(i), MF_BYPOSITION) & MF_MENUBARBREAK) != 0,
                  i == rows)
            << i;
    DestroyMenu(root);
}

TEST_F(PlugInRegistryTest, MessagesNameThePlugIn) {
    // Must exist before the messages are raised, as it collects their texts for the comparison.
    audiotest::ShownMessages shown;
    PlugInMessage("Error instanciating the new filter!", "Alpha");
    PlugInMessage("Could not get FilterMapper!", nullptr);
    // The plug-in's name follows after a blank line; with a null name the text stays as it is,
    // without an empty "Plugin:" line.
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Error instanciating the new filter!\n\nPlugin: Alpha",
                                                     "Could not get FilterMapper!"}));
}

} // namespace
