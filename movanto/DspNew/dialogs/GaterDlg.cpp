/*
 * Edits one gate pattern of 16 faders and 16 slice numbers, previews it and renders it into the
 * selected objects. The controls write straight into the pattern EditedGaterPattern returns; the
 * handlers that change it end in Changed, which publishes it to the preview and repaints the area.
 * That pattern outlives the dialog, so Cancel keeps the edits and merely skips the rendering. On
 * OK, OpenGaterDialog copies it to g_applied and calls the document service with kCommand, the
 * number under which RegisterStepGater installed the processing, so registration has to come
 * first.
 */
#include "DspNew/dialogs/GaterDlg.h"

#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "objects/ProcessedCopies.h"
#include "views/DocObjectServices.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace gater;

namespace {

CGATER* g_open = nullptr;    // GUI thread only
// Set by the first dialog that opens, so InitGaterPattern runs once and later dialogs show the
// last edits.
bool g_patternReady = false; // GUI thread only
// The processing callback has no pattern parameter, so it reads this copy, which has to be filled
// before the service is called.
GaterPattern g_applied;      // the pattern of the application under way; GUI thread only

// The 16 colours of the slices (red, green, blue).
const COLORREF kSliceColours[kLanes] = {
    RGB(192, 0, 0),   RGB(255, 0, 0),  RGB(255, 64, 0),  RGB(255, 128, 0), RGB(255, 192, 0), RGB(192, 192, 0),
    RGB(128, 192, 0), RGB(0, 192, 64), RGB(0, 192, 192), RGB(0, 160, 255), RGB(0, 128, 255), RGB(0, 64, 255),
    RGB(0, 0, 255),   RGB(0, 0, 192),  RGB(128, 0, 192), RGB(192, 0, 192)};

// A vertical fader shows 200 at its top: its position is 200 minus the trackbar's.
int32_t FaderOf(CWnd* dialog, int32_t lane) {
    // A vertical trackbar has its minimum at the top, so a thumb at position 50 means a level of
    // 150.
    return 200 - int32_t(dialog->SendDlgItemMessage(IDC_GATER_FADER + lane, TBM_GETPOS, 0, 0));
}

void SetFader(CWnd* dialog, int32_t lane, int32_t position) {
    // The same mirroring the other way round. TBM_SETPOS sends no scroll message, so this does not
    // come back through OnVScroll.
    dialog->SendDlgItemMessage(IDC_GATER_FADER + lane, TBM_SETPOS, TRUE, 200 - position);
}

bool ProcessWithAppliedPattern(ProjektInfo* copy, ProjektInfo* source, int32_t start, int32_t end) {
    return ApplyGaterToProject(copy, source, start, end, g_applied);
}

} // namespace

void RegisterGaterDialogTemplate() {
    // A template already registered is kept, so the constructor can call this for each dialog.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_STEP_GATER)))
        return;
    const DWORD push = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Gater";
    t.cx = 356;
    t.cy = 236;
    t.AddItem("Button", "Volume", push, IDC_GATER_VOLUME, 6, 4, 50, 14);
    t.AddItem("Button", "Filtre", push, IDC_GATER_FILTER, 60, 4, 50, 14);
    t.AddItem("Button", "Pas -", push, IDC_GATER_STEPS_DOWN, 122, 4, 30, 14);
    t.AddItem("Static", "16", WS_VISIBLE | SS_CENTER, IDC_GATER_STEPS, 154, 7, 24, 10);
    t.AddItem("Button", "Pas +", push, IDC_GATER_STEPS_UP, 180, 4, 30, 14);
    t.AddItem("Button", "Lecture", push, IDC_GATER_PREVIEW, 296, 4, 54, 14);
    t.AddItem("Static", "", WS_VISIBLE | SS_OWNERDRAW, IDC_GATER_AREA, 6, 22, 344, 40);
    for (int32_t i = 0; i < kLanes; ++i) {
        // Columns are 21 units apart and the controls 18 wide, which leaves a gap of 3; lane 15
        // runs from 321 to 339.
        const short x = short(6 + 21 * i);
        // Each control of a column has its base id plus the lane. The handlers get the lane back
        // by subtraction, so the ids of a group must stay consecutive.
        t.AddItem(TRACKBAR_CLASSA, "", WS_VISIBLE | WS_TABSTOP | TBS_VERT, IDC_GATER_FADER + i, x, 66, 18,
                  80);
        t.AddItem("Button", "+", push, IDC_GATER_SLICE_UP + i, x, 148, 18, 12);
        t.AddItem("Static", "", WS_VISIBLE | SS_CENTER, IDC_GATER_SLICE + i, x, 162, 18, 10);
        t.AddItem("Button", "-", push, IDC_GATER_SLICE_DOWN + i, x, 174, 18, 12);
    }
    t.AddItem("Button", "Niveaux aléatoires", push, IDC_GATER_RANDOM_LEVELS, 6, 192, 80, 14);
    t.AddItem("Button", "Niveaux à 100", push, IDC_GATER_RESET_LEVELS, 90, 192, 66, 14);
    t.AddItem("Button", "Ordre aléatoire", push, IDC_GATER_RANDOM_ORDER, 160, 192, 66, 14);
    t.AddItem("Button", "Ordre initial", push, IDC_GATER_RESET_ORDER, 230, 192, 58, 14);
    t.AddItem("Button", "Tout rétablir", push, IDC_GATER_RESET_ALL, 292, 192, 58, 14);
    t.AddItem("Button", "OK", push | BS_DEFPUSHBUTTON, IDOK, 236, 214, 54, 14);
    t.AddItem("Button", "Annuler", push, IDCANCEL, 296, 214, 54, 14);
    win32::RegisterDialogTemplate(IDD_STEP_GATER, t);
}

BEGIN_MESSAGE_MAP(CGATER, CWOXRuvi_BeautyDialog)
ON_WM_VSCROLL()
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CGATER::CGATER(ProjektInfo* arrangement, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_STEP_GATER, parent), m_arrangement(arrangement),
      m_object(arrangement ? FindFirstSelectedAudioObject(arrangement) : nullptr) {
    // Has to happen before DoModal, which creates the window from the template with this id.
    RegisterGaterDialogTemplate();
    g_open = this;
    m_brush.CreateSolidBrush(RGB(192, 192, 192));
    std::srand(unsigned(std::time(nullptr)));
}

CGATER::~CGATER() {
    if (g_open == this)
        g_open = nullptr;
}

BOOL CGATER::OnInitDialog() {
    const BOOL result = CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadDialogDescription("CGATER.ini", TRUE, "Bitmaps\\woxgui.4.0\\", TRUE))
        TraceLog("%s(%d) CGATER::OnInitDialog INFO no skin description, the plain look stays\n", "GaterDlg",
                 __LINE__);
    GaterPattern& p = EditedGaterPattern();
    if (!g_patternReady) {
        InitGaterPattern(&p);
        g_patternReady = true;
    }
    // A trackbar starts with the range 0 to 100 and limits positions to it. The range therefore
    // comes before ShowFaders: a level of 50 needs position 150.
    for (int32_t i = 0; i < kLanes; ++i)
        SendDlgItemMessage(IDC_GATER_FADER + i, TBM_SETRANGE, FALSE, MAKELPARAM(0, 200));
    ShowFaders();
    ShowSlices();
    ShowStepCount();
    CheckDlgButton(IDC_GATER_VOLUME, p.volumeMode ? BST_CHECKED : BST_UNCHECKED);
    // Gives the preview the pattern as shown, before any control has been touched.
    TheGaterPreview().Publish(p);
    return result;
}

void CGATER::OnDestroy() {
    // Only this dialog's own preview is cut off here; it was started with this window's handle and
    // must not outlast it.
    if (IsPreviewing())
        AbortPlayback();
    CWOXRuvi_BeautyDialog::OnDestroy();
}

void CGATER::ShowFaders() {
    for (int32_t i = 0; i < kLanes; ++i)
        SetFader(this, i, EditedGaterPattern().fader[i]);
}

void CGATER::ShowSlices() {
    for (int32_t i = 0; i < kLanes; ++i) {
        char text[16];
        // Slices are stored as 0 to 15 and shown as 1 to 16.
        std::snprintf(text, sizeof text, "%u", unsigned(EditedGaterPattern().slice[i] + 1));
        SetDlgItemText(IDC_GATER_SLICE + i, text);
    }
}

void CGATER::ShowStepCount() {
    char text[16];
    std::snprintf(text, sizeof text, "%hd", EditedGaterPattern().stepCount);
    SetDlgItemText(IDC_GATER_STEPS, text);
}

void CGATER::Changed() {
    TheGaterPreview().Publish(EditedGaterPattern());
    if (CWnd* area = GetDlgItem(IDC_GATER_AREA)) {
        CRect r;
        area->GetWindowRect(&r);
        // The control's rectangle comes in screen coordinates, while InvalidateRect wants the
        // dialog's. The dialog is invalidated because its own OnPaint draws the area.
        ScreenToClient(&r);
        InvalidateRect(&r, FALSE);
    }
}

void CGATER::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
    (void)code;
    (void)position;
    // Without a scroll bar the id is 0, which no fader has. For a fader the offset is the lane:
    // 665 - 663 gives lane 2.
    const int32_t id = bar ? bar->GetDlgCtrlID() : 0;
    if (id >= IDC_GATER_FADER && id < IDC_GATER_FADER + kLanes) {
        SetGaterFader(&EditedGaterPattern(), id - IDC_GATER_FADER, FaderOf(this, id - IDC_GATER_FADER));
        Changed();
    }
}

// Branches that edit the pattern run on to Changed at the end. The preview button and commands not
// handled here return earlier, as they leave the pattern alone.
BOOL CGATER::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int32_t id = LOWORD(wParam);
    GaterPattern& p = EditedGaterPattern();
    if (id == IDC_GATER_VOLUME || id == IDC_GATER_FILTER) {
        if (id == IDC_GATER_VOLUME)
            SetGaterVolumeMode(&p);
        else
            SetGaterFilterMode(&p);
        CheckDlgButton(IDC_GATER_VOLUME, p.volumeMode ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_GATER_FILTER, p.filterMode ? BST_CHECKED : BST_UNCHECKED);
    } else if (id >= IDC_GATER_SLICE_UP && id < IDC_GATER_SLICE_UP + kLanes) {
        int32_t& s = p.slice[id - IDC_GATER_SLICE_UP];
        // Wraps round at the top: slice 15, shown as 16, is followed by 0, shown as 1. The minus
        // button wraps the other way.
        s = s >= 15 ? 0 : s + 1;
        ShowSlices();
    } else if (id >= IDC_GATER_SLICE_DOWN && id < IDC_GATER_SLICE_DOWN + kLanes) {
        int32_t& s = p.slice[id - IDC_GATER_SLICE_DOWN];
        s = s <= 0 ? 15 : s - 1;
        ShowSlices();
    } else if (id == IDC_GATER_STEPS_UP || id == IDC_GATER_STEPS_DOWN) {
        p.stepCount = NextStepCount(p.stepCount, id == IDC_GATER_STEPS_UP);
        ShowStepCount();
        Invalidate(FALSE);
    } else if (id == IDC_GATER_RANDOM_LEVELS) {
        // rand() reaches 2^31 - 1 here: 0 .. 32767 is drawn as the levels' formula assumes.
        for (int32_t i = 0; i < kLanes; ++i)
            SetGaterFader(&p, i, (std::rand() & 32767) * 200 / 32767);
        ShowFaders();
    } else if (id == IDC_GATER_RESET_LEVELS || id == IDC_GATER_RESET_ALL) {
        // Resetting everything restores 16 steps and the initial order, then shares the level
        // reset below. The volume or filter mode stays as it is.
        if (id == IDC_GATER_RESET_ALL) {
            p.stepCount = 16;
            ShowStepCount();
            for (int32_t i = 0; i < kLanes; ++i)
                p.slice[i] = i;
            ShowSlices();
        }
        for (int32_t i = 0; i < kLanes; ++i)
            SetGaterFader(&p, i, 100);
        ShowFaders();
    } else if (id == IDC_GATER_RANDOM_ORDER) {
        // Each lane draws on its own, so the result is no permutation: a slice may come up several
        // times and another not at all.
        for (int32_t i = 0; i < kLanes; ++i)
            p.slice[i] = std::rand() % kLanes;
        ShowSlices();
    } else if (id == IDC_GATER_RESET_ORDER) {
        for (int32_t i = 0; i < kLanes; ++i)
            p.slice[i] = i;
        ShowSlices();
    } else if (id == IDC_GATER_PREVIEW) {
        TogglePreview();
        return TRUE;
    } else {
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
    Changed();
    return TRUE;
}

BOOL CGATER::PreTranslateMessage(MSG* msg) {
    // Taken before the dialog's keyboard handling, or Space would press whichever button has the
    // focus.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) {
        TogglePreview();
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

bool CGATER::IsPreviewing() const {
    // The kind alone does not say that anything is sounding, and the flag alone would also match
    // ordinary playback, so both are tested.
    return PlayUnits[0].pu_Kind == kPreviewKind && IsPlayingFlagSet();
}

void CGATER::TogglePreview() {
    // Any running playback is stopped, not just a preview, and nothing new starts until the next
    // press.
    if (IsPlaying(nullptr, 0) || IsPlayingFlagSet()) {
        AbortPlayback();
        return;
    }
    ProjektInfo* source = m_object ? m_object->ple_PI : nullptr;
    GaterPreviewSource s;
    if (!source || !ReadProjectValues16(source, &s.values, &s.channels)) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    s.sampleRate = source->pi_Periods > 0 ? source->pi_Periods : 44100;
    // The object's part is limited to its source: with 1000 source frames and an object from 200
    // to 1500, the origin is 200 and the range 800 frames.
    s.origin = std::clamp(m_object->ple_StartSample, 0, source->pi_Size);
    s.rangeFrames = std::max(0, std::min(source->pi_Size, m_object->ple_EndSample) - s.origin);
    s.limitFrames = s.rangeFrames;
    s.shiftBits = m_arrangement ? m_arrangement->pi_ShiftBits : 0;
    if (s.rangeFrames <= 0)
        return;
    // Read out now because s is moved into the preview below. The size counts two bytes a value:
    // 800 stereo frames make 3200 bytes.
    const int32_t ch = s.channels, rate = s.sampleRate, bytes = s.rangeFrames * ch * 2;
    // Pattern and source are handed over before playback starts. The start call gets no wave data,
    // only the kind FillGaterPreview is registered for.
    TheGaterPreview().Publish(EditedGaterPattern());
    TheGaterPreview().Prepare(std::move(s));
    if (m_arrangement)
        SetPlayModeWord(m_arrangement, GetPlayModeWord(m_arrangement) | 0x40u);
    StartWavePreview(nullptr, GetSafeHwnd(), kPreviewKind, ch, 16, nullptr, 0, rate, bytes, nullptr, nullptr);
}

void CGATER::OnPaint() {
    CPaintDC dc(this);
    CWnd* area = GetDlgItem(IDC_GATER_AREA);
    if (!area)
        return;
    CRect r;
    area->GetWindowRect(&r);
    ScreenToClient(&r);
    dc.FillRect(&r, &m_brush);
    // Step count / 16 blocks of 16 stripes in the slices' colours, the source's waveform over them.
    const GaterPattern& p = EditedGaterPattern();
    // Counts whole groups of 16 and draws at least one: 32 usable steps give 2 blocks and 32
    // stripes.
    const int32_t blocks = std::max(1, UsableStepCount(p) / kLanes);
    const int32_t stripes = blocks * kLanes;
    for (int32_t k = 0; k < stripes; ++k) {
        // The right edge uses the formula of the next stripe's left edge, so stripes meet without
        // gaps when the width does not divide evenly. At width 100 and 16 stripes the edges fall
        // at 0, 6, 12 and 18.
        CRect s(r.left + r.Width() * k / stripes, r.top + 2, r.left + r.Width() * (k + 1) / stripes,
                r.top + 8);
        CBrush b(kSliceColours[k % kLanes]);
        dc.FillRect(&s, &b);
    }
}

void OpenGaterDialog(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    // Playback is stopped both before the dialog opens and after it has gone, whichever way it was
    // closed.
    StopPlayback();
    INT_PTR result = IDCANCEL;
    bool hasObject = false;
    {
        // The constructor looks for the selected object, so the dialog is built first and shown
        // only if there is one. The inner scope destroys it before the rendering begins.
        CGATER dialog(arrangement, AfxGetMainWnd());
        hasObject = dialog.Object() != nullptr;
        if (hasObject)
            result = dialog.DoModal();
    }
    StopPlayback();
    if (!hasObject) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (result != IDOK)
        return;
    // The copies take the pattern as it stands now; later edits leave them as they are.
    g_applied = EditedGaterPattern();
    // The service is optional; while it is not set, OK renders nothing.
    if (const auto process = GetDocObjectServices().processSelectedObjects)
        process(arrangement, kCommand, 0.0);
}

void RegisterStepGater() {
    SetPreviewSource(kPreviewKind, &FillGaterPreview);
    SetObjectSampleProcessing(int32_t(kCommand), &ProcessWithAppliedPattern);
}
