/*
 * Finds the tempo of a loop in the first selected audio object. The user marks a start and an end
 * in its source, by onset search, mouse, fader or tapping along, and the marked length with the
 * beat count gives the tempo. Handlers share m_start, m_end and the view, all in source frames,
 * and m_tempo; Range stores the markers and copies them to the project. OK shifts the object and
 * leaves the tempo for OpenLoopFinder to hand to project and arrangement, while the cut and object
 * tempo buttons change the object themselves. g_finder lets the playback follower reach the open
 * dialog.
 */
#include "DspNew/dialogs/LoopFinderDlg.h"

#include "DspNew/StepGater.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/ProgramOptionBits.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/TimeStretch.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/MasterTempo.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>
#include <win32/mmsystem.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace loopfinder;

namespace {

// Control ids, except the two timer ids at the end. LoopFinderToolTipString lists control ids as
// plain numbers, so renumbering one means changing both places.
enum : UINT {
    kTempoEdit = 187,
    kBeatsEdit = 544,
    kHintLine = 680,
    kMakeLoop = 685,
    kGoStart = 697,
    kGoEnd = 698,
    kTap = 699,
    kPlay = 700,
    kZoomIn = 701,
    kZoomOut = 702,
    kCancel = 704,
    kOk = 705,
    kFader = 706,
    kStartPrevious = 612,
    kStartNext = 613,
    kEndNext = 614,
    kEndPrevious = 615,
    kRangePrevious = 727,
    kRangeNext = 729,
    kWave = 728,
    kCut = 399,
    kObjectTempo = 734,
    kObjectTempo2 = 757,
    kHintPanel = 1067,
    kHintBottom = 1068,
    kHideHints = 1069,
    kTapTimer = 100,
    kEndTimer = 101,
};

// Set by the constructor and cleared by the destructor, so FollowLoopFinderView finds null when no
// dialog exists.
CFindBPM* g_finder = nullptr; // GUI thread only

// A string that cannot be loaded comes back empty, so callers never get a null pointer.
std::string Text(UINT id) {
    const char* t = LoadResStringDefault(id, "");
    return t ? t : "";
}

} // namespace

void RegisterLoopFinderDialogTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_LOOP_FINDER)))
        return;
    const DWORD push = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Rizi Vovada";
    t.cx = 380;
    t.cy = 262;
    t.AddItem("Button", "|<", push, kGoStart, 6, 4, 20, 14);
    t.AddItem("Button", "<<", push, kStartPrevious, 28, 4, 20, 14);
    t.AddItem("Button", ">>", push, kStartNext, 50, 4, 20, 14);
    t.AddItem("Button", "< Plage", push, kRangePrevious, 120, 4, 40, 14);
    t.AddItem("Button", "Plage >", push, kRangeNext, 162, 4, 40, 14);
    t.AddItem("Button", "<<", push, kEndPrevious, 252, 4, 20, 14);
    t.AddItem("Button", ">>", push, kEndNext, 274, 4, 20, 14);
    t.AddItem("Button", ">|", push, kGoEnd, 296, 4, 20, 14);
    t.AddItem("Static", "", WS_VISIBLE | SS_OWNERDRAW, kWave, 6, 22, 310, 80);
    t.AddItem("Button", "Couper", push, kCut, 322, 22, 52, 14);
    t.AddItem("Button", "Tempo objet", push, kObjectTempo, 322, 40, 52, 14);
    t.AddItem("Button", "Tempo et volume", push, kObjectTempo2, 322, 58, 52, 14);
    t.AddItem("Button", "Objet en boucle", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kMakeLoop, 322, 78, 56,
              12);
    t.AddItem("Button", "Lecture", push, kPlay, 6, 108, 44, 14);
    t.AddItem("Button", "Tap tempo", push, kTap, 54, 108, 56, 14);
    t.AddItem("Button", "+", push, kZoomIn, 114, 108, 18, 14);
    t.AddItem("Button", "-", push, kZoomOut, 134, 108, 18, 14);
    // The two captions take the id -1 because no code addresses them.
    t.AddItem("Static", "BPM", WS_VISIBLE, -1, 160, 111, 20, 10);
    t.AddItem("Edit", "", edit, kTempoEdit, 182, 108, 40, 13);
    t.AddItem("Static", "Temps", WS_VISIBLE, -1, 228, 111, 26, 10);
    t.AddItem("Edit", "", edit, kBeatsEdit, 256, 108, 26, 13);
    t.AddItem(TRACKBAR_CLASSA, "", WS_VISIBLE | WS_TABSTOP, kFader, 6, 126, 310, 16);
    t.AddItem("Static", "", WS_VISIBLE | SS_NOTIFY, kHintLine, 6, 146, 368, 18);
    t.AddItem("Button", "OK", push | BS_DEFPUSHBUTTON, kOk, 262, 168, 54, 14);
    t.AddItem("Button", "Annuler", push, kCancel, 320, 168, 54, 14);
    t.AddItem("Static", "", WS_VISIBLE, kHintBottom, 6, 186, 368, 1);
    t.AddItem("Static", "", WS_VISIBLE, kHintPanel, 6, 190, 368, 66);
    t.AddItem("Button", "", BS_AUTOCHECKBOX, kHideHints, 364, 190, 10, 10);
    win32::RegisterDialogTemplate(IDD_LOOP_FINDER, t);
}

BEGIN_MESSAGE_MAP(CFindBPM, CWOXRuvi_BeautyDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CFindBPM::OnToolTipNeedText)
END_MESSAGE_MAP()

UINT LoopFinderToolTipString(UINT controlId) {
    static constexpr UINT kTips[][2] = {{680, 1748},  {685, 1749},  {697, 1690},  {698, 1691}, {699, 1734},
                                        {700, 1689},  {701, 1694},  {702, 1695},  {704, 1700}, {705, 1692},
                                        {706, 1741},  {612, 1696},  {613, 1697},  {614, 1699}, {615, 1698},
                                        {727, 1722},  {729, 1723},  {399, 1687},  {734, 1731}, {757, 1732},
                                        {1067, 2753}, {1069, 1746}, {57670, 1701}};
    for (const auto& t : kTips)
        if (t[0] == controlId)
            return t[1];
    return 0;
}

BOOL CFindBPM::OnToolTipNeedText(UINT, NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    // Tools are the controls' windows.
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;
    // With TTF_IDISHWND set, idFrom carries the control's window handle instead of its id, so the
    // id is asked from the window.
    const UINT string = LoopFinderToolTipString(UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom))));
    if (!string)
        return FALSE;
    // The tip control reads the text after this handler has returned, so it is copied into a
    // member; the string from Text is gone at the end of the statement. Longer texts are cut to
    // fit.
    lstrcpynA(m_tipBuffer, Text(string).c_str(), sizeof m_tipBuffer);
    info->lpszText = m_tipBuffer;
    *result = 0;
    return TRUE;
}

CFindBPM::CFindBPM(ProjektInfo* project, PlayListEntry* object, ProjektInfo* arrangement, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_LOOP_FINDER, parent), m_project(project), m_object(object),
      m_arrangement(arrangement) {
    RegisterLoopFinderDialogTemplate();
    // A missing rate becomes 1, which keeps the later divisions by m_rate defined.
    m_rate = project && project->pi_Periods > 0 ? project->pi_Periods : 1;
    gater::ReadProjectValues16(project, &m_values, &m_channels);
    const double own = project ? project->pi_BPM : 0.0;
    // The source's own tempo counts from 2.0 upwards, otherwise the arrangement's is taken. A
    // source with 0 in an arrangement at 128 starts at 128.
    m_tempo = float(own >= 2.0 ? own : arrangement ? arrangement->pi_BPM : 120.0);
    // The range: the object's part of its source, or the arrangement's marked range within it.
    const int32_t s = object->ple_StartSample;
    const bool looped = object->ple_Flags & PLE_LOOPING;
    // For a looping object one pass of the loop is taken, not the whole length it fills in the
    // arrangement.
    const int32_t e = looped ? object->ple_LoopEnd : object->ple_EndSample;
    m_start = s;
    m_end = e;
    if (arrangement) {
        const int32_t left = arrangement->RangeInfo.ri_Left, right = arrangement->RangeInfo.ri_Right;
        // Timeline bounds of that part. A marked edge strictly inside them is converted to a
        // source frame: with the object at time 1000, source 200 to 700 and a marked range of 1200
        // to 1400, the markers become 400 and 600. An edge outside leaves the object's own bound.
        const int32_t t0 = object->ple_StartZeit, t1 = t0 + e - s;
        if (left > t0 && left < (looped ? t1 : object->ple_EndZeit))
            m_start = s + left - t0;
        if (right > t0 && right < t1)
            m_end = s + right - t0;
    }
    const int32_t six = 6 * m_rate;
    m_viewStart = m_start;
    // Shows six seconds from the start marker when the range or the source is longer than that,
    // otherwise just the range.
    m_viewEnd = m_end - m_start > six || project->pi_Size > six ? m_start + six : m_end;
    // The view ends within the source but at least one frame after its start, so its span is never
    // zero.
    m_viewEnd = std::min(std::max(m_viewEnd, m_viewStart + 1), std::max(project->pi_Size, m_viewStart + 1));
    g_finder = this;
}

CFindBPM::~CFindBPM() {
    if (g_finder == this)
        g_finder = nullptr;
}

// The two check boxes reach their members only through this exchange, so CutRange calls UpdateData
// before it looks at m_makeLoop.
void CFindBPM::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    DDX_Check(dx, kMakeLoop, m_makeLoop);
    DDX_Check(dx, kHideHints, m_hintsHidden);
}

BOOL CFindBPM::OnInitDialog() {
    const BOOL result = CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadDialogDescription("CFindBPM.ini", TRUE, "Bitmaps\\woxgui.4.0\\", TRUE))
        TraceLog("%s(%d) CFindBPM::OnInitDialog INFO no skin description, the plain look stays\n",
                 "LoopFinder", __LINE__);
    // The program-wide tool-tip switch.
    if (ProgramOptionWord & PROGRAM_OPTION_TOOLTIPS)
        EnableToolTips(TRUE);
    // The fader shows tempo x 100; it is set without a notice, so the tempo found stands.
    SendDlgItemMessage(kFader, TBM_SETRANGE, FALSE, MAKELPARAM(0, 30000));
    // 128.5 BPM sits at 12850. The range ends at 300 BPM; beyond it the thumb stays at the end
    // while m_tempo keeps its value.
    SendDlgItemMessage(kFader, TBM_SETPOS, TRUE, LPARAM(std::trunc(m_tempo * 100)));
    ShowTempo("%.2f");
    char beats[13];
    std::snprintf(beats, sizeof beats, "%ld", long(m_beats));
    SetDlgItemText(kBeatsEdit, beats);
    SetHint(Text(1685).c_str());
    std::string hints;
    // Strings that are missing are left out, so they leave no blank gap in the panel.
    for (UINT id : {2044u, 2045u, 2046u, 2047u})
        if (const std::string h = Text(id); !h.empty())
            hints += h + "\n\n";
    SetDlgItemText(kHintPanel, hints.c_str());
    if (m_project) {
        m_project->RangeInfo.ri_Left = m_start;
        m_project->RangeInfo.ri_Right = m_end;
    }
    // OK holds the focus: Enter hands the tempo over, T and Space work from anywhere.
    if (CWnd* ok = GetDlgItem(kOk)) {
        GotoDlgCtrl(ok);
        // FALSE tells the dialog manager to keep the focus set here; TRUE would move it to the
        // default control.
        return FALSE;
    }
    return result;
}

loopfinder::Samples CFindBPM::Samples() const {
    // Points into m_values without copying, so the result must not be kept beyond a change to that
    // vector. Frames are values divided by channels: 8820 stereo values are 4410 frames. The lower
    // limit of 1 covers a source that could not be read.
    return {m_values.data(), m_channels, int32_t(m_values.size() / std::max(m_channels, 1)), m_rate};
}

void CFindBPM::SetHint(const char* text) {
    SetDlgItemText(kHintLine, text ? text : "");
}

void CFindBPM::ShowTempo(const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, double(m_tempo));
    SetDlgItemText(kTempoEdit, text);
}

// Sets the tempo from a number of beats and the time they take. Snap and the mouse handlers use it
// as well, with the marked length turned into milliseconds.
void CFindBPM::ShowTapTempo(int32_t beats, double ms) {
    m_tempo = float(TapTempo(beats, ms));
    SendDlgItemMessage(kFader, TBM_SETPOS, TRUE, LPARAM(std::trunc(m_tempo * 100)));
    ShowTempo("%.2f");
}

int32_t CFindBPM::ReadBeats() {
    char text[13] = {};
    GetDlgItemText(kBeatsEdit, text, sizeof text);
    // Text that is no number reads as 0 and becomes 1; a fraction is dropped, so 4.5 counts as 4.
    return std::max(1, std::atoi(text));
}

bool CFindBPM::Playing() const {
    return IsPlayingFlagSet();
}

void CFindBPM::StopPlaying() {
    if (Playing())
        StopPlayback();
    // The caption follows the playing flag as it is after the stop, not the intention.
    SetDlgItemText(kPlay, Playing() ? "Arrêt" : "Lecture");
}

// Abandons a tap sequence, whether a timer ran out or the sequence reported its end. The markers
// and the tempo stay as the taps left them.
void CFindBPM::EndTaps() {
    m_taps.Reset();
    KillTimer(kTapTimer);
    KillTimer(kEndTimer);
    SetHint(Text(1685).c_str());
    StopPlaying();
}

// Stores the values as given, so callers order and limit them first. The project's range is kept
// equal to the markers.
void CFindBPM::Range(int32_t start, int32_t end) {
    m_start = start;
    m_end = end;
    if (m_project) {
        m_project->RangeInfo.ri_Left = start;
        m_project->RangeInfo.ri_Right = end;
    }
    RedrawWave();
}

void CFindBPM::Tap() {
    m_beats = ReadBeats();
    const uint32_t now = timeGetTime();
    const int32_t length = m_project ? m_project->pi_Size : 0;
    const bool playing = Playing();
    // The sequence decides what this tap means; the switch below only carries that out. A play
    // position of -1 tells it that nothing is playing.
    const TapSequence::Result r =
        m_taps.Tap(now, m_beats, m_start, playing ? GetPlayPosition(m_project) : -1, m_rate, length);
    char text[256];
    switch (r.step) {
    case TapSequence::Step::kStarted:
        std::snprintf(text, sizeof text, Text(1686).c_str(), int(m_beats + 1));
        SetHint(text);
        if (!playing && m_project) {
            StartPlayback(m_project, 0, 0, r.start);
            SetDlgItemText(kPlay, "Arrêt");
        }
        // Both markers collapse onto the starting point until the taps are finished, and the
        // project's range is opened up to the end of the source.
        m_start = m_end = r.start;
        if (m_project)
            m_project->RangeInfo.ri_Right = length;
        // Fires when playback from r.start would reach the end: 220500 frames left at 44100 give
        // 5000 ms. The product is taken in 64 bits, since 32 would overflow beyond about 48
        // seconds of sound.
        SetTimer(kEndTimer, UINT(std::max<int64_t>(1, int64_t(length - r.start) * 1000 / m_rate)), nullptr);
        return;
    case TapSequence::Step::kIgnored:
        return;
    case TapSequence::Step::kEnded:
        EndTaps();
        return;
    case TapSequence::Step::kReference:
        // From here on the pause between taps matters, not the end of the source. Setting the same
        // timer again restarts it, so two seconds without a tap end the sequence.
        KillTimer(kEndTimer);
        SetTimer(kTapTimer, 2000, nullptr);
        std::snprintf(text, sizeof text, "Tap %d", int(r.count));
        SetHint(text);
        return;
    case TapSequence::Step::kCounting:
        SetTimer(kTapTimer, 2000, nullptr);
        std::snprintf(text, sizeof text, "Tap %d", int(r.count));
        SetHint(text);
        m_tempo = float(r.tempo);
        SendDlgItemMessage(kFader, TBM_SETPOS, TRUE, LPARAM(std::trunc(m_tempo * 100)));
        ShowTempo("%.2f");
        return;
    case TapSequence::Step::kFinished: {
        KillTimer(kTapTimer);
        std::snprintf(text, sizeof text, "Tap %d", int(r.count));
        SetHint(text);
        StopPlaying();
        int32_t start = r.start, end = r.end;
        // A marker just after an onset moves back onto it.
        for (int32_t* marker : {&start, &end}) {
            const int32_t p = FindPreviousOnset(Samples(), *marker);
            // The limit is a fortieth of a second, 1102 frames at 44100. A marker farther behind
            // the onset, or without any onset before it, stays where it was tapped.
            if (p >= 0 && *marker - p < m_rate / 40)
                *marker = p;
        }
        Range(start, end);
        // The final tempo comes from the markers after they moved onto their onsets, so it can
        // differ from the one shown while counting.
        ShowTapTempo(m_beats, double(end - start) * 1000.0 / m_rate);
        const int32_t centre = start + (end - start) / 2;
        // Up to three seconds on either side of the middle, cut off at the ends of the source.
        m_viewStart = std::max(0, centre - 3 * m_rate);
        m_viewEnd = std::min(length, centre + 3 * m_rate);
        RedrawWave();
        return;
    }
    }
}

void CFindBPM::PlayOrStop() {
    // Both start and stop drop a tap sequence in progress, or its timers would later stop the
    // playback begun here.
    KillTimer(kTapTimer);
    KillTimer(kEndTimer);
    m_taps.Reset();
    SetHint(Text(1685).c_str());
    if (Playing() || !m_project) {
        StopPlaying();
        if (m_project) {
            // Tapping may have opened the project's right edge to the whole source, so the markers
            // are written back.
            m_project->RangeInfo.ri_Left = m_start;
            m_project->RangeInfo.ri_Right = m_end;
        }
        return;
    }
    StartPlayback(m_project, 0, 0, m_start);
    // Starting can fail, so the caption is taken from the flag.
    SetDlgItemText(kPlay, Playing() ? "Arrêt" : "Lecture");
}

void CFindBPM::OnTimer(UINT_PTR id) {
    if (id == kTapTimer || id == kEndTimer) {
        // Windows timers repeat; EndTaps also kills them, which makes each fire once.
        EndTaps();
        return;
    }
    CWOXRuvi_BeautyDialog::OnTimer(id);
}

void CFindBPM::TempoEdited() {
    char text[32] = {};
    GetDlgItemText(kTempoEdit, text, sizeof text);
    float value = 0.0f;
    // Reads a leading number and ignores what follows, so "120 bpm" is valid. Text without one
    // leaves the replacement value to ClampTempo.
    const bool valid = std::sscanf(text, "%f", &value) == 1;
    const double clamped = ClampTempo(value, valid);
    // The field is rewritten only when the entry was unreadable or out of range; a good entry
    // stays as typed. The markers do not move.
    if (clamped != value || !valid) {
        m_tempo = float(clamped);
        ShowTempo("%.1f");
    } else {
        m_tempo = value;
    }
    SendDlgItemMessage(kFader, TBM_SETPOS, TRUE, LPARAM(std::trunc(m_tempo * 100)));
    RedrawWave();
}

void CFindBPM::BeatsEdited() {
    char text[32] = {};
    GetDlgItemText(kBeatsEdit, text, sizeof text);
    float b = 0.0f;
    if (std::sscanf(text, "%f", &b) != 1 || b < 1.0f) {
        b = 1.0f;
        SetDlgItemText(kBeatsEdit, "1.0");
    }
    if (m_end > m_start) {
        // Here the range stays and the tempo follows: 88200 frames with 4 beats are 22050 a beat,
        // at a rate of 44100 that is 120 BPM. An empty range gives no tempo, so the old one is
        // kept.
        const double perBeat = (m_end - m_start) / double(b);
        m_tempo = float(m_rate * 60.0 / perBeat);
        SendDlgItemMessage(kFader, TBM_SETPOS, TRUE, LPARAM(std::trunc(m_tempo * 100)));
        ShowTempo("%.1f");
        RedrawWave();
    }
}

void CFindBPM::OnHScroll(UINT code, UINT position, CScrollBar* bar) {
    CWOXRuvi_BeautyDialog::OnHScroll(code, position, bar);
    if (!bar || bar->GetDlgCtrlID() != int(kFader))
        return;
    m_beats = ReadBeats();
    // At position 0 the tempo is held at 1, which keeps the division below defined.
    m_tempo = std::max(1.0f, float(SendDlgItemMessage(kFader, TBM_GETPOS, 0, 0)) * 0.01f);
    ShowTempo("%3.1f");
    // END stays inside the project however slow the tempo.
    const double end = std::trunc(m_beats * double(m_rate) * 60.0 / m_tempo + m_start);
    Range(m_start, int32_t(std::min(end, double(m_project ? m_project->pi_Size : m_end))));
}

void CFindBPM::Snap(UINT id) {
    m_beats = ReadBeats();
    // The range buttons search from the start marker too, and then take the end along.
    const bool start = id == kStartPrevious || id == kStartNext || id == kRangePrevious || id == kRangeNext;
    const bool next = id == kStartNext || id == kEndNext || id == kRangeNext;
    const bool moveRange = id == kRangePrevious || id == kRangeNext;
    const int32_t from = start ? m_start : m_end;
    const int32_t p = next ? FindNextOnset(Samples(), from) : FindPreviousOnset(Samples(), from);
    if (p < 0)
        return; // nothing found: the marker stays
    int32_t s = m_start, e = m_end;
    if (start) {
        // The end moves by the same distance: with markers at 1000 and 5000 and an onset at 1500,
        // it goes to 5500. At the end of the source it stops, and the range gets shorter.
        if (moveRange)
            e = std::min(e + p - s, m_project ? m_project->pi_Size : e);
        s = p;
    } else {
        e = p;
    }
    // A marker may jump past the other one; the two then swap roles, so the start stays the
    // smaller.
    Range(std::min(s, e), std::max(s, e));
    ShowTapTempo(m_beats, double(m_end - m_start) * 1000.0 / m_rate);
}

void CFindBPM::Follow(int32_t position, int32_t span) {
    // With both markers in view nothing scrolls, even if the position lies outside.
    if (m_start >= m_viewStart && m_end <= m_viewEnd)
        return;
    const int32_t length = m_project ? m_project->pi_Size : 0;
    const int32_t half = span / 2;
    if (position < half) {
        m_viewStart = 0;
        m_viewEnd = span;
    } else if (position < length - half) {
        // Centres the view where there is room. For a span of 264600 in 1000000 frames, position
        // 500000 shows 367700 to 632300, while 950000 falls in the last branch and shows 735400 to
        // 1000000.
        m_viewStart = position - half;
        m_viewEnd = position + half;
    } else {
        m_viewStart = std::max(0, length - span);
        m_viewEnd = length;
    }
    RedrawWave();
}

void CFindBPM::CutRange() {
    m_beats = ReadBeats();
    const float tempo = std::max(1.0f, m_tempo);
    // The cut's end comes from beats and tempo, not from m_end, and goes no further than the
    // object's present end.
    int32_t end = int32_t(std::trunc(m_beats * double(m_rate) * 60.0 / tempo + m_start));
    UpdateData(TRUE);
    PlayListEntry* o = m_object;
    end = std::min(end, (o->ple_Flags & PLE_LOOPING) ? o->ple_LoopEnd : o->ple_EndSample);
    // Nothing would be left, so the object stays unchanged and the dialog open.
    if (end <= m_start)
        return;
    // Must run before ple_StartSample is overwritten. Cutting 300 frames off the front moves the
    // object 300 later, so the remaining sound keeps its place in time; the bar shift comes after
    // that.
    o->ple_StartZeit += m_start - o->ple_StartSample;
    o->ple_StartSample = m_start;
    o->ple_EndSample = end;
    const int32_t length = end - m_start;
    o->ple_EndZeit = o->ple_StartZeit + length;
    const int32_t shift = BarShift(o->ple_StartZeit, length);
    o->ple_StartZeit += shift;
    o->ple_EndZeit += shift;
    o->ple_StartOffset = o->ple_EndOffset = 100;
    if (m_makeLoop) {
        o->ple_LoopStart = o->ple_StartSample;
        o->ple_LoopEnd = o->ple_EndSample;
        o->ple_Flags |= PLE_LOOPING;
        o->ple_OrigLoopEnd = o->ple_OrigEndSample;
        o->ple_OrigLoopStart = o->ple_OrigStartSample;
    }
    o->ple_Flags |= PLE_CHANGED;
    if (m_arrangement)
        RedrawArrangement(m_arrangement, 0);
    StopPlaying();
    // Ends the dialog directly, as OnOK would shift the object a second time. OpenLoopFinder still
    // sees IDOK, sets the tempo and records the undo step.
    EndDialog(IDOK);
}

void CFindBPM::ChangeObjectTempo(int32_t mode) {
    StopPlaying();
    char text[32] = {};
    GetDlgItemText(kTempoEdit, text, sizeof text);
    float tempo = m_tempo;
    // A failed read leaves m_tempo in place.
    std::sscanf(text, "%f", &tempo);
    const double movie = m_arrangement && m_arrangement->pi_BPM > 1.0 ? m_arrangement->pi_BPM : 1.0;
    if (tempo > 0.0f &&
        SetPlayListEntryTSPSResParams(m_object, float(movie / tempo), 0.0f, mode, m_arrangement)) {
        UpdateObjectTimeFactor(m_arrangement, m_object, false);
        m_object->ple_BPM = float(movie);
        m_object->ple_Flags |= PLE_CHANGED;
        if (m_arrangement) {
            PushUndoProjekt(m_arrangement);
            RedrawArrangement(m_arrangement, 0);
            IncProjektChangeCount(m_arrangement);
        }
    }
    // IDCANCEL keeps OpenLoopFinder from imposing the loop's tempo on the arrangement; the undo
    // step has been recorded above. The dialog also closes when the change was refused.
    EndDialog(IDCANCEL);
}

BOOL CFindBPM::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // Entries take effect when the field loses the focus, not at each keystroke. This stands
    // before the click test, which would pass the notice on to the base class.
    if (code == EN_KILLFOCUS && (id == kTempoEdit || id == kBeatsEdit)) {
        if (id == kTempoEdit)
            TempoEdited();
        else
            BeatsEdited();
        return TRUE;
    }
    if (code != BN_CLICKED && code != 0)
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    switch (id) {
    case kPlay:
        PlayOrStop();
        return TRUE;
    case kTap:
        Tap();
        return TRUE;
    case kStartPrevious:
    case kStartNext:
    case kEndNext:
    case kEndPrevious:
    case kRangePrevious:
    case kRangeNext:
        Snap(id);
        return TRUE;
    case kGoStart:
    case kGoEnd:
        Follow(id == kGoStart ? m_start : m_end, m_viewEnd - m_viewStart);
        return TRUE;
    case kZoomIn:
    case kZoomOut: {
        const int32_t span = m_viewEnd - m_viewStart;
        // Zooming halves or doubles the span between one and ten seconds: from 1.5 seconds,
        // zooming in stops at 1.
        const int32_t next = std::clamp(id == kZoomIn ? span / 2 : span * 2, m_rate, 10 * m_rate);
        const int32_t centre = m_viewStart + span / 2;
        m_viewStart = std::max(0, centre - next / 2);
        // Measured from the limited start, so near the beginning the view slides right and keeps
        // its full span.
        m_viewEnd = m_viewStart + next;
        RedrawWave();
        return TRUE;
    }
    case kCut:
        CutRange();
        return TRUE;
    case kObjectTempo:
    case kObjectTempo2:
        ChangeObjectTempo(id == kObjectTempo ? TSPS_SET_TEMPO : 525);
        return TRUE;
    case kMakeLoop:
        // Hands the focus to the cut button, the command that reads this box.
        if (CWnd* w = GetDlgItem(kCut))
            w->SetFocus();
        return TRUE;
    case kOk:
        OnOK();
        return TRUE;
    case kCancel:
        OnCancel();
        return TRUE;
    default:
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
}

BOOL CFindBPM::PreTranslateMessage(MSG* msg) {
    // Key-down messages carry virtual keys, so 'T' matches with or without Shift. Both keys are
    // caught here even while an edit field has the focus.
    if (msg->message == WM_KEYDOWN && (msg->wParam == 'T' || msg->wParam == VK_SPACE)) {
        if (msg->wParam == 'T')
            Tap();
        else
            PlayOrStop();
        return TRUE;
    }
    if (msg->message == WM_CHAR && (std::isalpha(int(msg->wParam)) || std::isspace(int(msg->wParam))))
        return TRUE; // letters and white space are the dialog's keys, not text
    // The release is swallowed as well, so a focused button does not see a Space key-up without
    // its press.
    if (msg->message == WM_KEYUP && (msg->wParam == 'T' || msg->wParam == VK_SPACE))
        return TRUE;
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

void CFindBPM::OnOK() {
    m_beats = ReadBeats();
    const float tempo = std::max(1.0f, m_tempo);
    // The shift is worked out from the object's time and the length of the beats in frames. Both
    // ends get it, so the object keeps its length.
    const int32_t shift = BarShift(m_object->ple_StartZeit, BarFrames(m_beats, m_rate, tempo));
    m_object->ple_StartZeit += shift;
    m_object->ple_EndZeit += shift;
    StopPlaying();
    m_object->ple_BPM = tempo;
    CWOXRuvi_BeautyDialog::OnOK();
}

void CFindBPM::OnCancel() {
    StopPlaying();
    CWOXRuvi_BeautyDialog::OnCancel();
}

CRect CFindBPM::WaveRect() {
    // Without the control the rectangle stays empty: clicks miss it and OnPaint draws no columns.
    CRect r;
    if (CWnd* w = GetDlgItem(kWave)) {
        w->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

void CFindBPM::RedrawWave() {
    const CRect r = WaveRect();
    InvalidateRect(&r, FALSE);
}

int32_t CFindBPM::PositionAt(int x) {
    const CRect r = WaveRect();
    const int32_t span = std::max(1, m_viewEnd - m_viewStart);
    // With 600 pixels for 264600 frames a pixel is 441 frames, so 100 pixels in lies 44100 after
    // the view's start. The product needs 64 bits.
    return m_viewStart + int32_t(int64_t(x - r.left) * span / std::max(1, r.Width()));
}

void CFindBPM::OnLButtonDown(UINT flags, CPoint point) {
    if (CRect r = WaveRect(); r.PtInRect(point)) {
        // The left button sets the start, at most up to the end marker; the right button sets the
        // end, no earlier than the start. The tempo follows from the new length.
        Range(std::min(PositionAt(point.x), m_end), m_end);
        ShowTapTempo(ReadBeats(), double(m_end - m_start) * 1000.0 / m_rate);
        return;
    }
    CWOXRuvi_BeautyDialog::OnLButtonDown(flags, point);
}

void CFindBPM::OnRButtonDown(UINT flags, CPoint point) {
    if (CRect r = WaveRect(); r.PtInRect(point)) {
        Range(m_start, std::max(PositionAt(point.x), m_start));
        ShowTapTempo(ReadBeats(), double(m_end - m_start) * 1000.0 / m_rate);
        return;
    }
    CWOXRuvi_BeautyDialog::OnRButtonDown(flags, point);
}

void CFindBPM::OnPaint() {
    CPaintDC dc(this);
    const CRect r = WaveRect();
    dc.FillSolidRect(&r, RGB(20, 20, 20));
    const loopfinder::Samples s = Samples();
    const int32_t span = std::max(1, m_viewEnd - m_viewStart);
    CPen pen(PS_SOLID, 1, RGB(0, 200, 0));
    CPen* old = dc.SelectObject(&pen);
    const int mid = r.top + r.Height() / 2;
    for (int x = 0; x < r.Width() && s.frames > 0; ++x) {
        const int64_t a = m_viewStart + int64_t(x) * span / r.Width();
        const int64_t b = std::min<int64_t>(s.frames, m_viewStart + int64_t(x + 1) * span / r.Width());
        // Starting both at 0 makes every column touch the middle line, so silence still shows as a
        // thin line. Only the first channel is drawn.
        int32_t low = 0, high = 0;
        for (int64_t f = std::max<int64_t>(a, 0); f < b; ++f) {
            const int32_t v = s.values[f * s.channels];
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // Full scale is half the height: at a height of 200 a value of 16384 reaches 50 pixels up.
        // LineTo leaves out its last point, hence the added 1.
        dc.MoveTo(r.left + x, mid - high * (r.Height() / 2) / 32768);
        dc.LineTo(r.left + x, mid - low * (r.Height() / 2) / 32768 + 1);
    }
    // The pen must be out of the device context before it is destroyed at the end of this method.
    dc.SelectObject(old);
    // The loop range inverted over the waveform.
    const int32_t a = std::max(m_start, m_viewStart), b = std::min(m_end, m_viewEnd);
    if (b > a) {
        CRect range(r.left + int(int64_t(a - m_viewStart) * r.Width() / span), r.top,
                    r.left + int(int64_t(b - m_viewStart) * r.Width() / span), r.bottom);
        dc.InvertRect(&range);
    }
}

void FollowLoopFinderView(ProjektInfo* project, int32_t position) {
    // Does nothing while no dialog is open, so it can stay registered. The span is six seconds of
    // the project, whatever zoom was set.
    if (g_finder && project)
        g_finder->Follow(position, 6 * std::max(project->pi_Periods, 1));
}

void OpenLoopFinder(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    PlayListEntry* object = FindFirstSelectedAudioObject(arrangement);
    if (!object || !object->ple_PI)
        return;
    ProjektInfo* project = object->ple_PI;
    // An object without a sample of its own is judged by the source's first track.
    SampleInfo* sample = object->ple_Sample ? object->ple_Sample : modelwalk::FirstTrack(project);
    if (!sample || sample->si_Bits != 16) {
        ShowMessageByID(1942, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const float factor = GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, arrangement);
    // An object already stretched in time needs the user's consent; the small tolerance keeps
    // rounding in the factor from raising the question.
    if (std::fabs(factor - 1.0f) > 1e-6f && !AskQuestionByID(1745, 1638, 1940))
        return;
    if (IsPlayingFlagSet())
        StopPlayback();
    INT_PTR result = IDCANCEL;
    float tempo = 0.0f;
    {
        CFindBPM dialog(project, object, arrangement, AfxGetMainWnd());
        result = dialog.DoModal();
        // The tempo is copied out while the dialog still exists.
        tempo = dialog.Tempo();
    }
    if (result != IDOK || tempo <= 0.0f)
        return;
    // The source remembers the tempo, so the next search on it starts from there. The undo step,
    // the redraw and the change count come after the arrangement has taken it over.
    project->pi_BPM = tempo;
    SetArrangementTempo(arrangement, tempo, 0.0, object);
    PushUndoProjekt(arrangement);
    RedrawArrangement(arrangement, 0);
    IncProjektChangeCount(arrangement);
}

void RegisterLoopFinder() {
    SetWavePlayFollower(&FollowLoopFinderView);
}
