// The BPM and bar wizard's dialog, its four pages and its opening on an object's source.
#include "DspNew/dialogs/BpmWizardDlg.h"

#include "DspNew/BeatMarkers.h"
#include "DspNew/BeatPreview.h"
#include "DspNew/BpmTools.h"
#include "DspNew/TempoEstimate.h"
#include "DspNew/dialogs/BpmOverlay.h"
#include "DspNew/dialogs/BpmWizardActions.h"

#include "DspNew/TempoModule.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/DocCommands.h"

#include <win32/dialog.h>

#include <afxcmn.h>
#include <afxwaitcursor.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

using namespace bpm;

namespace {

// The running wizard: GUI thread only.
CDlgBPMWizzard* g_wizard = nullptr;
// The hide-tips choice of this run of the program: GUI thread only.
bool g_tipsHidden = false;

// These four tables and the title and help tables below are parallel: slot i describes page i + 1.
// Pages are added in this order, so reordering one table alone would pair a page with another
// page's phase, title and help.
constexpr int kPages[4] = {IDD_BPM_PHASE1, IDD_BPM_PHASE2, IDD_BPM_PHASE4, IDD_BPM_PHASE5};
// Phase numbers have a gap: pages 1, 2, 3 and 4 are phases 0, 1, 3 and 4. Code that tests a phase
// must not use the page number, since page 3 is phase 3 but page 2 is phase 1.
constexpr int kPhases[4] = {0, 1, 3, 4};
constexpr UINT kTitles[4] = {1992, 1995, 1996, 1997};
const char* const kTitleTexts[4] = {"Phase 1 - Automatic analysis", "Phase 1 - Tempo & off beat correction",
                                    "Phase 2 - Set bar start", "Phase 3 - Manipulations"};
constexpr UINT kHelp[4] = {3374, 3376, 3380, 3382};
const char* const kHelpTexts[4] = {
    "The wizard analyses the object and finds its tempo.",
    "Choose another tempo or the off-beat when the analysis took the wrong one.",
    "Choose the beat on which the bar starts.",
    "Choose what the wizard does with the object.",
};

// Control ids of the frame dialog. The template below and the handlers share them, so a control is
// found and dispatched by the same constant.
enum : int {
    kPlaceholder = 2224,
    kTitle = 2225,
    kHelpText = 2226,
    kTips = 1067,
    kTipsTop = 1068,
    kHideTips = 1069,
    kToggleTips = 1093,
    kWaveView = 728,
    kPlay = 700,
    kStrip = 403,
    kTempoText = 1042,
    kMuted = 1043,
    kSplit = 1024,
    kAdapt = 1025,
    kFileInfo = 1023,
    kToBarStart = 1022,
    kToNext = 3188,
    kBack = 3187,
    kNext = 3186,
    kCancel = 3185,
};

// An empty resource string counts as missing and gives the fallback too. The fallback must not be
// null, because it goes into a std::string.
std::string Text(UINT id, const char* fallback) {
    const char* t = LoadResStringDefault(id, fallback);
    return t && *t ? t : fallback;
}

// The frame's template stands for the whole set: once it is registered, the page templates are
// taken to be there as well and nothing is built again.
void RegisterTemplates() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_BPM_WIZARD)))
        return;
    const DWORD push = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    // BS_RADIOBUTTON does not check itself on a click. The handlers must set the marks, which is
    // why they call CheckDlgButton or CheckRadioButton after a choice.
    const DWORD radio = WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Assistant BPM et mesures";
    t.cx = 400;
    t.cy = 300;
    t.AddItem("Static", "", WS_VISIBLE, kTitle, 8, 4, 384, 12);
    t.AddItem("Static", "", WS_VISIBLE, kHelpText, 8, 18, 384, 20);
    t.AddItem("Static", "", WS_VISIBLE | SS_OWNERDRAW, kWaveView, 8, 40, 384, 50);
    t.AddItem("Button", "Lecture", push, kPlay, 8, 94, 40, 14);
    t.AddItem("Static", "", WS_VISIBLE | SS_NOTIFY, kStrip, 52, 96, 200, 10);
    t.AddItem("Static", "", WS_VISIBLE, kTempoText, 256, 96, 80, 10);
    t.AddItem("Button", "Muet", check, kMuted, 340, 95, 52, 12);
    // Has no WS_VISIBLE, so it is never seen and just marks a place. A page of 384 by 98 units
    // laid at its corner ends at 112 + 98 = 210, above the action radios at 214.
    t.AddItem("Static", "", 0, kPlaceholder, 8, 112, 10, 10);
    t.AddItem("Button", "Diviser l'objet", radio, kSplit, 8, 214, 120, 12);
    t.AddItem("Button", "Adapter la vitesse", radio, kAdapt, 132, 214, 120, 12);
    t.AddItem("Button", "Informations de fichier seulement", radio, kFileInfo, 256, 214, 136, 12);
    t.AddItem("Button", "Début de mesure", push, kToBarStart, 8, 230, 80, 14);
    t.AddItem("Button", "Suivant", push, kToNext, 92, 230, 60, 14);
    t.AddItem("Button", "<< Retour", push, kBack, 200, 230, 60, 14);
    t.AddItem("Button", "Continuer >>", push | BS_DEFPUSHBUTTON, kNext, 264, 230, 64, 14);
    t.AddItem("Button", "Annuler", push, kCancel, 332, 230, 60, 14);
    // SetTipsVisible measures this line to learn how tall the window is without the tips, so what
    // belongs to the tips has to lie below it.
    t.AddItem("Static", "", WS_VISIBLE | SS_ETCHEDHORZ, kTipsTop, 4, 250, 392, 2);
    t.AddItem("Static", "", WS_VISIBLE, kTips, 8, 254, 300, 40);
    t.AddItem("Button", "Masquer les conseils", check, kHideTips, 312, 254, 80, 12);
    t.AddItem("Button", "<<", push, kToggleTips, 370, 270, 22, 14);
    win32::RegisterDialogTemplate(IDD_BPM_WIZARD, t);

    // Pages start without WS_VISIBLE and share one size; a page with controls beyond 98 units down
    // would have them cut off.
    auto page = [](int id) {
        win32::DialogTemplate p;
        p.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
        p.cx = 384;
        p.cy = 98;
        (void)id;
        return p;
    };
    win32::DialogTemplate p1 = page(IDD_BPM_PHASE1);
    p1.AddItem("Static", "L'analyse trouve le tempo, les temps et les mesures de l'objet.", WS_VISIBLE, 2860,
               4, 4, 370, 20);
    win32::RegisterDialogTemplate(IDD_BPM_PHASE1, p1);

    win32::DialogTemplate p2 = page(IDD_BPM_PHASE2);
    p2.AddItem("Static", "Tempo", WS_VISIBLE, -1, 4, 6, 40, 10);
    p2.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 2272, 48, 4, 80, 120);
    p2.AddItem("Static", "Contretemps", WS_VISIBLE, -1, 136, 6, 50, 10);
    p2.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 2273, 190, 4, 90, 80);
    p2.AddItem("Button", "x 2", push, 836, 48, 24, 36, 14);
    p2.AddItem("Button", "/ 2", push, 835, 88, 24, 36, 14);
    p2.AddItem("Button", "Rétablir l'analyse", push, 1051, 128, 24, 80, 14);
    p2.AddItem("Button", "Tap (T)", push, 699, 212, 24, 60, 14);
    p2.AddItem("Static", "", WS_VISIBLE, 5654, 4, 44, 370, 10);
    win32::RegisterDialogTemplate(IDD_BPM_PHASE2, p2);

    win32::DialogTemplate p4 = page(IDD_BPM_PHASE4);
    p4.AddItem("Static", "La mesure commence sur le temps :", WS_VISIBLE, -1, 4, 4, 200, 10);
    const char* const beats[4] = {"1", "2", "3", "4"};
    for (int i = 0; i < 4; ++i)
        p4.AddItem("Button", beats[i], radio | (i == 0 ? WS_GROUP : 0), 2227 + i, short(4 + 40 * i), 18, 36,
                   12);
    win32::RegisterDialogTemplate(IDD_BPM_PHASE4, p4);

    win32::DialogTemplate p5 = page(IDD_BPM_PHASE5);
    p5.AddItem("Static", "", WS_VISIBLE, 2259, 4, 2, 370, 10);
    // Controls for splitting and for adapting overlap on this page: 2265 and 2266 are both at
    // 4,16, 2273 and 2267 both at 4,30. UpdatePage shows one group at a time. Ids 2272 and 2273
    // are combo boxes on the tempo page and check boxes here, which works because they are looked
    // up in their own page window.
    p5.AddItem("Button", "Donner d'abord au film le tempo détecté", check, 2265, 4, 16, 220, 12);
    p5.AddItem("Button", "Laisser le premier morceau sélectionné", check, 2273, 4, 30, 220, 12);
    p5.AddItem("Button", "Donner au film le tempo détecté", check, 2266, 4, 16, 220, 12);
    p5.AddItem("Button", "Adapter l'objet au tempo du film", check, 2267, 4, 30, 220, 12);
    p5.AddItem("Button", "Étirer", radio | WS_GROUP, 2268, 16, 44, 80, 12);
    p5.AddItem("Button", "Rééchantillonner", radio, 2269, 100, 44, 80, 12);
    p5.AddItem("Button", "Mixer", radio | WS_DISABLED, 2270, 184, 44, 80, 12);
    p5.AddItem("Button", "Garder les mesures dans le fichier", check, 2272, 4, 60, 220, 12);
    p5.AddItem("Button", "Couleur 1", push, 2271, 240, 16, 60, 14);
    p5.AddItem("Button", "Couleur 2", push, 2260, 240, 34, 60, 14);
    win32::RegisterDialogTemplate(IDD_BPM_PHASE5, p5);
}

bool Checked(CWnd* w, int id) {
    return w->IsDlgButtonChecked(id) == BST_CHECKED;
}

// A hidden control is also disabled, whatever enable says, so it cannot take the focus or a
// keystroke while out of sight. An id without a control is skipped.
void ShowControl(CWnd* w, int id, bool show, bool enable = true) {
    if (CWnd* c = w->GetDlgItem(id)) {
        c->ShowWindow(show ? SW_SHOW : SW_HIDE);
        c->EnableWindow(show && enable);
    }
}

// ---- pages ----

class CDBWPage : public TStackedPageBeauty {
public:
    // The cast gives null when the parent is not the wizard, so the pages test m_wizard before
    // each use.
    CDBWPage(UINT id, CWnd* parent)
        : TStackedPageBeauty(id, parent), m_wizard(dynamic_cast<CDlgBPMWizzard*>(parent)) {}

protected:
    // Code 6 makes the wizard refresh its tempo text and wave view. It is sent, not posted, so
    // both are up to date when the call returns.
    void Changed() {
        if (m_wizard)
            m_wizard->SendMessage(WM_BPM_WIZARD, 6, 0);
    }
    CDlgBPMWizzard* m_wizard;
};

class CDBWPhase1 : public CDBWPage {
public:
    explicit CDBWPhase1(CWnd* parent) : CDBWPage(IDD_BPM_PHASE1, parent) {}
    // The message is posted so that the page change finishes before the long analysis begins. Code
    // 1 starts the preview, and starting the preview runs the analysis first. Coming back to this
    // page after a successful analysis starts nothing.
    void OnActivatePage() override {
        if (m_wizard && !Bpm().analysisDone)
            m_wizard->PostMessage(WM_BPM_WIZARD, 1, 0);
    }
};

class CDBWPhase2 : public CDBWPage {
public:
    explicit CDBWPhase2(CWnd* parent) : CDBWPage(IDD_BPM_PHASE2, parent) {}
    // The lists must be filled before UpdatePage, which selects entries in them by index.
    void OnActivatePage() override {
        FillTempoSets();
        FillPhases();
        UpdatePage(0);
    }
    void UpdatePage(int) override {
        int32_t i = 0, n = 0;
        // Without a current tempo set both buttons stay disabled. With false the double and half
        // calls serve here as a test of whether the change is possible; OnCommand passes true to
        // make it.
        const bool set = GetCurrentTempoSet(&i, &n) && n > 0;
        if (CWnd* c = GetDlgItem(836))
            c->EnableWindow(set && SelectDoubleTempo(false));
        if (CWnd* c = GetDlgItem(835))
            c->EnableWindow(set && SelectHalfTempo(false));
        SetDlgItemText(5654, Bpm().statusText.c_str());
        SelectCurrentTempoSet();
        SelectCurrentPhase();
    }

protected:
    CComboBox* Combo(int id) { return static_cast<CComboBox*>(GetDlgItem(id)); }
    // List index and tempo set index are the same number, and OnCommand hands the list's selection
    // straight to SelectTempoSet. Sorting the combo box or skipping a set would break that.
    void FillTempoSets() {
        CComboBox* c = Combo(2272);
        if (!c)
            return;
        c->ResetContent();
        const BpmAnalysisResult& r = Bpm().result;
        for (int32_t i = 0; i < r.setCount && i < kMaxSets; ++i) {
            char t[32];
            // Seven characters with three decimals keep the entries aligned: 128 becomes "128.000"
            // and 95.5 becomes " 95.500".
            std::snprintf(t, sizeof t, "%7.3f", r.sets[i].tempo);
            c->AddString(t);
        }
        c->EnableWindow(r.setCount > 0);
    }
    void SelectCurrentTempoSet() {
        CComboBox* c = Combo(2272);
        int32_t i = 0, n = 0;
        // An open list is left alone, so a refresh does not move the selection under the person's
        // hand. Without a current set the selection is cleared with -1.
        if (!c || c->GetDroppedState())
            return;
        c->SetCurSel(GetCurrentTempoSet(&i, &n) ? i : -1);
    }
    // Entry 0 is "None" and entry k is alternative k, so the list index is the phase index. With
    // two alternatives the list holds None, Alternative 1 and Alternative 2, and index 2 selects
    // the last. Without a tempo set the list stays empty.
    void FillPhases() {
        CComboBox* c = Combo(2273);
        if (!c)
            return;
        c->ResetContent();
        int32_t index = 0, count = 0;
        GetPhaseAlternative(&index, &count);
        int32_t set = 0, sets = 0;
        if (GetCurrentTempoSet(&set, &sets)) {
            c->AddString(Text(3624, "None").c_str());
            for (int32_t k = 1; k <= count; ++k) {
                char t[32];
                std::snprintf(t, sizeof t, "Alternative %d", k);
                c->AddString(t);
            }
        }
        c->EnableWindow(count > 0);
    }
    void SelectCurrentPhase() {
        CComboBox* c = Combo(2273);
        if (!c || c->GetDroppedState())
            return;
        int32_t index = 0, count = 0;
        GetPhaseAlternative(&index, &count);
        // An index beyond the list clears the selection; with an empty list even index 0 ends up
        // as -1.
        c->SetCurSel(index < c->GetCount() ? index : -1);
    }
    // The branches that handle a command fall through to the common refresh at the end, while an
    // unknown command returns early to the base class. Other notifications of the two combo boxes,
    // such as opening the list, also go to the base class.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == 2272 && code == CBN_SELCHANGE) {
            if (CComboBox* c = Combo(2272))
                SelectTempoSet(c->GetCurSel());
            // The phase alternatives belong to the chosen tempo set, so their list is rebuilt
            // whenever the set changes.
            FillPhases();
            SelectCurrentPhase();
        } else if (id == 2273 && code == CBN_SELCHANGE) {
            if (CComboBox* c = Combo(2273))
                SelectPhaseAlternative(c->GetCurSel());
        } else if (id == 836 || id == 835) {
            // The phase list is refilled after a change that succeeded; when the call refuses, the
            // page keeps its state.
            if (id == 836 ? SelectDoubleTempo(true) : SelectHalfTempo(true)) {
                FillPhases();
                UpdatePage(1);
            }
        } else if (id == 1051) {
            RestoreAnalysisResult();
            UpdatePage(1);
        } else if (id == 699) {
            if (m_wizard)
                m_wizard->Tap();
        } else {
            return CDBWPage::OnCommand(wParam, lParam);
        }
        if (m_wizard)
            m_wizard->UpdateTempoDisplay();
        Changed();
        return TRUE;
    }
};

class CDBWPhase4 : public CDBWPage {
public:
    explicit CDBWPhase4(CWnd* parent) : CDBWPage(IDD_BPM_PHASE4, parent) {}
    void OnActivatePage() override { UpdatePage(0); }
    // The marks come from the stored bar start, not from the click. A bar start outside 0 to 3
    // leaves the four radios unchecked.
    void UpdatePage(int) override {
        for (int i = 0; i < 4; ++i)
            CheckDlgButton(2227 + i, GetBarStartBeat() == i ? BST_CHECKED : BST_UNCHECKED);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        if (id >= 2227 && id <= 2230) {
            // A bar length of 0 means none is known yet, and 4 is taken. The ids run in beat order
            // from 2227, so a click on 2229 sets beat 2, the button labelled 3.
            const int beats = Bpm().beatsPerBar ? Bpm().beatsPerBar : 4;
            SetBarStartBeat(id - 2227, beats);
            UpdatePage(0);
            Changed();
            return TRUE;
        }
        return CDBWPage::OnCommand(wParam, lParam);
    }
};

class CDBWPhase5 : public CDBWPage {
public:
    explicit CDBWPhase5(CWnd* parent) : CDBWPage(IDD_BPM_PHASE5, parent) {}
    // The check boxes take their state from the action flags. The three variant radios ignore the
    // flags and start at 2268, and the next StorePageOptions writes that choice back.
    void OnPageCreated() override {
        for (const auto& [id, bit] : kOptions)
            if (id != 2268 && id != 2269 && id != 2270)
                CheckDlgButton(id, TestActionFlag(bit) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(2268, BST_CHECKED);
    }
    void OnActivatePage() override {
        UpdatePage(0);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    // Shows the controls of the chosen action, then copies the page's check marks into the action
    // flags. The handlers below rely on this: after a click they call UpdatePage, and that also
    // stores the option.
    void UpdatePage(int) override {
        const bool fileInfo = TestActionFlag(kActionFileInfo);
        const bool cuts = m_wizard && (m_wizard->CallerFlags() & 0x1u);
        if (TestActionFlag(kActionSplit)) {
            // The wave view is drawn with the two bar colours as soon as splitting is chosen, so
            // the person sees them before applying.
            Bpm().waveColour = Bpm().barColour1;
            Bpm().backgroundColour = Bpm().barColour2;
            SetDlgItemText(2259, Text(3386, "Split object").c_str());
            for (int id : {2265, 2273, 2272, 2271, 2260})
                ShowControl(this, id, true, id < 2271 || GetDocumentNeighbours().chooseColour);
            for (int id : {2266, 2267, 2268, 2269, 2270})
                ShowControl(this, id, false);
        } else if (TestActionFlag(kActionAdapt)) {
            SetDlgItemText(2259, Text(3387, "Adapt speed").c_str());
            for (int id : {2265, 2273, 2271, 2260})
                ShowControl(this, id, false);
            for (int id : {2266, 2267, 2272})
                ShowControl(this, id, true);
            // The variants matter when the object is adapted, so they can be used while 2267 is
            // checked. A click on 2267 comes back here through OnCommand and switches them.
            const bool variants = Checked(this, 2267);
            ShowControl(this, 2268, true, variants);
            ShowControl(this, 2269, true, variants);
            ShowControl(this, 2270, true, false); // the bounce waits for the mixdown of a range
        } else {
            SetDlgItemText(2259, fileInfo && !cuts ? Text(3388, "Only apply file information.").c_str() : "");
            for (int id : {2265, 2273, 2266, 2267, 2268, 2269, 2270, 2272, 2271, 2260})
                ShowControl(this, id, false);
        }
        // Runs for every action, and hidden controls count as well: their marks are read although
        // they cannot be seen, so an option survives a switch between the actions.
        StorePageOptions();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        // These radios do not check themselves. CheckRadioButton marks the clicked one and clears
        // the rest of 2268 to 2270, then UpdatePage stores the result in the flags.
        if (id == 2268 || id == 2269) {
            CheckRadioButton(2268, 2270, id);
            UpdatePage(0);
            return TRUE;
        }
        if (id == 2271 || id == 2260) {
            BpmWrapper& w = Bpm();
            // The chooser works on a copy, so the stored colours stay untouched when it is absent
            // or returns false. On success the bar colour and the matching view colour change
            // together.
            COLORREF c = id == 2271 ? w.barColour1 : w.barColour2;
            if (GetDocumentNeighbours().chooseColour && GetDocumentNeighbours().chooseColour(&c)) {
                if (id == 2271)
                    w.barColour1 = w.waveColour = c;
                else
                    w.barColour2 = w.backgroundColour = c;
                if (m_wizard)
                    m_wizard->Invalidate();
            }
            return TRUE;
        }
        // The check boxes toggle themselves before this command arrives, so UpdatePage already
        // reads the new state.
        for (const auto& [option, bit] : kOptions)
            if (option == id) {
                UpdatePage(0);
                return TRUE;
            }
        return CDBWPage::OnCommand(wParam, lParam);
    }

private:
    // Sets or clears the flag of every option from its check mark, with one exception: when the
    // caller passed flag 0x2, the flag of 2273 keeps the value set at opening, whatever the box
    // shows.
    void StorePageOptions() {
        const bool cutsFlag2 = m_wizard && (m_wizard->CallerFlags() & 0x2u);
        for (const auto& [id, bit] : kOptions) {
            if (id == 2273 && cutsFlag2)
                continue;
            if (Checked(this, id))
                SetActionFlag(bit);
            else
                ClearActionFlag(bit);
        }
    }
    // Pairs each control of the page with its action flag. Loading, storing and click handling all
    // go through this table, so a new option needs an entry here and its place in UpdatePage.
    static constexpr std::pair<int, uint32_t> kOptions[] = {
        {2265, kSplitTempoFirst}, {2266, kAdaptArrangementTempo}, {2267, kAdaptObjectTempo},
        {2268, kAdaptVariant1},   {2269, kAdaptVariant2},         {2270, kAdaptVariant3},
        {2272, kKeepMarkers},     {2273, kFirstPieceSelected}};
};

} // namespace

// ---- the wizard ----

// What the BPM tools' taps ask of the dialog: its timers and the preview.
class CDlgBPMWizzard::Host : public BpmHost {
public:
    // Keeps a plain pointer back to the wizard. That holds because the wizard owns this object and
    // creates it on first use in Tap or OnTimer.
    explicit Host(CDlgBPMWizzard* w) : m_w(w) {}
    bool EnginePlaying() override { return IsBeatPreviewPlaying(); }
    // Counted from the start of the previewed range, not of the source; OnTimer adds analysisStart
    // to get a source position.
    int32_t PlayPosition() override { return BeatPreviewPosition(); }
    // This is a toggle: called during playback it would stop the preview. EnginePlaying tells the
    // two cases apart.
    void StartPreview() override { m_w->ToggleWizardPreview(); }
    void SetTimer(int id, uint32_t ms) override { m_w->SetTimer(static_cast<UINT_PTR>(id), ms, nullptr); }
    void KillTimer(int id) override { m_w->KillTimer(static_cast<UINT_PTR>(id)); }

private:
    CDlgBPMWizzard* m_w;
};

BEGIN_MESSAGE_MAP(CDlgBPMWizzard, TStackedDialogBeauty)
ON_MESSAGE(WM_BPM_WIZARD, &CDlgBPMWizzard::OnWizardMessage)
ON_WM_CTLCOLOR()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CDlgBPMWizzard::CDlgBPMWizzard(ProjektInfo* project, CWnd* parent, uint32_t callerFlags)
    : TStackedDialogBeauty(kPlaceholder, IDD_BPM_WIZARD, parent), m_project(project),
      m_callerFlags(callerFlags) {
    // The templates have to be registered before DoModal, which creates the window from
    // IDD_BPM_WIZARD.
    RegisterTemplates();
    m_hideTips = g_tipsHidden;
}

// The brushes exist only after OnInitDialog, so both can still be null here. OnCtlColor lends them
// to Windows, which does not free them; the dialog has to.
CDlgBPMWizzard::~CDlgBPMWizzard() {
    if (m_locked)
        ::DeleteObject(m_locked);
    if (m_unlocked)
        ::DeleteObject(m_unlocked);
}

TStackedPageBeauty* CDlgBPMWizzard::CreatePage(UINT id) {
    switch (id) {
    case IDD_BPM_PHASE1:
        return new CDBWPhase1(this);
    case IDD_BPM_PHASE2:
        return new CDBWPhase2(this);
    case IDD_BPM_PHASE4:
        return new CDBWPhase4(this);
    case IDD_BPM_PHASE5:
        return new CDBWPhase5(this);
    default:
        return nullptr;
    }
}

BOOL CDlgBPMWizzard::OnInitDialog() {
    TStackedDialogBeauty::OnInitDialog();
    m_locked = ::CreateSolidBrush(RGB(0, 255, 0));
    m_unlocked = ::CreateSolidBrush(RGB(255, 0, 0));
    // Cleared before the pages exist, because the first page starts an analysis on activation when
    // this is false.
    Bpm().analysisDone = false;
    Bpm().result.previewStopped = 0;
    // Marker mode needs both the caller's request and at least one beat marker in the source. It
    // goes straight to the last page without an analysis, and the existing markers take the
    // analysis's place when the buttons are enabled.
    m_markerMode = TestActionFlag(kUseMarkers) && CountDspBeatMarkers(m_project) > 0;
    m_status.SubclassDlgItem(kStrip, this);
    LOGFONTA font{};
    font.lfHeight = -12;
    font.lfQuality = ANTIALIASED_QUALITY;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "MS Sans Serif");
    if (m_font.CreateFontIndirect(&font))
        m_status.SetTextFont(&m_font);
    m_status.SetStatusText("");
    // Without the click-volume fader the clicks play at full gain.
    SetClickGain(1.0f);
    SetClicksMuted(false);
    CheckDlgButton(kMuted, AreClicksMuted() ? BST_CHECKED : BST_UNCHECKED);
    // The order of adding gives the page numbers, on which WizardPhase and Back rely.
    for (int id : kPages)
        AddPage(static_cast<UINT>(id));
    CheckDlgButton(kHideTips, m_hideTips ? BST_CHECKED : BST_UNCHECKED);
    CenterWindow();
    if (m_markerMode) {
        GoToPhase(4);
        // Makes Back return to the first page after this jump: on page 4, 1 is less than 4 - 1, so
        // Back shows page 1 and not page 3.
        m_jumpBack = 1;
    } else {
        ShowFirstPage();
    }
    // Forced, because m_hideTips already holds the wanted state and the call would otherwise
    // return without sizing the window.
    SetTipsVisible(!m_hideTips, true);
    // ChooseAction accepts splitting and adapting on the last page alone. When markers were asked
    // for but the source has none, the wizard is on its first page and this call sets no action.
    if (TestActionFlag(kUseMarkers))
        ChooseAction(kSplit);
    else if (TestActionFlag(kActionAdapt))
        ChooseAction(kAdapt);
    else
        ChooseAction(kFileInfo);
    return TRUE;
}

// Gives -1 when no page or an unknown one is active; callers compare with phase numbers, so -1
// matches nothing.
int CDlgBPMWizzard::WizardPhase() const {
    const int n = GetActivePageNumber();
    return n >= 1 && n <= 4 ? kPhases[n - 1] : -1;
}

// A phase without a page, such as 2, leaves the current page as it is.
void CDlgBPMWizzard::GoToPhase(int phase) {
    for (int i = 0; i < 4; ++i)
        if (kPhases[i] == phase)
            ShowPage(static_cast<UINT>(kPages[i]));
}

// Clears the taps, analyses the project with the progress strip set to 0 to 100 and publishes the
// result. On failure analysisDone is not set, so Continue stays disabled. The controls and the
// wave view are refreshed either way.
bool CDlgBPMWizzard::RunWizardAnalysis() {
    CWaitCursor wait;
    BpmAnalysisResult& r = Bpm().result;
    r.taps[0] = r.taps[1] = r.taps[2] = r.taps[3] = 0;
    r.previewStopped = 0;
    m_status.SetRange(0, 100);
    m_status.SetStatusText(Text(3495, "Analysing...").c_str());
    const bool ok = AnalyseTempoForWizard(m_project, &r, 1);
    m_status.Reset();
    if (ok) {
        Bpm().analysisDone = true;
        // A result with a status other than 0 is reported as tempo 0, even if the analysis left a
        // number in the field.
        SetAnalysisStatusText(beats::TempoStatusLine(r.status == 0 ? r.tempo : 0.0f, 0, 0.0f));
        // Copied while the result is fresh, before the tempo page can change the tempo or the
        // phase.
        Bpm().saved = r;
        PublishChoices();
    }
    UpdateWizardControls();
    UpdateTempoDisplay();
    RedrawBpmView();
    return ok;
}

void CDlgBPMWizzard::UpdateWizardControls() {
    const int phase = WizardPhase();
    int slot = -1;
    // Turns the phase back into a table index. Without an active page the slot stays -1, and title
    // and help are emptied.
    for (int i = 0; i < 4; ++i)
        if (kPhases[i] == phase)
            slot = i;
    SetDlgItemText(kTitle, slot < 0 ? "" : Text(kTitles[slot], kTitleTexts[slot]).c_str());
    std::string help;
    if (slot >= 0) {
        // The help is made of two consecutive strings, for the first page 3374 and 3375. With
        // caller flag 0x1 one line is shown, and the last page takes string 3972 in place of 3382.
        // The second line has no fallback, so a missing one adds nothing, and the text "END" stops
        // the loop.
        const UINT id = phase == 4 && (m_callerFlags & 0x1u) ? 3972 : kHelp[slot];
        const int lines = (m_callerFlags & 0x1u) ? 1 : 2;
        for (int k = 0; k < lines; ++k) {
            const std::string line = Text(id + k, k == 0 ? kHelpTexts[slot] : "");
            if (line == "END")
                break;
            if (!line.empty())
                help += line + "\n";
        }
    }
    SetDlgItemText(kHelpText, help.c_str());
    UpdateWizardButtons();
}

// Derives the state of all navigation controls from the phase, the action flags and the analysis,
// and keeps no state of its own. It can be called at any time and must be called after one of
// these changes.
void CDlgBPMWizzard::UpdateWizardButtons() {
    const int phase = WizardPhase();
    const bool locked = TestActionFlag(kLocked);
    const bool done = Bpm().analysisDone;
    // With caller flag 0x1 the action radios stay hidden even on the last page.
    const bool actions = phase == 4 && !(m_callerFlags & 0x1u);
    const std::pair<int, uint32_t> radios[] = {
        {kSplit, kActionSplit}, {kAdapt, kActionAdapt}, {kFileInfo, kActionFileInfo}};
    for (const auto& [id, bit] : radios) {
        ShowControl(this, id, actions);
        CheckDlgButton(id, TestActionFlag(bit) ? BST_CHECKED : BST_UNCHECKED);
    }
    // The two shortcuts past the tempo page appear on the first page and need an analysis that is
    // done and has kLocked set.
    ShowControl(this, kToBarStart, phase == 0, done && locked);
    ShowControl(this, kToNext, phase == 0, done && locked);
    SetDlgItemText(kBack, ("<< " + Text(1632, "Retour")).c_str());
    if (CWnd* b = GetDlgItem(kBack))
        b->EnableWindow(GetActivePageNumber() > 1);
    CWnd* next = GetDlgItem(kNext);
    if (phase == 4) {
        SetDlgItemText(kNext, Text(1634, "Appliquer").c_str());
        const bool chosen =
            TestActionFlag(kActionSplit) || TestActionFlag(kActionAdapt) || TestActionFlag(kActionFileInfo);
        // Applying needs a chosen action plus either a locked analysis or marker mode, in which no
        // analysis has run.
        if (next)
            next->EnableWindow(chosen && ((done && locked) || m_markerMode));
    } else {
        SetDlgItemText(kNext, (Text(1633, "Continuer") + " >>").c_str());
        if (next)
            next->EnableWindow(done);
    }
    SetDlgItemText(kCancel, Text(1506, "Annuler").c_str());
}

// Shows the wizard's tempo once an analysis is done. On the last page the project's stored tempo
// stands in, which is what marker mode displays. Otherwise the field is empty.
void CDlgBPMWizzard::UpdateTempoDisplay() {
    char text[32] = "";
    const double t = GetWizardTempo();
    if (Bpm().analysisDone && t > 0)
        std::snprintf(text, sizeof text, "%7.3f BPM", t);
    else if (WizardPhase() == 4 && m_project && m_project->pi_BPM > 0)
        std::snprintf(text, sizeof text, "%7.3f BPM", m_project->pi_BPM);
    SetDlgItemText(kTempoText, text);
    if (WizardPhase() == 1)
        UpdatePageEntry(GetActivePage(), 1);
    // The field's colour depends on more than its text, so it is repainted even when the text
    // stays the same; the repaint asks OnCtlColor for the brush again.
    if (CWnd* c = GetDlgItem(kTempoText))
        c->Invalidate();
}

void CDlgBPMWizzard::RefreshWizardPage(bool updatePage) {
    UpdateTempoDisplay();
    if (updatePage)
        UpdatePageEntry(GetActivePage(), 1);
    UpdateWizardButtons();
}

bool CDlgBPMWizzard::SetTipsVisible(bool show, bool force) {
    CRect w;
    GetWindowRect(&w);
    // Both heights are measured once, on the first call, while the window still has its full size.
    // If the window's top is at 100 and the separator at 520, the short height is 420. A later
    // measurement could take the shortened window for the full one.
    if (m_fullHeight < 0) {
        m_fullHeight = w.Height();
        CRect top;
        if (CWnd* c = GetDlgItem(kTipsTop)) {
            c->GetWindowRect(&top);
            m_shortHeight = top.top - w.top;
        } else {
            m_shortHeight = m_fullHeight;
        }
    }
    // The state is already the wanted one; force gets past this for the first sizing.
    if (show == !m_hideTips && !force)
        return false;
    m_hideTips = !show;
    g_tipsHidden = m_hideTips;
    CheckDlgButton(kHideTips, m_hideTips ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(kToggleTips, m_hideTips ? ">>" : "<<");
    SetWindowPos(nullptr, 0, 0, w.Width(), show ? m_fullHeight : m_shortHeight, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    return true;
}

// Keeps the three action flags exclusive: setting one clears the other two. Splitting and adapting
// are ignored before the last page, file information is accepted on any page. The refresh runs
// even when nothing changed, because the radios get their marks from the flags.
void CDlgBPMWizzard::ChooseAction(int radio) {
    if (radio == kSplit && IsLastPhase()) {
        SetActionFlag(kActionSplit);
        ClearActionFlag(kActionFileInfo | kActionAdapt);
    } else if (radio == kAdapt && IsLastPhase()) {
        SetActionFlag(kActionAdapt);
        ClearActionFlag(kActionFileInfo | kActionSplit);
    } else if (radio == kFileInfo) {
        if (!TestActionFlag(kActionFileInfo))
            SetActionFlag(kActionFileInfo);
        ClearActionFlag(kActionSplit | kActionAdapt);
    }
    RefreshWizardPage(true);
}

// Invalidates without erasing the background, which avoids flicker at the preview's pace.
// UpdateWindow paints at once through OnDrawItem and does not wait for the message queue.
void CDlgBPMWizzard::RedrawBpmView() {
    if (CWnd* place = GetDlgItem(kWaveView)) {
        place->Invalidate(FALSE);
        place->UpdateWindow();
    }
}

void CDlgBPMWizzard::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (id != kWaveView || !item || !m_project) {
        TStackedDialogBeauty::OnDrawItem(id, item);
        return;
    }
    m_view.rect = item->rcItem;
    // An empty range means that the view has not been placed yet. It begins at the analysed range
    // and is at least one sample wide.
    if (m_view.visibleEnd <= m_view.visibleStart) {
        m_view.visibleStart = Bpm().result.analysisStart;
        m_view.visibleEnd = m_view.visibleStart + std::max(1, Bpm().viewWindowLength);
    }
    FollowPreviewCursor(&m_view, std::max(1, Bpm().viewWindowLength));
    DrawBpmOverlay(item->hDC, m_project, m_view);
}

void CDlgBPMWizzard::Tap() {
    if (!m_host)
        m_host = std::make_unique<Host>(this);
    TapBeatAt(m_host.get(), ::GetTickCount());
}

// Starts or stops the preview. In both directions the timers and the tap state are reset first and
// the tap positions dropped, so taps from one run never mix with those of the next.
void CDlgBPMWizzard::ToggleWizardPreview() {
    for (UINT_PTR id : {100, 101, 102})
        KillTimer(id);
    Bpm().tapState = -1;
    if (IsBeatPreviewPlaying()) {
        StopBeatPreview();
        Bpm().cursor = Bpm().result.analysisStart;
        m_status.Reset();
        Bpm().tapPositions.clear();
        UpdateWizardControls();
        return;
    }
    // The first start brings the analysis with it, so the space bar or the play button works
    // without a separate step.
    if (!Bpm().analysisDone)
        RunWizardAnalysis();
    const int phase = WizardPhase();
    SetBarEmphasis(phase == 3 || phase == 4);
    const BpmAnalysisResult& r = Bpm().result;
    // The timer comes first because the preview is fed from it; if no timer can be had, no preview
    // is started. If the preview fails to start, the timer is removed again below.
    if (SetTimer(102, 15, nullptr) &&
        StartBeatPreview(m_project, r.analysisStart, r.analysisEnd, GetSafeHwnd())) {
        const int32_t rate = std::max(1, m_project->pi_Periods);
        // Whole seconds of the analysed range: 125 s shows as 02:05. The rate is raised to at
        // least 1, so the division cannot fail.
        const int32_t seconds = (r.analysisEnd - r.analysisStart) / rate;
        char text[96];
        std::snprintf(text, sizeof text, "%s - %02d:%02d", Text(1750, "Lecture").c_str(), seconds / 60,
                      seconds % 60);
        m_status.SetRange(r.analysisStart, r.analysisEnd);
        m_status.SetStatusText(text);
        m_status.SetPos(r.analysisStart, -1);
        m_ticks = 0;
    } else {
        KillTimer(102);
    }
    Bpm().tapPositions.clear();
    UpdateWizardControls();
}

// The check is needed because ToggleWizardPreview would start a stopped preview.
void CDlgBPMWizzard::StopWizardPreview() {
    if (IsBeatPreviewPlaying())
        ToggleWizardPreview();
}

void CDlgBPMWizzard::OnTimer(UINT_PTR id) {
    if (id == 102) {
        // The preview ended by itself, so the timer removes itself and clears the strip.
        if (!IsBeatPreviewPlaying()) {
            KillTimer(102);
            m_status.Reset();
            return;
        }
        FeedBeatPreview();
        Bpm().cursor = BeatPreviewPosition() + Bpm().result.analysisStart;
        // The timer asks for 15 ms, but drawing is slower on purpose: the strip moves on every
        // tenth tick, about 150 ms, and the wave view on every second, about 30 ms. Feeding
        // happens on every tick.
        if (++m_ticks % 10 == 0)
            m_status.SetPos(Bpm().cursor, -1);
        if (m_ticks % 2 == 0)
            RedrawBpmView();
        return;
    }
    // The tap timers are handled by the BPM tools. The host is created here too, in case none
    // exists yet.
    if (id == 100 || id == 101 || id == 103) {
        if (!m_host)
            m_host = std::make_unique<Host>(this);
        HandleTapTimer(m_host.get(), static_cast<int>(id));
    }
}

void CDlgBPMWizzard::Next() {
    if (IsLastPhase()) {
        Apply();
        return;
    }
    // Remembers the page being left, before the page changes, so that Back can tell a single step
    // from a jump.
    m_jumpBack = GetActivePageNumber();
    ShowNextPage();
    // The last page is for choosing actions, so playback ends on arrival.
    if (GetActivePageNumber() == 4)
        StopWizardPreview();
}

// Goes back to where the last jump started, or one page when there was none. After the shortcut
// from page 1 to page 4, m_jumpBack is 1, less than 3, so page 1 is shown. After a step from page
// 2 to page 3 it is 2, not less than 2, so the previous page is shown.
void CDlgBPMWizzard::Back() {
    const int n = GetActivePageNumber();
    if (m_jumpBack < n - 1) {
        const int j = m_jumpBack;
        m_jumpBack = n;
        if (j >= 1 && j <= 4)
            ShowPage(static_cast<UINT>(kPages[j - 1]));
        else
            ShowPage(static_cast<UINT>(kPages[3]));
    } else {
        m_jumpBack = n;
        ShowPreviousPage();
    }
}

// Stores the analysis where the options ask for it, hands the tempo to the actions, runs them and
// closes with IDOK. The preview is stopped first, before the project and the arrangement are
// changed.
void CDlgBPMWizzard::Apply() {
    StopWizardPreview();
    if (TestActionFlag(kLocked)) {
        // File information stores the analysis without further conditions; splitting and adapting
        // store it when the markers are to be kept. Without a locked analysis nothing is stored.
        if (TestActionFlag(kActionFileInfo) ||
            ((TestActionFlag(kActionSplit) || TestActionFlag(kActionAdapt)) &&
             TestActionFlag(kKeepMarkers))) {
            StoreAnalysisInProject(m_project);
        } else if (TestActionFlag(kEscapeKeepsWizard) && !HasDspBeatMarkers(m_project, 1)) {
            SetActionFlag(kMarkersForActionsOnly);
            StoreAnalysisInProject(m_project);
        }
    }
    // With the flag cleared, this call resets it and leaves the dialog open without running the
    // actions. The next Apply goes on from here.
    if (!GetContinueFlag()) {
        SetContinueFlag(true);
        return;
    }
    // The actions read the tempo from the shared state, so it has to be set before they are
    // called.
    Bpm().tempoToApply = GetWizardTempo();
    if (!TestActionFlag(kNoArrangement))
        ApplyWizardActions(Bpm().analysedObject, Bpm().targetArrangement);
    EndDialog(IDOK);
}

// Called for hiding as well as showing; the work is done once the new page is there. Bars are
// emphasised on the bar start page and the last page.
void CDlgBPMWizzard::OnPageChanged(UINT, bool shown) {
    if (!shown)
        return;
    const int phase = WizardPhase();
    SetBarEmphasis(phase == 3 || phase == 4);
    PlacePageAfter(GetActivePage(), GetDlgItem(kPlay));
    UpdateWizardControls();
    RefreshWizardPage(true);
}

// Commands that change the page leave the switch by break and redraw the whole dialog at the end.
// The others return at once, having refreshed what they changed.
BOOL CDlgBPMWizzard::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    switch (id) {
    case kNext:
        Next();
        break;
    case kBack:
        Back();
        break;
    case kCancel:
        // OnCancel does nothing while this flag is set, so the button has to clear it first.
        // Escape goes to OnCancel directly and is held back by it.
        ClearActionFlag(kEscapeKeepsWizard);
        OnCancel();
        return TRUE;
    case kToBarStart:
    case kToNext:
        // Set before the jump, so that Back returns here and not to the tempo page that was passed
        // over.
        m_jumpBack = GetActivePageNumber();
        GoToPhase(3);
        // Goes through the bar start page to the last page, so both page changes are reported.
        if (id == kToNext)
            ShowNextPage();
        break;
    case kSplit:
    case kAdapt:
    case kFileInfo:
        ChooseAction(id);
        return TRUE;
    case kPlay:
        ToggleWizardPreview();
        return TRUE;
    case kMuted:
        SetClicksMuted(IsDlgButtonChecked(kMuted) == BST_CHECKED);
        return TRUE;
    case kHideTips:
        SetTipsVisible(false, false);
        return TRUE;
    case kToggleTips:
        // Passing the current hidden state as the wanted visibility flips it: hidden tips are
        // shown, visible ones hidden.
        SetTipsVisible(m_hideTips, false);
        return TRUE;
    default:
        return TStackedDialogBeauty::OnCommand(wParam, lParam);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return TRUE;
}

// Keys are looked at here before the focused control or the dialog's own key handling gets them.
// Otherwise the space bar would press the focused button.
BOOL CDlgBPMWizzard::PreTranslateMessage(MSG* msg) {
    if (HandleWizardKey(msg))
        return TRUE;
    return TStackedDialogBeauty::PreTranslateMessage(msg);
}

bool CDlgBPMWizzard::HandleWizardKey(const MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) {
        ToggleWizardPreview();
        return true;
    }
    // The first Escape during playback just stops the preview. When nothing plays, the key goes on
    // to the dialog and can cancel it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && IsBeatPreviewPlaying()) {
        ToggleWizardPreview();
        return true;
    }
    if (msg->message == WM_CHAR) {
        const int c = static_cast<int>(msg->wParam);
        const int phase = WizardPhase();
        // On the tempo page T taps at any time, on the bar start page as long as no tap positions
        // are stored.
        if ((c == 'T' || c == 't') && (phase == 1 || (phase == 3 && Bpm().tapPositions.empty())))
            Tap();
        // Letters, digits and white space are swallowed whether or not they did something, so they
        // do not reach the controls, for example as a search in a combo box.
        return std::isalnum(c) || std::isspace(c);
    }
    return false;
}

// Code 1 starts the preview and is ignored while it plays, code 2 stops it, code 6 refreshes tempo
// text and wave view after a change on a page.
LRESULT CDlgBPMWizzard::OnWizardMessage(WPARAM code, LPARAM) {
    if (code == 1 && !IsBeatPreviewPlaying())
        ToggleWizardPreview();
    else if (code == 2)
        StopWizardPreview();
    else if (code == 6) {
        UpdateTempoDisplay();
        RedrawBpmView();
    }
    return 0;
}

HBRUSH CDlgBPMWizzard::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    if (wnd && wnd->GetDlgCtrlID() == kTempoText) {
        // Green stands for a tempo that can be applied: a finished, locked analysis, or marker
        // mode on the last page. The text is drawn transparent so that the brush shows behind it.
        const bool green = (Bpm().analysisDone && TestActionFlag(kLocked)) || (IsLastPhase() && m_markerMode);
        dc->SetBkMode(TRANSPARENT);
        return green ? m_locked : m_unlocked;
    }
    return TStackedDialogBeauty::OnCtlColor(dc, wnd, kind);
}

// Does not call the base class, which would close the dialog. Before the last page IDOK has no
// effect, and on it Apply decides about closing.
void CDlgBPMWizzard::OnOK() {
    if (IsLastPhase())
        Apply();
}

// Clears splitting and adapting so that no chosen action outlives a cancelled wizard. While
// kEscapeKeepsWizard is set the call is refused, and the ways out that must work clear the flag
// first.
void CDlgBPMWizzard::OnCancel() {
    if (TestActionFlag(kEscapeKeepsWizard))
        return;
    ClearActionFlag(kActionSplit | kActionAdapt);
    StopWizardPreview();
    EndDialog(IDCANCEL);
}

// The page windows still exist at this point, since Windows destroys children after the parent's
// WM_DESTROY. They are hidden and removed before the base class cleans up.
void CDlgBPMWizzard::OnDestroy() {
    HideActivePage();
    for (int id : kPages)
        RemovePage(FindPage(static_cast<UINT>(id)));
    TStackedDialogBeauty::OnDestroy();
}

void CDlgBPMWizzard::OnClose() {
    ClearActionFlag(kEscapeKeepsWizard);
    StopWizardPreview();
    OnCancel();
}

// ---- opening ----

namespace bpm {

// Null except while OpenBPMWizard is running the dialog.
CDlgBPMWizzard* ActiveWizard() {
    return g_wizard;
}

// Prepares the shared BPM state, runs the wizard modally and returns the chosen tempo. The result
// is 0 on cancel and in every case where the wizard does not open: no project, no sample or rate,
// not 16 bits, or a length outside the range.
float OpenBPMWizzard(ProjektInfo* project, ProjektInfo* arrangement, bool useMarkers, uint32_t callerFlags) {
    if (!project)
        return 0.0f;
    SampleInfo* first = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    if (project->pi_Periods <= 0 || !first) {
        ClearAnalysisResult();
        return 0.0f;
    }
    if (first->si_Bits != 16) {
        ShowMessageByID(1942, MB_ICONEXCLAMATION);
        return 0.0f;
    }
    PlayListEntry* object = arrangement ? GetCurrentObject(arrangement) : nullptr;
    // The reset comes before the fields are filled; later it would wipe them.
    ResetBpmWrapper();
    BpmWrapper& w = Bpm();
    w.targetArrangement = arrangement;
    w.analysedObject = object;
    w.project = project;
    ClearActionFlag(kUseMarkers | kNoArrangement);
    if (arrangement) {
        if (useMarkers)
            SetActionFlag(kUseMarkers);
    } else {
        SetActionFlag(kNoArrangement);
    }
    // An arrangement in which no object has a tempo yet, or no arrangement at all, gets the
    // options that give it the detected tempo. Otherwise its tempo is kept and the object is
    // adapted to it.
    if (!arrangement || CountObjectsWithTempo(arrangement) < 1)
        SetActionFlag(kSplitTempoFirst | kAdaptArrangementTempo);
    else
        ClearActionFlag(kSplitTempoFirst | kAdaptArrangementTempo);
    if (!TestActionFlag(kAdaptArrangementTempo))
        SetActionFlag(kAdaptObjectTempo);
    SetActionFlag(kKeepMarkers);
    ClearActionFlag(kActionSplit | kActionAdapt | kActionFileInfo);
    if (callerFlags & 0x2u)
        SetActionFlag(kFirstPieceSelected);
    StopPlayback();
    // The analysed range: the object's part of its source, else the whole project.
    int32_t start = 0, end = project->pi_Size;
    // The object's range counts when the object plays this very project. It is clamped to the
    // source, and the end never lies before the start: 200000 to 1200000 in a source of 1000000
    // samples becomes 200000 to 1000000.
    if (object && object->ple_PI == project) {
        start = std::clamp(object->ple_StartSample, 0, project->pi_Size);
        end = std::clamp(object->ple_EndSample, start, project->pi_Size);
    }
    const int32_t seconds = (end - start) / project->pi_Periods;
    // Above 15 whole seconds the view shows a moving window of 7 s, at 44100 Hz 308700 samples;
    // shorter ranges show the whole source.
    w.viewWindowLength = seconds > 15 ? 7 * project->pi_Periods : project->pi_Size;
    // Caller flag 0x4 skips the length check. A refusal shows a message when there is an object
    // and is silent otherwise.
    if (!(callerFlags & 0x4u) && !WizardLengthAccepted(end - start, project->pi_Periods)) {
        if (object) {
            char text[256];
            std::snprintf(
                text, sizeof text,
                Text(2123, "File length is out of handled range of %d seconds to %d minutes.").c_str(), 15,
                10);
            ShowMessage(text, MB_ICONEXCLAMATION);
        }
        ClearAnalysisResult();
        return 0.0f;
    }
    // Has to come before the range is written, because analysisStart and analysisEnd are part of
    // the result being cleared.
    ClearAnalysisResult();
    w.result.analysisStart = start;
    w.result.analysisEnd = end;
    w.startMarker = start;
    w.endMarker = end;
    w.gridRate = project->pi_Periods;
    float tempo = 0.0f;
    {
        // The block ends the dialog's life before the analysis buffers are freed below. The global
        // pointer is valid just for the duration of DoModal.
        CDlgBPMWizzard dialog(project, AfxGetMainWnd(), callerFlags);
        g_wizard = &dialog;
        const INT_PTR r = dialog.DoModal();
        g_wizard = nullptr;
        // Read here because the result it comes from is cleared before the function returns.
        if (r == IDOK)
            tempo = static_cast<float>(GetWizardTempo());
    }
    SetOfflineBusy(false);
    // Put back to true so that a cleared flag does not hold up the next wizard's Apply.
    SetContinueFlag(true);
    tempo::FreeAnalysisBuffers();
    // The arrangement counts as changed when a tempo was confirmed and no object was created for
    // the wizard.
    if (tempo != 0.0f && arrangement && !w.createdObject)
        IncProjektChangeCount(arrangement);
    if (CWnd* main = AfxGetMainWnd()) {
        main->Invalidate();
        main->UpdateWindow();
    }
    ClearAnalysisResult();
    w.project = nullptr;
    return tempo;
}

} // namespace bpm
