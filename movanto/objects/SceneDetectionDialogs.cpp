/*
 * Runs the modal scene detection dialog for one timeline object: it finds scene changes in the
 * object's source video, lists them, shows the frames on both sides of each and cuts the object
 * there. The scenes live as markers in the source's list, and the list view is rebuilt from those
 * that pass the current sensitivity. Opening goes through RunSceneRecognitionDialog, which admits
 * one dialog at a time and resets the sensitivity afterwards. During a search the engine calls
 * back into the dialog, which shows progress, pumps messages and reports a cancel. Range ends and
 * marker positions are source samples, converted from or to timeline positions where the
 * arrangement is involved.
 */
#include "objects/SceneDetectionDialogs.h"

#include "RuViCore/CoreLists.h"
#include "frames/PreviewGeometry.h"
#include "Formate/import/DvRecordingDate.h"
#include "Formate/import/FrameFetch.h"
#include "core/AppServices.h"
#include "core/MessageDrain.h"
#include "model/ArrangerRows.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectOperations.h"
#include "project/TakeFiles.h"
#include "video/SampleGeometry.h"

#include "WOXUniButton.h"

#include <win32/dialog.h>

#include <win32/commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr char kSkinFile[] = "CSceneRecognitionDialog.ini";
constexpr char kQuestionSkinFile[] = "CSceneFourReq.ini";
// The largest picture, in pixels. Its ratio, 180 / 144 = 1.25, is the limit at which
// SceneMonitorRect changes from fitting the width to fitting the height, so change the three
// numbers together.
constexpr int kMonitorWidth = 180, kMonitorHeight = 144;

// Set by OnInitDialog after the skin has loaded and cleared when the window or the object goes
// away. While it is set, RunSceneRecognitionDialog refuses to open another dialog.
CSceneRecognitionDialog* g_openDialog = nullptr; // GUI thread only
// When set, AskSceneQuestion calls this instead of opening the modal question, so CutManually can
// run without a user.
TSceneQuestion g_question = nullptr;             // GUI thread only

// Gives an empty string when the resource cannot be loaded, so callers can join the result without
// a check. Texts are cut at 511 characters by the buffer.
std::string Text(UINT id) {
    char buffer[512] = {};
    return LoadStringA(nullptr, id, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string();
}

// The skinned controls by their names.
struct NamedControl {
    const char* name;
    int id;
};
constexpr NamedControl kControls[] = {
    {"IDC_SCENEFIND_AUTO", IDC_SCENEFIND_AUTO},
    {"IDC_SCENEFIND_MANUAL", IDC_SCENEFIND_MANUAL},
    {"IDC_SCENE_FIND", IDC_SCENE_FIND},
    {"IDC_SR_CLEAR", IDC_SR_CLEAR},
    {"IDC_DELETE_THIS", IDC_DELETE_THIS},
    {"IDC_SR_CORRECTION", IDC_SR_CORRECTION},
    {"IDC_SR_ZOOM_OUT", IDC_SR_ZOOM_OUT},
    {"IDC_SR_ZOOM_IN", IDC_SR_ZOOM_IN},
    {"IDC_SLIDER_SENSITIVITY", IDC_SLIDER_SENSITIVITY},
    {"IDC_TEXT_SENSITIVITY", IDC_TEXT_SENSITIVITY},
    {"IDC_SR_TXT_MONITOR1", IDC_SR_TXT_MONITOR1},
    {"IDC_SR_TXT_MONITOR2", IDC_SR_TXT_MONITOR2},
    {"IDC_SR_TXT_EXPLAIN", IDC_SR_TXT_EXPLAIN},
    {"IDC_TXT_COUNT_CHANGES", IDC_TXT_COUNT_CHANGES},
    {"IDC_SR_CHECK_RANGE", IDC_SR_CHECK_RANGE},
    {"IDC_SR_CHECK_CUT_SELECTED", IDC_SR_CHECK_CUT_SELECTED},
    {"IDC_SR_CHECK_CUT_ALL", IDC_SR_CHECK_CUT_ALL},
    {"IDC_SR_CHECK_CREATE_TAKES", IDC_SR_CHECK_CREATE_TAKES},
    {"IDC_SR_CHECK_DV", IDC_SR_CHECK_DV},
    {"IDOK", IDOK},
    {"IDCANCEL", IDCANCEL},
    {"IDC_SR_HELP", IDC_SR_HELP},
};

// The dialog's own controls; the skin description makes the others.
void RegisterTemplates() {
    // Sizes here are dialog units. OnInitDialog later moves these four controls to pixel positions
    // that suit the skin, so the coordinates below do not decide the final layout.
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
    t.caption = "Reconnaissance des scènes";
    t.cx = 596;
    t.cy = 316;
    t.AddItem(WC_LISTVIEWA, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
              IDC_LIST_SCENES, 8, 150, 200, 110);
    t.AddItem("msctls_progress32", "Barre de progression", WS_VISIBLE, IDC_PROG_FIND, 8, 266, 404, 8);
    t.AddItem("Static", "Moniteur 1", WS_VISIBLE | SS_BLACKRECT, IDC_SR_MONITOR1, 8, 20, 130, 104);
    t.AddItem("Static", "Moniteur 2", WS_VISIBLE | SS_BLACKRECT, IDC_SR_MONITOR2, 146, 20, 130, 104);
    win32::RegisterDialogTemplate(IDD_SCENE_RECOGNITION, t);

    win32::DialogTemplate q;
    q.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    q.caption = "Une scène a été trouvée.";
    q.cx = 214; // the skin's 300-pixel buttons and their margins at 6 pixels per 4 units
    q.cy = 80;
    win32::RegisterDialogTemplate(IDD_SCENE_FOUR_REQ, q);
}

// Whether the skin has the description: without it the dialog is never opened (its window could
// not be dressed, and a modal loop would wait on a window nobody sees).
bool HasSkinDescription(const char* name) {
    // The error_code overload reports a failed lookup as false instead of throwing. Folder and
    // name are joined with a plain +, so this relies on the folder ending in a separator.
    std::error_code ec;
    return std::filesystem::is_regular_file(CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + name, ec);
}

// Without the question's skin the answer is IDCANCEL, which ends the loop in CutManually instead
// of cutting unasked.
INT_PTR AskSceneQuestion(CWnd* parent) {
    if (g_question)
        return g_question(parent);
    if (!HasSkinDescription(kQuestionSkinFile))
        return IDCANCEL;
    CSceneFourReq question(parent);
    return question.DoModal();
}

// A 24-bit bottom-up DIB of the size, header and pixels in one block.
std::vector<uint8_t> NewDib24(int32_t width, int32_t height) {
    // DIB rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes of pixels: (5 * 24
    // + 31) / 32 = 4 double words, so the stride is 16.
    const size_t stride = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + stride * static_cast<size_t>(height));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    // A positive height is what makes the DIB bottom-up. The vector value-initialises its bytes,
    // so the header fields not set here are 0 and the picture starts black.
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = 24;
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(stride * height);
    return block;
}

} // namespace

// ---- What the dialog computes ----

SceneDetectionRange ComputeSceneDetectionRange(int32_t a, int32_t b, int32_t d, int32_t c, bool r) {
    if (d < a) {
        if (c < a || c >= b)
            return {a, b, IDS_SCENE_RANGE_BETWEEN, false};
        // The range starts before the object and ends inside it. For an object 100..500 and a
        // range 50..300 the search covers 100..300 with the option checked and 100..500 without.
        return {a, r ? c : b, IDS_SCENE_RANGE_TO_END, true};
    }
    if (d >= b)
        return {a, b, IDS_SCENE_RANGE_BETWEEN, false};
    if (c < b)
        return r ? SceneDetectionRange{d, c, IDS_SCENE_RANGE_BETWEEN, true}
                 : SceneDetectionRange{a, b, IDS_SCENE_RANGE_BETWEEN, true};
    // The range starts inside the object and reaches its end or beyond. For an object 100..500 and
    // a range 200..900 the search covers 200..500 with the option checked and 100..500 without.
    return {r ? d : a, b, IDS_SCENE_RANGE_FROM_START, true};
}

double SceneMonitorAspect(double sourceAspect, int32_t width, int32_t height) {
    // A stored ratio outside 0.1 to 10 is taken as unusable, and so is NaN, which fails both
    // comparisons. The frame's own size is next, then 4:3 when that is unknown as well.
    if (sourceAspect >= 0.1 && sourceAspect <= 10.0)
        return sourceAspect;
    return width > 0 && height > 0 ? static_cast<double>(width) / height : 4.0 / 3.0;
}

RECT SceneMonitorRect(const RECT& area, double aspect) {
    const LONG cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    RECT r{cx - kMonitorWidth / 2, cy - kMonitorHeight / 2, cx + kMonitorWidth / 2, cy + kMonitorHeight / 2};
    // Written as a negation so that NaN ends here too, before the divisions and casts below. The
    // full 180 x 144 box is returned.
    if (!(aspect > 0.0))
        return r;
    // Wide pictures keep the full width and lose height: at 16:9 the height is 180 / 1.778, cut to
    // 101. Narrower ones keep the full height: at 1:1 the width is 144. The far edge is computed
    // from the near one so that an odd size is not shortened by the halving.
    if (aspect >= 1.25) {
        const LONG h = static_cast<LONG>(kMonitorWidth / aspect);
        r.top = cy - h / 2;
        r.bottom = r.top + h;
    } else {
        const LONG w = static_cast<LONG>(kMonitorHeight * aspect);
        r.left = cx - w / 2;
        r.right = r.left + w;
    }
    return r;
}

// The fader runs against the factor: factor 2.0 sits at 90 and factor 9.0 at 20.
// SensitivityFactorFromPosition is the inverse, and both clamp to 20..90, the range OnInitDialog
// gives the fader.
long SensitivityFaderPosition(double factor) {
    return std::clamp(std::lround((11.0 - factor) * 10.0), 20L, 90L);
}

double SensitivityFactorFromPosition(long position) {
    return 11.0 - static_cast<double>(std::clamp(position, 20L, 90L)) * 0.1;
}

std::string SensitivityText(double factor) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 10.0 - factor);
    return text;
}

std::string SceneTimecode(int32_t position, int32_t rate, double frameRate) {
    if (rate <= 0 || !(frameRate > 0.0) || position < 0)
        return "00:00:00:00";
    // Rounded to the nearest frame. Position 2952000 at rate 48000 and 25 frames per second is
    // 61.5 s or 1537.5 frames, which becomes 1538 and gives 00:01:01:13.
    const int64_t frames = static_cast<int64_t>(static_cast<double>(position) * frameRate / rate + 0.5);
    // Frames are counted against the rounded rate, so 29.97 counts 30 frames to each second and no
    // numbers are dropped. The lower limit of 1 prevents a division by zero for rates under 0.5.
    const int64_t perSecond = std::max<int64_t>(1, std::llround(frameRate));
    const int64_t seconds = frames / perSecond;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                  static_cast<int>(frames % perSecond));
    return text;
}

// ---- CSceneRecognitionDialog ----

BEGIN_MESSAGE_MAP(CSceneRecognitionDialog, CWOXRuvi_BeautyDialog)
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_SCENE_FIND, &CSceneRecognitionDialog::OnStart)
ON_BN_CLICKED(IDC_SR_CLEAR, &CSceneRecognitionDialog::OnClear)
ON_BN_CLICKED(IDC_DELETE_THIS, &CSceneRecognitionDialog::OnDeleteThis)
ON_BN_CLICKED(IDC_SCENEFIND_AUTO, &CSceneRecognitionDialog::OnAuto)
ON_BN_CLICKED(IDC_SCENEFIND_MANUAL, &CSceneRecognitionDialog::OnManual)
ON_BN_CLICKED(IDC_SR_CORRECTION, &CSceneRecognitionDialog::OnCorrection)
ON_BN_CLICKED(IDC_SR_ZOOM_IN, &CSceneRecognitionDialog::OnZoomIn)
ON_BN_CLICKED(IDC_SR_ZOOM_OUT, &CSceneRecognitionDialog::OnZoomOut)
ON_BN_CLICKED(IDC_SR_CHECK_CUT_SELECTED, &CSceneRecognitionDialog::OnCutSelected)
ON_BN_CLICKED(IDC_SR_CHECK_CUT_ALL, &CSceneRecognitionDialog::OnCutAll)
ON_BN_CLICKED(IDC_SR_CHECK_RANGE, &CSceneRecognitionDialog::OnRangeOption)
ON_BN_CLICKED(IDC_SR_CHECK_CREATE_TAKES, &CSceneRecognitionDialog::OnRangeOption)
ON_BN_CLICKED(IDC_SR_CHECK_DV, &CSceneRecognitionDialog::OnDvOption)
ON_NOTIFY(NM_CLICK, IDC_LIST_SCENES, &CSceneRecognitionDialog::OnListClick)
END_MESSAGE_MAP()

CSceneRecognitionDialog::CSceneRecognitionDialog(CWnd* parent, PlayListEntry* object)
    : CWOXRuvi_BeautyDialog(IDD_SCENE_RECOGNITION, parent), m_object(object) {
    // The arrangement, the source and the first piece all derive from the object. They may be null
    // here; OnInitDialog checks the first two before it uses them.
    m_arrangement = object ? FindArrangementOfObject(object) : nullptr;
    m_source = object ? object->ple_PI : nullptr;
    m_piece = object;
}

CSceneRecognitionDialog::~CSceneRecognitionDialog() {
    if (g_openDialog == this)
        g_openDialog = nullptr;
}

BOOL CSceneRecognitionDialog::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!m_object || !m_arrangement || !m_source)
        return FALSE;
    // The names are registered before the description is loaded, because the skin addresses the
    // controls by name.
    for (const NamedControl& c : kControls)
        RegisterControl(c.name, c.id);
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE)) {
        // Ends the modal loop with -1, the value RunSceneRecognitionDialog also gives when it
        // cannot open the dialog. g_openDialog has not been set yet at this point.
        EndDialog(-1);
        return FALSE;
    }
    g_openDialog = this;
    SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
    // The template's own controls at the places the skin leaves them.
    const struct {
        int id;
        RECT r;
    } places[] = {{IDC_SR_MONITOR1, {12, 42, 207, 198}},
                  {IDC_SR_MONITOR2, {219, 42, 414, 198}},
                  {IDC_LIST_SCENES, {12, 240, 412, 440}},
                  {IDC_PROG_FIND, {12, 450, 884, 464}}};
    for (const auto& place : places)
        if (HWND item = ::GetDlgItem(m_hWnd, place.id))
            ::MoveWindow(item, place.r.left, place.r.top, place.r.right - place.r.left, place.r.bottom - place.r.top,
                         FALSE);
    // FromHandlePermanent finds just windows that already have a CWnd object, and the cast gives
    // null for another class. The dialog then works without a fader, so every use of m_fader is
    // guarded.
    m_fader = DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_SLIDER_SENSITIVITY)));
    if (m_fader)
        m_fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
    // The engine and the positions.
    m_recognition.Init(m_object);
    m_recognition.SetListener(this);
    m_samplesPerFrame = m_recognition.m_samplesPerFrame;
    m_frameRate = m_recognition.m_frameRate;
    UpdateDetectionRange();
    ComputeMonitorRects();
    SetChecked(IDC_SR_CHECK_CUT_ALL, true);
    const bool dv = IsDvFile(m_source->pi_OpenedPath);
    SetChecked(IDC_SR_CHECK_DV, dv);
    if (HWND box = ::GetDlgItem(m_hWnd, IDC_SR_CHECK_DV))
        ::EnableWindow(box, dv);
    // The initialisation on show: whether any scene marker can be corrected.
    bool correctable = false;
    for (auto* m = CountedListFirst<MarkerListEntry>(m_source->pi_CursorList); m; m = CountedListNext(m))
        if (IsSceneMarker(m) && (GetSceneWords(m).w[10] & SCENE_FLAG_CORRECTABLE))
            correctable = true;
    if (HWND explain = ::GetDlgItem(m_hWnd, IDC_SR_TXT_EXPLAIN)) {
        char text[1024] = {};
        ::GetWindowTextA(explain, text, sizeof text);
        if (correctable) {
            const std::string joined = std::string(text) + Text(IDS_SCENE_CORRECTION_EXPLAIN);
            ::SetWindowTextA(explain, joined.c_str());
        }
    }
    if (HWND correction = ::GetDlgItem(m_hWnd, IDC_SR_CORRECTION)) {
        ::EnableWindow(correction, correctable);
        if (!correctable)
            ::ShowWindow(correction, SW_HIDE);
    }
    char caption[512] = {};
    ::GetWindowTextA(m_hWnd, caption, sizeof caption);
    const std::string title = std::string(caption) + ": " + m_object->ple_Name;
    ::SetWindowTextA(m_hWnd, title.c_str());
    // The sensitivity: the factor stored with the first marker of the range, else the default.
    double factor = SCENE_FACTOR_DEFAULT;
    for (auto* m = CountedListFirst<MarkerListEntry>(m_source->pi_CursorList); m; m = CountedListNext(m))
        if (IsSceneMarker(m) && m->mle_StartSample > m_rangeFrom) {
            const double stored = SceneWordsFactor(GetSceneWords(m));
            if (stored >= 2.0 && stored <= 9.0)
                factor = stored;
            break;
        }
    // Set before RefreshList at the end, since the sensitivity in force decides which markers are
    // listed.
    SetSceneSensitivity(factor);
    if (m_fader) {
        m_fader->SetRange(20, 90, SensitivityFaderPosition(SCENE_FACTOR_DEFAULT));
        m_fader->SetPos(SensitivityFaderPosition(factor), false, false);
    }
    SetItemText(IDC_TEXT_SENSITIVITY, SensitivityText(factor).c_str());
    SendDlgItemMessage(IDC_PROG_FIND, PBM_SETRANGE32, 0, 100);
    SetItemText(IDC_TXT_COUNT_CHANGES, "0");
    std::string columns[2] = {Text(IDS_SCENE_ITEM), Text(IDS_SCENE_POSITION)};
    const int widths[2] = {100, 150};
    // The columns must exist before RefreshList fills in the timecodes, because a list view
    // accepts text for subitem 1 only if it has that column.
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = widths[i];
        column.pszText = columns[i].data();
        SendDlgItemMessage(IDC_LIST_SCENES, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    RefreshList();
    return TRUE;
}

void CSceneRecognitionDialog::OnDestroy() {
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the fader still
    // exists and can let go of the listener.
    if (m_fader)
        m_fader->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    m_fader = nullptr;
    CWOXRuvi_BeautyDialog::OnDestroy();
}

void CSceneRecognitionDialog::PostNcDestroy() {
    // Takes the highlight flag off the source's markers, so that the scene shown last does not
    // stay highlighted after the dialog is gone.
    if (m_source)
        for (auto* m = CountedListFirst<MarkerListEntry>(m_source->pi_CursorList); m; m = CountedListNext(m)) {
            SceneWords w = GetSceneWords(m);
            w.w[10] &= ~SCENE_FLAG_HIGHLIGHT;
            SetSceneWords(m, w);
        }
    if (g_openDialog == this)
        g_openDialog = nullptr;
    CWOXRuvi_BeautyDialog::PostNcDestroy();
}

void CSceneRecognitionDialog::OnOK() {
    if (m_arrangement && m_object) {
        // The object and its audio partner are flagged before the views are redrawn and the undo
        // step is pushed, so both steps meet the flags already set.
        m_object->ple_Flags |= PLE_CHANGED;
        if (PlayListEntry* partner = GetAudioOfVideoObject(m_arrangement, m_object))
            partner->ple_Flags |= PLE_CHANGED;
        RedrawDirtyTrackViews(m_arrangement);
        PushUndoProjekt(m_arrangement);
    }
    CWOXRuvi_BeautyDialog::OnOK();
}

BOOL CSceneRecognitionDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE && m_running) {
            m_cancel = true;
            return TRUE;
        }
        if (msg->wParam == VK_UP || msg->wParam == VK_DOWN) {
            // With nothing selected the index is -1, so Down selects the first scene, while Up
            // gives -2 and changes nothing. The arrow keys are used up even at the ends of the
            // list and whichever control of the dialog has the focus.
            const int32_t index = SelectedIndex() + (msg->wParam == VK_UP ? -1 : 1);
            if (index >= 0 && index < ListCount())
                SelectScene(ListPosition(index), index);
            return TRUE;
        }
        if (msg->wParam == VK_DELETE) {
            DeleteSelectedScene();
            return TRUE;
        }
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

// The skin's check boxes keep their state themselves; a plain button answers its messages.
bool CSceneRecognitionDialog::IsChecked(int id) const {
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (auto* box = DYNAMIC_DOWNCAST(CWOX_UniButton, CWnd::FromHandlePermanent(item)))
        return box->GetCheck() != FALSE;
    return ::SendMessage(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CSceneRecognitionDialog::SetChecked(int id, bool on) {
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (auto* box = DYNAMIC_DOWNCAST(CWOX_UniButton, CWnd::FromHandlePermanent(item)))
        box->SetCheck(on ? TRUE : FALSE);
    else if (item)
        ::SendMessage(item, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CSceneRecognitionDialog::SetItemText(int id, const char* text) {
    if (HWND item = ::GetDlgItem(m_hWnd, id))
        ::SetWindowTextA(item, text);
}

void CSceneRecognitionDialog::SetItemText(int id, UINT textId) {
    SetItemText(id, Text(textId).c_str());
}

void CSceneRecognitionDialog::UpdateDetectionRange() {
    if (!m_arrangement || !m_object)
        return;
    // An arrangement without a complete range gets one spanning its first to its last object. This
    // sets the arrangement's own range markers and not just a local value.
    if (GetRangeStartPos(m_arrangement) < 0 || GetRangeEndPos(m_arrangement) < 0)
        SetRangeMarkers(m_arrangement, GetStartOfFirstObject(m_arrangement), GetEndOfLastObject(m_arrangement, 0));
    const SceneDetectionRange range =
        ComputeSceneDetectionRange(m_object->ple_StartZeit, m_object->ple_EndZeit, GetRangeStartPos(m_arrangement),
                                   GetRangeEndPos(m_arrangement), IsChecked(IDC_SR_CHECK_RANGE));
    SetItemText(IDC_SR_CHECK_RANGE, range.optionText);
    if (HWND option = ::GetDlgItem(m_hWnd, IDC_SR_CHECK_RANGE))
        ::EnableWindow(option, range.optionEnabled);
    // ComputeSceneDetectionRange works in timeline positions. The search and the markers need
    // source samples, so both ends are converted here.
    m_rangeFrom = TimelineToSource(m_object, range.from);
    m_rangeTo = TimelineToSource(m_object, range.to);
}

void CSceneRecognitionDialog::ComputeMonitorRects() {
    int32_t width = 0, height = 0;
    // Adding 1.0 before the cast keeps the truncated time from falling before the position: 33.4
    // becomes 34 and not 33, which could belong to the previous frame. PaintMonitor does the same.
    int64_t time = static_cast<int64_t>(VipSamplesToMs(m_source, m_rangeFrom) + 1.0);
    IWOXVideoFrame* frame = nullptr;
    if (SUCCEEDED(GetRGB24FrameFromSample(m_source, &time, &frame, 0, __FILE__, __LINE__)) && frame) {
        if (const BITMAPINFOHEADER* h = frame->GetBitmapInfo()) {
            width = h->biWidth;
            // The height of a top-down DIB is negative, so its absolute value is used.
            height = std::abs(h->biHeight);
        }
        frame->Release();
    }
    const double aspect = SceneMonitorAspect(m_source->pi_AspectRatio, width, height);
    const int ids[2] = {IDC_SR_MONITOR1, IDC_SR_MONITOR2};
    for (int i = 0; i < 2; ++i) {
        // The placeholders are measured after OnInitDialog has moved them. Their screen
        // coordinates are mapped to the dialog's client area, because PaintMonitor draws on the
        // dialog's own DC.
        RECT area{};
        if (HWND monitor = ::GetDlgItem(m_hWnd, ids[i])) {
            ::GetWindowRect(monitor, &area);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
            ::ShowWindow(monitor, SW_HIDE); // the dialog paints the pictures itself
        }
        m_monitor[i] = SceneMonitorRect(area, aspect);
    }
}

void CSceneRecognitionDialog::PaintMonitor(int i, int32_t position) {
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    const RECT& r = m_monitor[i];
    IWOXVideoFrame* frame = nullptr;
    int64_t time = static_cast<int64_t>(VipSamplesToMs(m_source, position) + 1.0);
    // A negative position skips the fetch. In that case, and whenever the frame, its header or its
    // bits cannot be had, the monitor is filled with black so that no older picture stays.
    const bool got = position >= 0 && SUCCEEDED(GetRGB24FrameFromSample(m_source, &time, &frame, 0, __FILE__, __LINE__)) &&
                     frame && frame->GetBitmapInfo() && frame->GetBits();
    if (got) {
        const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
        const RECT source{0, 0, h->biWidth, std::abs(h->biHeight)};
        PaintVideo(GetSampleDrawDib(m_source), dc, r, const_cast<BITMAPINFOHEADER*>(h), frame->GetBits(), source,
                   false);
    } else {
        ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    // Released apart from the result of the test above, since a frame may have been delivered
    // without usable bits.
    if (frame)
        frame->Release();
    ::ReleaseDC(m_hWnd, dc);
}

void CSceneRecognitionDialog::ShowFrames(int32_t p) {
    // Remembered even when there is no window, because OnEraseBkgnd paints the same position
    // again.
    m_shown = p;
    if (!m_hWnd)
        return;
    // The left monitor shows the picture one frame earlier, the end of the previous scene: with
    // 1920 samples per frame, position 9600 shows 7680 on the left. Near the start it stops at 0.
    // A negative position makes both monitors black.
    PaintMonitor(0, p < 0 ? -1 : std::max(0, static_cast<int32_t>(p - m_samplesPerFrame)));
    PaintMonitor(1, p);
    if (p >= 0) {
        SetItemText(IDC_SR_TXT_MONITOR1, "Fin de la scène précédente :");
        SetItemText(IDC_SR_TXT_MONITOR2, "Scène actuelle :");
    }
}

BOOL CSceneRecognitionDialog::OnEraseBkgnd(CDC* dc) {
    const BOOL done = CWOXRuvi_BeautyDialog::OnEraseBkgnd(dc);
    // The pictures are drawn straight on the dialog and not by a control, so erasing the
    // background wipes them and they must be painted again.
    if (m_source)
        ShowFrames(m_shown);
    return done;
}

void CSceneRecognitionDialog::ClearMonitorLabels() {
    SetItemText(IDC_SR_TXT_MONITOR1, "");
    SetItemText(IDC_SR_TXT_MONITOR2, "");
}

int32_t CSceneRecognitionDialog::ListCount() const {
    return static_cast<int32_t>(::SendMessage(::GetDlgItem(m_hWnd, IDC_LIST_SCENES), LVM_GETITEMCOUNT, 0, 0));
}

int32_t CSceneRecognitionDialog::ListPosition(int32_t index) const {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    // Each row carries its scene's source position in lParam, set by RefreshList. A row that does
    // not exist gives -1, which ShowFrames takes as "no picture".
    if (!::SendMessage(::GetDlgItem(m_hWnd, IDC_LIST_SCENES), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return static_cast<int32_t>(item.lParam);
}

int32_t CSceneRecognitionDialog::SelectedIndex() const {
    return static_cast<int32_t>(
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_LIST_SCENES), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Rebuilds the rows from the markers inside the object that pass the sensitivity. Numbers follow
// the passing markers without gaps, so "3" may mean another scene after the fader moves. The
// selection is lost; callers that want one select a row afterwards.
void CSceneRecognitionDialog::RefreshList() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_LIST_SCENES);
    if (!list || !m_source)
        return;
    ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    const std::string label = Text(IDS_SCENE_ITEM);
    int32_t n = 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(m_source->pi_CursorList); m; m = CountedListNext(m)) {
        // The start belongs to the object and the end does not: a marker exactly at ple_EndSample
        // is left out.
        if (!IsSceneMarker(m) || m->mle_StartSample < m_object->ple_StartSample ||
            m->mle_StartSample >= m_object->ple_EndSample || !EvaluateSceneMarker(m))
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%s %d", label.c_str(), static_cast<int>(n + 1));
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = n;
        item.pszText = text;
        item.lParam = m->mle_StartSample;
        const int index = static_cast<int>(::SendMessage(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        std::string code = SceneTimecode(m->mle_StartSample, m_source->pi_Periods, m_frameRate);
        LVITEMA sub{};
        sub.iSubItem = 1;
        sub.pszText = code.data();
        ::SendMessage(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&sub));
        ++n;
    }
    char count[16];
    std::snprintf(count, sizeof count, "%d", static_cast<int>(n));
    SetItemText(IDC_TXT_COUNT_CHANGES, count);
    // With no rows there is no scene to return to. Otherwise m_currentScene is kept, so that
    // SetSensitivityPosition can look for the nearest scene.
    if (n == 0)
        m_currentScene = -1;
}

void CSceneRecognitionDialog::SelectScene(int32_t position, int32_t index) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_LIST_SCENES);
    if (list && index >= 0) {
        ::SendMessage(list, LVM_ENSUREVISIBLE, index, FALSE);
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessage(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
    }
    ShowFrames(position);
    // The old highlight is removed before the new one is set. When the same scene is selected
    // again, the reverse order would leave it without a highlight. The timeline copies are rebuilt
    // afterwards so that they show the change.
    if (m_currentScene >= 0)
        SetSceneMarkerHighlight(m_source, static_cast<int32_t>(m_currentScene) - 1, 0.0, 0);
    SetSceneMarkerHighlight(m_source, position - 1, 0.0, 1);
    RebuildArrangementSceneMarkers(m_arrangement);
    RedrawArrangement(m_arrangement, 0);
    m_currentScene = position;
}

void CSceneRecognitionDialog::OnListClick(NMHDR* header, LRESULT* result) {
    ClearMonitorLabels();
    const auto* item = reinterpret_cast<const NMLISTVIEW*>(header);
    // A click beside the rows reports item -1; the row already selected is then shown again.
    const int32_t index = item && item->iItem >= 0 ? item->iItem : SelectedIndex();
    if (index >= 0)
        SelectScene(ListPosition(index), index);
    if (result)
        *result = 0;
}

void CSceneRecognitionDialog::SetSensitivityPosition(long position) {
    const double factor = SensitivityFactorFromPosition(position);
    SetSceneSensitivity(factor);
    SetItemText(IDC_TEXT_SENSITIVITY, SensitivityText(factor).c_str());
    // The end is given as ple_EndSample - 1 to match RefreshList, which leaves out a marker at the
    // end itself. Counts from different ranges would defeat the comparison below.
    const int32_t passing = CountPassingSceneMarkersInRange(m_source, m_object->ple_StartSample,
                                                            m_object->ple_EndSample - 1);
    // An equal count is taken to mean the same list. This saves a rebuild and redraw for each
    // small fader movement.
    if (passing == ListCount())
        return;
    RebuildArrangementSceneMarkers(m_arrangement);
    RedrawArrangement(m_arrangement, 0);
    RefreshList();
    // The current scene, or the nearest passing one after it.
    const int32_t from = m_currentScene >= 0 ? static_cast<int32_t>(m_currentScene) : m_rangeFrom;
    // Rows are in marker order, so the first one at or after the old scene is taken. If the
    // sensitivity now hides the scene at 5000 and the next row is at 8000, that row is selected;
    // with no later row nothing is.
    for (int32_t i = 0; i < ListCount(); ++i)
        if (ListPosition(i) >= from) {
            SelectScene(ListPosition(i), i);
            return;
        }
}

void CSceneRecognitionDialog::OnFaderPositionChanged(const CWOX_Sender&, long position, bool) {
    SetSensitivityPosition(position);
}

void CSceneRecognitionDialog::OnCutSelected() {
    // Checking one of the two cut options clears the other. Unchecking does not set the other, so
    // both can be off.
    if (IsChecked(IDC_SR_CHECK_CUT_SELECTED))
        SetChecked(IDC_SR_CHECK_CUT_ALL, false);
}

void CSceneRecognitionDialog::OnCutAll() {
    if (IsChecked(IDC_SR_CHECK_CUT_ALL))
        SetChecked(IDC_SR_CHECK_CUT_SELECTED, false);
}

void CSceneRecognitionDialog::EnableControls(bool on) {
    const bool dv = IsChecked(IDC_SR_CHECK_DV);
    auto enable = [&](int id, bool state) {
        if (HWND item = ::GetDlgItem(m_hWnd, id))
            ::EnableWindow(item, state);
    };
    enable(IDC_SR_CHECK_RANGE, on && !dv);
    // During an image search the start button stays enabled, because it then serves as the stop
    // button. During a DV search it is disabled with the rest. OK and Cancel are disabled in both,
    // so they cannot close the dialog under a running search.
    enable(IDC_SCENE_FIND, on || !dv);
    for (int id : {IDC_DELETE_THIS, IDC_SR_CLEAR, IDC_SLIDER_SENSITIVITY, IDC_TEXT_SENSITIVITY,
                   IDC_SR_CHECK_CUT_SELECTED, IDC_SR_CHECK_CUT_ALL, IDC_SR_CHECK_CREATE_TAKES, IDC_SR_ZOOM_IN,
                   IDC_SR_ZOOM_OUT, IDOK, IDCANCEL, IDC_SR_HELP})
        enable(id, on);
}

// Keeps the dialog painting while a search occupies the GUI thread. Mouse and key messages are
// used up here and not dispatched, so no control can start a second action in the middle; a press
// on a stop or start button, or Escape, becomes a cancel.
void CSceneRecognitionDialog::PumpMessages() {
    // Zeroed because msg.message is read after the loop, even if no message was fetched.
    MSG msg{};
    // CutAutomatically and CutManually disable each other's button before they search, so the
    // automatic button, if it is visible and enabled, is the one that can stop; otherwise it is
    // the manual one.
    const HWND autoButton = ::GetDlgItem(m_hWnd, IDC_SCENEFIND_AUTO);
    const HWND stopButton = autoButton && ::IsWindowVisible(autoButton) && ::IsWindowEnabled(autoButton)
                                ? autoButton
                                : ::GetDlgItem(m_hWnd, IDC_SCENEFIND_MANUAL);
    const HWND startButton = ::GetDlgItem(m_hWnd, IDC_SCENE_FIND);
    while (PeekMessageKeepingQuit(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_LBUTTONDOWN && msg.hwnd && (msg.hwnd == stopButton || msg.hwnd == startButton)) {
            m_cancel = true;
            continue;
        }
        if ((msg.message >= WM_MOUSEMOVE && msg.message <= 0x209) ||
            (msg.message >= WM_KEYDOWN && msg.message <= 0x108)) {
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                m_cancel = true;
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    // The program is quitting: the search stops.
    if (msg.message == WM_QUIT)
        m_cancel = true;
}

void CSceneRecognitionDialog::OnSceneFrame(int32_t p, MarkerListEntry* sceneMarker) {
    // Skipped during a correction, where ImproveSceneMarkers is given the bar itself. An empty
    // range would divide by zero. The product is computed in 64 bits, since long positions times
    // 100 overflow 32. Position 2000 in 1000..5000 gives 25 percent.
    if (!m_suppressProgress && m_rangeTo > m_rangeFrom)
        SendDlgItemMessage(IDC_PROG_FIND, PBM_SETPOS,
                           static_cast<WPARAM>((static_cast<int64_t>(p) - m_rangeFrom) * 100 / (m_rangeTo - m_rangeFrom)),
                           0);
    if (sceneMarker) {
        RefreshList();
        ShowFrames(sceneMarker->mle_StartSample);
    }
}

bool CSceneRecognitionDialog::CancelRequested() {
    PumpMessages();
    // Escape is also read from the keyboard directly, but counts just while this dialog is the
    // active window, so pressing it in another program does not stop the search.
    if (::GetActiveWindow() == m_hWnd && (::GetAsyncKeyState(VK_ESCAPE) & 0x8000))
        m_cancel = true;
    return m_cancel;
}

// Replaces the markers of the detection range with newly found ones. The old ones are deleted
// first and the list refreshed, so the rows that appear during the search are its own results.
void CSceneRecognitionDialog::RunImageDetection() {
    ClearMonitorLabels();
    EnableControls(false);
    DeleteSceneMarkersInRange(m_source, m_rangeFrom, m_rangeTo, 0);
    RedrawArrangement(m_arrangement, 0);
    RefreshList();
    SendDlgItemMessage(IDC_PROG_FIND, PBM_SETRANGE32, 0, 100);
    VideoStreamInfo info{};
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    if (m_source->pi_VideoReader && SUCCEEDED(m_source->pi_VideoReader->GetStreamInfo(&info))) {
        const int32_t width = std::max<LONG>(1, info.vsi_Source.right - info.vsi_Source.left);
        const int32_t height = std::max<LONG>(1, info.vsi_Source.bottom - info.vsi_Source.top);
        // The snapshot picture has the size of the source rectangle, at least 1 x 1. The engine
        // works on this buffer, so it must live until Run returns.
        std::vector<uint8_t> snapshot = NewDib24(width, height);
        SetItemText(IDC_SCENE_FIND, IDS_SCENE_STOP);
        m_running = true;
        // Cleared right before the run: m_cancel stays set after a stop and would end the next
        // search at once.
        m_cancel = false;
        m_recognition.Run(m_rangeFrom, m_rangeTo, reinterpret_cast<BITMAPINFOHEADER*>(snapshot.data()), 0);
        m_running = false;
        SetItemText(IDC_SCENE_FIND, IDS_SCENE_START);
    }
    SendDlgItemMessage(IDC_PROG_FIND, PBM_SETPOS, 0, 0);
    RefreshList();
    RedrawArrangement(m_arrangement, 0);
    EnableControls(true);
}

void CSceneRecognitionDialog::RunDvDetection() {
    ClearMonitorLabels();
    EnableControls(false);
    // DV scenes are replaced over the whole source, from 0 to pi_Size, not just over the detection
    // range.
    DeleteSceneMarkersInRange(m_source, 0, m_source->pi_Size, 1);
    RefreshList();
    m_running = true;
    DetectDVScenes(m_object, ::GetDlgItem(m_hWnd, IDC_PROG_FIND));
    m_running = false;
    RedrawArrangement(m_arrangement, 0);
    RefreshList();
    EnableControls(true);
}

void CSceneRecognitionDialog::StartDetection() {
    // Start during a search means stop: the flag is raised and the running search ends itself when
    // it next asks CancelRequested.
    if (m_running) {
        m_cancel = true;
        return;
    }
    if (IsChecked(IDC_SR_CHECK_DV))
        RunDvDetection();
    else
        RunImageDetection();
}

void CSceneRecognitionDialog::DeleteAllScenes() {
    // Does nothing while Escape is held down. Otherwise the scene markers of the whole source go,
    // including those outside the object and the range.
    if (::GetAsyncKeyState(VK_ESCAPE) & 0x8000)
        return;
    DeleteSceneMarkersInRange(m_source, 0, m_source->pi_Size, 0);
    RefreshList();
    RebuildArrangementSceneMarkers(m_arrangement);
    RedrawArrangement(m_arrangement, 0);
}

void CSceneRecognitionDialog::DeleteSelectedScene() {
    const int32_t index = SelectedIndex();
    if (index < 0)
        return;
    const int32_t position = ListPosition(index);
    for (auto* m = CountedListFirst<MarkerListEntry>(m_source->pi_CursorList); m; m = CountedListNext(m))
        if (IsSceneMarker(m) && m->mle_StartSample > position - 1) {
            DeleteCursorEntry(m_source, m);
            break;
        }
    RefreshList();
    // The next scene takes over the selection, and SelectScene rebuilds and redraws the timeline
    // markers. Without a later scene that has to be done below.
    for (int32_t i = 0; i < ListCount(); ++i)
        if (ListPosition(i) > position) {
            SelectScene(ListPosition(i), i);
            return;
        }
    m_currentScene = -1;
    RebuildArrangementSceneMarkers(m_arrangement);
    RedrawArrangement(m_arrangement, 0);
}

void CSceneRecognitionDialog::Correct() {
    ClearMonitorLabels();
    // ImproveSceneMarkers moves the progress bar itself, so OnSceneFrame must leave it alone until
    // the correction is done.
    m_suppressProgress = true;
    ImproveSceneMarkers(&m_recognition, ::GetDlgItem(m_hWnd, IDC_PROG_FIND));
    m_suppressProgress = false;
    RefreshList();
    RedrawArrangement(m_arrangement, 0);
    if (HWND correction = ::GetDlgItem(m_hWnd, IDC_SR_CORRECTION))
        ::EnableWindow(correction, FALSE);
}

int32_t CSceneRecognitionDialog::CountAfterRangeStart() const {
    int32_t n = 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(m_source->pi_CursorList); m; m = CountedListNext(m))
        n += IsSceneMarker(m) && m->mle_StartSample > m_rangeFrom;
    return n;
}

void CSceneRecognitionDialog::CutAutomatically() {
    // The button reads "stop" while it works, and PumpMessages treats a press on it as a cancel.
    // Scenes already found are reused. The button stays disabled afterwards.
    SetItemText(IDC_SCENEFIND_AUTO, IDS_SCENE_STOP);
    if (HWND manual = ::GetDlgItem(m_hWnd, IDC_SCENEFIND_MANUAL))
        ::EnableWindow(manual, FALSE);
    if (CountAfterRangeStart() == 0)
        RunImageDetection();
    SetItemText(IDC_SCENEFIND_AUTO, IDS_SCENE_AUTO);
    if (HWND button = ::GetDlgItem(m_hWnd, IDC_SCENEFIND_AUTO))
        ::EnableWindow(button, FALSE);
    if (CountPassingSceneMarkersInRange(m_source, m_rangeFrom, m_rangeTo) >= 1) {
        // The timeline copies are made again for this object first: it may not be selected.
        CutObjectAtScenes(m_object, m_rangeFrom, m_rangeTo, m_frameRate, 0);
        ShowMessageByID(IDS_SCENE_AUTO_DONE, MB_OK);
    } else {
        ShowMessageByID(IDS_SCENE_NONE_FOUND, MB_OK);
    }
}

void CSceneRecognitionDialog::CutPiece(int32_t at) {
    // Cuts run from left to right: the right part becomes the piece for the next cut, and the
    // number rises. If the cut yields no right part, both stay as they are and the next scene is
    // tried on the same piece.
    if (PlayListEntry* right = CutSceneAt(m_arrangement, m_piece, at, m_pieceNumber)) {
        ++m_pieceNumber;
        m_piece = right;
    }
}

void CSceneRecognitionDialog::CutManually() {
    SetItemText(IDC_SCENEFIND_MANUAL, IDS_SCENE_STOP);
    if (HWND automatic = ::GetDlgItem(m_hWnd, IDC_SCENEFIND_AUTO))
        ::EnableWindow(automatic, FALSE);
    if (CountAfterRangeStart() == 0)
        RunImageDetection();
    SetItemText(IDC_SCENEFIND_MANUAL, IDS_SCENE_MANUAL);
    // The passing markers of the range, as timeline positions of the object.
    std::vector<int32_t> scenes;
    int32_t k = 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(m_source->pi_CursorList); m; m = CountedListNext(m)) {
        if (!IsSceneMarker(m) || m->mle_StartSample < m_rangeFrom || m->mle_StartSample > m_rangeTo)
            continue;
        ++k;
        if (EvaluateSceneMarker(m))
            scenes.push_back(m->mle_StartSample);
    }
    m_piece = m_object;
    m_pieceNumber = 1;
    // A search stopped by the user leaves the flag set. It is cleared here so that the scenes
    // found up to then are still offered.
    m_cancel = false;
    bool all = false;
    int32_t step = 0;
    for (int32_t source : scenes) {
        if (m_cancel)
            break;
        ShowFrames(source);
        const int32_t at = SourceToTimeline(m_object, source);
        INT_PTR answer = all ? SCENE_ANSWER_CUT : AskSceneQuestion(this);
        // Cancel ends the questions but keeps the cuts already made; the steps after the loop
        // still run.
        if (answer == IDCANCEL)
            break;
        // From here on no question is asked, and this scene and the remaining ones are cut.
        if (answer == SCENE_ANSWER_CUT_ALL) {
            all = true;
            answer = SCENE_ANSWER_CUT;
        }
        // A cut at the piece's own start or end would leave a part without length, so it is passed
        // over.
        if (answer == SCENE_ANSWER_CUT && at != m_piece->ple_StartZeit && at != m_piece->ple_EndZeit)
            CutPiece(at);
        ++step;
        if (k > 0)
            SendDlgItemMessage(IDC_PROG_FIND, PBM_SETPOS, static_cast<WPARAM>(step * 100 / k), 0);
    }
    // CutPiece hands each number on together with the cut, which leaves the last right-hand piece.
    // After two cuts m_pieceNumber is 3, and that piece gets the 3. Without a cut the name is not
    // touched.
    if (m_pieceNumber > 1)
        NumberObjectName(m_piece, m_pieceNumber);
    ShowMessageByID(k > 0 ? IDS_SCENE_MANUAL_DONE : IDS_SCENE_NONE_FOUND, MB_OK);
    if (HWND automatic = ::GetDlgItem(m_hWnd, IDC_SCENEFIND_AUTO))
        ::EnableWindow(automatic, TRUE);
}

void CSceneRecognitionDialog::Zoom(bool in) {
    // The views' zoom steps the arrangement's current view; the scene stays the cursor.
    if (m_currentScene >= 0)
        SetCursorPosition(m_arrangement, SourceToTimeline(m_object, static_cast<int32_t>(m_currentScene)), 1);
    if (in)
        ZoomInView(m_arrangement, 1);
    else
        ZoomOutView(m_arrangement, 1);
}

// ---- CSceneFourReq ----

BEGIN_MESSAGE_MAP(CSceneFourReq, CWOXRuvi_BeautyDialog)
ON_BN_CLICKED(IDC_SCENE_FIND, &CSceneFourReq::OnCut)
ON_BN_CLICKED(IDC_SFR_NEXT, &CSceneFourReq::OnNext)
ON_BN_CLICKED(IDC_SCENEFIND_AUTO, &CSceneFourReq::OnCutAll)
END_MESSAGE_MAP()

CSceneFourReq::CSceneFourReq(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_SCENE_FOUR_REQ, parent) {}

BOOL CSceneFourReq::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The question's buttons reuse control ids of the main dialog under skin names of their own,
    // so IDC_SCENE_FIND means "cut" here and IDC_SCENEFIND_AUTO "cut all".
    RegisterControl("IDC_SCENE_CUT", IDC_SCENE_FIND);
    RegisterControl("IDC_SCENE_NEXT", IDC_SFR_NEXT);
    RegisterControl("IDC_SCENE_CUT_ALL", IDC_SCENEFIND_AUTO);
    RegisterControl("IDCANCEL", IDCANCEL);
    if (!LoadDialogDescription(kQuestionSkinFile, TRUE, nullptr, TRUE)) {
        // IDCANCEL, unlike the -1 of the main dialog, because CutManually understands it and
        // stops.
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // At the parent's left edge, at the bottom of its caption area.
    if (CWnd* parent = GetParent()) {
        RECT p{}, r{};
        ::GetWindowRect(parent->m_hWnd, &p);
        ::GetWindowRect(m_hWnd, &r);
        RECT caption{};
        if (HWND title = ::GetDlgItem(parent->m_hWnd, 0xFFFF))
            ::GetWindowRect(title, &caption);
        // The rectangle stays empty when the parent has no title control; the top is then
        // estimated from the window's top and the system caption height.
        const LONG top = caption.bottom > 0 ? caption.bottom : p.top + ::GetSystemMetrics(SM_CYCAPTION);
        ::SetWindowPos(m_hWnd, nullptr, p.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return TRUE;
}

// ---- Opening ----

void RegisterSceneDetectionTemplates() {
    RegisterTemplates();
}

CSceneRecognitionDialog* GetOpenSceneDialog() {
    return g_openDialog;
}

void SetSceneQuestionForTests(TSceneQuestion question) {
    g_question = question;
}

// Returns -1 without opening anything when a dialog is already open, no object is given or the
// skin is not there. Otherwise it blocks until the dialog closes and returns its result.
INT_PTR RunSceneRecognitionDialog(HWND parent, PlayListEntry* object) {
    if (g_openDialog || !object || !HasSkinDescription(kSkinFile))
        return -1;
    RegisterTemplates();
    CSceneRecognitionDialog dialog(parent ? CWnd::FromHandle(parent) : nullptr, object);
    const INT_PTR answer = dialog.DoModal();
    // The sensitivity is set through a free function and outlasts the dialog, so the default is
    // restored for whatever evaluates scene markers next.
    SetSceneSensitivity(SCENE_FACTOR_DEFAULT);
    return answer;
}
