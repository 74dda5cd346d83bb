// The default skin shipped in resources/skin: every template of its template file resolves through
// the template cache with every bitmap it names, and its sample dialog builds headless, renders
// and keeps its controls where the placement rules put them.
#include "TestSupport.h"
#include "WOXDIBList.h"
#include "WOXGuiLibraryInit.h"
#include "WOXBeautyDialogDesignerCache.h"
#include "WOXComboBoxTemplate.h"
#include "WOXDIB.h"
#include "WOXDialogTemplate.h"
#include "WOXFaderTemplate.h"
#include "WOXListTemplate.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXScrollBarTemplate.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateClasses.h"
#include "WOXTreeListTemplate.h"

#include "win32/png.h"
#include "win32/present.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <strings.h>

namespace {

const std::string kSkinFolder = std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/";
constexpr char kTemplateFile[] = "woxgui_templates.ini";

// section -> key -> value, as the file holds them.
using IniText = std::map<std::string, std::map<std::string, std::string>>;

IniText ParseIni(const std::string& text) {
    IniText ini;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            ini[section];
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            ini[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return ini;
}

bool EndsWithDib(const std::string& key) {
    return key.size() > 3 && strcasecmp(key.c_str() + key.size() - 3, "dib") == 0;
}

class DefaultSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterBuiltInTemplateClasses());
        InitWoxGuiLibrary();
        entry = GetControlTemplateCacheEntry(kSkinFolder.c_str(), kTemplateFile);
        ASSERT_NE(entry, nullptr) << kSkinFolder << kTemplateFile;
        ini = ParseIni(testsupport::ReadFileText(kSkinFolder + kTemplateFile));
    }
    void TearDown() override {
        if (entry)
            RemoveControlTemplateCacheEntry(kSkinFolder.c_str(), kTemplateFile);
    }
    template <typename Record> const Record* Rec(const char* name, const char* className) const {
        return static_cast<const Record*>(entry->FindTemplateRecord(name, className));
    }
    CWOXControlTemplateCacheEntry* entry = nullptr;
    IniText ini;
};

TEST_F(DefaultSkinTest, EveryTemplateResolvesAndEveryBitmapItNamesLoads) {
    // Every named bitmap of [general] is a real picture.
    ASSERT_TRUE(ini.count("general"));
    for (const auto& [key, file] : ini["general"]) {
        CWOX_DIB* dib = entry->GetDIBByName(key.c_str());
        ASSERT_NE(dib, nullptr) << key << "=" << file;
        EXPECT_GT(dib->GetWidth(), 0) << file;
        EXPECT_GT(dib->GetHeight(), 0) << file;
    }
    for (int state : {1, 2, 4, 8})
        EXPECT_NE(entry->GetStateDIB(state), nullptr) << "state " << state;

    // Every template section is known to the cache, resolved, of a known class, and every bitmap
    // key names a bitmap of [general].
    std::set<std::string> classes;
    for (const auto& [section, keys] : ini) {
        if (section == "general")
            continue;
        ASSERT_TRUE(keys.count("controlClass")) << section;
        const WOXControlTemplateEntry e = entry->GetEntryAt(entry->FindTemplateIndex(section.c_str()));
        EXPECT_EQ(e.sectionName, section);
        EXPECT_TRUE(e.resolved) << section;
        EXPECT_EQ(e.className, keys.at("controlClass")) << section;
        classes.insert(e.className);
        // Only the tree-list view has no record in the cache: it is read on its own below.
        if (e.className != "CWOX_TLCView") {
            EXPECT_NE(e.record, nullptr) << section;
        }
        for (const auto& [key, value] : keys) {
            if (EndsWithDib(key)) {
                EXPECT_TRUE(ini["general"].count(value) && entry->GetDIBByName(value.c_str()))
                    << section << "." << key << "=" << value;
            }
        }
    }
    for (const char* cls :
         {"CWOX_UniButton", "CWOX_Static", "CWOX_ColorFrame", "CWOX_BeautyDialog", "CWOX_Fader", "CWOX_Knob",
          "CWOX_SpinButtonCtrl", "CWOX_PeakMeterCtrl", "CWOX_ColorWheel", "CWOX_FarbTafelCtrl", "CWOX_Edit",
          "CWOX_RichEditCtrlEx", "CWOX_ListBox", "CWOX_ScrollBar", "CWOX_ComboBox", "CWOX_DateTimeCtrl",
          "CWOX_Menu", "CWOX_TLCView"})
        EXPECT_TRUE(classes.count(cls)) << "the skin has no template of " << cls;
    EXPECT_EQ(entry->GetTemplateCount(), static_cast<int>(ini.size()) - 1);
}

TEST_F(DefaultSkinTest, RecordsCarryTheirPaintingReferencesAndAlpha) {
    const auto* dialog = Rec<WOXBeautyDialogTemplate>("dlgDefault", "CWOX_BeautyDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->pBackgroundDIB, entry->GetDIBByName("dib1"));
    EXPECT_EQ(dialog->background.borders.left, 8);
    EXPECT_EQ(dialog->background.borders.bottom, 8);

    // The thumb comes with alpha, premultiplied on load.
    const auto* fader = Rec<WOXFaderTemplate>("faderDefault", "CWOX_Fader");
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(fader->pThumbDIB, nullptr);
    EXPECT_TRUE(fader->pThumbDIB->IsPremultiplied());
    EXPECT_EQ(fader->pBackgroundDIB, entry->GetDIBByName("dib3"));

    // References between templates: scroll bar parts, the list's scroll bars by direction, the
    // combo box's menu look, the tree-list view's scroll bars and bitmaps.
    const auto* vertical = Rec<WOXScrollBarTemplate>("scrollVertical", "CWOX_ScrollBar");
    ASSERT_NE(vertical, nullptr);
    for (int part : {WOXSB_PART_BUTTONLESS, WOXSB_PART_BUTTONMORE, WOXSB_PART_FADERSCROLL})
        EXPECT_TRUE(vertical->parts[part].tmpl.IsSet()) << "part " << part;
    const auto* list = Rec<WOXListBoxTemplate>("listDefault", "CWOX_ListBox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->vScrollBar.pRecord, vertical);
    EXPECT_EQ(list->hScrollBar.pRecord, entry->FindTemplateRecord("scrollHorizontal", "CWOX_ScrollBar"));
    const auto* combo = Rec<WOXComboBoxTemplate>("comboDefault", "CWOX_ComboBox");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->menu.crSelBkg, RGB(84, 170, 176));

    // The date picker's template makes its skinned drop button.
    const auto* picker = Rec<WOXDateTimeTemplate>("dateTimeDefault", "CWOX_DateTimeCtrl");
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->dwFlags & WOXDTC_FLAG_CUSTOMDROPDOWN);
    EXPECT_EQ(picker->dropDownTemplate.pRecord, entry->FindTemplateRecord("btnSmall", "CWOX_UniButton"));

    WOXTLCViewTemplate tree;
    ASSERT_TRUE(LoadWOXTLCViewTemplate(entry, "treeListDefault", &tree));
    EXPECT_EQ(tree.pHeaderDIB, entry->GetDIBByName("dib14"));
    EXPECT_EQ(tree.pParentButtonsDIB, entry->GetDIBByName("dib13"));
    EXPECT_EQ(tree.dynamicVScroll.pRecord, vertical);
}

// ---- the sample dialog ----

constexpr UINT kSampleTemplateId = 7431;
constexpr int kWidth = 360, kHeight = 220;
constexpr COLORREF kDialogEdge = RGB(96, 110, 130);

class CWOXSampleSkinDialog : public CWOXRuvi_BeautyDialog {
public:
    CWOXSampleSkinDialog() : CWOXRuvi_BeautyDialog(kSampleTemplateId, nullptr) {}
};

COLORREF PixelAt(const win32::Surface& s, int x, int y) {
    const uint32_t p = s.pixel(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

RECT ChildRect(CWnd& dialog, int id) {
    RECT r{};
    if (CWnd* item = dialog.GetDlgItem(id)) {
        item->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
    }
    return r;
}

void ExpectRect(const RECT& r, const RECT& want, const std::string& what) {
    EXPECT_EQ(r.left, want.left) << what;
    EXPECT_EQ(r.top, want.top) << what;
    EXPECT_EQ(r.right, want.right) << what;
    EXPECT_EQ(r.bottom, want.bottom) << what;
}

// Captures the dialog; checks the size, the skin's border and that the picture is not blank.
win32::SurfacePtr Capture(CWnd& dialog, const std::string& path, int cx, int cy) {
    EXPECT_TRUE(win32::CaptureWindow(dialog.GetSafeHwnd(), path));
    win32::SurfacePtr shot = win32::LoadPng(path);
    if (!shot)
        return shot;
    EXPECT_EQ(shot->width(), cx);
    EXPECT_EQ(shot->height(), cy);
    EXPECT_EQ(PixelAt(*shot, 0, cy / 2), kDialogEdge) << "nine-part border of the dialog skin";
    EXPECT_EQ(PixelAt(*shot, cx - 1, cy / 2), kDialogEdge);
    std::set<COLORREF> colours;
    for (int y = 0; y < cy; y += 2)
        for (int x = 0; x < cx; x += 2)
            colours.insert(PixelAt(*shot, x, y));
    EXPECT_GT(colours.size(), 8u) << "capture is blank";
    return shot;
}

TEST_F(DefaultSkinTest, SampleDialogRendersWithItsControlsWhereTheRulesPutThem) {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    t.caption = "Movanto";
    t.cx = 100;
    t.cy = 60;
    win32::RegisterDialogTemplate(kSampleTemplateId, t);
    testsupport::ScopedTempDir out;

    CWOXSampleSkinDialog dlg;
    ASSERT_TRUE(dlg.CreateModeless(kSampleTemplateId, nullptr));
    dlg.SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(dlg.LoadDialogDescription("CWOXSampleSkinDialog.ini", TRUE, kSkinFolder.c_str(), TRUE));
    ASSERT_NE(dlg.GetDialogTemplate(), nullptr) << "the dialog took the skin's dialog template";
    EXPECT_EQ(dlg.GetDesigner().GetControlCount(), 5);
    const int fader = dlg.GetDesigner().GetControlId("IDC_FADER");
    const int caption = dlg.GetDesigner().GetControlId("IDC_TITLE_CAPTION");
    ASSERT_GT(fader, 0);
    ASSERT_GT(caption, 0);

    struct Case {
        int cx, cy;
        const char* file;
    } const cases[] = {{kWidth, kHeight, "sample.png"}, {520, 300, "sample_resized.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.cx != kWidth)
            dlg.SetWindowPos(nullptr, 0, 0, c.cx, c.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // OK and Cancel 10 pixels off the bottom right, the fader follows the width, the caption stays.
        const RECT ok{c.cx - 90, c.cy - 34, c.cx - 10, c.cy - 10};
        ExpectRect(ChildRect(dlg, IDOK), ok, "OK");
        ExpectRect(ChildRect(dlg, IDCANCEL), RECT{c.cx - 180, c.cy - 34, c.cx - 100, c.cy - 10}, "Cancel");
        ExpectRect(ChildRect(dlg, fader), RECT{20, 90, c.cx - 20, 114}, "fader");
        ExpectRect(ChildRect(dlg, caption), RECT{20, 12, 340, 36}, "caption");

        dlg.ShowWindow(SW_SHOW);
        win32::SurfacePtr shot = Capture(dlg, out.file(c.file), c.cx, c.cy);
        ASSERT_TRUE(shot);
        // The button is painted over the skinned background, which shows beside it.
        const COLORREF beside = PixelAt(*shot, ok.left - 4, (ok.top + ok.bottom) / 2);
        EXPECT_NE(PixelAt(*shot, (ok.left + ok.right) / 2, ok.top + 2), beside);
    }
    dlg.DestroyWindow();
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
}

// A run from the build tree finds the default skin where an installed program does: in
// Bitmaps/woxgui.4.0 of the program folder, which the build stages from resources/skin.
TEST(DefaultSkinFolder, BuildTreeRunsResolveTheStagedCopyOfTheSkin) {
    const std::string folder = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
    EXPECT_EQ(folder, std::string(MOVANTO_BINARY_DIR) + "/share/movanto/Bitmaps/woxgui.4.0/");
    EXPECT_EQ(testsupport::ReadFileText(folder + kTemplateFile),
              testsupport::ReadFileText(kSkinFolder + kTemplateFile));
}

} // namespace
