// The video cleaning dialog run on an arrangement of picture objects: what the pages' sliders,
// presets, edits and the bypass store, OK's and Cancel's undo step, applying to all, the message
// for an object of another kind, and the film dialog's TV-crop margins.
#include "../objects/ObjectsFixture.h"

#include "core/ConfigurationManager.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangementLength.h"
#include "model/EffectPoints.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/MasterCleaning.h"
#include "model/ObjectSearch.h"
#include "model/UndoHistory.h"
#include "video/PhotoProjects.h"
#include "vfx/VideoCleaningDlg.h"
#include "TestSupport.h"

#include <win32/messagebox.h>

#include <functional>

using namespace objectstest;
using namespace cleaning;

namespace {

class CleaningDialogTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        picture.si_Flags = SI_PICTURE;
        audio.si_Flags = 0x1u;
        a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        first = AddPicture(0, 0, 96000);
        second = AddPicture(0, 96000, 192000);
        // The arrangement as loaded: its first undo step taken.
        PushUndoProjekt(a);
    }
    PlayListEntry* AddPicture(int track, int32_t start, int32_t end) {
        PlayListEntry* o = AddObject(a, track, start, end, PLE_SELECTED);
        o->ple_Sample = &picture;
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "Photo %d", start);
        return o;
    }
    // Runs the object dialog; act works in it before the answer ends it.
    bool Run(PlayListEntry* o, int answer, const std::function<void(CVideoCleaningDlg&)>& act) {
        messages.clear();
        bool shown = false;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0) {
                messages.push_back(q.text);
                return q.buttons.empty() ? IDOK : 1;
            }
            if (CVideoCleaningDlg* d = GetOpenCleaningDialog(); d && !shown) {
                shown = true;
                act(*d);
            }
            return answer;
        });
        const bool ran = ShowVideoCleaningDialog(a, o);
        win32::SetAnswerHook({});
        return ran && shown;
    }
    // The film's master object, as a new film has it.
    void MakeMaster() {
        SetNewObjectEffectDefaults(&master);
        master.ple_Sample = &picture;
    }
    // Runs the film dialog on the master; act works in it before the answer ends it.
    bool RunFilm(bool onTvTab, int answer, const std::function<void(CMasterCleaningDlg&)>& act) {
        bool shown = false;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return 1;
            if (auto* d = dynamic_cast<CMasterCleaningDlg*>(GetOpenCleaningDialog()); d && !shown) {
                shown = true;
                act(*d);
            }
            return answer;
        });
        const bool ran = ShowMovieEffectDialog(a, &master, onTvTab);
        win32::SetAnswerHook({});
        return ran && shown;
    }
    static void Slide(CVideoCleaningDlg& d, int page, int id, long value) {
        CWOX_Fader* f = d.GetPage(page)->Fader(id);
        ASSERT_NE(f, nullptr) << id;
        f->SetPos(value, false, true);
    }
    static void Choose(CVideoCleaningDlg& d, int page, int combo, int index) {
        HWND p = d.GetPage(page)->GetSafeHwnd();
        ::SendDlgItemMessageA(p, combo, CB_SETCURSEL, index, 0);
        ::SendMessageA(p, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(::GetDlgItem(p, combo)));
    }
    static std::string Text(CVideoCleaningDlg& d, int page, int id) {
        char text[64] = {};
        ::GetDlgItemTextA(d.GetPage(page)->GetSafeHwnd(), id, text, sizeof text);
        return text;
    }
    static int Selection(CVideoCleaningDlg& d, int page, int combo) {
        return int(::SendDlgItemMessageA(d.GetPage(page)->GetSafeHwnd(), combo, CB_GETCURSEL, 0, 0));
    }

    SampleInfo picture{}, audio{};
    PlayListEntry master{};
    ProjektInfo* a = nullptr;
    PlayListEntry *first = nullptr, *second = nullptr;
    std::vector<std::string> messages;
};

TEST_F(CleaningDialogTest, SlidersPresetsAndEditsStoreTheChannelAndShowEachOther) {
    ASSERT_TRUE(Run(first, IDOK, [&](CVideoCleaningDlg& d) {
        ASSERT_NE(d.GetPage(kPageBrightness), nullptr);
        EXPECT_EQ(d.CurrentObject(), first);
        // The visible page takes the mouse: enabled, and the window under its check box.
        HWND page = d.GetPage(kPageBrightness)->GetSafeHwnd();
        d.ShowWindow(SW_SHOW);
        EXPECT_TRUE(::IsWindowEnabled(page));
        RECT r;
        ::GetWindowRect(::GetDlgItem(page, 1122), &r);
        EXPECT_EQ(::WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), ::GetDlgItem(page, 1122));
        Slide(d, kPageBrightness, 1374, 70);
        EXPECT_EQ(LoadEffectValue(first, RFX_BRIGHTNESS), 13106);
        EXPECT_TRUE(IsEffectOn(first, RFX_BRIGHTNESS));
        EXPECT_EQ(Text(d, kPageBrightness, 1104), "70");
        EXPECT_EQ(Selection(d, kPageBrightness, 1091), 4) << "Plus lumineux";
        EXPECT_TRUE(d.GetPage(kPageBrightness)->Checked(1122));
        // "Plus sombre": 30, and the tone range off.
        SFXSetActive(first, FX_GAMMA_TYPE);
        Choose(d, kPageBrightness, 1091, 1);
        EXPECT_EQ(d.GetPage(kPageBrightness)->Fader(1374)->GetPos(), 30);
        EXPECT_FALSE(IsEffectOn(first, FX_GAMMA_TYPE));
        // "Utilisateur" changes nothing.
        Choose(d, kPageBrightness, 1091, 0);
        EXPECT_EQ(d.GetPage(kPageBrightness)->Fader(1374)->GetPos(), 30);
        // Typed values: "7x" is 7, over 100 puts the last one back.
        ::SetDlgItemTextA(d.GetPage(kPageColours)->GetSafeHwnd(), 1106, "7x");
        EXPECT_EQ(d.GetPage(kPageColours)->Fader(1375)->GetPos(), 7);
        ::SetDlgItemTextA(d.GetPage(kPageColours)->GetSafeHwnd(), 1106, "120");
        EXPECT_EQ(Text(d, kPageColours, 1106), "7");
        EXPECT_EQ(d.GetPage(kPageColours)->Fader(1375)->GetPos(), 7);
        // The RGB preset that the three sliders make.
        Choose(d, kPageColours, 1094, 5);
        EXPECT_EQ(d.GetPage(kPageColours)->Fader(1379)->GetPos(), 70);
        Slide(d, kPageColours, 1379, 40);
        EXPECT_EQ(Selection(d, kPageColours, 1094), 6) << "Supprimer bleu";
        // The same id on the sharpness page is the threshold.
        Slide(d, kPageSharpness, 1192, 90);
        Choose(d, kPageSharpness, 1195, 8);
        EXPECT_TRUE(IsEffectOn(first, RFX_SHARPEN));
        EXPECT_EQ(d.GetPage(kPageSharpness)->Fader(1191)->GetPos(), 60);
        // The object name's tool tip.
        NMTTDISPINFOA tip{};
        tip.hdr.hwndFrom = d.GetSafeHwnd();
        tip.hdr.idFrom = reinterpret_cast<UINT_PTR>(::GetDlgItem(d.GetSafeHwnd(), IDC_PREVNEXT_OBJECT_NAME));
        tip.hdr.code = static_cast<UINT>(TTN_NEEDTEXT);
        tip.uFlags = TTF_IDISHWND;
        d.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
        EXPECT_STREQ(tip.szText, "Photo 0");
    }));
    EXPECT_TRUE(first->ple_Flags & PLE_CHANGED);
    EXPECT_EQ(LoadEffectValue(first, RFX_BRIGHTNESS), (30 * 65535 - 3276800) / 100);
}

TEST_F(CleaningDialogTest, BypassSwitchesOffForAMomentAndAMoveLeavesIt) {
    ASSERT_TRUE(Run(first, IDOK, [&](CVideoCleaningDlg& d) {
        Slide(d, kPageBrightness, 1374, 70);
        Slide(d, kPageColours, 1377, 60);
        ::CheckDlgButton(d.GetSafeHwnd(), IDC_VC_BYPASS_ALL, BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VC_BYPASS_ALL, BN_CLICKED), 0);
        EXPECT_TRUE(d.Bypassed());
        EXPECT_FALSE(IsEffectOn(first, RFX_BRIGHTNESS) || IsEffectOn(first, RFX_RED));
        Slide(d, kPageBrightness, 1376, 60);
        EXPECT_FALSE(d.Bypassed());
        EXPECT_TRUE(IsEffectOn(first, RFX_BRIGHTNESS) && IsEffectOn(first, RFX_RED) && IsEffectOn(first, RFX_CONTRAST));
        EXPECT_EQ(::IsDlgButtonChecked(d.GetSafeHwnd(), IDC_VC_BYPASS_ALL), BST_UNCHECKED);
        // Bypassed at OK: the object keeps its effects.
        ::CheckDlgButton(d.GetSafeHwnd(), IDC_VC_BYPASS_ALL, BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VC_BYPASS_ALL, BN_CLICKED), 0);
    }));
    EXPECT_TRUE(IsEffectOn(first, RFX_BRIGHTNESS) && IsEffectOn(first, RFX_RED));
}

TEST_F(CleaningDialogTest, StepsCopiesFromTheLastAndAppliesToAll) {
    ASSERT_TRUE(Run(first, IDOK, [&](CVideoCleaningDlg& d) {
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d.GetSafeHwnd(), IDC_PREVNEXT_APPLY_FROM_LAST)));
        Slide(d, kPageBrightness, 1374, 70);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PREVNEXT_NEXT, BN_CLICKED), 0);
        ASSERT_EQ(d.CurrentObject(), second);
        EXPECT_EQ(d.GetPage(kPageBrightness)->Fader(1374)->GetPos(), 50) << "the new object's values";
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PREVNEXT_APPLY_FROM_LAST, BN_CLICKED), 0);
        EXPECT_EQ(LoadEffectValue(second, RFX_BRIGHTNESS), 13106);
        EXPECT_EQ(d.GetPage(kPageBrightness)->Fader(1374)->GetPos(), 70) << "shown again";
    }));
    PlayListEntry* third = AddPicture(1, 0, 96000);
    ASSERT_TRUE(Run(first, IDCANCEL, [&](CVideoCleaningDlg& d) {
        Slide(d, kPageColours, 1375, 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PREVNEXT_APPLY_TO_ALL, BN_CLICKED), 0);
    }));
    EXPECT_EQ(LoadEffectValue(third, RFX_SATURATION), -32768);
    EXPECT_TRUE(third->ple_Flags & PLE_CHANGED);
}

// The next object deleted while the dialog steps: the step goes past it to what is there, and
// deleting the shown one leaves nothing bound to freed memory.
TEST_F(CleaningDialogTest, AnObjectDeletedWhileSteppingIsPassedOver) {
    PlayListEntry* third = AddPicture(0, 192000, 288000);
    ASSERT_TRUE(Run(first, IDOK, [&](CVideoCleaningDlg& d) {
        DeleteObjectFromTrack(Track(a, 0), second);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PREVNEXT_NEXT, BN_CLICKED), 0);
        EXPECT_EQ(d.CurrentObject(), third);
        Slide(d, kPageBrightness, 1374, 70);
        EXPECT_EQ(LoadEffectValue(third, RFX_BRIGHTNESS), 13106);
        DeleteObjectFromTrack(Track(a, 0), third);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PREVNEXT_PREV, BN_CLICKED), 0);
        EXPECT_EQ(d.CurrentObject(), first);
        Slide(d, kPageBrightness, 1374, 30);
    }));
    EXPECT_EQ(LoadEffectValue(first, RFX_BRIGHTNESS), (30 * 65535 - 3276800) / 100);
}

TEST_F(CleaningDialogTest, CancelRestoresTheArrangement) {
    ASSERT_TRUE(Run(first, IDCANCEL, [&](CVideoCleaningDlg& d) {
        Slide(d, kPageBrightness, 1374, 80);
        EXPECT_TRUE(IsEffectOn(first, RFX_BRIGHTNESS));
    }));
    PlayListEntry* now = modelwalk::FirstObject(Track(a, 0));
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(IsEffectOn(now, RFX_BRIGHTNESS));
}

// A program folder without the skin's dialog descriptions: the dialogs end at their start, the
// film and its objects as they were.
TEST_F(CleaningDialogTest, WithoutTheirSkinDescriptionsTheDialogsEndAndChangeNothing) {
    struct EmptyProgramFolder : CConfigManFactory {
        testsupport::ScopedTempDir dir;
        std::unique_ptr<CConfigurationManager> manager;
        EmptyProgramFolder() {
            TConfigurationRoots roots;
            roots.programFolder = dir.file("prog").c_str();
            roots.userAppData = dir.file("config").c_str();
            roots.programFileName = "movanto";
            manager = std::make_unique<CConfigurationManager>(roots);
        }
        CConfigurationManager* GetConfigurationManager() override { return manager.get(); }
    } empty;
    SetConfigManFactory(&empty);
    MakeMaster();
    const int32_t left = a->pi_AntiCropMargins[0];
    EXPECT_FALSE(Run(first, IDOK, [](CVideoCleaningDlg&) {}));
    EXPECT_FALSE(RunFilm(true, IDOK, [](CMasterCleaningDlg&) {}));
    SetConfigManFactory(nullptr);
    EXPECT_FALSE(IsEffectOn(first, RFX_BRIGHTNESS));
    EXPECT_EQ(a->pi_AntiCropMargins[0], left);
    EXPECT_EQ(modelwalk::FirstObject(Track(a, 0)), first);
}

TEST_F(CleaningDialogTest, AnObjectOfAnotherKindGetsTheMessage) {
    PlayListEntry* sound = AddObject(a, 1, 0, 1000, PLE_SELECTED);
    sound->ple_Sample = &audio;
    EXPECT_FALSE(Run(sound, IDOK, [](CVideoCleaningDlg&) {}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("nettoyage vidéo"), std::string::npos) << messages[0];
    EXPECT_FALSE(ShowVideoCleaningDialog(nullptr, first));
}

TEST_F(CleaningDialogTest, FilmDialogStoresTheTvCropMarginsAndRestoresTheRange) {
    a->RangeInfo.ri_Left = 1234;
    a->RangeInfo.ri_Right = 5678;
    SFXSetActive(first, RFX_ANTI_CROPPING);
    MakeMaster();
    EXPECT_TRUE(RunFilm(true, IDCANCEL, [&](CMasterCleaningDlg& d) {
        EXPECT_EQ(d.VisiblePage(), kPageTvCrop);
        EXPECT_EQ(a->RangeInfo.ri_Left, GetStartOfFirstObject(a)) << "the whole film plays while open";
        EXPECT_EQ(a->RangeInfo.ri_Right, GetEndOfLastObject(a, 0));
        CVCTVCrop* tv = d.TvCropPage();
        HWND p = tv->GetSafeHwnd();
        for (int id : {IDC_VC_TV_LEFT, IDC_VC_TV_TOP, IDC_VC_TV_RIGHT})
            ::SetDlgItemTextA(p, id, "10");
        ::SetDlgItemTextA(p, IDC_VC_TV_BOTTOM, "1a");
        EXPECT_EQ(a->pi_AntiCropMargins[3], 1) << "written at every change";
        ::SendMessageA(p, WM_COMMAND, MAKEWPARAM(IDC_VC_APPLY_ALL_PHOTOS, BN_CLICKED), 0);
        EXPECT_TRUE(IsEffectOn(second, RFX_ANTI_CROPPING));
        // Leaving the tab stores the margins; Cancel keeps them.
        d.Tabs().SetCurSel(0);
        d.OnTabChanged();
        Slide(d, kPageBrightness, 1374, 70);
        EXPECT_TRUE(IsEffectOn(&master, RFX_BRIGHTNESS));
    }));
    EXPECT_EQ((std::vector<int32_t>{a->pi_AntiCropMargins[0], a->pi_AntiCropMargins[1], a->pi_AntiCropMargins[2],
                                    a->pi_AntiCropMargins[3]}),
              (std::vector<int32_t>{10, 10, 10, 1}));
    EXPECT_EQ(a->pi_AntiCropOn, 1);
    EXPECT_FALSE(IsEffectOn(&master, RFX_BRIGHTNESS)) << "Cancel gives the film its brightness back";
    EXPECT_EQ(a->RangeInfo.ri_Left, 1234);
    EXPECT_EQ(a->RangeInfo.ri_Right, 5678);
}

// The film dialog plays the whole film: its range and markers 1 and 2 span it while it is open.
// After OK and after Cancel, opened again and again, they stand where they stood before, and stay
// there when the film's length changes next (the END the dialog put at the film's end no longer
// follows the last object).
TEST_F(CleaningDialogTest, FilmDialogGivesBackTheRangeAndItsMarkersEachTime) {
    const MarkerDescriptor start{48000, 48000, 0x7FFF, -0x8000, nullptr},
        end{96000, 96000, 0x7FFF, -0x8000, nullptr};
    ASSERT_NE(NewCursorEntry(a, MT_START, &start, nullptr), nullptr);
    ASSERT_NE(NewCursorEntry(a, MT_END, &end, nullptr), nullptr);
    a->RangeInfo.ri_Left = 48000;
    a->RangeInfo.ri_Right = 96000;
    MakeMaster();
    auto marker = [&](int32_t type) {
        const MarkerListEntry* m = FindCursorEntry(a, type, nullptr);
        return m ? m->mle_StartSample : -1;
    };
    for (int answer : {IDOK, IDCANCEL, IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        EXPECT_TRUE(RunFilm(false, answer, [&](CMasterCleaningDlg&) {
            EXPECT_EQ(marker(MT_START), GetStartOfFirstObject(a));
            EXPECT_EQ(marker(MT_END), GetEndOfLastObject(a, 0));
        }));
        // The film's next length change leaves the markers where they are.
        UpdateArrangementLength(a, 1, 1, 0);
        EXPECT_EQ(a->RangeInfo.ri_Left, 48000);
        EXPECT_EQ(a->RangeInfo.ri_Right, 96000);
        EXPECT_EQ(marker(MT_START), 48000);
        EXPECT_EQ(marker(MT_END), 96000);
    }
}

// A picture ImageMagick made with a red top row, a green middle and a blue bottom row: the
// pipette clicked on each row stores that colour as effect 95 (red in the low byte), the top row
// included.
TEST_F(CleaningDialogTest, PipetteOnARealPictureReadsEachRowTopIncluded) {
    const std::string bmp = dir.file("rows.bmp");
    ASSERT_EQ(testsupport::RunCommand("convert -size 60x3 xc:red xc:lime xc:blue -append -resize 60x90! -filter point "
                                      "-type TrueColor BMP3:'" + bmp + "'"),
              0);
    ProjektInfo* picture = CreateBMPProject(bmp.c_str(), a, 0);
    ASSERT_NE(picture, nullptr);
    SampleBase->sb_HandOverWaveProjekt = picture;
    PlayListEntry* o = InsertObjectForProjekt(a, 200000, 1, CREATE_DEFAULT_COLOUR, 0, 0, 0, picture->pi_FileName,
                                              bmp.c_str(), CREATE_UPDATE_LENGTH);
    SampleBase->sb_HandOverWaveProjekt = nullptr;
    ASSERT_NE(o, nullptr);
    o->ple_Flags |= PLE_SELECTED;
    std::vector<COLORREF> picked;
    ASSERT_TRUE(Run(o, IDOK, [&](CVideoCleaningDlg& d) {
        CPreviewMonitorVideoCleaning& m = d.Preview();
        RECT client;
        m.GetClientRect(&client);
        const int cx = client.right / 2;
        // The picture is 60 x 90: fitted into the monitor at its middle.
        const double scale = std::min(client.right / 60.0, client.bottom / 90.0);
        const int top = int((client.bottom - 90 * scale) / 2 + 0.5), height = int(90 * scale);
        for (int y : {top, top + height / 2, top + height - 1}) {
            d.EnablePipette(true);
            m.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, y));
            m.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(cx, y));
            picked.push_back(static_cast<COLORREF>(LoadEffectValue(o, FX_WHITE_BALANCE)));
        }
        EXPECT_TRUE(IsEffectOn(o, FX_WHITE_BALANCE));
        EXPECT_TRUE(d.GetPage(kPageColours)->Checked(IDC_VC_WHITE_BALANCE_ON));
    }));
    EXPECT_EQ(picked, (std::vector<COLORREF>{0x0000FF, 0x00FF00, 0xFF0000}));
}

TEST_F(CleaningDialogTest, LoopStillKeepsTheFrameAtTheCursorToTheObjectsEnd) {
    a->pi_Periods = 48000;
    struct Case {
        int32_t cursor, start, sourceStart;
    } cases[] = {{48000, 48000, 48000}, {500000, 0, 0}}; // outside the object: its start
    for (const Case& c : cases) {
        PlayListEntry* o = AddPicture(1, 0, 96000);
        a->RangeInfo.ri_Left = c.cursor;
        ASSERT_TRUE(LoopStillAtPlayPosition(a, o));
        EXPECT_EQ(o->ple_StartZeit, c.start) << c.cursor;
        EXPECT_EQ(o->ple_EndZeit, 96000) << "the old end";
        EXPECT_EQ(o->ple_StartSample, c.sourceStart);
        EXPECT_EQ(o->ple_EndSample - o->ple_StartSample, 1920) << "one frame of 25 at 48 kHz";
        EXPECT_EQ(o->ple_LoopStart, o->ple_StartSample);
        EXPECT_EQ(o->ple_LoopEnd, o->ple_EndSample);
        EXPECT_TRUE(o->ple_Flags & 0x40u);
        EXPECT_TRUE(o->ple_Flags & PLE_CHANGED);
        DeleteObjectFromTrack(Track(a, 1), o);
    }
    EXPECT_FALSE(LoopStillAtPlayPosition(a, nullptr));
}

TEST(CleaningObjectName, LongNamesGetAnEllipsisInTheToolTip) {
    const std::string n28(28, 'a'), n40(40, 'b');
    EXPECT_EQ(CVideoCleaningDlg::ObjectNameTip(n28.c_str()), n28);
    EXPECT_EQ(CVideoCleaningDlg::ObjectNameTip(n40.c_str()), n40 + "...");
    EXPECT_EQ(CVideoCleaningDlg::ObjectNameTip(nullptr), "");
}

// An object whose picture cannot be had: the pipette and the automatic contrast and colours store
// nothing.
TEST_F(CleaningDialogTest, WithoutAFrameThePipetteAndAutoStoreNothing) {
    ASSERT_TRUE(Run(first, IDOK, [&](CVideoCleaningDlg& d) {
        d.ShowWindow(SW_SHOW);
        d.EnablePipette(true);
        CPreviewMonitorVideoCleaning& m = d.Preview();
        m.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        m.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        HWND b = d.GetPage(kPageBrightness)->GetSafeHwnd(), c = d.GetPage(kPageColours)->GetSafeHwnd();
        ::SendMessageA(b, WM_COMMAND, MAKEWPARAM(IDC_VC_AUTO_CONTRAST, BN_CLICKED), 0);
        ::SendMessageA(c, WM_COMMAND, MAKEWPARAM(IDC_VC_AUTO_COLOURS, BN_CLICKED), 0);
    }));
    for (EffectParamId id : {FX_WHITE_BALANCE, FX_GAMMA_TYPE, FX_BRIGHT_GAMMA, RFX_CONTRAST, RFX_RED, RFX_GREEN})
        EXPECT_FALSE(IsEffectOn(first, id)) << id;
    EXPECT_EQ(LoadEffectValue(first, FX_WHITE_BALANCE), 0);
}

} // namespace
