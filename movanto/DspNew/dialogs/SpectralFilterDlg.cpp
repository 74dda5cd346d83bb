/*
 * Runs the modal dialog in which the user draws gain curves over an object's spectrum, and keeps
 * the accepted curves for filtering audio afterwards. Settings and the three curve sets live in
 * the shared TheSpectralFilter(), while the dialog holds the bar positions, the stroke and a copy
 * of the settings last drawn. Control handlers change the settings and end in RedrawColumns, which
 * paints, feeds a running preview and records what was drawn. After OK, OpenSpectralFilterDialog
 * copies the curves into file-level variables, and ReapplySpectralFilter filters with those
 * copies. RegisterSpectralFilter has to run at start-up to connect the preview source, the
 * processing and the command check.
 */
#include "DspNew/dialogs/SpectralFilterDlg.h"

#include "DspNew/SpectralFilterCurves.h"
#include "DspNew/SpectralFilterPreview.h"
#include "DspNew/SpectralFilterProcess.h"
#include "DspNew/StepGater.h"
#include "DspNew/dialogs/FilterViewPaint.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "core/ProgramOptionBits.h"
#include "core/TextHelpers.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "objects/ProcessedCopies.h"
#include "views/DocCommands.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace spectral;

namespace {

// The curves of the last OK, which every application of the filter uses; GUI thread only. A sweep
// keeps its start and end curve, else the end is empty.
std::vector<float> g_appliedGain, g_appliedEnd;
// Twice the number of gains in g_appliedGain. It is 0 until a first OK, and ReapplySpectralFilter
// refuses to work as long as it is.
int32_t g_appliedLength = 0;
CDocumentNeighbourTakeover g_neighbours; // set at start-up

// Process-wide state of the dialog between openings; GUI thread only.
int32_t g_openings = 0;                                                     // GUI thread only
// The step behind the frequency zoom, from which SetZoomFromStep works out Zoomx, and the step put
// aside while one of the toggling zoom buttons is in effect.
float g_zoomStep = 0, g_keptZoomStep = 0;                                   // GUI thread only
// g_notesWanted remembers the choice of note names while the linear axis forces kHz.
// g_wholeAnalysed keeps the button for the whole analysis disabled until AnalyseAllSets has
// measured the shorter pieces again.
bool g_zoomToggled = false, g_notesWanted = false, g_wholeAnalysed = false; // GUI thread only

// The fader runs from 0 to 60 with its zero at 40, so the volume setting reaches from -40 to +20.
constexpr int32_t kScrollMaximum = 10000, kZoomMaximum = 1000, kFaderMaximum = 60, kFaderZero = 40;

// A scroll bar shows a value v at maximum - v: the line keys step 1, the page keys 10.
int32_t ScrollValue(UINT code, UINT position, int32_t value, int32_t maximum) {
    // The bar is mirrored, so moving up raises the value. A value of 600 out of 1000 sits at bar
    // position 400, and a thumb dragged to 400 gives 600 again.
    switch (code) {
    case SB_LINEUP:
        return std::min(maximum, value + 1);
    case SB_LINEDOWN:
        return std::max(0, value - 1);
    case SB_PAGEUP:
        return std::min(maximum, value + 10);
    case SB_PAGEDOWN:
        return std::max(0, value - 10);
    case SB_TOP:
        return maximum;
    case SB_BOTTOM:
        return 0;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        return std::clamp(maximum - int32_t(position), 0, maximum);
    // Other codes, such as the end of scrolling, carry no movement and keep the value.
    default:
        return value;
    }
}

void SetScroll(CWnd* dialog, int id, int32_t maximum, int32_t value) {
    if (auto* bar = static_cast<CScrollBar*>(dialog->GetDlgItem(id))) {
        // The range is set without a redraw, since the position right after it repaints the bar.
        // The value is clamped before it is mirrored, so the position stays within the range.
        bar->SetScrollRange(0, maximum, FALSE);
        bar->SetScrollPos(maximum - std::clamp(value, 0, maximum), TRUE);
    }
}

void Check(CWnd* dialog, int id, bool on) {
    dialog->CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(CWnd* dialog, int id, bool on) {
    // A control that does not exist is passed over, so callers need no check of their own.
    if (CWnd* w = dialog->GetDlgItem(id))
        w->EnableWindow(on ? TRUE : FALSE);
}

} // namespace

void RegisterSpectralFilterDialogTemplate() {
    // The constructor calls this at every opening, but the template is built and registered once.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_SPECTRAL_FILTER)))
        return;
    const DWORD push = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // These radio buttons are not the automatic kind: a click sends the command but does not move
    // the mark. OnCommand therefore has to set the marks itself, mostly through ShowSettings.
    const DWORD radio = WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Filtre";
    t.cx = 460;
    t.cy = 284;
    // The view's place: painted by the dialog, never shown as a control.
    t.AddItem("Static", "", SS_OWNERDRAW, IDC_SPECTRAL_FILTER_VIEW, 28, 16, 344, 168);
    // OK first: it has the focus, so Enter ends the dialog.
    t.AddItem("Button", "OK", push | BS_DEFPUSHBUTTON, IDOK, 340, 264, 54, 14);
    t.AddItem("Button", "Annuler", push, IDCANCEL, 400, 264, 54, 14);
    t.AddItem("Button", "Réinitialiser", push, IDC_SPECTRAL_FILTER_RESET, 6, 264, 56, 14);
    t.AddItem("Button", "Lire objet", push, IDC_SPECTRAL_FILTER_PLAY_OBJECT, 66, 264, 50, 14);
    t.AddItem("Button", "Arrêt", push, IDC_SPECTRAL_FILTER_STOP, 120, 264, 36, 14);
    // The axes' zoom and scroll: the level and gain axes beside the view, the frequency below.
    t.AddItem("ScrollBar", "", WS_VISIBLE | SBS_VERT, IDC_SPECTRAL_FILTER_LEVEL_ZOOM, 398, 6, 10, 188);
    t.AddItem("ScrollBar", "", WS_VISIBLE | SBS_VERT, IDC_SPECTRAL_FILTER_GAIN_ZOOM, 412, 6, 10, 188);
    t.AddItem(TRACKBAR_CLASSA, "", WS_VISIBLE | WS_TABSTOP | TBS_VERT, IDC_SPECTRAL_FILTER_VOLUME, 430, 6, 20,
              188);
    t.AddItem("ScrollBar", "", WS_VISIBLE | SBS_HORZ, IDC_SPECTRAL_FILTER_SCROLL, 6, 198, 388, 10);
    // Buttons.
    t.AddItem("Button", "Charger", push, IDC_SPECTRAL_FILTER_LOAD, 6, 212, 44, 14);
    t.AddItem("Button", "Enregistrer", push, IDC_SPECTRAL_FILTER_SAVE, 52, 212, 50, 14);
    t.AddItem("Button", "Lecture", push, IDC_SPECTRAL_FILTER_PREVIEW, 104, 212, 40, 14);
    t.AddItem("Button", "Zoom +", push, IDC_SPECTRAL_FILTER_ZOOM_IN, 150, 212, 36, 14);
    t.AddItem("Button", "Zoom -", push, IDC_SPECTRAL_FILTER_ZOOM_OUT, 188, 212, 36, 14);
    t.AddItem("Button", "Zoom max", push, IDC_SPECTRAL_FILTER_ZOOM_TOGGLE, 226, 212, 40, 14);
    t.AddItem("Button", "Tout", push, IDC_SPECTRAL_FILTER_ZOOM_WHOLE, 268, 212, 30, 14);
    t.AddItem("Button", "Spectre", push, IDC_SPECTRAL_FILTER_FROM_SPECTRUM, 304, 212, 40, 14);
    t.AddItem("Button", "Anti-clip", push, IDC_SPECTRAL_FILTER_NO_CLIPPING, 346, 212, 40, 14);
    t.AddItem("Button", "Inverser", push, IDC_SPECTRAL_FILTER_INVERT, 388, 212, 40, 14);
    // Radios, set by the dialog from the settings.
    t.AddItem("Button", "dB", radio, IDC_SPECTRAL_FILTER_DB, 6, 230, 24, 12);
    t.AddItem("Button", "Lin.", radio, IDC_SPECTRAL_FILTER_LINEAR_LEVEL, 32, 230, 28, 12);
    t.AddItem("Button", "Hz lin.", radio, IDC_SPECTRAL_FILTER_LINEAR_FREQUENCY, 66, 230, 34, 12);
    t.AddItem("Button", "Hz log.", radio, IDC_SPECTRAL_FILTER_LOG_FREQUENCY, 102, 230, 36, 12);
    t.AddItem("Button", "kHz", radio, IDC_SPECTRAL_FILTER_HERTZ, 144, 230, 28, 12);
    t.AddItem("Button", "Notes", radio, IDC_SPECTRAL_FILTER_NOTES, 174, 230, 32, 12);
    t.AddItem("Button", "Lignes", radio, IDC_SPECTRAL_FILTER_LINES, 212, 230, 34, 12);
    t.AddItem("Button", "Barres", radio, IDC_SPECTRAL_FILTER_BARS, 248, 230, 34, 12);
    t.AddItem("Button", "Aucun", radio, IDC_SPECTRAL_FILTER_EDIT_NONE, 290, 230, 34, 12);
    t.AddItem("Button", "Gain", radio, IDC_SPECTRAL_FILTER_EDIT_GAIN, 326, 230, 30, 12);
    t.AddItem("Button", "Cible", radio, IDC_SPECTRAL_FILTER_EDIT_TARGET, 358, 230, 30, 12);
    // The curve sets and the sweep.
    t.AddItem("Button", "Filtre", radio, IDC_SPECTRAL_FILTER_MODE_FILTER, 6, 246, 34, 12);
    t.AddItem("Button", "Début", radio, IDC_SPECTRAL_FILTER_MODE_START, 42, 246, 34, 12);
    t.AddItem("Button", "Fin", radio, IDC_SPECTRAL_FILTER_MODE_END, 78, 246, 28, 12);
    // A plain check box too, which does not toggle by itself. The IDC_SPECTRAL_FILTER_SWEEP case
    // in OnCommand inverts it.
    t.AddItem("Button", "Balayage", WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, IDC_SPECTRAL_FILTER_SWEEP, 112,
              246, 44, 12);
    t.AddItem("Button", "Courbe début", push, IDC_SPECTRAL_FILTER_SWEEP_START, 160, 245, 54, 14);
    t.AddItem("Button", "Courbe fin", push, IDC_SPECTRAL_FILTER_SWEEP_END, 216, 245, 50, 14);
    t.AddItem("Button", "Analyser tout", push, IDC_SPECTRAL_FILTER_ANALYSE_ALL, 270, 245, 58, 14);
    win32::RegisterDialogTemplate(IDD_SPECTRAL_FILTER, t);
}

BEGIN_MESSAGE_MAP(CDSP6_TN, CWOXRuvi_BeautyDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_SIZE()
ON_MESSAGE(WM_SPECTRAL_FADER, &CDSP6_TN::OnFader)
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CDSP6_TN::OnToolTipNeedText)
END_MESSAGE_MAP()

UINT SpectralFilterToolTipString(UINT controlId) {
    // Pairs of control id and string resource number. A control that is not listed yields 0 and
    // shows no tip.
    static constexpr UINT kTips[][2] = {
        {IDC_SPECTRAL_FILTER_NO_CLIPPING, 1703}, {IDC_SPECTRAL_FILTER_RESET, 1704},
        {IDC_SPECTRAL_FILTER_VOLUME, 1705},      {IDC_SPECTRAL_FILTER_SWEEP_START, 1706},
        {IDC_SPECTRAL_FILTER_SWEEP_END, 1707},   {IDC_SPECTRAL_FILTER_SWEEP, 1708},
        {IDC_SPECTRAL_FILTER_PLAY_OBJECT, 1715}, {IDC_SPECTRAL_FILTER_STOP, 1716}};
    for (const auto& t : kTips)
        if (t[0] == controlId)
            return t[1];
    return 0;
}

BOOL CDSP6_TN::OnToolTipNeedText(UINT, NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    // Tools are the controls' windows.
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;
    // With TTF_IDISHWND set, idFrom is a window handle rather than a control id, so the id is
    // asked from the window.
    const UINT string =
        SpectralFilterToolTipString(UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom))));
    const char* text = string ? LoadResStringDefault(string, "") : nullptr;
    // FALSE tells the message map that the notification was not handled here, and it is passed on.
    if (!text || !*text)
        return FALSE;
    // The tool tip reads the text after this handler has returned, so it needs a buffer that lives
    // as long as the dialog. Longer strings are cut to its size.
    lstrcpynA(m_tipBuffer, text, sizeof m_tipBuffer);
    info->lpszText = m_tipBuffer;
    *result = 0;
    return TRUE;
}

// The object is chosen once, here, and kept for the whole dialog. Without an arrangement or a
// selected audio object it is null, which OpenSpectralFilterDialog checks before it shows the
// dialog.
CDSP6_TN::CDSP6_TN(ProjektInfo* arrangement, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_SPECTRAL_FILTER, parent), m_arrangement(arrangement),
      m_object(arrangement ? FindFirstSelectedAudioObject(arrangement) : nullptr) {
    // DoModal looks the template up by its number, so it must be registered by then.
    RegisterSpectralFilterDialogTemplate();
}

// Translates the settings into the block that the painting and axis functions take. It is built
// anew for each use, so that painting, strokes and the zoom anchor work with the same current
// scales.
SpectralParamBlock CDSP6_TN::ViewBlock() const {
    const SpectralFilterSettings& s = TheSpectralFilter().settings;
    SpectralParamBlock b;
    // The picture follows displayResolution, which is a separate setting from Resolution. The
    // analysis of the whole object sets the two equal.
    b.fftLength = s.displayResolution;
    b.drawMode = s.Drawmode;
    b.frequencyAxis = s.Freq_lin_vs_log;
    b.levelAxis = s.dB_lin_vs_log;
    b.scrollX = s.Scrollx;
    b.zoomX = s.Zoomx;
    b.levelZoom = s.Zoomy;
    b.gainStretch = s.Zoomy_Filter;
    b.showNotes = s.Notes_vs_kHz;
    b.threshold = s.Threshold;
    b.curveSelection = s.Edit_Mode;
    b.gainTop = s.Max_Range;
    b.gainBottom = s.Min_Range;
    b.grid = 2;
    b.displayMode = s.Number_Figures;
    return b;
}

// The order matters: the settings are reset, the curves prepared and the spectra measured before a
// stored preset is read, and the gains are made flat last. From the second opening on the view
// settings of the last closing thus return, but its drawn curves do not.
BOOL CDSP6_TN::OnInitDialog() {
    const BOOL result = CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadDialogDescription("CDSP6_TN.ini", TRUE, "Bitmaps\\woxgui.4.0\\", TRUE))
        TraceLog("%s(%d) CDSP6_TN::OnInitDialog INFO no skin description, the plain look stays\n",
                 "SpectralFilterDlg", __LINE__);
    m_sweep = false;
    // The program-wide tool-tip switch.
    if (ProgramOptionWord & PROGRAM_OPTION_TOOLTIPS)
        EnableToolTips(TRUE);
    // The placeholder control gives the view its place, converted from screen to client
    // coordinates because mouse points arrive in those.
    if (CWnd* area = GetDlgItem(IDC_SPECTRAL_FILTER_VIEW)) {
        CRect r;
        area->GetWindowRect(&r);
        ScreenToClient(&r);
        m_view = {int16_t(r.left), int16_t(r.top), int16_t(r.right), int16_t(r.bottom)};
    }
    SpectralFilterCurves& f = TheSpectralFilter();
    // Comes before Prepare, which makes the curves for the resolution in these settings.
    f.ResetSettings();
    g_zoomStep = 0;
    g_wholeAnalysed = false;
    // Starting positions of the mirrored bars; kScrollMaximum stands for a Scrollx of 0.
    // TakeScrollMembers below replaces them with the values that follow from the settings.
    m_scrollX = kScrollMaximum;
    m_levelZoom = 600;
    m_gainZoom = 500;
    m_volume = 0;
    f.settings.Mode = 1;
    TraceGainZoom();
    if (!f.Prepare())
        TraceLog("%s(%d) CDSP6_TN::OnInitDialog ERROR the curves cannot be made for %d\n",
                 "SpectralFilterDlg", __LINE__, f.settings.Resolution);
    ClearStroke(m_stroke);
    TraceGainZoom();
    AnalyseAllSets();
    // From the second opening on, the settings of the last closing.
    if (++g_openings > 1) {
        // The preset may bring another resolution. The spectra just measured would then not match
        // it, so they are measured again.
        const int32_t resolution = f.settings.Resolution;
        LoadSpectralFilterPreset(f, SpectralFilterPresetBase(false));
        if (f.settings.Resolution != resolution)
            AnalyseAllSets();
    }
    TakeScrollMembers();
    TraceGainZoom();
    f.settings.Mode = 1;
    f.ApplyEditMode();
    SendDlgItemMessage(IDC_SPECTRAL_FILTER_VOLUME, TBM_SETRANGE, FALSE, MAKELPARAM(0, kFaderMaximum));
    // Moves the control alone. The TakeFader call after it carries the position into the settings,
    // where 40 becomes a volume of 0.
    SetFaderPosition(kFaderZero);
    TakeFader(kFaderZero);
    // The filter starts flat on every set.
    f.settings.Volold = 1.0f;
    f.settings.Vol = 0.0f;
    f.ApplyVolumeCorrection();
    if (f.Ready())
        for (int16_t m = 3; m >= 1; --m) {
            // ResetCurrent works on the set that Mode selects. Counting down from 3 to 1 leaves
            // Mode at the filter curve.
            f.settings.Mode = m;
            f.ResetCurrent();
        }
    SelectMode(1);
    ShowSettings();
    return result;
}

// Measures a piece of the object into the spectrum of the current set, so the caller chooses the
// set through Mode first. Zero seconds mean the whole object, `half` limits the piece to half the
// object, and `fromEnd` takes it from the end. False means that nothing could be measured.
bool CDSP6_TN::Analyse(double seconds, bool half, bool fromEnd) {
    SpectralFilterCurves& f = TheSpectralFilter();
    if (!f.Prepare() || !m_object || !m_object->ple_PI)
        return false;
    ProjektInfo* wave = m_object->ple_PI;
    const int32_t rate = wave->pi_Periods > 0 ? wave->pi_Periods : 44100;
    // The object's range is cut to what its wave really holds. A range that lies outside gives a
    // length of 0, not a negative one.
    const int32_t start = std::max(0, m_object->ple_StartSample);
    const int32_t length = std::max(0, std::min(wave->pi_Size, m_object->ple_EndSample) - start);
    const int32_t limit = half ? length / 2 : length;
    // At 44100 Hz, 0.5 seconds are 22050 frames. For an object of 30000 frames `half` allows
    // 15000, and with `fromEnd` and a start at 1000 they are read from 1000 + 30000 - 15000 =
    // 16000.
    const int32_t count = seconds > 0 ? std::min(int32_t(rate * seconds), limit) : length;
    const int32_t from = fromEnd ? start + length - count : start;
    SpectralCurveSet& set = f.Current();
    if (!AnalyseProjectRange(wave, from, count, f.settings.Channels, f.settings.Resolution, set.A.data()))
        return false;
    // The level scale comes from the filter set alone, so the three sets are drawn on the same
    // scale and can be compared. The lower end is at least 2 and the upper at least twice that:
    // values from 0.5 to 3 give a scale from 2 to 4.
    if (f.CurrentIndex() == 0) {
        const auto [lo, hi] = std::minmax_element(set.A.begin(), set.A.begin() + f.Bins());
        m_smin = std::max(2.0f, *lo);
        m_smax = std::max(m_smin * 2.0f, *hi);
    }
    return true;
}

// Fills the three spectra: the filter set from the first Anal_Frames seconds, the start set from
// the first half second and the end set from the last. The last two take at most half the object
// each, so on a short object they do not overlap. Mode is borrowed to select the set and put back
// afterwards.
void CDSP6_TN::AnalyseAllSets() {
    SpectralFilterCurves& f = TheSpectralFilter();
    const int16_t mode = f.settings.Mode;
    f.settings.Mode = 1;
    Analyse(f.settings.Anal_Frames, false, false);
    f.settings.Mode = 2;
    Analyse(0.5, true, false);
    f.settings.Mode = 3;
    Analyse(0.5, true, true);
    f.settings.Mode = mode;
    // The filter set holds a partial measurement again, so the analysis of the whole object may be
    // offered once more.
    g_wholeAnalysed = false;
}

// Compares the settings with those of the last successful paint. The curves themselves and
// displayResolution are not compared, so code that changes just these has to call Redraw directly.
bool CDSP6_TN::SettingsChangedSinceDraw() const {
    // Before the first paint there is nothing to compare with, and everything counts as changed.
    if (!m_hasDrawn)
        return true;
    const SpectralFilterSettings& a = TheSpectralFilter().settings;
    const SpectralFilterSettings& b = m_drawn;
    return a.Resolution != b.Resolution || a.Analyse_Precision != b.Analyse_Precision ||
           a.Morph_Mode != b.Morph_Mode || a.Drawmode != b.Drawmode ||
           a.Freq_lin_vs_log != b.Freq_lin_vs_log || a.dB_lin_vs_log != b.dB_lin_vs_log ||
           a.Scrollx != b.Scrollx || a.Scrolly != b.Scrolly || a.Zoomx != b.Zoomx || a.Zoomy != b.Zoomy ||
           a.Zoomy_Filter != b.Zoomy_Filter || a.Analyse_Accuracy != b.Analyse_Accuracy ||
           a.Notes_vs_kHz != b.Notes_vs_kHz || a.Threshold != b.Threshold || a.Max_Range != b.Max_Range ||
           a.Min_Range != b.Min_Range || a.Channels != b.Channels || a.Gitter != b.Gitter ||
           a.Number_Figures != b.Number_Figures || a.Filter_Precision != b.Filter_Precision ||
           a.Anal_Frames != b.Anal_Frames || a.Mode != b.Mode || a.Vol != b.Vol || a.Edit_Mode != b.Edit_Mode;
}

void CDSP6_TN::RedrawOnChange() {
    // Spares the repaint when a control reports a value that is already on the screen.
    if (TheSpectralFilter().Ready() && SettingsChangedSinceDraw())
        Redraw();
}

// Brings the controls in line with the settings and then repaints. It also writes one setting
// back: Notes_vs_kHz is adjusted to the frequency axis, so this has to run after a change of axis.
void CDSP6_TN::ShowSettings() {
    const SpectralFilterSettings& s = TheSpectralFilter().settings;
    Check(this, IDC_SPECTRAL_FILTER_MODE_FILTER, s.Mode == 1);
    Check(this, IDC_SPECTRAL_FILTER_MODE_START, s.Mode == 2);
    Check(this, IDC_SPECTRAL_FILTER_MODE_END, s.Mode == 3);
    Check(this, IDC_SPECTRAL_FILTER_LINES, s.Drawmode == 1);
    Check(this, IDC_SPECTRAL_FILTER_BARS, s.Drawmode == 2);
    Check(this, IDC_SPECTRAL_FILTER_LINEAR_FREQUENCY, s.Freq_lin_vs_log == 1);
    Check(this, IDC_SPECTRAL_FILTER_LOG_FREQUENCY, s.Freq_lin_vs_log == 2);
    Check(this, IDC_SPECTRAL_FILTER_LINEAR_LEVEL, s.dB_lin_vs_log == 1);
    Check(this, IDC_SPECTRAL_FILTER_DB, s.dB_lin_vs_log == 2);
    Check(this, IDC_SPECTRAL_FILTER_HERTZ, s.Notes_vs_kHz == 1);
    Check(this, IDC_SPECTRAL_FILTER_NOTES, s.Notes_vs_kHz == 2);
    Check(this, IDC_SPECTRAL_FILTER_EDIT_NONE, s.Edit_Mode == 1);
    Check(this, IDC_SPECTRAL_FILTER_EDIT_GAIN, s.Edit_Mode == 2);
    Check(this, IDC_SPECTRAL_FILTER_EDIT_TARGET, s.Edit_Mode == 3);
    Check(this, IDC_SPECTRAL_FILTER_SWEEP, m_sweep);
    SetScroll(this, IDC_SPECTRAL_FILTER_LEVEL_ZOOM, kZoomMaximum, m_levelZoom);
    SetScroll(this, IDC_SPECTRAL_FILTER_GAIN_ZOOM, kZoomMaximum, m_gainZoom);
    SetScroll(this, IDC_SPECTRAL_FILTER_SCROLL, kScrollMaximum, m_scrollX);
    // The same settings as `s`, but writable for the correction of Notes_vs_kHz.
    SpectralFilterSettings& w = TheSpectralFilter().settings;
    if (w.Freq_lin_vs_log == 1) {
        // Note names only on the logarithmic axis.
        Check(this, IDC_SPECTRAL_FILTER_NOTES, false);
        Check(this, IDC_SPECTRAL_FILTER_HERTZ, true);
        Enable(this, IDC_SPECTRAL_FILTER_NOTES, false);
        // g_notesWanted is left alone, so going back to the logarithmic axis restores the note
        // names.
        w.Notes_vs_kHz = 1;
    } else {
        Enable(this, IDC_SPECTRAL_FILTER_NOTES, true);
        if (g_notesWanted) {
            Check(this, IDC_SPECTRAL_FILTER_NOTES, true);
            Check(this, IDC_SPECTRAL_FILTER_HERTZ, false);
            w.Notes_vs_kHz = 2;
        }
    }
    // The whole object is measured into the filter set, so the button is enabled for that set
    // alone and until it has been used.
    Enable(this, IDC_SPECTRAL_FILTER_ANALYSE_ALL, w.Mode == 1 && !g_wholeAnalysed);
    if (TheSpectralFilter().Ready())
        Redraw();
}

// Switches between the filter, start and end curve, numbered 1 to 3. Mode is among the compared
// settings, so a real change always repaints.
void CDSP6_TN::SelectMode(int16_t mode) {
    SpectralFilterCurves& f = TheSpectralFilter();
    f.settings.Mode = mode;
    Enable(this, IDC_SPECTRAL_FILTER_ANALYSE_ALL, mode == 1 && !g_wholeAnalysed);
    Check(this, IDC_SPECTRAL_FILTER_MODE_FILTER, mode == 1);
    Check(this, IDC_SPECTRAL_FILTER_MODE_START, mode == 2);
    Check(this, IDC_SPECTRAL_FILTER_MODE_END, mode == 3);
    RedrawOnChange();
}

// Turns the zoom step into Zoomx and then moves the scroll so that the bin at the left edge of the
// last paint keeps its place. The formula depends on the axis, so a change of axis must be stored
// before the call.
void CDSP6_TN::SetZoomFromStep() {
    SpectralFilterSettings& s = TheSpectralFilter().settings;
    g_zoomStep = std::clamp(g_zoomStep, 0.0f, 1000.0f);
    // Step 3 gives a zoom of 300 on the linear axis and 2 to the power of 3 = 8 on the logarithmic
    // one.
    int32_t zoom = s.Freq_lin_vs_log == 1 ? int32_t(g_zoomStep * 100) : int32_t(std::pow(2.0f, g_zoomStep));
    // On the logarithmic axis step 0 gives 1, which is stored as 0 just as on the linear axis.
    if (s.Freq_lin_vs_log != 1 && zoom == 1)
        zoom = 0;
    s.Zoomx = int16_t(std::clamp(zoom, 0, 1000));
    // An unchanged zoom leaves the scroll as it is.
    if (!TheSpectralFilter().Ready() || !SettingsChangedSinceDraw())
        return;
    // The bin at the left edge stays there.
    s.Scrollx = ScrollForAnchor(ViewBlock(), m_anchorBin);
    // The reverse of the formula in OnHScroll: a Scrollx of 250 gives (1000 - 250) * 10 = 7500,
    // and the bar at 7500 gives 250 again.
    m_scrollX = std::clamp(int32_t((1000.0f - s.Scrollx) * 10.0f), 0, kScrollMaximum);
    SetScroll(this, IDC_SPECTRAL_FILTER_SCROLL, kScrollMaximum, m_scrollX);
    Redraw();
}

void CDSP6_TN::SetFaderPosition(int32_t position) {
    // A vertical trackbar has its minimum at the top. The position is mirrored so that up means
    // more: 40 is sent as 20.
    SendDlgItemMessage(IDC_SPECTRAL_FILTER_VOLUME, TBM_SETPOS, TRUE, kFaderMaximum - position);
}

// Takes a position with 0 at the bottom and stores it relative to the fader's zero, so 50 becomes
// +10. The control is not moved; that is the task of SetFaderPosition.
void CDSP6_TN::TakeFader(int32_t position) {
    SpectralFilterCurves& f = TheSpectralFilter();
    m_volume = std::clamp(position, 0, kFaderMaximum) - kFaderZero;
    f.settings.Vol = float(m_volume);
    // Settings equal to those last drawn need no new correction.
    if (SettingsChangedSinceDraw())
        f.ApplyVolumeCorrection();
    RedrawOnChange();
}

LRESULT CDSP6_TN::OnFader(WPARAM control, LPARAM position) {
    // The position in this message is used as it comes, whereas OnVScroll has to mirror what it
    // reads from the trackbar.
    if (control == IDC_SPECTRAL_FILTER_VOLUME)
        TakeFader(int32_t(position));
    return 0;
}

// Reads the stored preset while the dialog is open. The curve set being edited stays selected,
// whatever Mode the preset contains.
void CDSP6_TN::LoadPreset() {
    SpectralFilterCurves& f = TheSpectralFilter();
    const int16_t mode = f.settings.Mode;
    LoadSpectralFilterPreset(f, SpectralFilterPresetBase(false));
    if (SettingsChangedSinceDraw()) {
        // The spectra again for the preset's length; the curves read stay.
        std::vector<float> kept[3];
        // The gains just read are put aside during the new analysis and copied back over each set
        // afterwards.
        for (int32_t m = 0; m < 3; ++m)
            kept[m].assign(f.sets[m].G.begin(), f.sets[m].G.begin() + f.Bins());
        // AnalyseAllSets restores the Mode it finds, so the user's is set before it. ApplyEditMode
        // then works on the right set.
        f.settings.Mode = mode;
        AnalyseAllSets();
        for (int32_t m = 0; m < 3; ++m)
            std::copy(kept[m].begin(), kept[m].end(), f.sets[m].G.begin());
        f.ApplyEditMode();
    }
    f.settings.Mode = mode;
    TakeScrollMembers();
    m_volume = int32_t(f.settings.Vol);
    // Vol was loaded with the preset, so the control is merely moved to match: a volume of -10
    // shows at position 30. TakeFader is not called.
    SetFaderPosition(std::clamp(m_volume + kFaderZero, 0, kFaderMaximum));
    ShowSettings();
}

void CDSP6_TN::TraceGainZoom() const {
    TraceLog("fftfilter.zoomyfilter %ld\n", int32_t(TheSpectralFilter().settings.Zoomy_Filter));
    TraceLog("m_scrollyfilter %ld\n", m_gainZoom);
}

// Derives the three mirrored bar positions from the settings, for use after these were loaded or
// reset. A Zoomy of 400 puts its bar value at 1000 - 400 = 600.
void CDSP6_TN::TakeScrollMembers() {
    const SpectralFilterSettings& s = TheSpectralFilter().settings;
    m_levelZoom = kZoomMaximum - std::clamp<int32_t>(s.Zoomy, 0, kZoomMaximum);
    m_gainZoom = kZoomMaximum - std::clamp<int32_t>(int32_t(s.Zoomy_Filter), 0, kZoomMaximum);
    m_scrollX = std::clamp<int32_t>(int32_t((1000.0f - s.Scrollx) * 10.0f), 0, kScrollMaximum);
}

void CDSP6_TN::SavePreset() {
    // A preset that cannot be written is traced and nothing more, so closing the dialog does not
    // depend on it.
    if (!SaveSpectralFilterPreset(TheSpectralFilter(), SpectralFilterPresetBase(true)))
        TraceLog("%s(%d) CDSP6_TN INFO the preset could not be written\n", "SpectralFilterDlg", __LINE__);
}

// Catches the space bar before the focused button can take it as a click. The key is swallowed
// even while the preview button is disabled.
BOOL CDSP6_TN::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) {
        // Space is the preview's key: nothing else takes it.
        if (CWnd* preview = GetDlgItem(IDC_SPECTRAL_FILTER_PREVIEW); preview && preview->IsWindowEnabled())
            OnCommand(IDC_SPECTRAL_FILTER_PREVIEW, 0);
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

BOOL CDSP6_TN::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    SpectralFilterCurves& f = TheSpectralFilter();
    SpectralFilterSettings& s = f.settings;
    // Stores the value and lets ShowSettings move the mark and repaint, since the radio buttons do
    // not do this themselves.
    const auto setRadio = [&](int16_t* field, int16_t value) {
        *field = value;
        ShowSettings();
    };
    switch (id) {
    case IDC_SPECTRAL_FILTER_RESET:
        s.Volold = 1.0f;
        s.Vol = 0.0f;
        m_volume = 0;
        // Moving the control does not change the settings, so Vol and m_volume are written beside
        // it. The flat curve further down applies to the selected set alone.
        SetFaderPosition(kFaderZero);
        f.ApplyVolumeCorrection();
        if (f.Ready()) {
            ClearStroke(m_stroke);
            f.ResetCurrent();
            Redraw();
        }
        return TRUE;
    case IDC_SPECTRAL_FILTER_PLAY_OBJECT:
        // A running wave preview is stopped instead.
        if (IsPlayingFlagSet())
            AbortPlayback();
        else
            PlayCurrentObject();
        return TRUE;
    case IDC_SPECTRAL_FILTER_STOP:
        if (IsPlayingFlagSet())
            AbortPlayback();
        return TRUE;
    case IDC_SPECTRAL_FILTER_PREVIEW:
        TogglePreview();
        return TRUE;
    case IDC_SPECTRAL_FILTER_LOAD:
        LoadPreset();
        return TRUE;
    case IDC_SPECTRAL_FILTER_SAVE:
        SavePreset();
        return TRUE;
    case IDC_SPECTRAL_FILTER_DB:
        setRadio(&s.dB_lin_vs_log, 2);
        return TRUE;
    case IDC_SPECTRAL_FILTER_LINEAR_LEVEL:
        setRadio(&s.dB_lin_vs_log, 1);
        return TRUE;
    case IDC_SPECTRAL_FILTER_LINEAR_FREQUENCY:
    case IDC_SPECTRAL_FILTER_LOG_FREQUENCY:
        s.Freq_lin_vs_log = id == IDC_SPECTRAL_FILTER_LINEAR_FREQUENCY ? 1 : 2;
        // Runs once the new axis is stored, because the same step means another zoom there.
        // ShowSettings then updates the marks and the Notes button.
        SetZoomFromStep();
        ShowSettings();
        return TRUE;
    case IDC_SPECTRAL_FILTER_LINES:
        setRadio(&s.Drawmode, 1);
        return TRUE;
    case IDC_SPECTRAL_FILTER_BARS:
        setRadio(&s.Drawmode, 2);
        return TRUE;
    case IDC_SPECTRAL_FILTER_HERTZ:
        // Cleared before ShowSettings runs: with the wish still set, the logarithmic axis would
        // switch straight back to note names.
        g_notesWanted = false;
        setRadio(&s.Notes_vs_kHz, 1);
        return TRUE;
    case IDC_SPECTRAL_FILTER_NOTES:
        g_notesWanted = true;
        setRadio(&s.Notes_vs_kHz, 2);
        return TRUE;
    case IDC_SPECTRAL_FILTER_EDIT_NONE:
    case IDC_SPECTRAL_FILTER_EDIT_GAIN:
    case IDC_SPECTRAL_FILTER_EDIT_TARGET:
        // Counts on the three ids being consecutive: they give the edit modes 1, 2 and 3.
        setRadio(&s.Edit_Mode, int16_t(id - IDC_SPECTRAL_FILTER_EDIT_NONE + 1));
        return TRUE;
    case IDC_SPECTRAL_FILTER_ZOOM_IN:
        if (g_zoomStep >= 11) {
            g_zoomStep = 10;
            return TRUE;
        }
        // A manual step ends the toggled state, so the next press of a toggling button puts this
        // new step aside.
        g_zoomToggled = false;
        g_zoomStep += 1;
        SetZoomFromStep();
        return TRUE;
    case IDC_SPECTRAL_FILTER_ZOOM_OUT:
        g_zoomToggled = false;
        if (!(g_zoomStep >= 0)) {
            g_zoomStep = 0;
            return TRUE;
        }
        g_zoomStep -= 1;
        SetZoomFromStep();
        return TRUE;
    case IDC_SPECTRAL_FILTER_ZOOM_TOGGLE:
    case IDC_SPECTRAL_FILTER_ZOOM_WHOLE:
        // Both buttons share one toggle. From step 3, "Zoom max" goes to 10, and the next press of
        // either button returns to 3.
        if (g_zoomToggled) {
            g_zoomStep = g_keptZoomStep;
            g_zoomToggled = false;
        } else {
            g_keptZoomStep = g_zoomStep;
            g_zoomStep = id == IDC_SPECTRAL_FILTER_ZOOM_TOGGLE ? 10.0f : 0.0f;
            g_zoomToggled = true;
        }
        SetZoomFromStep();
        return TRUE;
    case IDC_SPECTRAL_FILTER_FROM_SPECTRUM:
        f.UseSpectrumAsFilter();
        // The curve has changed but the settings may not have, so RedrawOnChange could skip the
        // repaint.
        Redraw();
        return TRUE;
    case IDC_SPECTRAL_FILTER_NO_CLIPPING:
        f.PreventClipping();
        Redraw();
        return TRUE;
    case IDC_SPECTRAL_FILTER_INVERT:
        f.InvertCurrent();
        Redraw();
        return TRUE;
    case IDC_SPECTRAL_FILTER_MODE_FILTER:
    case IDC_SPECTRAL_FILTER_MODE_START:
    case IDC_SPECTRAL_FILTER_MODE_END:
        // These ids must be consecutive as well, for the modes 1 to 3.
        SelectMode(int16_t(id - IDC_SPECTRAL_FILTER_MODE_FILTER + 1));
        return TRUE;
    case IDC_SPECTRAL_FILTER_SWEEP_START:
    case IDC_SPECTRAL_FILTER_SWEEP_END:
        // Choosing a sweep curve for editing also switches the sweep on.
        m_sweep = true;
        Check(this, IDC_SPECTRAL_FILTER_SWEEP, true);
        SelectMode(id == IDC_SPECTRAL_FILTER_SWEEP_START ? 2 : 3);
        return TRUE;
    case IDC_SPECTRAL_FILTER_SWEEP:
        // The box still shows its old state when the command arrives, so the new state is the
        // opposite of what is read.
        m_sweep = IsDlgButtonChecked(IDC_SPECTRAL_FILTER_SWEEP) != BST_CHECKED;
        Check(this, IDC_SPECTRAL_FILTER_SWEEP, m_sweep);
        // The view follows the switch: on selects the start curve, off the single filter curve.
        SelectMode(m_sweep ? 2 : 1);
        if (CWnd* view = GetDlgItem(IDC_SPECTRAL_FILTER_VIEW))
            view->SetFocus();
        return TRUE;
    case IDC_SPECTRAL_FILTER_ANALYSE_ALL: {
        const int16_t mode = s.Mode;
        s.Mode = 1;
        // The drawn gains are kept across the analysis, which is meant to renew the spectrum
        // beneath them.
        const std::vector<float> kept(f.sets[0].G.begin(), f.sets[0].G.begin() + f.Bins());
        // Zero seconds select the whole object; Mode 1, set above, directs the result into the
        // filter set.
        const bool ok = Analyse(0, false, false);
        std::copy(kept.begin(), kept.end(), f.sets[0].G.begin());
        s.Mode = mode;
        if (ok)
            Enable(this, IDC_SPECTRAL_FILTER_ANALYSE_ALL, false);
        g_wholeAnalysed = true;
        f.UpdateCurrentResult();
        // Must be set before the repaint, because RedrawColumns limits the number of bins by it.
        s.displayResolution = s.Resolution;
        Redraw();
        return TRUE;
    }
    case IDOK:
    case IDCANCEL:
        // Both ways out go through Close and not the base class, so that the preview is stopped
        // and the preset stored first.
        Close(id);
        return TRUE;
    default:
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
}

bool CDSP6_TN::IsPreviewing() const {
    // Something must be playing and the first play unit must be of the filter's kind. Playback of
    // another sort does not count as a preview.
    return PlayUnits[0].pu_Kind == kSpectralFilterPreviewKind && IsPlayingFlagSet();
}

void CDSP6_TN::TogglePreview() {
    // Whatever is playing is stopped, not just a preview; starting then takes a second press.
    if (IsPlaying(nullptr, 0) || IsPlayingFlagSet()) {
        AbortPlayback();
        return;
    }
    SpectralFilterCurves& f = TheSpectralFilter();
    ProjektInfo* source = m_object ? m_object->ple_PI : nullptr;
    SpectralFilterPreviewSource s;
    if (!source || !f.Ready() || !gater::ReadProjectValues16(source, &s.values, &s.channels)) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    s.sampleRate = source->pi_Periods > 0 ? source->pi_Periods : 44100;
    // The range is cut to the wave: for 100000 frames and an object from 20000 to 120000, the
    // origin is 20000 and 80000 frames remain. In 16-bit stereo that makes 320000 bytes.
    s.origin = std::clamp(m_object->ple_StartSample, 0, source->pi_Size);
    s.rangeFrames = std::max(0, std::min(source->pi_Size, m_object->ple_EndSample) - s.origin);
    // These values are taken out now because `s` is moved away in the next step.
    const int32_t ch = s.channels, rate = s.sampleRate, bytes = s.rangeFrames * ch * 2;
    if (!TheSpectralFilterPreview().Prepare(std::move(s), f.Bins() * 2, f.Current().G.data()))
        return;
    // Adds its bit to the arrangement's play mode and leaves the others as they are.
    if (m_arrangement)
        SetPlayModeWord(m_arrangement, GetPlayModeWord(m_arrangement) | 0x40u);
    // No sample buffer is passed. The data comes from FillSpectralFilterPreview, which
    // RegisterSpectralFilter sets as the source for this kind.
    StartWavePreview(nullptr, GetSafeHwnd(), kSpectralFilterPreviewKind, ch, 16, nullptr, 0, rate, bytes,
                     nullptr, nullptr);
}

// Plays the arrangement's current object, which need not be the one the dialog was opened on.
// Playback runs on the object's wave project, not on the arrangement.
void CDSP6_TN::PlayCurrentObject() {
    if (!m_arrangement || m_arrangement->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    PlayListEntry* object = GetCurrentObject(m_arrangement);
    ProjektInfo* holder = object ? FindArrangementOfObject(object) : nullptr;
    ProjektInfo* wave = object ? object->ple_PI : nullptr;
    if (!holder || !wave) {
        TraceLog("%s(%d) CDSP6_TN::PlayCurrentObject INFO no current object to play\n", "SpectralFilterDlg",
                 __LINE__);
        return;
    }
    // The object and the one with the same source range on another track (its partner).
    PlayListEntry* partner = nullptr;
    // The search ends at the first match. Without one the partner stays null and the second play
    // slot is empty.
    for (PlayListEntry* o = FindObjectUsingProjektAfter(wave, nullptr); o && !partner;
         o = FindObjectUsingProjektAfter(wave, o))
        if (o != object && o->ple_StartSample == object->ple_StartSample &&
            o->ple_EndSample == object->ple_EndSample && FindArrangementOfObject(o) == holder)
            partner = o;
    // StartPlayback is given nothing but the wave project, so the objects, tempo, range and play
    // mode have to be stored there beforehand. They are not put back afterwards in this function.
    wave->pi_PlayObjects[0] = object;
    wave->pi_PlayObjects[1] = partner;
    wave->pi_BPM = holder->pi_BPM;
    wave->RangeInfo.ri_Left = 0;
    wave->RangeInfo.ri_Right = wave->pi_Size;
    SetPlayModeWord(wave, PLAYMODE_STOP_AT_END);
    if (StartPlayback(wave, 0, 0, 0) != 1)
        TraceLog("%s(%d) CDSP6_TN::PlayCurrentObject INFO the object's project \"%s\" does not play\n",
                 "SpectralFilterDlg", __LINE__, wave->pi_FileName);
}

void CDSP6_TN::Close(UINT id) {
    // A running preview stops first; the dialog stays while it still plays.
    if (IsPreviewing()) {
        // As a preview is running, the toggle stops it here.
        TogglePreview();
        if (IsPreviewing())
            return;
    }
    // Happens on Cancel too, since the next opening reads this preset. It must precede Release,
    // which gives up the curves being saved.
    SavePreset();
    if (id == IDOK) {
        // The curves stay in place after OK, because OpenSpectralFilterDialog copies them once the
        // dialog has ended.
        EndDialog(IDOK);
        return;
    }
    // Cancel frees the curves: nothing is re-applied until the next opening makes them anew.
    TheSpectralFilter().Release();
    EndDialog(IDCANCEL);
}

void CDSP6_TN::OnHScroll(UINT code, UINT position, CScrollBar* bar) {
    if (!bar || bar->GetDlgCtrlID() != IDC_SPECTRAL_FILTER_SCROLL)
        return;
    m_scrollX = ScrollValue(code, position, m_scrollX, kScrollMaximum);
    SetScroll(this, IDC_SPECTRAL_FILTER_SCROLL, kScrollMaximum, m_scrollX);
    // The bar at 10000 means a scroll of 0, and at 0 a scroll of 1000.
    TheSpectralFilter().settings.Scrollx = 1000.0f - float(m_scrollX) * 0.1f;
    RedrawOnChange();
}

void CDSP6_TN::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
    SpectralFilterCurves& f = TheSpectralFilter();
    const int id = bar ? bar->GetDlgCtrlID() : 0;
    if (id == IDC_SPECTRAL_FILTER_VOLUME) {
        // The trackbar also reports through this message. Its position is asked for directly
        // because the one in the message is valid for thumb movements only, and it is mirrored
        // back so that up means more.
        TakeFader(kFaderMaximum - int32_t(SendDlgItemMessage(IDC_SPECTRAL_FILTER_VOLUME, TBM_GETPOS, 0, 0)));
        return;
    }
    if (id == IDC_SPECTRAL_FILTER_LEVEL_ZOOM) {
        m_levelZoom = ScrollValue(code, position, m_levelZoom, kZoomMaximum);
        SetScroll(this, id, kZoomMaximum, m_levelZoom);
        // The bar value is the complement of the setting: 600 gives a Zoomy of 400.
        f.settings.Zoomy = int16_t(kZoomMaximum - m_levelZoom);
    } else if (id == IDC_SPECTRAL_FILTER_GAIN_ZOOM) {
        m_gainZoom = ScrollValue(code, position, m_gainZoom, kZoomMaximum);
        SetScroll(this, id, kZoomMaximum, m_gainZoom);
        f.settings.Zoomy_Filter = float(kZoomMaximum - m_gainZoom);
    } else {
        return;
    }
    f.ApplyVolumeCorrection();
    RedrawOnChange();
}

void CDSP6_TN::OnSize(UINT type, int cx, int cy) {
    CWOXRuvi_BeautyDialog::OnSize(type, cx, cy);
    // Size messages can arrive while the window is being created, before OnInitDialog has prepared
    // the curves.
    if (TheSpectralFilter().Ready() && GetSafeHwnd())
        Redraw();
}

// Applies the collected stroke to the current set. The targets point straight into that set's
// arrays, so they are filled anew for each call and not kept.
void CDSP6_TN::TakeStroke() {
    SpectralFilterCurves& f = TheSpectralFilter();
    if (!f.Ready())
        return;
    SpectralCurveSet& set = f.Current();
    StrokeTargets t;
    t.target = set.R.data();
    t.reference = set.A.data();
    t.gain = set.G.data();
    t.count = f.Bins();
    t.smin = m_smin;
    t.smax = m_smax;
    SpectrumAxes axes;
    ApplyStroke(m_stroke, ViewBlock(), m_view, t, &axes);
}

void CDSP6_TN::Redraw() {
    RedrawColumns(m_view.left, m_view.right);
}

// The one place that paints the view. Besides drawing the given columns it passes the current
// gains to a running preview and records the settings and the left bin, on which
// SettingsChangedSinceDraw and SetZoomFromStep depend.
void CDSP6_TN::RedrawColumns(int32_t from, int32_t to) {
    SpectralFilterCurves& f = TheSpectralFilter();
    FilterViewPicture p;
    p.window = GetSafeHwnd();
    p.view = m_view;
    p.block = ViewBlock();
    p.smin = m_smin;
    p.smax = m_smax;
    p.sampleRate = m_object && m_object->ple_PI && m_object->ple_PI->pi_Periods > 0
                       ? m_object->ple_PI->pi_Periods
                       : 44100;
    if (f.Ready()) {
        const SpectralCurveSet& set = f.sets[f.CurrentIndex()];
        p.input = set.A.data();
        p.output = set.R.data();
        p.gain = set.G.data();
        // The arrays hold Bins() values, and a larger display resolution must not read past them.
        // With 4096 bins and a display resolution of 2048, 1024 are drawn.
        p.bins = std::min(f.Bins(), std::max(1, f.settings.displayResolution / 2));
    }
    // A running preview takes the curve as drawn.
    if (f.Ready() && IsPreviewing())
        TheSpectralFilterPreview().Publish(f.Current().G.data(), f.Bins());
    if (!PaintFilterView(p, from, to))
        return;
    // Recorded after a successful paint only, so that after a failed one the change still counts
    // as not drawn.
    m_drawn = f.settings;
    m_hasDrawn = true;
    // The bin at the left edge, which a zoom keeps there.
    SpectrumAxes a;
    SetupFilterFrequencyAxis(p.block, m_view, &a);
    // The linear axis already knows its first bin; on the logarithmic one it is worked out from
    // the x of the left edge.
    m_anchorBin = p.block.frequencyAxis == 2 ? XToBin(p.block, a, m_view, float(m_view.left)) : a.firstBin;
}

void CDSP6_TN::OnLButtonDown(UINT, CPoint p) {
    m_stroke.regionStart = m_stroke.regionEnd = 200;
    if (TheSpectralFilter().Ready())
        BeginStroke(m_stroke, m_view, p.x, p.y, false);
    m_stroke.buttonDown = true;
    // With the capture, the moves and the release of the button still arrive when the mouse leaves
    // the window.
    SetCapture();
}

// Applies the stroke piece by piece: each move adds its point, changes the curve at once and
// repaints the columns concerned, which also lets a running preview follow the drawing.
void CDSP6_TN::OnMouseMove(UINT, CPoint p) {
    if (!m_stroke.buttonDown || !TheSpectralFilter().Ready())
        return;
    // The previous x has to be read before the new point is added. Without an earlier point the
    // segment starts and ends at the mouse.
    const int32_t before = m_stroke.hasLastPoint ? m_stroke.lastX : p.x;
    AddStrokePoint(m_stroke, m_view, p.x, p.y, false);
    TakeStroke();
    ClearStroke(m_stroke);
    // Only the columns of the segment just drawn change.
    if (m_stroke.hasLastPoint) {
        // Near an edge the stroke is carried on to the edge.
        int32_t from = std::min<int32_t>(before, p.x) - 2, to = std::max<int32_t>(before, p.x) + 2;
        // Two pixels are added on both sides, so a move from x = 100 to 110 repaints 98 to 112.
        if (from <= m_view.left + 8)
            from = m_view.left;
        if (to >= m_view.right - 6)
            to = m_view.right;
        RedrawColumns(from, to);
    }
    // The same point is entered again after the clearing, so that the next segment starts where
    // this one ended.
    AddStrokePoint(m_stroke, m_view, p.x, p.y, false);
}

void CDSP6_TN::OnLButtonUp(UINT, CPoint p) {
    // The capture may have gone to another window in the meantime and is then left alone.
    if (GetCapture() == this)
        ReleaseCapture();
    if (TheSpectralFilter().Ready()) {
        ClearStroke(m_stroke);
        AddStrokePoint(m_stroke, m_view, p.x, p.y, false);
        TakeStroke();
        // The whole view is repainted at the end of a stroke, not just the last columns.
        Redraw();
    }
    // Without this the next stroke would take the end of this one as its previous point.
    m_stroke.hasLastPoint = false;
    m_stroke.buttonDown = false;
}

// Makes the selected curve flat. Unlike the reset button it leaves the volume fader where it is.
void CDSP6_TN::OnLButtonDblClk(UINT, CPoint) {
    if (TheSpectralFilter().Ready())
        TheSpectralFilter().ResetCurrent();
    ClearStroke(m_stroke);
    Redraw();
}

// The paint context exists merely to mark the window as painted; without it Windows would keep
// sending the message. The drawing follows through the window handle.
void CDSP6_TN::OnPaint() {
    { CPaintDC dc(this); }
    Redraw();
}

// Returns 1 when OK was pressed and the curves were copied for ReapplySpectralFilter, and 0 in
// every other case. The previously applied curves are not touched when it returns 0.
int32_t OpenSpectralFilterDialog(ProjektInfo* arrangement) {
    if (!arrangement)
        return 0;
    StopPlayback();
    INT_PTR result = IDCANCEL;
    bool hasObject = false, sweep = false;
    {
        CDSP6_TN dialog(arrangement, AfxGetMainWnd());
        // Both answers are read inside the block, as the dialog object no longer exists after it.
        hasObject = dialog.Object() != nullptr;
        if (hasObject) {
            result = dialog.DoModal();
            sweep = dialog.Sweeping();
        }
    }
    StopPlayback();
    if (!hasObject) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    if (result != IDOK)
        return 0;
    // The copies take the curves as they stand now; later edits leave them as they are. A sweep
    // moves from the start curve to the end curve over each object.
    const SpectralFilterCurves& f = TheSpectralFilter();
    if (!f.Ready())
        return 0;
    // A sweep takes its start curve from the second set and its end curve from the third;
    // otherwise the filter curve in the first set applies.
    const SpectralCurveSet& first = f.sets[sweep ? 1 : 0];
    g_appliedGain.assign(first.G.begin(), first.G.begin() + f.Bins());
    // Emptied first, so that the end curve of an earlier sweep cannot be used with a new single
    // curve.
    g_appliedEnd.clear();
    if (sweep)
        g_appliedEnd.assign(f.sets[2].G.begin(), f.sets[2].G.begin() + f.Bins());
    // Two samples of FFT length for each bin: 2048 gains stand for a length of 4096.
    g_appliedLength = f.Bins() * 2;
    return 1;
}

// Answers whether processing may go ahead for a command. For the filter that means showing the
// dialog, so the call blocks until it is closed and is true only after a successful OK.
bool CheckSpectralFilterTarget(ProjektInfo* arrangement, UINT id) {
    if (id != ID_SPECTRAL_FILTER) {
        // The plug-in host's question goes on to whoever answered it before.
        if (const auto before = g_neighbours.Before().acceptsProcessing)
            return before(arrangement, id);
        NoteAbsentNeighbour("audio plug-in host", id);
        return false;
    }
    return OpenSpectralFilterDialog(arrangement) == 1;
}

// Filters a range of the given copy with the curves of the last OK. It does not read
// TheSpectralFilter(), so it works the same while the curves there are being edited or after they
// were released.
bool ReapplySpectralFilter(ProjektInfo* copy, ProjektInfo*, int32_t start, int32_t end) {
    // Refuses when nothing has been accepted yet, or when the gains do not fit the length.
    if (g_appliedLength <= 0 || g_appliedGain.size() * 2 != size_t(g_appliedLength))
        return false;
    // An end curve of the same size makes a sweep; otherwise null is passed and the one curve
    // holds for the whole range.
    return FilterProjectRange(copy, start, end, g_appliedGain.data(), g_appliedLength,
                              g_appliedEnd.size() == g_appliedGain.size() ? g_appliedEnd.data() : nullptr);
}

void RegisterSpectralFilter() {
    SetPreviewSource(kSpectralFilterPreviewKind, &FillSpectralFilterPreview);
    // Both commands lead to the same function and so use the same accepted curves.
    SetObjectSampleProcessing(ID_SPECTRAL_FILTER, &ReapplySpectralFilter);
    SetObjectSampleProcessing(ID_SPECTRAL_FILTER_AGAIN, &ReapplySpectralFilter);
    // The handler registered before stays reachable through g_neighbours.Before(), and
    // CheckSpectralFilterTarget hands it the commands that are not its own.
    g_neighbours.Take(&DocumentNeighbours::acceptsProcessing, &CheckSpectralFilterTarget);
}
