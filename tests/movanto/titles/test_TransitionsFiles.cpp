// The transition file lists of a folder tree, their display names, the menu numbering they make
// and the transition menus built from them.
#include "TransitionsFixture.h"

#include "titles/TransitionsInternal.h"
#include "views/ArrangerCursors.h"
#include "views/ArrangerView.h"
#include "model/ArrangerRows.h"
#include "model/ObjectListServices.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/ArrangerMouse.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <set>

using namespace transitionstest;
using namespace transitions;

namespace {

// Flattens a loaded list into strings of the form "group index:group name/file name#index in
// group", so that one comparison checks the numbering, the names and the places together. For
// example, the second file of group 1 reads "1:Second/wipe.woxv#1". The strings are sorted, so the
// expectations do not depend on the order in which the folders were read.
std::vector<std::string> Entries(const CTransitionFilesList& list) {
    std::vector<std::string> out;
    for (const TransitionFileEntry& e : list.Entries())
        out.push_back(std::to_string(e.groupIndex) + ":" + e.groupName + "/" + e.fileName + "#" +
                      std::to_string(e.indexInGroup));
    std::sort(out.begin(), out.end());
    return out;
}

// The alpha list reads the transitions folder and the series folder into one numbering. Files at
// the top form a group with an empty name, and a folder gets its number when it yields a file:
// "First" is passed over, so "Second" becomes 1 and not 2, and "Cube" in the series folder follows
// as 2.
TEST_F(TransitionsTest, GroupsAreNumberedDenselyOverTheFoldersThatHoldFiles) {
    Write(Transitions() + "root.avi");
    Write(Transitions() + "First/readme.txt"); // no transition: this folder gets no number
    Write(Transitions() + "Second/same.avi");
    Write(Transitions() + "Second/wipe.woxv");
    Write(Series() + "Cube/same.avi");
    CAlphaFilesList list;
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"0:/root.avi#0", "1:Second/same.avi#0",
                                                        "1:Second/wipe.woxv#1", "2:Cube/same.avi#0"}));
    // The same name in two folders: the full path finds the right one.
    const int32_t at = list.PositionOf(Series() + "Cube/SAME.avi");
    // The path asked for is written "SAME.avi" and the file "same.avi", so the lookup must ignore
    // case. The check for 0 or more comes first because the next line uses the result as a
    // position.
    ASSERT_GE(at, 0);
    EXPECT_EQ(list.At(at)->groupName, "Cube");

    // The walk by groups.
    std::string name, file;
    // The walk keeps its place inside the list: FirstGroup sets it to group 0, whose name is
    // empty, and NextGroup moves it on. The returned flag tells a group from the end of the walk,
    // since an empty name is a valid answer.
    ASSERT_TRUE(list.FirstGroup(&name));
    EXPECT_EQ(name, "");
    ASSERT_TRUE(list.NextGroup(&name));
    EXPECT_EQ(name, "Second");
    ASSERT_TRUE(list.FirstInGroup(1, &file));
    ASSERT_TRUE(list.NextInGroup(1, &file));
    EXPECT_FALSE(list.NextInGroup(1, &file)) << "the group ends with its last file";
    std::string folder;
    // This call names no group, so its answer depends on the walk made before it, which stands at
    // "Second". The folder comes back as a full path with its closing slash.
    ASSERT_TRUE(list.GetGroupFolder(&folder));
    EXPECT_EQ(folder, Transitions() + "Second/");

    // Without files at the top, the first folder with files is group 0.
    std::filesystem::remove(Transitions() + "root.avi");
    // A second list is loaded because the first was filled while "root.avi" still existed. With
    // nothing at the top, the number 0 is not kept free for it.
    CAlphaFilesList again;
    again.Load();
    EXPECT_EQ(Entries(again).front(), "0:Second/same.avi#0");
}

// One set of files is offered to three lists, and each picks by extension without regard to case:
// "a.M3D" and "b.t3d" go to the 3D list, "c.vxx" to the plug-ins, and the ".S3D" files to the
// series list or to none.
TEST_F(TransitionsTest, EachListTakesItsOwnKindsAndSeriesOnlyFromNamedFolders) {
    Write(Transitions() + "a.M3D");
    Write(Transitions() + "b.t3d");
    Write(Transitions() + "c.vxx");
    Write(Transitions() + "top.S3D"); // not in a named folder
    Write(Series() + "Cube/Cube.S3D");
    Write(Transitions() + "sub/");
    C3DTransFilesList threeD;
    C3DSeriesFilesList series;
    CExternPluginTransFilesList plugins;
    threeD.Load();
    series.Load();
    plugins.Load();
    EXPECT_EQ(threeD.Count(), 2);
    EXPECT_EQ(plugins.Count(), 1);
    // Of the two ".S3D" files just the one in the "Cube" folder counts; "top.S3D" lies directly in
    // the transitions folder, where no folder names a series. The count is asserted because the
    // next line reads entry 0.
    ASSERT_EQ(series.Count(), 1);
    EXPECT_EQ(series.At(0)->fileName, "Cube.S3D");
    // A folder path out of bounds is no folder.
    EXPECT_FALSE(threeD.ScanFolder("/", "", 0));
    EXPECT_FALSE(threeD.ScanFolder(std::string(300, 'a'), "", 0));
}

TEST_F(TransitionsTest, DisplayNamesComeFromTheTranslationFileOrTheFileName) {
    // A section carries the file name without its extension, or the bare folder name, and its
    // "name" key holds the text to show.
    Write(Transitions() + "translation.ini", "[Soft]\nname=Soft- Fade\n[Group]\nname=Groupe\n");
    Write(Transitions() + "Group/x.avi");
    std::string name;
    // The test writes no "Soft.avi": the display name comes from the path and the translation
    // file, so the lookup works without the file itself. The last argument is true when the path
    // is a folder, as for "Group/" below.
    ASSERT_TRUE(GetTransitionDisplayName(Transitions() + "Soft.avi", &name, false));
    RemoveHyphenBlanks(&name);
    EXPECT_EQ(name, "SoftFade");
    ASSERT_TRUE(GetTransitionDisplayName(Transitions() + "Missing.avi", &name, false));
    EXPECT_EQ(name, "Missing") << "a section not in the file: its own name";
    ASSERT_TRUE(GetTransitionDisplayName(Transitions() + "Group/", &name, true));
    EXPECT_EQ(name, "Groupe");

    const struct {
        const char* in;
        // A hyphen goes away together with the blank after it, while a hyphen inside a word stays.
        // In "a- - b" the first pair is removed and leaves "a- b"; the pair that has now moved up
        // is not removed as well.
        const char* out;
    } hyphens[] = {{"a- b", "ab"}, {"end- ", "end"}, {"a-b", "a-b"}, {"a- - b", "a- b"}, {"", ""}};
    for (const auto& h : hyphens) {
        std::string t = h.in;
        RemoveHyphenBlanks(&t);
        EXPECT_EQ(t, h.out) << h.in;
    }
    // The first letter is raised and the rest lowered, the extension included.
    EXPECT_EQ(Capitalised("wIPE.vfx"), "Wipe.vfx");
}

// The search starts from a file's path, climbs to the "Plugins" folder above it and looks there
// for ".vfx" files. The file may lie deeper, here in "Sub". The first two questions are the same,
// and the answer changes once "wipe.vfx" is written, so an earlier "no" must not be remembered.
TEST_F(TransitionsTest, APluginsFolderIsFoundAboveTheFile) {
    const std::string plugins = dir.file("X/Plugins");
    Write(plugins + "/Sub/file.avi");
    EXPECT_FALSE(PluginsFolderHasVfxFiles(plugins + "/Sub/file.avi"));
    Write(plugins + "/wipe.vfx");
    EXPECT_TRUE(PluginsFolderHasVfxFiles(plugins + "/Sub/file.avi"));
    EXPECT_FALSE(PluginsFolderHasVfxFiles(dir.file("Y/Other/file.avi")));
    EXPECT_FALSE(PluginsFolderHasVfxFiles(""));
}

TEST(TransitionMenuNumbering, EveryIndexDecodesToItsKindAndPlace) {
    // a = 2 ".vfx", b = 1 ".TRP", e = 2 alpha, d = 1 3D, c = 2 plug-ins, s = 1 series.
    const MenuCounts n{2, 1, 2, 1, 2, 1};
    const struct {
        int32_t index;
        // The position counts within the list that the kind belongs to, and is -1 for entries that
        // stand for no file. A preset has the kind "not set" and is told apart by its flag.
        int32_t kind, position;
        bool preset;
    } rows[] = {
        {0, TRANSITION_CUT, -1, false},        {1, TRANSITION_CROSSFADE, -1, false},
        {2, TRANSITION_THROUGH_BLACK, -1, false}, {3, TRANSITION_PLUGIN, 0, false},
        {4, TRANSITION_PLUGIN, 1, false},      {5, TRANSITION_NOT_SET, 0, true},
        {6, TRANSITION_ALPHA, 0, false},       {7, TRANSITION_ALPHA, 1, false},
        {8, TRANSITION_3D, 0, false},
        {9, TRANSITION_PLUGIN, 2, false}, // the plug-in list goes on from the ".vfx" files' count
        {10, TRANSITION_PLUGIN, 3, false},     {11, TRANSITION_3D_SERIES, 0, false},
        {12, TRANSITION_CUT, -1, false}, // beyond the sequence
        {5000, TRANSITION_CUT, -1, false},     {-1, TRANSITION_CUT, -1, false},
    };
    for (const auto& r : rows) {
        // Decoding subtracts one count after another until the index falls inside a block. For 10
        // that is 10 - 3 - 2 - 1 - 2 - 1 = 1, the second plug-in, whose position becomes 2 + 1 =
        // 3. Negative and too large indices end as a plain cut.
        const MenuChoice c = DecodeMenuIndex(r.index, n);
        EXPECT_EQ(c.kind, r.kind) << r.index;
        EXPECT_EQ(c.index, r.position) << r.index;
        EXPECT_EQ(c.preset, r.preset) << r.index;
    }
}

class TransitionMenuTest : public TransitionsTest {
protected:
    // Stands in for the menu resource: three fixed choices, a separator and a closing command,
    // five items in all. The ids 50000 to 50002 are the menu indices 0 to 2 shifted by 50000,
    // which is why the tests subtract 50000 before decoding.
    HMENU Menu987() {
        HMENU m = CreatePopupMenu();
        AppendMenuA(m, MF_STRING, 50000, "Coupure (pas de fondu)");
        AppendMenuA(m, MF_STRING, 50001, "Fondu croisé");
        AppendMenuA(m, MF_STRING, 50002, "Fondu noir");
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(m, MF_STRING, 33507, "Appliquer à tous");
        return m;
    }
    // The start menu has two fixed items and leaves out 50001, since a first clip has nothing
    // before it to cross-fade with. Id and position therefore differ by one more here than in the
    // other menu.
    HMENU Menu1009() {
        HMENU m = CreatePopupMenu();
        AppendMenuA(m, MF_STRING, 50000, "Coupure (pas de fondu)");
        AppendMenuA(m, MF_STRING, 50002, "Afficher");
        return m;
    }
    // Every id of the menu and its sub-menus with its text.
    static void Ids(HMENU m, std::vector<UINT>* ids) {
        // Separators report the id 0 and items that open a sub-menu report -1, so both are left
        // out and what remains are ids that can be chosen.
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            if (HMENU sub = GetSubMenu(m, i))
                Ids(sub, ids);
            else if (UINT id = GetMenuItemID(m, i); id != 0 && id != UINT(-1))
                ids->push_back(id);
        }
    }
};

TEST_F(TransitionMenuTest, IdsCountOverEveryEntryAndDecodeToTheFilesShown) {
    // More ".vfx" files than the menu has room for, so that the number shown and the number
    // counted differ; ids taken from the visible items alone would be wrong for everything after
    // them.
    for (int i = 0; i < 25; ++i)
        Write(Transitions() + "fx" + std::to_string(100 + i) + ".vfx");
    Write(Transitions() + "Preset.TRP");
    Write(Transitions() + "Alpha/mask.avi");
    Write(Transitions() + "cube.t3d");
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {4, 4});
    HMENU menu = Menu987();
    // The last argument is false here, which leaves the alpha videos out of the menu; the tests
    // that look for an alpha video pass true.
    ASSERT_TRUE(BuildTransitionMenu(menu, 987, clips[1], false));
    // 17 ".vfx" items fill positions 3 to 19; the preset still gets its item.
    int vfxShown = 0;
    // Just the top level is walked, by position, and the files are recognised by the "fx" their
    // names start with; no fixed item begins that way.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (std::strncmp(text, "fx", 2) == 0)
            ++vfxShown;
    }
    EXPECT_EQ(vfxShown, 17);
    std::vector<UINT> ids;
    Ids(menu, &ids);
    // The preset's id follows all 25 ".vfx" files, though only 17 are shown; the alpha list is
    // left out of this menu but keeps its id, so the 3D transition decodes to itself.
    EXPECT_NE(std::find(ids.begin(), ids.end(), 50000u + 3 + 25), ids.end()) << "the preset";
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 50000u + 3 + 26), ids.end()) << "the alpha video, not shown";
    // 50000 + 3 fixed + 25 ".vfx" + 1 preset + 1 alpha gives 50030. Decoding index 30 takes the
    // same counts off again, and 0 remains: the first 3D transition.
    const UINT cubeId = 50000u + 3 + 25 + 1 + 1;
    ASSERT_NE(std::find(ids.begin(), ids.end(), cubeId), ids.end());
    MenuCounts counts;
    // An id has a meaning just together with the counts of the menu it was built into, so these
    // are fetched from the last build and handed to the decoding.
    ASSERT_TRUE(LastMenuCounts(&counts));
    CTransitionInfo chosen;
    ASSERT_TRUE(SetTypeFromMenuIndexWith(chosen, static_cast<int32_t>(cubeId - 50000), counts));
    EXPECT_EQ(chosen.kind, TRANSITION_3D);
    EXPECT_EQ(chosen.name, "cube");
    // A cut is checked; no length to edit.
    EXPECT_EQ(GetTransitionMenuState().checkedId, 50000);
    EXPECT_FALSE(GetTransitionMenuState().lengthEditable);
    DestroyMenu(menu);
}

// What one menu read of the folders serves the next only while nothing below them changed: files
// added, removed or renamed and a rewritten "translation.ini" show in the next menu.
TEST_F(TransitionMenuTest, EachMenuShowsTheFoldersAsTheyAreNow) {
    Write(Transitions() + "cube.t3d");
    Write(Transitions() + "Alpha/mask.avi");
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {4, 4});
    // Builds a new menu from the folders as they stand, collects the texts of its items through
    // all sub-menus and destroys it again. Separators have no text and are skipped, and a sub-menu
    // adds its items but not its own title.
    const auto texts = [&] {
        HMENU menu = Menu987();
        EXPECT_TRUE(BuildTransitionMenu(menu, 987, clips[1], true));
        std::vector<std::string> out;
        // A std::function, because the lambda has to call itself for the sub-menus and so needs a
        // name it can capture.
        const std::function<void(HMENU)> walk = [&](HMENU m) {
            for (int i = 0; i < GetMenuItemCount(m); ++i) {
                char text[64] = {};
                GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                if (HMENU sub = GetSubMenu(m, i))
                    walk(sub);
                else if (text[0])
                    out.emplace_back(text);
            }
        };
        walk(menu);
        DestroyMenu(menu);
        return out;
    };
    const auto shows = [](const std::vector<std::string>& items, const char* text) {
        return std::find(items.begin(), items.end(), text) != items.end();
    };
    std::vector<std::string> items = texts();
    EXPECT_TRUE(shows(items, "cube"));
    EXPECT_EQ(texts(), items) << "nothing changed";

    Write(Transitions() + "sphere.m3d");
    items = texts();
    EXPECT_TRUE(shows(items, "sphere")) << "a file added";
    // Each folder has its own translation file: "cube" is looked up at the top and "mask" in
    // "Alpha". No transition file changes in this step, so the texts must follow the translation
    // files by themselves.
    Write(Transitions() + "translation.ini", "[cube]\nname=Cube tournant\n");
    Write(Transitions() + "Alpha/translation.ini", "[mask]\nname=Masque\n");
    items = texts();
    EXPECT_TRUE(shows(items, "Cube tournant")) << "a translation written";
    EXPECT_TRUE(shows(items, "Masque")) << "a translation in a list kept from the start";
    ASSERT_EQ(std::rename((Transitions() + "sphere.m3d").c_str(), (Transitions() + "ball.m3d").c_str()), 0);
    // The "[cube]" section is still in the translation file, but a translation without its
    // transition file makes no item.
    std::remove((Transitions() + "cube.t3d").c_str());
    items = texts();
    EXPECT_TRUE(shows(items, "ball")) << "a file renamed";
    EXPECT_FALSE(shows(items, "sphere"));
    EXPECT_FALSE(shows(items, "Cube tournant")) << "a file removed";
    Write(Transitions() + "translation.ini", "[ball]\nname=Boule\n");
    EXPECT_TRUE(shows(texts(), "Boule")) << "a translation rewritten";
    // A name no transition takes leaves the menu as it was; one renamed or written into a name a
    // transition takes, in any case, or a new group's folder, shows.
    items = texts();
    Write(Transitions() + "notes.tmp");
    EXPECT_EQ(texts(), items) << "a file no list takes";
    // The file was there for the previous menu too, and renaming it leaves the number of files as
    // it was. The change shows in the name alone, which goes from one no list takes to one the 3D
    // list takes.
    ASSERT_EQ(std::rename((Transitions() + "notes.tmp").c_str(), (Transitions() + "wave.m3d").c_str()), 0);
    EXPECT_TRUE(shows(texts(), "wave")) << "a file renamed into a transition's name";
    Write(Transitions() + "LOUD.T3D");
    EXPECT_TRUE(shows(texts(), "LOUD")) << "an extension in capitals";
    Write(Transitions() + "Turns/ring.t3d");
    EXPECT_TRUE(shows(texts(), "ring")) << "a new group's folder";
}

TEST_F(TransitionMenuTest, TheStartMenuNumbersFromTheThirdIdAndTheArrangersMenuNeedsAPredecessor) {
    Write(Transitions() + "wipe.vfx");
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {4, 4});
    HMENU start = Menu1009();
    // The first clip is accepted here: the start menu deals with the clip's own beginning and
    // needs no clip before it.
    ASSERT_TRUE(BuildTransitionMenu(start, 1009, clips[0], true));
    EXPECT_EQ(GetMenuItemID(start, 2), 50003u) << "the first dynamic item, after two fixed ones";

    HMENU arr = Menu987();
    EXPECT_FALSE(BuildTransitionMenu(arr, 4397, clips[0], true)) << "the first object has no predecessor";
    // A refused build leaves the menu untouched, with the five items Menu987 put in.
    EXPECT_EQ(GetMenuItemCount(arr), 5);
    // The clip does have a predecessor this time, so the refusal comes from the menu number.
    EXPECT_FALSE(BuildTransitionMenu(arr, 12345, clips[1], true));
    DestroyMenu(start);
    DestroyMenu(arr);
}

TEST_F(TransitionMenuTest, TheIncomingAlphaVideoIsCheckedAndNoFixedItem) {
    const std::string mask = Write(Transitions() + "mask.avi");
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {4, 4});
    // The alpha holder between the two clips, overlapping by one second.
    clips[1]->ple_StartZeit -= kRate;
    SampleInfo alphaKind{};
    alphaKind.si_Flags = SI_VIDEO;
    PlayListEntry* holder = CreatePlayListEntry("test", __LINE__, 0);
    holder->ple_Sample = &alphaKind;
    holder->ple_StartZeit = clips[1]->ple_StartZeit;
    holder->ple_EndZeit = holder->ple_TempEndZeit = clips[0]->ple_EndZeit;
    // The two flags mark the entry as an alpha mask transition, and its source path is what leads
    // to the item to check, so it has to be the path of the file written above.
    holder->ple_Flags2 |= PLE2_TRANSITION;
    holder->ple_Word0 |= PLE_WORD0_ALPHA_MASK;
    std::snprintf(holder->ple_SourceFileName, sizeof holder->ple_SourceFileName, "%s", mask.c_str());
    // The holder is linked in directly behind the first clip, which places it between the two
    // clips in the track's order as well as in time.
    ListInsert(&modelwalk::FirstTrack(a)->si_PlayListEntryList.list, &holder->ple_Node, &clips[0]->ple_Node,
               &modelwalk::FirstTrack(a)->si_PlayListEntryList.count);
    HMENU menu = Menu987();
    ASSERT_TRUE(BuildTransitionMenu(menu, 987, clips[1], true));
    EXPECT_EQ(GetTransitionMenuState().checkedId, -1);
    for (UINT id : {50000u, 50001u, 50002u})
        EXPECT_FALSE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) << id;
    bool checkedMask = false;
    // The item is looked up by its text because its id depends on how many files precede it.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "mask")
            checkedMask = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED;
    }
    EXPECT_TRUE(checkedMask);
    // The sample info lives on this function's stack while the holder stays in the track's list,
    // so the pointer is cleared before the test ends.
    holder->ple_Sample = nullptr;
    DestroyMenu(menu);
}

} // namespace

namespace {

// The arranger's transition menu, opened on the selected clip, offers the transitions on disk
// after its fixed items, and the one chosen comes back with the id that decodes to it.
TEST_F(TransitionMenuTest, TheArrangersMenuOffersTheTransitionsOnDisk) {
    Write(Transitions() + "wipe.vfx");
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {4, 4});
    clips[1]->ple_Flags |= PLE_SELECTED;
    views::RegisterArrangerViews();
    RegisterTransitionServices();
    HWND window = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 800, 400});
    ASSERT_NE(window, nullptr);
    SetCurrentArrangement(a); // the movie of the window clicked into, as its view makes it
    std::vector<std::string> offered;
    // The hook answers in place of a user. It records the texts offered and returns the place of
    // "wipe" counted from 1, so that 0 is free to mean that nothing was chosen.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        offered = q.buttons;
        const auto it = std::find(offered.begin(), offered.end(), "wipe");
        return it == offered.end() ? 0 : int(it - offered.begin()) + 1;
    });
    const UINT chosen = ShowObjectPopupMenu(window, 30, 40, IDR_MENU_TRANSITIONS, 0);
    // The hook captures local variables by reference, so the previous one is put back as soon as
    // the menu has closed.
    win32::SetAnswerHook(previous);
    EXPECT_EQ(chosen, 50003u) << "the first item after the three fixed ones";
    ASSERT_GE(offered.size(), 4u);
    EXPECT_EQ(offered[1], "Fondu croisé");
    EXPECT_TRUE(GetTransitionMenuState().open);
    MenuCounts counts;
    ASSERT_TRUE(LastMenuCounts(&counts));
    CTransitionInfo info;
    // The id 50003 gives index 3, the first place after the fixed entries, where the ".vfx" files
    // begin; they count as plug-ins.
    ASSERT_TRUE(SetTypeFromMenuIndexWith(info, int32_t(chosen) - 50000, counts));
    EXPECT_EQ(info.kind, TRANSITION_PLUGIN);
    // Without the transition services the menu shows its fixed items only.
    UnregisterTransitionServices();
    previous = win32::SetAnswerHook([&](const win32::Question& q) {
        offered = q.buttons;
        return 0;
    });
    ShowObjectPopupMenu(window, 30, 40, IDR_MENU_TRANSITIONS, 0);
    win32::SetAnswerHook(previous);
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "wipe"), offered.end());
    // The window goes first, then the views' registration, and last the layout and the records
    // kept for the arrangement.
    DestroyWindow(window);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(a);
    views::ForgetArrangerRecords(a);
}

TEST_F(TransitionsTest, TheMenuMarkGoesOnTheClipWhoseTransitionTheMenuShows) {
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {2, 2});
    MarkTransitionMenuObject(a, clips[1]);
    EXPECT_EQ(FindTransitionMenuObject(a), nullptr) << "an arrangement shown in no view takes no mark";
    // The mark just needs the arrangement to have a view, so the address of a local variable will
    // do. It is taken out again at the end, before the variable goes out of scope.
    int view = 0;
    a->pi_View = &view;
    MarkTransitionMenuObject(a, clips[1]);
    EXPECT_EQ(FindTransitionMenuObject(a), clips[0]) << "the clip before the cut";
    // The first clip stands for its start when it is selected.
    clips[0]->ple_Flags |= PLE_SELECTED;
    // No clip stands before this one, so the mark falls on the clip itself, and the flag "treat as
    // first" records that its start is meant and not the cut after it.
    MarkTransitionMenuObject(a, clips[0]);
    EXPECT_EQ(FindTransitionMenuObject(a), clips[0]);
    EXPECT_TRUE(IsTreatAsFirst(clips[0]));
    // Applying clears the mark.
    CTransitionInfo cut;
    cut.SetType(TRANSITION_CUT, "");
    cut.ApplyToPLE(clips[0], -1, false);
    EXPECT_EQ(FindTransitionMenuObject(a), nullptr);
    EXPECT_EQ(NotifyFirst3DTransition(a), E_FAIL) << "no 3D transition";
    a->pi_View = nullptr;
}

// A right press on a clip in the arranger's window, which opens its menu, marks the clip before
// the cut as the transitions' menu object.
TEST_F(TransitionsTest, TheArrangersRightPressMarksTheClipBeforeTheCut) {
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {2, 2});
    int view = 0;
    a->pi_View = &view;
    // The edit tool is a setting shared beyond this test. It is saved here and restored at the
    // end, so that later tests find it unchanged.
    const uint32_t tool = GetEditToolWord();
    SetEditToolWord(MOUSEMODE_OBJECT);
    views::RegisterArrangerViews();
    RegisterTransitionServices();
    HWND window = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 800, 400});
    ASSERT_NE(window, nullptr);
    SetCurrentArrangement(a);
    TrackViewState& row = modelwalk::FirstTrack(a)->si_TrackViews[0];
    // The visible range is set by hand to 0 to 4 seconds, the length of both clips, so that a time
    // can be turned into a pixel. Three seconds is the middle of the second clip, which runs from
    // 2 to 4, and half the row's height keeps the press away from its edges.
    row.tvs_Start = 0;
    row.tvs_End = 4 * kRate;
    // Opening the menu would otherwise wait for a choice; 0 closes it without one, so no
    // transition is applied and the mark can still be read.
    auto previous = win32::SetAnswerHook([](const win32::Question&) { return 0; });
    const int32_t x = PositionToViewXClamped(&row, 3 * kRate), y = row.tvs_Y + row.tvs_Height / 2;
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    win32::SetAnswerHook(previous);
    EXPECT_EQ(views::LastPopupMenu(nullptr), ArrangerObjectMenuId(clips[1])) << "the clip's menu opened";
    EXPECT_EQ(FindTransitionMenuObject(a), clips[0]);
    UnregisterTransitionServices();
    DestroyWindow(window);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(a);
    views::ForgetArrangerRecords(a);
    SetEditToolWord(tool);
    SetCurrentArrangement(nullptr);
    a->pi_View = nullptr;
}

} // namespace
