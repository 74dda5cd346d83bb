// The skinned menu: building through the command filter and the separator rules, the text
// services, mnemonics, the rows' sizes, the separators' lines, the popup icons cut from a sheet
// drawn by PIL, and the highlighted entry's help in the info bar.
#include "legacy/LegacyServices.h"
#include "legacy/TN_Menu.h"

#include "SOLEN/SkinImages.h"
#include "core/AppServices.h"

#include <win32/menutemplate.h>
#include <win32/messagebox.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Id under which most tests register their template. Each removes it at its end, so the next one
// starts without it.
constexpr UINT kMenu = 64101;

using Items = std::vector<win32::MenuItemTemplate>;

win32::MenuItemTemplate I(UINT id, const char* text) {
    return win32::MenuItemTemplate{text, id, 0, {}};
}
// Id 0 is what Shape recognises a separator by.
win32::MenuItemTemplate Sep() {
    return win32::MenuItemTemplate{"", 0, MF_SEPARATOR, {}};
}
win32::MenuItemTemplate Sub(const char* text, Items items) {
    return win32::MenuItemTemplate{text, 0, 0, std::move(items)};
}

// Puts the entries into a single popup, because BuildFromResource takes the contents of the
// template's popup and not the bar above it. That is why Shape shows "101 - 102" without outer
// brackets.
void Register(UINT id, Items items) {
    win32::MenuTemplate t;
    t.items.push_back(Sub("Menu", std::move(items)));
    win32::RegisterMenuTemplate(id, t);
}

// The menu as text: "id" per entry, "-" per separator, "[...]" around a sub-menu's entries.
std::string Shape(TN_Menu& menu) {
    std::string out;
    const int n = GetMenuItemCount(menu.m_hMenu);
    for (int i = 0; i < n; ++i) {
        if (!out.empty())
            out += " ";
        // Asked before the id, since a popup entry has no command id that could be printed.
        if (HMENU sub = GetSubMenu(menu.m_hMenu, i)) {
            // A sub-menu without a TN_Menu of its own shows as "?" and fails the comparison
            // instead of being followed through a null pointer.
            TN_Menu* tn = menu.OwnedSubMenu(sub);
            out += "[" + (tn ? Shape(*tn) : std::string("?")) + "]";
        } else if (GetMenuItemID(menu.m_hMenu, i) == 0) {
            out += "-";
        } else {
            out += std::to_string(GetMenuItemID(menu.m_hMenu, i));
        }
    }
    return out;
}

// A filter whose questions the test answers.
struct FakeFilter {
    // The services are plain function pointers, so their lambdas cannot capture and the answers
    // live in statics. A test that changes them puts them back to false and -1.
    static inline bool fullScreen = false;
    // 1 for an arrangement in storyboard mode, 0 for one that is not, -1 for no current
    // arrangement.
    static inline int storyboard = -1;
    static legacy::TMenuFilterServices Services() {
        legacy::TMenuFilterServices s{};
        s.isVideoMonitorFullScreen = [] { return fullScreen; };
        // Also says yes to 0, the id of separators. The full-screen case thereby checks that
        // separators are not dropped as size commands.
        s.isMonitorSizeCommand = [](UINT id) { return id == 34982 || id == 35173 || id == 0; };
        s.currentArrangementStoryboard = [] { return storyboard; };
        s.isCommandCarried = [](UINT id) { return id == 33115; };
        // Only number 2 exists, so of the commands 34202 and 34203 the second one stays.
        s.commercialFileExists = [](int n) { return n == 2; };
        s.isTutorialVideoConfigured = [](int n) { return n == 1; };
        // Two skins are counted but only number 1 exists: 34832 (skin 0) goes and 34833 (skin 1)
        // stays.
        s.countMainFrameSkins = [] { return 2; };
        s.mainFrameSkinExists = [](int n) { return n == 1; };
        return s;
    }
};

TEST(TN_Menu, BuildingDropsHiddenCommandsEmptySubMenusAndSurplusSeparators) {
    // Static because its address is handed over and used until the services are set back to null.
    static const legacy::TMenuFilterServices filter = FakeFilter::Services();
    legacy::SetMenuFilterServices(&filter);
    const struct {
        const char* what;
        UINT id;
        Items items;
        bool fullScreen;
        const char* shape;
    } cases[] = {
        {"doubled and trailing separators",
         kMenu,
         {I(101, "A"), Sep(), Sep(), I(102, "B"), Sep()},
         false,
         "101 - 102"},
        {"leading separator", kMenu, {Sep(), I(101, "A")}, false, "101"},
        {"a retired command and one the program carries",
         kMenu,
         {I(33116, "x"), I(33115, "Charger")},
         false,
         "33115"},
        {"a sub-menu of hidden commands is not added",
         kMenu,
         {I(101, "A"), Sub("Vide", {I(33116, "x"), Sep(), I(32824, "y")}), I(102, "B")},
         false,
         "101 102"},
        {"a sub-menu's own separators",
         kMenu,
         {Sub("S", {Sep(), I(103, "C"), Sep(), Sep(), I(104, "D"), Sep()})},
         false,
         "[103 - 104]"},
        {"third level, an empty one left out",
         kMenu,
         {Sub("S", {Sub("T", {I(105, "E")}), Sub("U", {I(33116, "x")}), I(106, "F")})},
         false,
         "[[105] 106]"},
        {"menu 422 keeps its trailing separator", 422, {I(101, "A"), Sep()}, false, "101 -"},
        {"full screen: size commands go, separators stay",
         kMenu,
         {I(101, "A"), Sep(), I(34982, "Taille"), I(34265, "Fenêtre"), Sep(), I(35173, "Taille 2"),
          I(102, "B")},
         true,
         "101 - 34265 - 102"},
        {"not full screen: 34265 and 34267 go",
         kMenu,
         {I(34265, "a"), I(34267, "b"), I(34982, "c")},
         false,
         "34982"},
        {"commercials, tutorials and skins as configured",
         kMenu,
         {I(34202, "1"), I(34203, "2"), I(33338, "t1"), I(33339, "t2"), I(34832, "s0"), I(34833, "s1")},
         false,
         "34203 33338 34833"},
    };
    // Each case registers, builds and unregisters its own template, so the cases do not depend on
    // their order. In the full-screen one 34982 and 35173 go, and the separators on both sides of
    // 34265 still have an entry before and after them.
    for (const auto& c : cases) {
        FakeFilter::fullScreen = c.fullScreen;
        Register(c.id, c.items);
        TN_Menu menu;
        EXPECT_TRUE(menu.BuildFromResource(c.id, nullptr, 0)) << c.what;
        EXPECT_EQ(Shape(menu), c.shape) << c.what;
        // The build was given style 0, which yields the default style 6.
        EXPECT_EQ(menu.Style(), 6) << c.what;
        win32::UnregisterMenuTemplate(c.id);
    }
    FakeFilter::fullScreen = false;
    // Storyboard transitions follow the current arrangement's mode; without one they stay.
    Register(kMenu, {I(33507, "s"), I(34679, "t")});
    // Mode 1 keeps 33507, mode 0 keeps 34679, and -1 keeps both. The three rounds share one
    // registered template, which is removed at the end of the test.
    for (auto [storyboard, shape] : {std::pair{1, "33507"}, {0, "34679"}, {-1, "33507 34679"}}) {
        FakeFilter::storyboard = storyboard;
        TN_Menu menu;
        menu.BuildFromResource(kMenu);
        EXPECT_EQ(Shape(menu), shape) << storyboard;
    }
    FakeFilter::storyboard = -1;
    // The checks below depend on this: 34265 was hidden above outside full screen and is shown
    // once nobody answers.
    legacy::SetMenuFilterServices(nullptr);
    // Without the shell's answers, everything but the retired commands is shown.
    EXPECT_TRUE(IsMenuCommandShown(34265));
    EXPECT_TRUE(IsMenuCommandShown(34409));
    EXPECT_FALSE(IsMenuCommandShown(33116));
    win32::UnregisterMenuTemplate(kMenu);
}

TEST(TN_Menu, AMissingTemplateLeavesTheMenuEmptyAndShowsNothing) {
    TN_Menu menu;
    // Nothing is registered under this id. The build fails, yet the menu can still be asked for
    // its entries and has none.
    EXPECT_FALSE(menu.BuildFromResource(64999));
    EXPECT_EQ(GetMenuItemCount(menu.m_hMenu), 0);
    HWND owner =
        CreateWindowExA(0, "STATIC", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    int asked = 0;
    // Counts each question that a shown menu would raise and answers 0. The count staying at 0
    // proves that tracking gave up before showing anything.
    auto previous = win32::SetAnswerHook([&](const win32::Question&) { return ++asked, 0; });
    EXPECT_FALSE(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, CWnd::FromHandle(owner)));
    EXPECT_EQ(asked, 0);
    // The hook refers to the local variable asked, so it has to be replaced before the test
    // returns.
    win32::SetAnswerHook(previous);
    DestroyWindow(owner);
}

TEST(TN_Menu, TheAboutEntryNamesTheProgramAndTextsAreCut) {
    // The program name contains an ampersand. It replaces %s in the entry and is doubled there,
    // since a single one would mark the next character as a mnemonic.
    static const legacy::TLegacyShellServices shell{[] { return "Film & Son"; }, nullptr, nullptr, nullptr};
    legacy::SetLegacyShellServices(&shell);
    const std::string longText(300, 'x');
    Register(kMenu, {I(57664, "À propos de %s..."), I(101, longText.c_str())});
    TN_Menu menu;
    menu.BuildFromResource(kMenu);
    char text[512] = "";
    menu.GetItemTextById(57664, text, sizeof text);
    EXPECT_STREQ(text, "À propos de Film && Son...");
    // The text had 300 characters and the buffer takes 512, so the limit of 255 is the menu's and
    // not the caller's.
    EXPECT_EQ(menu.GetItemTextById(101, text, sizeof text), 255);
    // Read as a position, 101 lies far beyond the two entries, and the answer is 0, as for a
    // missing buffer or an unknown id.
    EXPECT_EQ(menu.GetItemTextById(101, text, sizeof text, MF_BYPOSITION), 0);
    EXPECT_EQ(menu.GetItemTextById(101, nullptr, 0), 0);
    EXPECT_EQ(menu.GetItemTextById(999, text, sizeof text), 0);
    legacy::SetLegacyShellServices(nullptr);
    win32::UnregisterMenuTemplate(kMenu);
}

TEST(TN_Menu, TextServicesFindEntriesInSubMenus) {
    Register(kMenu, {I(101, "A"), Sub("S", {I(103, "C"), I(104, "D")}), Sub("T", {I(105, "E")})});
    TN_Menu menu;
    menu.BuildFromResource(kMenu);
    ASSERT_EQ(Shape(menu), "101 [103 104] [105]");
    char text[64] = "";
    // The search starts at the top menu and goes down: 104 lies in "S", where its new text is then
    // read.
    EXPECT_TRUE(SetMenuItemTextById(104, &menu, "Dé"));
    TN_Menu* s = menu.OwnedSubMenu(GetSubMenu(menu.m_hMenu, 1));
    ASSERT_NE(s, nullptr);
    s->GetItemTextById(104, text, sizeof text);
    EXPECT_STREQ(text, "Dé");
    EXPECT_FALSE(SetMenuItemTextById(999, &menu, "x"));
    // The popup is named by an entry it holds. Both its own title and its label in the parent menu
    // change.
    EXPECT_TRUE(SetPopupTitleById(103, &menu, "Titre"));
    EXPECT_EQ(s->Title(), "Titre");
    // Windows gives a popup entry its menu handle as id, so the parent finds the label of "S" by
    // the handle cut to UINT.
    menu.GetItemTextById(UINT(reinterpret_cast<UINT_PTR>(s->m_hMenu)), text, sizeof text);
    EXPECT_STREQ(text, "Titre");
    EXPECT_TRUE(DeleteMenuItemById(104, &menu));
    EXPECT_EQ(Shape(menu), "101 [103] [105]");
    EXPECT_FALSE(DeletePopupContainingId(101, &menu)); // the menu itself holds it
    // 105 is the entry of "T", and the whole of "T" goes with it. For 101 the call above refuses,
    // since no popup below the top menu holds it.
    EXPECT_TRUE(DeletePopupContainingId(105, &menu));
    EXPECT_EQ(Shape(menu), "101 [103]");
    EXPECT_FALSE(DeleteMenuItemById(999, &menu));
    // No menu was built in it, so it cannot be inserted. A refused insertion leaves it with the
    // caller, who deletes it below.
    TN_Menu* loose = new TN_Menu;
    EXPECT_FALSE(menu.InsertSubMenu(0, MF_BYPOSITION, nullptr, "x"));
    EXPECT_FALSE(menu.InsertSubMenu(0, MF_BYPOSITION, loose, "x"));
    EXPECT_EQ(Shape(menu), "101 [103]");
    delete loose;
    win32::UnregisterMenuTemplate(kMenu);
}

TEST(TN_Menu, MnemonicsAnswerTheEntrysPosition) {
    // A doubled ampersand is a literal one and is passed over: "A && B" has no mnemonic, "&&x &y"
    // has y. An ampersand at the very end marks nothing. The character comes back in the case it
    // is written in.
    const struct {
        const char* text;
        char mnemonic;
    } texts[] = {{"&Nouveau", 'N'}, {"Sau&ver", 'v'}, {"A && B", 0}, {"&&x &y", 'y'}, {"fin&", 0}, {"", 0}};
    for (const auto& t : texts)
        EXPECT_EQ(GetMnemonicChar(t.text), t.mnemonic) << t.text;
    Register(kMenu,
             {I(101, "&Ouvrir"), I(102, "A && B"), Sep(), I(103, "&Nouveau"), Sub("&Sous", {I(104, "x")})});
    TN_Menu menu;
    menu.BuildFromResource(kMenu);
    // The high word 2 tells Windows to execute the entry, and the low word is its position.
    // Separators count: Ouvrir 0, "A && B" 1, separator 2, Nouveau 3, so 0x20003. The comparison
    // ignores case, as 'n' finds "&Nouveau".
    EXPECT_EQ(FindMnemonic('n', MF_POPUP, &menu), 0x20003);
    EXPECT_EQ(FindMnemonic('O', MF_POPUP, &menu), 0x20000);
    EXPECT_EQ(FindMnemonic('s', MF_POPUP, &menu), 0x20004);
    EXPECT_EQ(FindMnemonic('b', MF_POPUP, &menu), 0);
    // Without MF_POPUP in the flags the same letter finds nothing.
    EXPECT_EQ(FindMnemonic('n', 0, &menu), 0);
    // An ordinary CMenu has a matching entry too, but only a TN_Menu is searched.
    CMenu plain;
    plain.CreatePopupMenu();
    plain.AppendMenu(MF_STRING, 1, "&Nouveau");
    EXPECT_EQ(FindMnemonic('n', MF_POPUP, &plain), 0);
    win32::UnregisterMenuTemplate(kMenu);
}

// A device context over a white 300 x 40 picture.
struct Canvas {
    Canvas() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen's context, not from dc: a new memory context holds a monochrome
        // bitmap, and a bitmap compatible with that would have no colours to check.
        bitmap = CreateCompatibleBitmap(screen, 300, 40);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 300, 40};
        // White everywhere, so a grey line or an icon colour read back later was put there by the
        // menu.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        // The bitmap has to leave the context first, because GDI does not delete a bitmap that is
        // still selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Draws one row without tracking the menu, by filling in what Windows would send to the owner. For
// a menu the window field carries the menu handle.
DRAWITEMSTRUCT Draw(TN_Menu& menu, HDC dc, UINT id, UINT state, RECT r) {
    DRAWITEMSTRUCT d{ODT_MENU, 0, id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(menu.m_hMenu), dc, r, 0};
    menu.DrawItem(&d);
    return d;
}

std::filesystem::path g_folder; // the program folder of the icon tests
// Answers the skin code's question for a path with one inside g_folder. Folder and file may each
// be null and are then left out; a longer path is cut to MAX_PATH.
int ProgramFolder(char* buffer, const char* folder, const char* file, bool) {
    std::filesystem::path p = g_folder;
    if (folder)
        p /= folder;
    if (file)
        p /= file;
    std::snprintf(buffer, MAX_PATH, "%s", p.string().c_str());
    return 1;
}

// The icon sheet drawn by PIL: cell (column c, index i) filled with (40 c + 20, 5 i + 10, 200).
bool WriteSheet(const std::filesystem::path& file) {
    // Cells are 16 x 16 with one pixel between them, which makes 3 * 17 + 1 = 52 by 41 * 17 + 1 =
    // 698 pixels. The cell of column 1 and index 1 starts at (18, 18). Each cell has its own
    // colour, so one pixel tells which cell was drawn.
    const std::string script =
        "from PIL import Image\n"
        "im = Image.new('RGB', (52, 17 * 41 + 1), (255, 0, 255))\n"
        "for c in range(3):\n"
        "    for i in range(41):\n"
        "        for x in range(16):\n"
        "            for y in range(16):\n"
        "                im.putpixel((17 * c + 1 + x, 17 * i + 1 + y), (40 * c + 20, 5 * i + 10, 200))\n"
        "im.save(r'" +
        file.string() + "', 'BMP')\n";
    const std::filesystem::path py = file.parent_path() / "sheet.py";
    FILE* f = std::fopen(py.string().c_str(), "w");
    if (!f)
        return false;
    std::fputs(script.c_str(), f);
    std::fclose(f);
    // False if the interpreter or PIL is missing or the sheet cannot be saved, which ends the
    // calling test at its assertion.
    return std::system(("/usr/bin/python3 " + py.string()).c_str()) == 0;
}

TEST(TN_Menu, RowsSeparatorsAndIconsAreDrawnAsMeasured) {
    g_folder = std::filesystem::temp_directory_path() / ("tnmenu-" + std::to_string(getpid()));
    std::filesystem::create_directories(g_folder / "Bitmaps");
    ASSERT_TRUE(WriteSheet(g_folder / "Bitmaps" / kPopupIconFile));
    static const LegacySkinServices skin{ProgramFolder, nullptr, nullptr, nullptr, nullptr};
    SetLegacySkinServices(&skin);
    // The menu code remembers whether the sheet was loaded. Without this an earlier test's outcome
    // would decide whether the new sheet is read.
    ResetPopupIconSheetForTest();

    Register(kMenu, {I(36791, "Ouvrir"), Sep(), I(101, "Sans icône"), I(102, "Exporter")});
    TN_Menu menu;
    menu.BuildFromResource(kMenu, nullptr, TNM_MAIN_PULLDOWN);
    MEASUREITEMSTRUCT m{ODT_MENU, 0, 101, 0, 0, 0};
    menu.MeasureItem(&m);
    EXPECT_GE(m.itemHeight, 17u);
    // Id 0 stands for a separator: a fixed height of 10 and no width, so it does not widen the
    // menu.
    MEASUREITEMSTRUCT separator{ODT_MENU, 0, 0, 0, 0, 0};
    menu.MeasureItem(&separator);
    EXPECT_EQ(separator.itemHeight, 10u);
    EXPECT_EQ(separator.itemWidth, 0u);
    // The width holds the 56-pixel label margin beside the label.
    HDC screen = GetDC(nullptr);
    EXPECT_GT(int(m.itemWidth), 56);
    ReleaseDC(nullptr, screen);

    Canvas c;
    const RECT row{0, 0, 300, 17};
    // The row goes from y 20 to 30 and the line lies at its middle: dark grey at 25, light grey
    // below it at 26, and nothing dark at 24.
    Draw(menu, c.dc, 0, 0, RECT{0, 20, 300, 30});
    EXPECT_EQ(GetPixel(c.dc, 50, 25), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(GetPixel(c.dc, 50, 26), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_NE(GetPixel(c.dc, 50, 24), RGB(0x80, 0x80, 0x80));
    // The icon stands 18 pixels right of the row's edge: the cell of index 1 in the column of the
    // state (normal 1, highlighted 2).
    for (auto [state, column] : {std::pair{0u, 1}, {UINT(ODS_SELECTED), 2}}) {
        // The icon covers x 18 to 33 and y 0 to 15, and the three points are two opposite corners
        // and one inside. Index 1 gives (60, 15, 200) in the normal column and (100, 15, 200) in
        // the highlighted one.
        Draw(menu, c.dc, 36791, state, row);
        for (auto [x, y] : {std::pair{18, 0}, {33, 15}, {25, 8}})
            EXPECT_EQ(GetPixel(c.dc, x, y), RGB(40 * column + 20, 5 * 1 + 10, 200))
                << state << " " << x << "," << y;
        // One pixel left of the icon, which shows that it does not start earlier than 18.
        EXPECT_NE(GetPixel(c.dc, 17, 8), RGB(40 * column + 20, 15, 200));
    }
    EXPECT_TRUE(PopupIconSheetLoaded());
    // An entry without an icon gets none; the label "Exporter" is no string of this program.
    Draw(menu, c.dc, 101, 0, row);
    EXPECT_NE(GetPixel(c.dc, 25, 8), RGB(60, 15, 200));
    // The cell's corner in the sheet: a disabled entry uses column 0, so x is 17 * 0 + 1 = 1, and
    // index 1 gives y = 17 * 1 + 1 = 18. An entry without an icon answers x = -1.
    EXPECT_EQ(TN_Menu::GetPopupIconCell(36791, "", ODS_DISABLED).x, 1);
    EXPECT_EQ(TN_Menu::GetPopupIconCell(36791, "", 0).y, 18);
    EXPECT_EQ(TN_Menu::GetPopupIconCell(101, "Sans icône", 0).x, -1);

    // Without the sheet no icon is drawn, and none is looked for again.
    std::filesystem::remove(g_folder / "Bitmaps" / kPopupIconFile);
    // After the file is gone, so that the next draw has to look for it and fails.
    ResetPopupIconSheetForTest();
    // A fresh picture is needed, because the icon was already drawn on the first one at the pixel
    // checked below.
    Canvas bare;
    Draw(menu, bare.dc, 36791, 0, row);
    EXPECT_FALSE(PopupIconSheetLoaded());
    // The file is back, but without another reset the failed attempt is remembered and the sheet
    // stays unloaded.
    ASSERT_TRUE(WriteSheet(g_folder / "Bitmaps" / kPopupIconFile));
    Draw(menu, bare.dc, 36791, 0, row);
    EXPECT_FALSE(PopupIconSheetLoaded());
    EXPECT_NE(GetPixel(bare.dc, 25, 8), RGB(60, 15, 200));

    SetLegacySkinServices(nullptr);
    // Forgets the failure, so that a later test can load its own sheet.
    ResetPopupIconSheetForTest();
    std::filesystem::remove_all(g_folder);
    win32::UnregisterMenuTemplate(kMenu);
}

// At file scope because the info text handler is a lambda without captures.
std::string g_info;
TEST(TN_Menu, TheHighlightedEntryPutsItsPromptIntoTheInfoBar) {
    HWND frame =
        CreateWindowExA(0, "STATIC", "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The main frame is shared by the whole program, so the previous one is put back at the end.
    HWND savedFrame = GetMainFrameHwnd();
    SetMainFrameHwnd(frame);
    SetMainFrameInfoTextHandler([](const char* text) { g_info = text ? text : "<null>"; });
    // 33115's string is a prompt, a line break and a tip; the program carries the command.
    static const legacy::TMenuFilterServices filter = FakeFilter::Services();
    legacy::SetMenuFilterServices(&filter);
    Register(kMenu, {I(33115, "Charger film..."), Sub("S", {I(101, "x")})});
    TN_Menu menu;
    menu.BuildFromResource(kMenu, nullptr, 6);
    Canvas c;
    // A mark that is no possible prompt: if it is still there after drawing, the handler was not
    // called.
    g_info = "?";
    Draw(menu, c.dc, 33115, ODS_SELECTED, RECT{0, 0, 300, 17});
    // Only the part of the string before the line break reaches the info bar; the tip after it is
    // left out.
    EXPECT_EQ(g_info, "Charge un film enregistré");
    g_info = "?";
    // A popup entry is drawn under its menu handle as id. It has no prompt, and the handler gets
    // an empty text, which differs from not being called.
    Draw(menu, c.dc, UINT(reinterpret_cast<UINT_PTR>(GetSubMenu(menu.m_hMenu, 1))), ODS_SELECTED,
         RECT{0, 0, 300, 17});
    EXPECT_EQ(g_info, "");
    // Without style bit 2 nothing is said.
    TN_Menu quiet;
    // 0x10 has neither of the bits set in 6, the style used above, and the same highlighted entry
    // now leaves the mark untouched.
    quiet.BuildFromResource(kMenu, nullptr, 0x10);
    g_info = "?";
    Draw(quiet, c.dc, 33115, ODS_SELECTED, RECT{0, 0, 300, 17});
    EXPECT_EQ(g_info, "?");
    legacy::SetMenuFilterServices(nullptr);
    SetMainFrameInfoTextHandler(nullptr);
    SetMainFrameHwnd(savedFrame);
    DestroyWindow(frame);
    win32::UnregisterMenuTemplate(kMenu);
}

// While the menu is tracked, the owner's measuring and mnemonic messages reach it.
TEST(TN_Menu, TheOwnersMessagesReachTheTrackedMenu) {
    Register(kMenu, {I(101, "&Ouvrir"), Sep(), I(102, "&Nouveau"), Sub("Sous", {I(103, "x")})});
    TN_Menu menu;
    menu.BuildFromResource(kMenu, nullptr, 6);
    HWND owner =
        CreateWindowExA(0, "STATIC", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    LRESULT mnemonic = -1;
    // 103 lies in the sub-menu, not in the menu being tracked, so the measuring has to reach down
    // to the menu that holds it.
    MEASUREITEMSTRUCT row{ODT_MENU, 0, 103, 0, 0, 0};
    // The hook runs inside TrackPopupMenu, which is the only time the owner passes these messages
    // to the menu. It therefore sends them itself and keeps the results for the checks below.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "Menu")
            return 0;
        SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&row));
        mnemonic = SendMessageA(owner, WM_MENUCHAR, MAKEWPARAM('n', MF_POPUP),
                                reinterpret_cast<LPARAM>(menu.m_hMenu));
        // Chooses the first entry. With TPM_RETURNCMD its id, 101, becomes the result of
        // TrackPopupMenu.
        return 1;
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, CWnd::FromHandle(owner)), 101);
    win32::SetAnswerHook(previous);
    // Execute (2) in the high word and position 2 in the low one: Ouvrir is 0, the separator 1,
    // Nouveau 2.
    EXPECT_EQ(mnemonic, 0x20002);
    TN_Menu* sub = menu.OwnedSubMenu(GetSubMenu(menu.m_hMenu, 3));
    ASSERT_NE(sub, nullptr);
    // The height equals the sub-menu's own row height, which shows that the sub-menu answered.
    EXPECT_EQ(row.itemHeight, UINT(sub->RowSize().cy));
    EXPECT_GT(row.itemWidth, 0u);
    // Afterwards the owner's own procedure answers again.
    EXPECT_EQ(
        SendMessageA(owner, WM_MENUCHAR, MAKEWPARAM('n', MF_POPUP), reinterpret_cast<LPARAM>(menu.m_hMenu)),
        0);
    DestroyWindow(owner);
    win32::UnregisterMenuTemplate(kMenu);
}

} // namespace
