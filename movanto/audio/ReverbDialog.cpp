#include "audio/ReverbDialog.h"

#include "audio/AuxReverb.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/StatusProgress.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The texts, in the order of the string table.
enum : UINT {
    TXT_CAPTION = IDS_ECHO_FIRST,
    TXT_OK,
    TXT_CANCEL,
    TXT_TEST,
    TXT_HELP,
    TXT_TIME_GROUP,
    TXT_MILLISEC,
    TXT_1000MS,
    TXT_500MS,
    TXT_200MS,
    TXT_BPM,
    TXT_INTENSITY_GROUP,
    TXT_95,
    TXT_80,
    TXT_50,
    TXT_REVERB_GROUP,
    TXT_ROOM,
    TXT_SMALL,
    TXT_LARGE,
    TXT_COLOUR,
    TXT_DARK,
    TXT_BRIGHT,
    TXT_MODE_GROUP,
    TXT_MODE_DELAY,
    TXT_MODE_RETURN,
    TXT_MODE_MULTI_TAP,
    TXT_MODE_TRACK_DELAY,
    TXT_MODE_REVERB,
    TXT_DELAY_AXIS,
    TXT_ZERO_DB,
};

std::string Text(UINT id) {
    CString text;
    LoadResourceText(text, id);
    return std::string(static_cast<const char*>(text));
}

constexpr COLORREF kDarkGreen = RGB(0, 128, 0);
constexpr COLORREF kBrightGreen = RGB(0, 255, 0);

// Scroll bars whose value grows upwards (a vertical bar shows its maximum at the top): the thumb
// sits at maximum - value.
void SetInvertedScrollRange(CScrollBar* bar, int maximum, int value) {
    if (!bar)
        return;
    bar->SetScrollRange(0, maximum, FALSE);
    bar->SetScrollPos(maximum - value, TRUE);
}

void SetInvertedScrollPos(CScrollBar* bar, int maximum, int value) {
    if (bar)
        bar->SetScrollPos(maximum - value, TRUE);
}

int HandleInvertedScroll(UINT code, UINT pos, CScrollBar* bar, int maximum, int value) {
    switch (code) {
    case SB_LINEUP:
        if (value < maximum)
            value++;
        break;
    case SB_LINEDOWN:
        if (value > 0)
            value--;
        break;
    case SB_PAGEUP:
        if (value <= maximum - 10)
            value += 10;
        break;
    case SB_PAGEDOWN:
        if (value > 9)
            value -= 10;
        break;
    case SB_TOP:
        value = maximum;
        break;
    case SB_BOTTOM:
        value = 0;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        value = std::clamp(maximum - int(pos), 0, maximum);
        break;
    default:
        return value;
    }
    SetInvertedScrollPos(bar, maximum, value);
    return value;
}

// The reverb's settings the dialog edits, brought into the dialog's ranges (NaN included).
float RoomSizeInRange(float roomSize) {
    return roomSize >= 10.0f && roomSize <= 50.0f ? roomSize : 20.0f;
}

float DampingInRange(float damping) {
    return damping >= 0.01f && damping <= 1.0f ? damping : 0.75f;
}

// A column of the picture: rows [top, bottom) at x.
void Column(HDC hdc, int x, int top, int bottom, COLORREF colour) {
    if (top >= bottom)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r = {x, top, x + 1, bottom};
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void Line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r = {x0, y0, x1 + 1, y1 + 1};
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

// One green channel of `over` laid over `under` with the opacity alpha (0 ... 255).
int BlendGreen(int under, int over, int alpha) {
    return (under * (255 - alpha) + over * alpha + 127) / 255;
}

// Height of the reverb decay at column x for the time a (ms); 40 pixels a second.
int DecayHeight(int x, int a) {
    return int((2.0 / (double(x - ECHO_PICTURE_LEFT) * 25.0 / a + 1.0) - 1.0) * 50.0);
}

// A bar of an echo: height h over the bottom of the picture, within its area.
void EchoBar(HDC hdc, int x, int h) {
    if (x < ECHO_PICTURE_LEFT || x >= ECHO_PICTURE_RIGHT || h <= 0)
        return;
    h = std::min(h, ECHO_PICTURE_BOTTOM - ECHO_PICTURE_TOP);
    Column(hdc, x, ECHO_PICTURE_BOTTOM - h, ECHO_PICTURE_BOTTOM, kBrightGreen);
}

} // namespace

// ---- template ---------------------------------------------------------------------------------

void RegisterReverbDialogTemplate(UINT templateId) {
    win32::DialogTemplate t;
    t.caption = Text(TXT_CAPTION);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.cx = 367;
    t.cy = 221;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    const DWORD shown = WS_VISIBLE;
    const DWORD edit = shown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    const DWORD button = shown | WS_TABSTOP | BS_PUSHBUTTON;
    // The controls keep to the upper part; the picture takes the client from 230 pixels down.
    t.AddItem("Button", Text(TXT_TIME_GROUP), shown | BS_GROUPBOX, IDC_ECHO_TIME_GROUP, 5, 3, 140, 90);
    t.AddItem("Static", Text(TXT_MILLISEC), shown, IDC_STATIC, 12, 17, 38, 8);
    t.AddItem("Edit", "", edit, IDC_ECHO_TIME, 52, 15, 40, 12);
    t.AddItem("ScrollBar", "", shown | SBS_VERT, IDC_ECHO_TIME_BAR, 125, 12, 10, 76);
    t.AddItem("Button", Text(TXT_1000MS), button, IDC_ECHO_TIME_1000, 52, 32, 50, 14);
    t.AddItem("Button", Text(TXT_500MS), button, IDC_ECHO_TIME_500, 52, 50, 50, 14);
    t.AddItem("Button", Text(TXT_200MS), button, IDC_ECHO_TIME_200, 52, 68, 50, 14);
    t.AddItem("Static", Text(TXT_BPM), 0, IDC_STATIC, 12, 34, 38, 8);
    t.AddItem("Edit", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_ECHO_BPM, 12, 44, 36, 12);
    t.AddItem("Button", Text(TXT_INTENSITY_GROUP), shown | BS_GROUPBOX, IDC_ECHO_INTENSITY_GROUP, 150, 3, 140,
              90);
    t.AddItem("Edit", "", edit, IDC_ECHO_INTENSITY, 160, 15, 40, 12);
    t.AddItem("ScrollBar", "", shown | SBS_VERT, IDC_ECHO_INTENSITY_BAR, 270, 12, 10, 76);
    t.AddItem("Button", Text(TXT_95), button, IDC_ECHO_INTENSITY_95, 210, 32, 50, 14);
    t.AddItem("Button", Text(TXT_80), button, IDC_ECHO_INTENSITY_80, 210, 50, 50, 14);
    t.AddItem("Button", Text(TXT_50), button, IDC_ECHO_INTENSITY_50, 210, 68, 50, 14);
    t.AddItem("Button", Text(TXT_REVERB_GROUP), shown | BS_GROUPBOX, IDC_ECHO_REVERB_GROUP, 5, 95, 285, 45);
    t.AddItem("Static", Text(TXT_ROOM), shown, IDC_STATIC, 12, 108, 70, 8);
    t.AddItem("Edit", "", edit, IDC_ECHO_ROOM, 84, 106, 30, 12);
    t.AddItem("Static", Text(TXT_SMALL), shown, IDC_STATIC, 120, 108, 30, 8);
    t.AddItem("ScrollBar", "", shown | SBS_HORZ, IDC_ECHO_ROOM_BAR, 152, 107, 96, 10);
    t.AddItem("Static", Text(TXT_LARGE), shown, IDC_STATIC, 252, 108, 34, 8);
    t.AddItem("Static", Text(TXT_COLOUR), shown, IDC_STATIC, 12, 124, 70, 8);
    t.AddItem("Edit", "", edit, IDC_ECHO_COLOUR, 84, 122, 30, 12);
    t.AddItem("Static", Text(TXT_DARK), shown, IDC_STATIC, 120, 124, 30, 8);
    t.AddItem("ScrollBar", "", shown | SBS_HORZ, IDC_ECHO_COLOUR_BAR, 152, 123, 96, 10);
    t.AddItem("Static", Text(TXT_BRIGHT), shown, IDC_STATIC, 252, 124, 34, 8);
    t.AddItem("Button", Text(TXT_OK), shown | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 305, 6, 56, 14);
    t.AddItem("Button", Text(TXT_CANCEL), button, IDCANCEL, 305, 24, 56, 14);
    t.AddItem("Button", Text(TXT_TEST), button, IDC_ECHO_TEST, 305, 42, 56, 14);
    t.AddItem("Button", Text(TXT_HELP), WS_TABSTOP | BS_PUSHBUTTON, IDC_ECHO_HELP, 305, 60, 56, 14);
    t.AddItem("Button", Text(TXT_MODE_GROUP), BS_GROUPBOX, IDC_ECHO_MODE_GROUP, 300, 78, 64, 62);
    const UINT modeTexts[] = {TXT_MODE_DELAY, TXT_MODE_RETURN, TXT_MODE_MULTI_TAP, TXT_MODE_TRACK_DELAY,
                              TXT_MODE_REVERB};
    for (int i = 0; i < 5; ++i)
        t.AddItem("Button", Text(modeTexts[i]), BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                  IDC_ECHO_MODE_FIRST + i, 305, short(88 + 10 * i), 56, 10);
    win32::RegisterDialogTemplate(templateId, t);
}

// ---- the dialog ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEcho, CDialog)
ON_WM_PAINT()
ON_WM_SHOWWINDOW()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_EN_CHANGE(IDC_ECHO_TIME, &CEcho::OnTimeChange)
ON_EN_CHANGE(IDC_ECHO_INTENSITY, &CEcho::OnIntensityChange)
ON_EN_KILLFOCUS(IDC_ECHO_BPM, &CEcho::OnBpmKillFocus)
ON_EN_KILLFOCUS(IDC_ECHO_ROOM, &CEcho::OnRoomKillFocus)
ON_EN_KILLFOCUS(IDC_ECHO_COLOUR, &CEcho::OnColourKillFocus)
ON_COMMAND_RANGE(IDC_ECHO_TIME_1000, IDC_ECHO_TIME_200, &CEcho::OnTimeButton)
ON_COMMAND_RANGE(IDC_ECHO_INTENSITY_95, IDC_ECHO_INTENSITY_50, &CEcho::OnIntensityButton)
ON_COMMAND_RANGE(IDC_ECHO_MODE_FIRST, IDC_ECHO_MODE_LAST, &CEcho::OnModeButton)
ON_BN_CLICKED(IDC_ECHO_TEST, &CEcho::OnTest)
END_MESSAGE_MAP()

CEcho::CEcho(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_Intensity(SaveSampleBase.ssb_EchoIntensity),
      m_Time(SaveSampleBase.ssb_EchoTime) {}

void CEcho::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ECHO_INTENSITY, m_Intensity);
    DDV_MinMaxInt(pDX, m_Intensity, 0, 200);
    DDX_Text(pDX, IDC_ECHO_TIME, m_Time);
    DDV_MinMaxInt(pDX, m_Time, 0, 10000);
}

BOOL CEcho::OnInitDialog() {
    m_bInitialising = true;
    SetContinueFlag(true);
    CRect window;
    GetWindowRect(&window);
    if (window.Height() < ECHO_DIALOG_MIN_HEIGHT)
        SetWindowPos(nullptr, 0, 0, window.Width(), ECHO_DIALOG_MIN_HEIGHT,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_pEchoRecord || m_Mode < ECHO_MODE_DELAY || m_Mode > ECHO_MODE_REVERB)
        m_Mode = ECHO_MODE_RETURN;
    if (m_Time <= 0)
        m_Time = 1;
    m_Time = std::min(m_Time, TimeMaximum());
    m_Intensity = std::clamp(m_Intensity, 0, 100);
    const BOOL result = CDialog::OnInitDialog();
    CheckRadioButton(IDC_ECHO_MODE_FIRST, IDC_ECHO_MODE_LAST, IDC_ECHO_MODE_FIRST + m_Mode);
    SetText(IDC_ECHO_BPM, "%.3f", 60000.0 / m_Time);
    SetTimeBar();
    SetInvertedScrollRange(static_cast<CScrollBar*>(GetDlgItem(IDC_ECHO_INTENSITY_BAR)), 100, m_Intensity);
    if (m_pReverb) {
        const float room = RoomSizeInRange(m_pReverb->rv_RoomSize);
        const float damping = DampingInRange(m_pReverb->rv_Damping);
        if (room != m_pReverb->rv_RoomSize || damping != m_pReverb->rv_Damping) {
            m_pReverb->rv_RoomSize = room;
            m_pReverb->rv_Damping = damping;
            RebuildReverb();
        }
        m_RoomPosition = 50.0f - room;
        m_ColourPosition = 100.0f - damping * 100.0f;
        SetInvertedScrollRange(static_cast<CScrollBar*>(GetDlgItem(IDC_ECHO_ROOM_BAR)), 40,
                               int(std::lround(m_RoomPosition)));
        SetInvertedScrollRange(static_cast<CScrollBar*>(GetDlgItem(IDC_ECHO_COLOUR_BAR)), 100,
                               int(std::lround(m_ColourPosition)));
        ShowRoom();
        ShowColour();
    } else {
        for (int id :
             {IDC_ECHO_ROOM_BAR, IDC_ECHO_COLOUR_BAR, IDC_ECHO_ROOM, IDC_ECHO_COLOUR, IDC_ECHO_MODE_LAST})
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(FALSE);
    }
    m_bInitialising = false;
    return result;
}

void CEcho::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow && !m_pEchoRecord)
        for (int id : {502, 504, 505, 506, IDC_ECHO_TEST})
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(FALSE);
}

void CEcho::OnOK() {
    // Only values the exchange accepted are remembered for the next dialog.
    if (!UpdateData(TRUE))
        return;
    SaveSampleBase.ssb_EchoIntensity = m_Intensity;
    SaveSampleBase.ssb_EchoTime = m_Time;
    EndDialog(IDOK);
}

void CEcho::RebuildReverb() {
    ReverbSetup(GetCurrentVIP(), m_pReverb);
}

void CEcho::Repaint() {
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    DrawPicture(dc.GetSafeHdc());
}

void CEcho::SetText(int id, const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    SetDlgItemText(id, text);
}

void CEcho::SetNumber(int id, long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%ld", value);
    SetDlgItemText(id, text);
}

long CEcho::ReadInteger(int id) const {
    CString text;
    GetDlgItemText(id, text);
    const long value = std::strtol(static_cast<const char*>(text), nullptr, 10);
    return std::clamp(value, -1000000L, 1000000L);
}

double CEcho::ReadReal(int id) const {
    CString text;
    GetDlgItemText(id, text);
    return std::strtod(static_cast<const char*>(text), nullptr);
}

void CEcho::ShowRoom() {
    SetText(IDC_ECHO_ROOM, "%.0f", m_pReverb->rv_RoomSize);
}

void CEcho::ShowColour() {
    SetText(IDC_ECHO_COLOUR, "%.2f", m_pReverb->rv_Damping);
}

void CEcho::SetTimeBar() {
    SetInvertedScrollRange(static_cast<CScrollBar*>(GetDlgItem(IDC_ECHO_TIME_BAR)), TimeMaximum(),
                           std::clamp(m_Time, 0, TimeMaximum()));
}

void CEcho::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (!pScrollBar)
        return;
    const int id = pScrollBar->GetDlgCtrlID();
    if (id == IDC_ECHO_TIME_BAR) {
        const int value = HandleInvertedScroll(nSBCode, nPos, pScrollBar, TimeMaximum(),
                                               std::clamp(m_Time, 0, TimeMaximum()));
        if (value == m_Time)
            return;
        m_Time = value;
        if (ReverbMode()) {
            m_Time = std::max(m_Time, 1);
            m_pReverb->rv_ReverbTime = float(m_Time);
            RebuildReverb();
        }
        SetNumber(IDC_ECHO_TIME, m_Time);
    } else if (id == IDC_ECHO_INTENSITY_BAR) {
        const int value =
            HandleInvertedScroll(nSBCode, nPos, pScrollBar, 100, std::clamp(m_Intensity, 0, 100));
        if (value == m_Intensity)
            return;
        m_Intensity = value;
        if (ReverbMode())
            m_pReverb->rv_DryFraction = 1.0f - float(m_Intensity) * 0.01f;
        SetNumber(IDC_ECHO_INTENSITY, m_Intensity);
    } else {
        return;
    }
    Repaint();
}

void CEcho::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (!pScrollBar || !m_pReverb)
        return;
    const int id = pScrollBar->GetDlgCtrlID();
    if (id == IDC_ECHO_ROOM_BAR) {
        const int old = std::clamp(int(std::lround(m_RoomPosition)), 0, 40);
        const int value = HandleInvertedScroll(nSBCode, nPos, pScrollBar, 40, old);
        if (value == old)
            return;
        m_RoomPosition = float(value);
        m_pReverb->rv_RoomSize = 50.0f - float(value);
        RebuildReverb();
        ShowRoom();
    } else if (id == IDC_ECHO_COLOUR_BAR) {
        const int old = std::clamp(int(std::lround(m_ColourPosition)), 0, 100);
        const int value = HandleInvertedScroll(nSBCode, nPos, pScrollBar, 100, old);
        if (value == old)
            return;
        m_ColourPosition = float(value);
        m_pReverb->rv_Damping = float(100 - value) * 0.01f;
        RebuildReverb();
        ShowColour();
    } else {
        return;
    }
    Repaint();
}

void CEcho::OnTimeChange() {
    if (m_bInitialising)
        return;
    m_Time = int(std::max(ReadInteger(IDC_ECHO_TIME), 0L));
    if (ReverbMode()) {
        m_Time = std::clamp(m_Time, 1, 10000);
        m_pReverb->rv_ReverbTime = float(m_Time);
        RebuildReverb();
    } else {
        m_Time = std::min(m_Time, 2000);
    }
    SetInvertedScrollPos(static_cast<CScrollBar*>(GetDlgItem(IDC_ECHO_TIME_BAR)), TimeMaximum(),
                         std::clamp(m_Time, 0, TimeMaximum()));
    Repaint();
}

void CEcho::OnIntensityChange() {
    if (m_bInitialising)
        return;
    m_Intensity = int(ReadInteger(IDC_ECHO_INTENSITY));
    if (ReverbMode()) {
        m_Intensity = std::clamp(m_Intensity, 0, 100);
        m_pReverb->rv_DryFraction = 1.0f - float(m_Intensity) * 0.01f;
    }
    SetInvertedScrollPos(static_cast<CScrollBar*>(GetDlgItem(IDC_ECHO_INTENSITY_BAR)), 100,
                         std::clamp(m_Intensity, 0, 100));
    Repaint();
}

void CEcho::OnBpmKillFocus() {
    double bpm = ReadReal(IDC_ECHO_BPM);
    if (!(bpm >= 1.0))
        bpm = 1.0;
    // Kept to the mode's range, so that the field shows the time in use.
    m_Time = std::clamp(int(std::min(60000.0 / bpm, 60000.0)), 1, TimeMaximum());
    // The time field's change notification brings the bar and the reverb along.
    SetNumber(IDC_ECHO_TIME, m_Time);
    SetTimeBar();
    Repaint();
}

void CEcho::OnRoomKillFocus() {
    if (!m_pReverb)
        return;
    m_pReverb->rv_RoomSize = RoomSizeInRange(float(ReadReal(IDC_ECHO_ROOM)));
    RebuildReverb();
    ShowRoom();
    m_RoomPosition = 50.0f - m_pReverb->rv_RoomSize;
    SetInvertedScrollPos(static_cast<CScrollBar*>(GetDlgItem(IDC_ECHO_ROOM_BAR)), 40,
                         int(std::lround(m_RoomPosition)));
    Repaint();
}

void CEcho::OnColourKillFocus() {
    if (!m_pReverb)
        return;
    m_pReverb->rv_Damping = DampingInRange(float(ReadReal(IDC_ECHO_COLOUR)));
    RebuildReverb();
    ShowColour();
    m_ColourPosition = 100.0f - m_pReverb->rv_Damping * 100.0f;
    SetInvertedScrollPos(static_cast<CScrollBar*>(GetDlgItem(IDC_ECHO_COLOUR_BAR)), 100,
                         int(std::lround(m_ColourPosition)));
    Repaint();
}

void CEcho::OnTimeButton(UINT id) {
    static const char* const times[] = {"1000", "500", "200"};
    SetDlgItemText(IDC_ECHO_TIME, times[id - IDC_ECHO_TIME_1000]);
}

void CEcho::OnIntensityButton(UINT id) {
    static const char* const intensities[] = {"95", "80", "50"};
    SetDlgItemText(IDC_ECHO_INTENSITY, intensities[id - IDC_ECHO_INTENSITY_95]);
}

void CEcho::OnModeButton(UINT id) {
    m_Mode = int(id) - IDC_ECHO_MODE_FIRST;
    if (m_Mode == ECHO_MODE_TRACK_DELAY) {
        m_Intensity = 100;
        SetNumber(IDC_ECHO_INTENSITY, m_Intensity);
    } else if (m_Mode == ECHO_MODE_REVERB) {
        m_Intensity = 30;
        if (m_pReverb)
            m_Time = std::clamp(int(m_pReverb->rv_ReverbTime), 1, 10000);
        SetNumber(IDC_ECHO_INTENSITY, m_Intensity);
        SetNumber(IDC_ECHO_TIME, m_Time);
    }
    if (m_Mode != ECHO_MODE_REVERB && m_Time > 2000) {
        m_Time = 2000;
        SetNumber(IDC_ECHO_TIME, m_Time);
    }
    SetTimeBar();
    Repaint();
}

void CEcho::OnTest() {
    ProjektInfo* arrangement = GetCurrentVIP();
    if (m_pEchoRecord && arrangement)
        TogglePlayback(arrangement, 0);
}

void CEcho::OnPaint() {
    CPaintDC dc(this);
    DrawPicture(dc.GetSafeHdc());
}

void CEcho::DrawPicture(HDC target) {
    if (!target)
        return;
    // The picture is composed off-screen and copied in one piece, so it never flickers.
    constexpr int left = 0, top = 230, right = 451, bottom = 351;
    const int width = right - left, height = bottom - top;
    HDC layer = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    if (!layer || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (layer)
            DeleteDC(layer);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(layer, bitmap);
    SetViewportOrgEx(layer, -left, -top, nullptr);
    RECT all = {left, top, right, bottom};
    FillRect(layer, &all, GetSysColorBrush(COLOR_3DFACE));
    RECT black = {ECHO_PICTURE_LEFT, ECHO_PICTURE_TOP, ECHO_PICTURE_RIGHT, ECHO_PICTURE_BOTTOM};
    FillRect(layer, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (int y = ECHO_PICTURE_TOP; y <= ECHO_PICTURE_BOTTOM; y += 50)
        Line(layer, ECHO_PICTURE_LEFT, y, ECHO_PICTURE_RIGHT, y, kDarkGreen);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(layer, font) : nullptr;
    SetBkMode(layer, TRANSPARENT);
    SetTextColor(layer, kDarkGreen);
    for (int second = 1; second <= 10; ++second) {
        const int x = ECHO_PICTURE_LEFT + 40 * second;
        Line(layer, x, ECHO_PICTURE_TOP, x, ECHO_PICTURE_BOTTOM, kDarkGreen);
        char label[8];
        std::snprintf(label, sizeof(label), "%2d", second);
        TextOutA(layer, x - 8, 235, label, int(std::char_traits<char>::length(label)));
    }
    const std::string axis = Text(TXT_DELAY_AXIS), zero = Text(TXT_ZERO_DB);
    TextOutA(layer, 10, 235, axis.c_str(), int(axis.size()));
    TextOutA(layer, 10, 295, zero.c_str(), int(zero.size()));
    if (oldFont)
        SelectObject(layer, oldFont);

    const int a = m_Time, b = m_Intensity;
    if (m_Mode != ECHO_MODE_TRACK_DELAY)
        for (int x : {ECHO_PICTURE_LEFT, ECHO_PICTURE_LEFT + 1})
            Column(layer, x, 300, ECHO_PICTURE_BOTTOM, kBrightGreen);
    if (m_Mode == ECHO_MODE_REVERB && b > 0) {
        // The bright curve with the dimmed one laid over it at the opacity of the intensity; both
        // pictures agree outside the curve, so only its pixels change.
        const int alpha = std::min(int(b * 0.01 * 255), 255);
        const int body = BlendGreen(255, alpha, alpha), tip = BlendGreen(255, 128, alpha);
        const int time = std::max(a, 1);
        int h = 50;
        for (int x = ECHO_PICTURE_LEFT + 1; x < ECHO_PICTURE_RIGHT && h > 0;) {
            Column(layer, x, ECHO_PICTURE_BOTTOM - h + 1, ECHO_PICTURE_BOTTOM, RGB(0, body, 0));
            Column(layer, x, ECHO_PICTURE_BOTTOM - h, ECHO_PICTURE_BOTTOM - h + 1, RGB(0, tip, 0));
            ++x;
            h = std::min(DecayHeight(x, time), 50);
        }
    } else if (m_Mode == ECHO_MODE_RETURN || m_Mode == ECHO_MODE_MULTI_TAP) {
        const int distance = int(std::clamp(a, 0, 10000) * 40 / 1000);
        const int tapDistance = std::clamp(a, 0, 10000) * 40 / 5000;
        const int intensity = std::clamp(b, 0, 200);
        int h = intensity * 50 / 100;
        for (int x = ECHO_PICTURE_LEFT + distance; x < ECHO_PICTURE_RIGHT && h > 0; x += distance + 1) {
            EchoBar(layer, x, h);
            if (m_Mode == ECHO_MODE_MULTI_TAP) {
                const double taps[] = {0.9, 0.6, 0.4, 0.8, 0.2};
                for (int i = 0; i < 5; ++i)
                    EchoBar(layer, x - i * tapDistance, int(h * taps[i]));
            }
            h = std::min(intensity * h / 100, 100);
        }
    } else {
        EchoBar(layer, ECHO_PICTURE_LEFT + std::clamp(a, 0, 10000) * 40 / 1000,
                std::clamp(b, 0, 200) * 50 / 100);
    }

    SetViewportOrgEx(layer, 0, 0, nullptr);
    BitBlt(target, left, top, width, height, layer, 0, 0, SRCCOPY);
    SelectObject(layer, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(layer);
}

// ---- opening ---------------------------------------------------------------------------------

INT_PTR OpenReverbDialog(UINT templateId, EchoRecord* echoRecord, ReverbState* reverb) {
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(templateId)))
        RegisterReverbDialogTemplate(templateId);
    CEcho dialog(templateId);
    if (echoRecord) {
        dialog.m_Time = echoRecord->time;
        const int32_t level = std::clamp(echoRecord->level, int32_t(0), int32_t(32767));
        dialog.m_Intensity = (level + 1) * 100 / 32768;
        dialog.m_Mode = echoRecord->mode;
    }
    dialog.m_pEchoRecord = echoRecord;
    dialog.m_pReverb = reverb;
    ReverbState found = {};
    if (reverb)
        found = *reverb;
    const INT_PTR result = dialog.DoModal();
    if (result == IDCANCEL && reverb) {
        reverb->rv_RoomSize = found.rv_RoomSize;
        reverb->rv_ReverbTime = found.rv_ReverbTime;
        reverb->rv_DryFraction = found.rv_DryFraction;
        reverb->rv_Damping = found.rv_Damping;
        ReverbSetup(GetCurrentVIP(), reverb);
    }
    return result;
}
