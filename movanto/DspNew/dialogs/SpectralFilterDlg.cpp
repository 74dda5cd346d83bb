#include "DspNew/dialogs/SpectralFilterDlg.h"

#include "DspNew/SpectralFilterCurves.h"
#include "DspNew/SpectralFilterProcess.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "objects/ProcessedCopies.h"
#include "views/DocCommands.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace spectral;

namespace {

// The curve of the last OK, which every application of the filter uses; GUI thread only.
std::vector<float> g_appliedGain;
int32_t g_appliedLength = 0;
CDocumentNeighbourTakeover g_neighbours; // set at start-up

// The view's colours: margins, background, grid and labels, spectrum, gain curve.
constexpr COLORREF kMargin = RGB(6, 7, 12);
constexpr COLORREF kBackground = RGB(24, 28, 44);
constexpr COLORREF kGrid = RGB(60, 70, 100);
constexpr COLORREF kText = RGB(165, 184, 217);
constexpr COLORREF kSpectrum = RGB(80, 160, 255);
constexpr COLORREF kGain = RGB(255, 200, 0);
constexpr int32_t kLeftMargin = 37, kRightMargin = 32, kTopMargin = 20, kBottomMargin = 20;

void Line(CDC& dc, COLORREF colour, int x0, int y0, int x1, int y1) {
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
    dc.SelectObject(old);
}

void Text(CDC& dc, int x, int y, const char* text) {
    dc.TextOut(x, y, text, int(std::strlen(text)));
}

} // namespace

void RegisterSpectralFilterDialogTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_SPECTRAL_FILTER)))
        return;
    const DWORD push = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Filtre";
    t.cx = 400;
    t.cy = 220;
    // The view's place: painted by the dialog, never shown as a control.
    t.AddItem("Static", "", SS_OWNERDRAW, IDC_SPECTRAL_FILTER_VIEW, 28, 16, 344, 168);
    // OK first: it has the focus, so Enter ends the dialog.
    t.AddItem("Button", "OK", push | BS_DEFPUSHBUTTON, IDOK, 280, 200, 54, 14);
    t.AddItem("Button", "Annuler", push, IDCANCEL, 340, 200, 54, 14);
    t.AddItem("Button", "Réinitialiser", push, IDC_SPECTRAL_FILTER_RESET, 6, 200, 70, 14);
    win32::RegisterDialogTemplate(IDD_SPECTRAL_FILTER, t);
}

BEGIN_MESSAGE_MAP(CDSP6_TN, CWOXRuvi_BeautyDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CDSP6_TN::CDSP6_TN(ProjektInfo* arrangement, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_SPECTRAL_FILTER, parent), m_arrangement(arrangement),
      m_object(arrangement ? FindFirstSelectedAudioObject(arrangement) : nullptr) {
    RegisterSpectralFilterDialogTemplate();
}

SpectralParamBlock CDSP6_TN::ViewBlock() const {
    const SpectralFilterSettings& s = TheSpectralFilter().settings;
    SpectralParamBlock b;
    b.fftLength = s.displayResolution;
    b.drawMode = s.Drawmode;
    b.frequencyAxis = s.Freq_lin_vs_log;
    b.levelAxis = s.dB_lin_vs_log;
    b.scrollX = s.Scrollx;
    b.zoomX = s.Zoomx;
    b.levelZoom = s.Zoomy;
    b.threshold = s.Threshold;
    b.curveSelection = s.Edit_Mode;
    b.gainTop = s.Max_Range;
    b.gainBottom = s.Min_Range;
    b.grid = 2;
    b.displayMode = 3;
    return b;
}

BOOL CDSP6_TN::OnInitDialog() {
    const BOOL result = CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadDialogDescription("CDSP6_TN.ini", TRUE, "Bitmaps\\woxgui.4.0\\", TRUE))
        TraceLog("%s(%d) CDSP6_TN::OnInitDialog INFO no skin description, the plain look stays\n",
                 "SpectralFilterDlg", __LINE__);
    if (CWnd* area = GetDlgItem(IDC_SPECTRAL_FILTER_VIEW)) {
        CRect r;
        area->GetWindowRect(&r);
        ScreenToClient(&r);
        m_view = {int16_t(r.left), int16_t(r.top), int16_t(r.right), int16_t(r.bottom)};
    }
    SpectralFilterCurves& f = TheSpectralFilter();
    f.ResetSettings();
    f.settings.Mode = 1;
    if (!f.Prepare())
        TraceLog("%s(%d) CDSP6_TN::OnInitDialog ERROR the curves cannot be made for %d\n",
                 "SpectralFilterDlg", __LINE__, f.settings.Resolution);
    Analyse();
    if (f.Ready())
        f.ResetCurrent();
    ClearStroke(m_stroke);
    return result;
}

void CDSP6_TN::Analyse() {
    SpectralFilterCurves& f = TheSpectralFilter();
    if (!f.Ready() || !m_object || !m_object->ple_PI)
        return;
    ProjektInfo* wave = m_object->ple_PI;
    const int32_t rate = wave->pi_Periods > 0 ? wave->pi_Periods : 44100;
    const int32_t start = std::max(0, m_object->ple_StartSample);
    const int32_t length = std::max(0, std::min(wave->pi_Size, m_object->ple_EndSample) - start);
    const int32_t wanted = f.settings.Anal_Frames > 0 ? rate * f.settings.Anal_Frames : length;
    SpectralCurveSet& set = f.Current();
    if (!AnalyseProjectRange(wave, start, std::min(wanted, length), f.settings.Channels,
                             f.settings.Resolution, set.A.data()))
        return;
    const auto [lo, hi] = std::minmax_element(set.A.begin(), set.A.begin() + f.Bins());
    m_smin = std::max(2.0f, *lo);
    m_smax = std::max(m_smin * 2.0f, *hi);
}

BOOL CDSP6_TN::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    SpectralFilterCurves& f = TheSpectralFilter();
    if (id == IDC_SPECTRAL_FILTER_RESET) {
        f.settings.Volold = 1.0f;
        f.settings.Vol = 0.0f;
        f.ApplyVolumeCorrection();
        if (f.Ready()) {
            ClearStroke(m_stroke);
            f.ResetCurrent();
        }
        Redraw();
        return TRUE;
    }
    if (id == IDOK || id == IDCANCEL) {
        if (!SaveSpectralFilterPreset(f, SpectralFilterPresetBase(true)))
            TraceLog("%s(%d) CDSP6_TN INFO the preset could not be written\n", "SpectralFilterDlg", __LINE__);
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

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
    CRect r(m_view.left - kLeftMargin, m_view.top - kTopMargin, m_view.right + kRightMargin + 1,
            m_view.bottom + kBottomMargin + 1);
    InvalidateRect(&r, FALSE);
    UpdateWindow();
}

void CDSP6_TN::OnLButtonDown(UINT, CPoint p) {
    m_stroke.regionStart = m_stroke.regionEnd = 200;
    if (TheSpectralFilter().Ready())
        BeginStroke(m_stroke, m_view, p.x, p.y, false);
    m_stroke.buttonDown = true;
    SetCapture();
}

void CDSP6_TN::OnMouseMove(UINT, CPoint p) {
    if (!m_stroke.buttonDown || !TheSpectralFilter().Ready())
        return;
    AddStrokePoint(m_stroke, m_view, p.x, p.y, false);
    TakeStroke();
    ClearStroke(m_stroke);
    if (m_stroke.hasLastPoint)
        Redraw();
    AddStrokePoint(m_stroke, m_view, p.x, p.y, false);
}

void CDSP6_TN::OnLButtonUp(UINT, CPoint p) {
    if (GetCapture() == this)
        ReleaseCapture();
    if (TheSpectralFilter().Ready()) {
        ClearStroke(m_stroke);
        AddStrokePoint(m_stroke, m_view, p.x, p.y, false);
        TakeStroke();
        Redraw();
    }
    m_stroke.hasLastPoint = false;
    m_stroke.buttonDown = false;
}

void CDSP6_TN::OnLButtonDblClk(UINT, CPoint) {
    if (TheSpectralFilter().Ready())
        TheSpectralFilter().ResetCurrent();
    ClearStroke(m_stroke);
    Redraw();
}

void CDSP6_TN::OnPaint() {
    CPaintDC dc(this);
    const SpectrumRect& v = m_view;
    if (v.Width() <= 0 || v.Height() <= 0)
        return;
    dc.FillSolidRect(v.left - kLeftMargin, v.top - kTopMargin, v.Width() + kLeftMargin + kRightMargin + 1,
                     v.Height() + kTopMargin + kBottomMargin + 1, kMargin);
    dc.FillSolidRect(v.left, v.top, v.Width() + 1, v.Height() + 1, kBackground);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kText);
    const SpectralParamBlock b = ViewBlock();
    SpectrumAxes a;
    SetupFilterFrequencyAxis(b, v, &a);
    SetupFilterLevelAxis(b, v, m_smin, m_smax, 1.0f, &a);
    const SpectralFilterCurves& f = TheSpectralFilter();
    const int32_t rate = m_object && m_object->ple_PI && m_object->ple_PI->pi_Periods > 0
                             ? m_object->ple_PI->pi_Periods
                             : 44100;
    // The frequency grid: five intervals, each line labelled with the frequency of its bin.
    char text[32];
    for (int32_t k = 0; k <= 5; ++k) {
        const int x = int(std::lround(v.left + k * v.Width() / 5.0));
        Line(dc, kGrid, x, v.top, x, v.bottom + 1);
        const double hz = double(rate) * XToBin(b, a, v, float(x)) / std::max(1, b.fftLength);
        if (hz >= 1000)
            std::snprintf(text, sizeof text, "%d", int(hz));
        else if (hz > 0)
            std::snprintf(text, sizeof text, "%#.1f", hz);
        else
            std::snprintf(text, sizeof text, "0");
        Text(dc, k == 0 ? v.left : x - 10, v.top - 16, text);
    }
    // The gain axis: the 0-dB row labelled, lines every division.
    SetupGainAxis(b, v, 8, &a);
    const double step = v.Height() / 8.0;
    for (int32_t k = -38; k <= 38; ++k) {
        const int y = int(std::lround(a.zeroDbRow - k * step));
        if (y < v.top || y > v.bottom)
            continue;
        Line(dc, kGrid, v.left, y, v.right + 1, y);
        if (k == 0)
            Text(dc, v.right + 8, int(a.zeroDbRow - 5), "0.0");
        else if (std::abs(k) <= 8 && a.pixelsPerDb != 0) {
            std::snprintf(text, sizeof text, "%d", int(k * step / a.pixelsPerDb));
            Text(dc, v.right + 7, y - 6, text);
        }
    }
    if (!f.Ready())
        return;
    const SpectralCurveSet& set = f.sets[f.CurrentIndex()];
    const int32_t h = f.Bins();
    // The spectrum on the level axis, then the gain curve on the gain axis, column by column.
    for (int32_t pass = 0; pass < 2; ++pass) {
        CPen pen(PS_SOLID, 1, pass == 0 ? kSpectrum : kGain);
        CPen* old = dc.SelectObject(&pen);
        bool started = false;
        for (int x = v.left; x <= v.right; ++x) {
            const int32_t bin = std::clamp(int32_t(XToBin(b, a, v, float(x))), 0, h - 1);
            double y;
            if (pass == 0) {
                y = LevelToRow(a, v, set.A[size_t(bin)], true);
            } else {
                const double g = std::max(1e-9f, set.G[size_t(bin)]);
                y = std::clamp(a.zeroDbRow - a.pixelsPerDb * 20.0 * std::log10(g), double(v.top),
                               double(v.bottom));
            }
            if (!started)
                dc.MoveTo(x, int(y));
            else
                dc.LineTo(x, int(y));
            started = true;
        }
        dc.SelectObject(old);
    }
}

int32_t OpenSpectralFilterDialog(ProjektInfo* arrangement) {
    if (!arrangement)
        return 0;
    StopPlayback();
    INT_PTR result = IDCANCEL;
    bool hasObject = false;
    {
        CDSP6_TN dialog(arrangement, AfxGetMainWnd());
        hasObject = dialog.Object() != nullptr;
        if (hasObject)
            result = dialog.DoModal();
    }
    StopPlayback();
    if (!hasObject) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    if (result != IDOK)
        return 0;
    // The copies take the curve as it stands now; later edits leave them as they are.
    const SpectralFilterCurves& f = TheSpectralFilter();
    if (!f.Ready())
        return 0;
    const SpectralCurveSet& set = f.sets[0];
    g_appliedGain.assign(set.G.begin(), set.G.begin() + f.Bins());
    g_appliedLength = f.Bins() * 2;
    return 1;
}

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

bool ReapplySpectralFilter(ProjektInfo* copy, ProjektInfo*, int32_t start, int32_t end) {
    if (g_appliedLength <= 0 || g_appliedGain.size() * 2 != size_t(g_appliedLength))
        return false;
    return FilterProjectRange(copy, start, end, g_appliedGain.data(), g_appliedLength);
}

void RegisterSpectralFilter() {
    SetObjectSampleProcessing(ID_SPECTRAL_FILTER, &ReapplySpectralFilter);
    SetObjectSampleProcessing(ID_SPECTRAL_FILTER_AGAIN, &ReapplySpectralFilter);
    g_neighbours.Take(&DocumentNeighbours::acceptsProcessing, &CheckSpectralFilterTarget);
}
