/*
 * Runs the recorder's bottom bar as a window: it builds and places the controls, shows them for
 * the recorder's state and carries out their commands. Mouse, Enter and page keys pass
 * PreTranslateMessage first, which tells the transport when a button goes down; the button's later
 * command reaches OnCommand, which reports the release. Remote keys mostly become posted button
 * messages or commands and so take the same path. The recorder pointer may be null, so the methods
 * that use it test it first. The last part is the host through which the transport calls back for
 * mode, clock, timers and displays.
 */
#include "television/RecorderBottomBar.h"

#include "WOXPeakMeterCtrl.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "shell/ProgramSettings.h"
#include "television/RecorderRules.h"
#include "television/RecorderStatusBar.h"
#include "television/VideoRecorder.h"

#include <afxwin.h>
#include <win32/commctrl.h>
#include <win32/mmsystem.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
// Buttons of this style paint nothing themselves; their picture comes from DrawButton through
// WM_DRAWITEM.
constexpr DWORD kOwnerDrawn = WS_TABSTOP | BS_OWNERDRAW;

// The controls' places in the bar, in pixels: the first row from the left, the channel group
// and (in playback) the transport in the second.
struct Place {
    int id;
    int x, y, w, h;
};
// The rows do not touch: the first covers y 4 to 28, the second 32 to 56.
constexpr int kRow1 = 4, kRow2 = 32, kRowH = 24;
// The two buttons of a pair share one place, and on the second row the channel group and the
// transport overlap (the channel list covers x 8 to 208, rewind 112 to 152). The places work as
// long as overlapping controls are not shown together.
constexpr Place kPlaces[] = {
    {IDC_BAR_BACK, 8, kRow1, 64, kRowH},           {IDC_BAR_INFO, 76, kRow1, 56, kRowH},
    {IDC_BAR_INFO_ON, 76, kRow1, 56, kRowH},       {IDC_BAR_FAST_RECORD, 136, kRow1, 74, kRowH},
    {IDC_BAR_TIMESHIFT, 214, kRow1, 86, kRowH},    {IDC_BAR_TIMESHIFT_ON, 214, kRow1, 86, kRowH},
    {IDC_BAR_RECORD, 304, kRow1, 40, kRowH},       {IDC_BAR_RECORD_ON, 304, kRow1, 40, kRowH},
    {IDC_BAR_D2D, 348, kRow1, 48, kRowH},          {IDC_BAR_D2D_ON, 348, kRow1, 48, kRowH},
    {IDC_BAR_MUTE, 400, kRow1, 52, kRowH},         {IDC_BAR_MUTE_ON, 400, kRow1, 52, kRowH},
    {IDC_BAR_VOLUME_DOWN, 456, kRow1, 32, kRowH},  {IDC_BAR_VOLUME_UP, 492, kRow1, 32, kRowH},
    {IDC_BAR_LEVEL_METER, 528, kRow1 + 7, 80, 10}, {IDC_BAR_CONFIG, 612, kRow1, 64, kRowH},
    {IDC_BAR_CHANNEL_LIST, 8, kRow2, 200, kRowH},  {IDC_BAR_CHANNEL_DOWN, 212, kRow2, 64, kRowH},
    {IDC_BAR_CHANNEL_UP, 280, kRow2, 64, kRowH},   {IDC_BAR_GUIDE, 348, kRow2, 90, kRowH},
    {IDC_BAR_TIMER_LIST, 442, kRow2, 64, kRowH},   {IDC_BAR_LOAD, 510, kRow2, 70, kRowH},
    {IDC_BAR_TO_TV, 8, kRow2, 56, kRowH},          {IDC_BAR_TO_START, 68, kRow2, 40, kRowH},
    {IDC_BAR_REWIND, 112, kRow2, 40, kRowH},       {IDC_BAR_STOP, 156, kRow2, 52, kRowH},
    {IDC_BAR_PLAY, 212, kRow2, 40, kRowH},         {IDC_BAR_PLAY_ON, 212, kRow2, 40, kRowH},
    {IDC_BAR_FORWARD, 256, kRow2, 40, kRowH},      {IDC_BAR_SLIDER, 300, kRow2, 280, kRowH},
    {IDC_BAR_TIME, 584, kRow2 + 4, 96, 18},
};

// An empty resource string counts as missing, so the fallback is used for it as for null.
const char* Text(UINT id, const char* fallback) {
    const char* t = LoadResStringDefault(id, fallback);
    return t && *t ? t : fallback;
}

} // namespace

// The transport's constructor just stores the pointer and calls no host method, so handing over
// the unfinished object does no harm here.
CVideoRecorderBottomBar::CVideoRecorderBottomBar() : m_transport(this) {}

CVideoRecorderBottomBar::~CVideoRecorderBottomBar() = default;

// Has to run before the dialog is created from IDD_RECORDER_BOTTOM_BAR. A template that is already
// there is kept, so a repeated call changes nothing.
void CVideoRecorderBottomBar::RegisterTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_RECORDER_BOTTOM_BAR)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    t.cx = 420;
    t.cy = 36;
    // Position and size are mere placeholders; Layout moves the controls to their pixel places.
    auto add = [&t](const char* cls, const char* caption, DWORD style, int id) {
        t.AddItem(cls, caption, style, id, 0, 0, 10, 10);
    };
    add("Button", "Retour", kPush, IDC_BAR_BACK);
    add("Button", "Infos", kPush, IDC_BAR_INFO);
    add("Button", "_info", kPush, IDC_BAR_INFO_ON);
    add("Button", "FastRec", kPush, IDC_BAR_FAST_RECORD);
    add("Button", "Timeshift", kPush, IDC_BAR_TIMESHIFT);
    add("Button", "_TimeShift", kPush, IDC_BAR_TIMESHIFT_ON);
    // The caption stays empty because DrawButton paints a disc for this button and a square for
    // its partner.
    add("Button", "", kOwnerDrawn, IDC_BAR_RECORD);
    add("Button", "", kOwnerDrawn, IDC_BAR_RECORD_ON);
    add("Button", "CHList", kPush, IDC_BAR_CHANNEL_LIST);
    add("Button", "CHDown", kPush, IDC_BAR_CHANNEL_DOWN);
    add("Button", "CHUp", kPush, IDC_BAR_CHANNEL_UP);
    add("Button", "Muet", kPush, IDC_BAR_MUTE);
    add("Button", "_Muet", kPush, IDC_BAR_MUTE_ON);
    add("Button", "V-", kPush, IDC_BAR_VOLUME_DOWN);
    add("Button", "V+", kPush, IDC_BAR_VOLUME_UP);
    add("Button", "Config", kPush, IDC_BAR_CONFIG);
    add("Button", "Programme", kPush, IDC_BAR_GUIDE);
    // DrawButton writes the text of this one, so a caption here would not be seen.
    add("Button", "", kOwnerDrawn, IDC_BAR_TIMER_LIST);
    add("Button", "Charger", kPush, IDC_BAR_LOAD);
    add("Button", "D2D", kPush, IDC_BAR_D2D);
    add("Button", "_D2D", kPush, IDC_BAR_D2D_ON);
    add("Button", "|<<", kPush, IDC_BAR_TO_START);
    add("Button", "<<", kPush, IDC_BAR_REWIND);
    add("Button", "Stop", kPush, IDC_BAR_STOP);
    add("Button", ">", kPush, IDC_BAR_PLAY);
    add("Button", "_>", kPush, IDC_BAR_PLAY_ON);
    add("Button", ">>", kPush, IDC_BAR_FORWARD);
    add("msctls_trackbar32", "ZavirSlider", WS_TABSTOP, IDC_BAR_SLIDER);
    add("Static", "SMPTE", SS_CENTER, IDC_BAR_TIME);
    add("Button", "-> TV", kPush, IDC_BAR_TO_TV);
    win32::RegisterDialogTemplate(IDD_RECORDER_BOTTOM_BAR, t);
}

// Gives left, top, right and bottom, not a size: forward (256, 32, 40 wide, 24 high) becomes 256,
// 32, 296, 56. An id without a place gives an empty rectangle.
RECT CVideoRecorderBottomBar::ControlRect(int id) {
    for (const Place& p : kPlaces)
        if (p.id == id)
            return RECT{p.x, p.y, p.x + p.w, p.y + p.h};
    return RECT{};
}

bool CVideoRecorderBottomBar::LoadSkinDescription() {
    if (!LoadDialogDescription("vcr/CVCRContainerBottomBar_Base.ini", TRUE, nullptr, TRUE))
        return false;
    // The caption font is the skin's; a description without caption control keeps the dialog's.
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    return true;
}

BOOL CVideoRecorderBottomBar::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // A recorder set before the window was created is kept; the active one is a fallback.
    if (!m_recorder)
        m_recorder = GetActiveRecorderObject();
    // Without the skin the dialog still opens, but the steps below are left out: m_skinLoaded is
    // not set here and there is no meter.
    if (!LoadSkinDescription()) {
        GlobalLogPrintf(
            3, "recorder: the bottom bar's skin \"vcr/CVCRContainerBottomBar_Base.ini\" does not load");
        return TRUE;
    }
    m_skinLoaded = true;
    Layout();
    // UpdateControls runs at the end of this method and can hide some of these again for the
    // recorder's state.
    for (int id : {IDC_BAR_CONFIG, IDC_BAR_GUIDE, IDC_BAR_TIMER_LIST, IDC_BAR_CHANNEL_UP,
                   IDC_BAR_CHANNEL_DOWN, IDC_BAR_MUTE, IDC_BAR_D2D})
        if (HWND c = Item(id))
            ::ShowWindow(c, SW_SHOW);
    // The range is per mille, the unit in which ShuttleTick passes its position to SetSliderPos.
    if (HWND slider = Item(IDC_BAR_SLIDER))
        ::SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, 1000));
    ::SetDlgItemTextA(m_hWnd, IDC_BAR_TIME, "00:00:00:00");
    auto meter = std::make_unique<CWOX_PeakMeterCtrl>();
    const RECT mr = ControlRect(IDC_BAR_LEVEL_METER);
    // The meter is kept only once its window exists. On failure m_meter stays null, which the
    // level methods test for.
    if (meter->CreateMeter(WS_CHILD | WS_VISIBLE, mr, this, IDC_BAR_LEVEL_METER)) {
        // The top of the scale has to match LevelMeterValue, whose full scale is 40.
        meter->SetValueRange(40.0f);
        m_meter = std::move(meter);
    }
    // The name may have been set before there was a window; this call puts the stored one on the
    // button.
    SetChannelName(m_channelName.c_str());
    UpdateControls();
    return TRUE;
}

void CVideoRecorderBottomBar::Layout() {
    // Places whose control does not exist are passed over, such as the level meter while it is not
    // yet created.
    for (const Place& p : kPlaces)
        if (HWND c = Item(p.id))
            ::MoveWindow(c, p.x, p.y, p.w, p.h, TRUE);
}

void CVideoRecorderBottomBar::UpdateControls() {
    if (!m_recorder || !m_hWnd)
        return;
    ApplyControls(m_recorder->BottomBarStateNow());
    // Comes after the controls have changed, so that the map is built from their new state.
    m_recorder->RebuildNavigationMap();
}

void CVideoRecorderBottomBar::ApplyControls(const BottomBarState& state) {
    if (!m_hWnd)
        return;
    const std::map<int, BarControlState> controls = BottomBarControls(state);
    // Read once before the loop, because hiding or disabling the focused control can itself move
    // the focus.
    HWND focus = ::GetFocus();
    HWND focusTo = nullptr;
    for (const auto& [id, s] : controls) {
        HWND c = Item(id);
        if (!c)
            continue;
        // The focus leaves a control that hides: the visible one of its pair, else the Back
        // button, takes it.
        if (!s.shown && focus == c) {
            // For a control without a partner the id is 0, which is not expected in the map, so
            // Back is chosen.
            const int partner = PairPartner(id);
            const auto p = controls.find(partner);
            focusTo = p != controls.end() && p->second.shown && p->second.enabled ? Item(partner)
                                                                                  : Item(IDC_BAR_BACK);
        }
        ::ShowWindow(c, s.shown ? SW_SHOW : SW_HIDE);
        ::EnableWindow(c, s.enabled);
    }
    // Set after the loop, when each control has its final state. Controls are visited by rising
    // id, so when 4185 hides, its partner 7502 has not been shown yet. If the target is disabled
    // the bar itself takes the focus, and keys still arrive here.
    if (focusTo && ::IsWindowEnabled(focusTo))
        ::SetFocus(focusTo);
    else if (focusTo)
        ::SetFocus(m_hWnd);
}

void CVideoRecorderBottomBar::UpdateLevelMeter() {
    if (!m_recorder || !m_meter)
        return;
    // Levels that add up to 6553 are about a tenth of full scale, -20 dB, and show as about 20 of
    // 40.
    m_meter->SetLevel(LevelMeterValue(m_recorder->LeftLevel(), m_recorder->RightLevel()), false, 0, true);
}

void CVideoRecorderBottomBar::ResetLevelMeter() {
    if (m_meter)
        m_meter->SetLevel(0.0f, false, 0, true);
    // The recorder's stored levels are cleared as well, or the next UpdateLevelMeter would bring
    // the old value back.
    if (m_recorder)
        m_recorder->SetAudioLevels(0, 0);
}

void CVideoRecorderBottomBar::SetChannelName(const char* text) {
    // Null and empty both show as "...". The name is stored even without a window, for
    // OnInitDialog to use.
    m_channelName = text && *text ? text : "...";
    if (m_hWnd)
        ::SetDlgItemTextA(m_hWnd, IDC_BAR_CHANNEL_LIST, m_channelName.c_str());
}

void CVideoRecorderBottomBar::SetSliderPos(int pos) {
    if (HWND slider = Item(IDC_BAR_SLIDER))
        ::SendMessageA(slider, TBM_SETPOS, TRUE, pos);
}

// Changes just the enabled state; which button of the mute pair shows is left to ApplyControls.
void CVideoRecorderBottomBar::UpdateVolumeControls() {
    const bool available = m_recorder && m_recorder->IsVolumeControlAvailable();
    for (int id : {IDC_BAR_MUTE, IDC_BAR_MUTE_ON, IDC_BAR_VOLUME_UP, IDC_BAR_VOLUME_DOWN})
        if (HWND c = Item(id))
            ::EnableWindow(c, available);
}

// Puts the hint for a control into the recorder's status bar as a temporary text. Returns false
// when there is no text, and whatever stands there is left alone.
bool CVideoRecorderBottomBar::ShowToolTip(int id) {
    if (!m_recorder)
        return false;
    std::string text;
    // With a tuner the channel buttons have texts of their own; without one they fall through to
    // the string stored under the control's id.
    if (m_recorder->HasTuner() && (id == IDC_BAR_CHANNEL_UP || id == IDC_BAR_CHANNEL_DOWN)) {
        text = id == IDC_BAR_CHANNEL_UP ? Text(7274, "") : Text(7275, "");
    } else if (id == IDC_BAR_BACK) {
        char formatted[256];
        // The resource string is the format itself, so a translation may hold one %s and no other
        // placeholder. Longer results are cut to 255 bytes.
        std::snprintf(formatted, sizeof formatted, Text(6947, "Ouvrir %s pour poursuivre l'édition"),
                      "ORVEL");
        text = formatted;
    } else {
        // Control ids double as string ids here, so a new control gets its hint by adding a string
        // with the same number.
        const char* t = LoadResStringDefault(static_cast<UINT>(id), "");
        text = t ? t : "";
    }
    if (text.empty())
        return false;
    m_recorder->ShowBarStatusText(text.c_str(), kStatusMain, kStatusTemporary);
    return true;
}

// ---- Commands ----

void CVideoRecorderBottomBar::NotAvailable(int id) {
    GlobalLogPrintfOwnLevel("recorder: the bar's command %d is not available yet", id);
}

void CVideoRecorderBottomBar::Back() {
    // Leaving is refused while a capture runs or the tuner is awaited; the button then does
    // nothing.
    if (!m_recorder || m_recorder->IsCaptureRunning() || m_recorder->IsWaitingForTuner())
        return;
    m_recorder->ShowBarStatusText("", kStatusClear, 0);
    m_transport.Stop();
    // Stop does not end the catch-up timer that PlayPause started, so the timers are killed
    // separately before the recorder is asked to close.
    m_transport.KillAll();
    // The recorder closes after its own confirmation.
    m_recorder->PostCloseRequest();
}

void CVideoRecorderBottomBar::ToggleDirectToDisc() {
    if (!m_recorder)
        return;
    // Switching off needs no notice and returns early; the rest of the method is for switching on.
    if (m_recorder->IsDirectToDisc()) {
        m_recorder->SetDirectToDisc(false);
        return;
    }
    const bool restarted = m_recorder->RunsAsRecorder();
    char text[1024];
    // String 7487 is a format that takes the program's name. The other text goes through "%s", so
    // a percent sign in it is printed as it is.
    if (restarted)
        std::snprintf(text, sizeof text, Text(7487, "%s"), Text(101, "ORVEL"));
    else
        std::snprintf(text, sizeof text, "%s", Text(2142, "Direct-To-Disc"));
    // The result is not looked at: the notice informs, and Direct-To-Disc is switched on after it
    // in any case.
    ShowNoticeOnce(text, 2719, TRUE, "VideoRecorderBottomBar.cpp", 5582, this, MB_ICONEXCLAMATION);
    m_recorder->SetDirectToDisc(true);
}

void CVideoRecorderBottomBar::ChangeChannel(bool next) {
    // Outside the live modes a channel change is ignored, whichever button, key or remote key
    // asked for it.
    if (!m_recorder || !m_recorder->IsLiveMode())
        return;
    m_recorder->StepChannel(next);
}

void CVideoRecorderBottomBar::OpenFastRecordMenu() {
    if (!m_recorder)
        return;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return;
    // The order is fixed by the commands: entry i belongs to command 34382 + i, so 34383 is the
    // one-hour recording and 34388 the current programme.
    static const char* const kTexts[] = {"Instantané 1/2h",
                                         "Instantané 1h",
                                         "Instantané 1h30",
                                         "Instantané 2h",
                                         "Instantané 2h30",
                                         "Instantané 3h",
                                         "Enregistrer émission actuelle"};
    for (UINT i = 0; i < 7; ++i) {
        const UINT command = 34382 + i;
        // Without a tuner the entry for the current programme is left out; with one but without a
        // programme text it is shown greyed.
        if (command == 34388 && !m_recorder->HasTuner())
            continue;
        UINT flags = MF_STRING;
        if (m_recorder->IsFastRecordChecked(command))
            flags |= MF_CHECKED;
        if (command == 34388 && m_recorder->CurrentProgramText().IsEmpty())
            flags |= MF_GRAYED;
        ::AppendMenuA(menu, flags, command, kTexts[i]);
    }
    RECT r{};
    ::GetWindowRect(Item(IDC_BAR_FAST_RECORD), &r);
    // TPM_RETURNCMD makes the call return the chosen command instead of sending WM_COMMAND, and 0
    // when the menu is dismissed. The menu's right edge lines up with the button's.
    const UINT command = static_cast<UINT>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_RIGHTALIGN, r.right, r.bottom, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    if (command)
        m_recorder->SetFastRecord(command);
}

BOOL CVideoRecorderBottomBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Without a recorder commands are swallowed, so the cases below can use the pointer untested.
    if (!m_recorder)
        return TRUE;
    // Has to come before the switch, which does not look at the notification code and would take a
    // double click for a release.
    if (code == BN_DOUBLECLICKED && (id == IDC_BAR_REWIND || id == IDC_BAR_FORWARD)) {
        m_transport.Skip(id == IDC_BAR_FORWARD ? 1 : -1);
        return TRUE;
    }
    switch (id) {
    case IDC_BAR_RECORD:
    case IDC_BAR_RECORD_ON:
        // Both buttons of the pair make the same call; the argument tells timeshift (true) from a
        // plain recording (false).
        m_recorder->BarRecord(false);
        break;
    case IDC_BAR_TIMESHIFT:
    case IDC_BAR_TIMESHIFT_ON:
        m_recorder->BarRecord(true);
        break;
    case IDC_BAR_D2D:
    case IDC_BAR_D2D_ON:
        ToggleDirectToDisc();
        break;
    case IDC_BAR_INFO:
    case IDC_BAR_INFO_ON:
        m_recorder->ToggleInfoBar();
        break;
    case IDC_BAR_BACK:
        Back();
        break;
    case IDC_BAR_CHANNEL_UP:
        ChangeChannel(true);
        break;
    case IDC_BAR_CHANNEL_DOWN:
        ChangeChannel(false);
        break;
    case IDC_BAR_CHANNEL_LIST:
        m_recorder->OpenChannelList();
        break;
    case IDC_BAR_TIMER_LIST:
        m_recorder->OpenTimerList();
        break;
    case IDC_BAR_FAST_RECORD:
        OpenFastRecordMenu();
        break;
    case IDC_BAR_MUTE:
    case IDC_BAR_MUTE_ON:
        // The new state is the opposite of the engine's current one and does not depend on which
        // button of the pair was clicked.
        if (m_recorder->IsVolumeControlAvailable())
            SetMuted(!Muted());
        break;
    case IDC_BAR_REWIND:
    case IDC_BAR_FORWARD:
    case IDC_BAR_VOLUME_UP:
    case IDC_BAR_VOLUME_DOWN:
        // The press was reported earlier by PreTranslateMessage. A command that comes without one,
        // from a menu for instance, is treated by the transport as a short press.
        m_transport.Released(id);
        break;
    case IDC_BAR_SKIP_BACK:
        m_transport.Skip(-1);
        break;
    case IDC_BAR_SKIP_FORWARD:
        m_transport.Skip(1);
        break;
    case IDC_BAR_PLAY:
    case IDC_BAR_PLAY_ON:
        m_transport.PlayPause();
        break;
    case IDC_BAR_STOP:
        m_transport.Stop();
        break;
    case IDC_BAR_TO_START:
        m_transport.JumpToStart();
        break;
    case IDC_BAR_END_PLAYBACK:
        // Ending playback puts the recorder into the live analogue mode.
        m_recorder->SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
        break;
    case IDC_BAR_TO_TV:
        // The page is not changed while a capture runs. The request is posted, so this command has
        // finished before the recorder acts on it.
        if (!m_recorder->IsCaptureRunning())
            ::PostMessageA(m_recorder->m_hWnd, WM_RECORDER_SHOW_PAGE, 6611, 0);
        break;
    case IDC_BAR_TO_VCR:
        ::PostMessageA(m_recorder->m_hWnd, WM_RECORDER_SHOW_PAGE, 6612, 0);
        break;
    case IDC_BAR_CONFIG:
    case IDC_BAR_GUIDE:
    case IDC_BAR_LOAD:
    case IDC_BAR_LOAD_VIDEO:
    case IDC_BAR_PICTURE:
    case IDC_BAR_VOLUME:
    case IDC_BAR_MENU:
    case IDC_BAR_QUICK_CHANNEL:
        // The settings, guide overview, archive and volume windows come with their screens.
        NotAvailable(id);
        break;
    default:
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
    return TRUE;
}

// ---- Keys ----

bool CVideoRecorderBottomBar::HandleBarKey(UINT message, UINT key) {
    if (!m_recorder)
        return false;
    // True means the message is used up, false that it goes on. Plain Alt combinations are used up
    // here; with Ctrl held as well Windows sends WM_KEYDOWN, so the Shift+Ctrl+Alt shortcuts still
    // get through.
    switch (message) {
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        return false;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return true;
    case WM_KEYDOWN:
        break;
    default:
        return false;
    }
    // Letter keys have the code of their capital letter, so the string can be searched directly.
    // The last test is needed because strchr also finds the closing zero and would accept key 0.
    const bool shortcut = (::GetKeyState(VK_SHIFT) < 0) && (::GetKeyState(VK_CONTROL) < 0) &&
                          (::GetKeyState(VK_MENU) < 0) && std::strchr("CDIPSV", static_cast<int>(key)) && key;
    // The four cursor keys have consecutive codes in the order left, up, right, down. Digits of
    // the numeric pad have other codes and do not count.
    const bool navigation = (key >= '0' && key <= '9') || (key >= VK_LEFT && key <= VK_DOWN);
    const BarKeyAction action = BarKeyDown(key, m_recorder->RecordMode(), navigation, shortcut);
    if (!action.handled)
        return false;
    // Posted rather than called, so the command runs through OnCommand like a click, after this
    // key message is done.
    if (action.command)
        ::PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(action.command, 0), 0);
    if (action.mainCommand)
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            ::PostMessageA(main->m_hWnd, WM_COMMAND, MAKEWPARAM(action.mainCommand, 0), 0);
    if (action.mute && m_recorder->IsVolumeControlAvailable())
        SetMuted(!Muted());
    // Stop is also what returns to the start: it halts a running playback and sets the start
    // marker to 0.
    if (action.goToStart)
        m_transport.Stop();
    return true;
}

// phase -1 is a key going up; other values count as down. Returns whether the key was used.
bool CVideoRecorderBottomBar::OnRemoteKey(int32_t key, int32_t phase) {
    if (!m_recorder)
        return false;
    const int32_t mode = m_recorder->RecordMode();
    // Narrower than the transport's own test, which also accepts kRecorderMediaCentre.
    const bool playback = mode == kRecorderPlayback || mode == kRecorderTimeshift;
    // Presses the real button: the posted message passes PreTranslateMessage, which calls Press
    // and arms the hold timer. While that button is already pressed, repeats from the remote are
    // dropped, or each would restart the time measurement.
    auto press = [this](int id) {
        HWND c = Item(id);
        if (!c || m_transport.PressedId() == id)
            return;
        RECT r{};
        ::GetClientRect(c, &r);
        ::PostMessageA(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom / 2));
    };
    // The button answers the up message with its command, which leads to Released. The point must
    // lie inside the button, or letting go would not count as a click; hence its centre.
    auto release = [this](int id) {
        HWND c = Item(id);
        if (!c)
            return;
        RECT r{};
        ::GetClientRect(c, &r);
        ::PostMessageA(c, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
    };
    // Gives the wind or volume button that has the focus, 0 if none has.
    auto focusedPressable = [this]() -> int {
        HWND f = ::GetFocus();
        for (int id : {IDC_BAR_FORWARD, IDC_BAR_REWIND, IDC_BAR_VOLUME_UP, IDC_BAR_VOLUME_DOWN})
            if (f && f == Item(id))
                return id;
        return 0;
    };
    // Letting go matters for the keys that hold a button down; for the others false is returned,
    // since their work was done on the way down.
    if (phase == -1) {
        switch (key) {
        case 1:
            release(IDC_BAR_VOLUME_UP);
            return true;
        case 2:
            release(IDC_BAR_VOLUME_DOWN);
            return true;
        case 22:
            release(IDC_BAR_REWIND);
            return true;
        case 23:
            release(IDC_BAR_FORWARD);
            return true;
        case 29:
            if (int id = focusedPressable()) {
                release(id);
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    auto command = [this](int id) { ::PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); };
    switch (key) {
    case 1:
        press(IDC_BAR_VOLUME_UP);
        return true;
    case 2:
        press(IDC_BAR_VOLUME_DOWN);
        return true;
    // Up or down by one: a channel in the live modes, a 30 s skip in playback. In other modes the
    // key is used up without effect.
    case 3:
    case 4:
        if (m_recorder->IsLiveMode())
            ChangeChannel(key == 3);
        else if (playback)
            m_transport.Skip(key == 3 ? 1 : -1);
        return true;
    case 5:
        command(IDC_BAR_MUTE);
        return true;
    case 16:
        command(IDC_BAR_BACK);
        return true;
    case 21:
        if (playback)
            m_transport.PlayPause();
        return true;
    case 22:
        press(IDC_BAR_REWIND);
        return true;
    case 23:
        press(IDC_BAR_FORWARD);
        return true;
    // From live this key starts a timeshift; once in timeshift or playback it toggles play and
    // pause as key 21 does.
    case 24:
        if (m_recorder->IsLiveMode())
            command(IDC_BAR_TIMESHIFT);
        else if (playback)
            m_transport.PlayPause();
        return true;
    case 25:
        // One stop key for two things: playback is stopped directly, while a running recording is
        // ended by the record command.
        if (playback)
            m_transport.Stop();
        else if (mode == kRecorderRecordAnalog || mode == kRecorderRecordDigital)
            command(IDC_BAR_RECORD);
        return true;
    case 26:
        command(IDC_BAR_RECORD);
        return true;
    case 27:
        // No mode test is needed, since JumpToStart makes its own.
        m_transport.JumpToStart();
        return true;
    case 29:
        // With the focus on another control the key is not used and false is returned.
        if (int id = focusedPressable()) {
            press(id);
            return true;
        }
        return false;
    default:
        // Keys 7 to 15 are the digits 1 to 9: key 7 selects channel 1, key 15 channel 9.
        if (key >= 7 && key <= 15) {
            m_recorder->SelectChannelNumber(key - 6);
            return true;
        }
        return false;
    }
}

// Sees the messages before the buttons do. The order matters: presses and releases are noted
// before HandleBarKey may use up the key, and mouse messages are noted but still passed on, so
// that the buttons can click.
BOOL CVideoRecorderBottomBar::PreTranslateMessage(MSG* msg) {
    // Messages for windows outside the bar go straight to the base class.
    if (!m_hWnd || !msg || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)))
        return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
    const int focused = ::GetFocus() ? ::GetDlgCtrlID(::GetFocus()) : 0;
    const bool pressable = focused == IDC_BAR_FORWARD || focused == IDC_BAR_REWIND ||
                           focused == IDC_BAR_VOLUME_UP || focused == IDC_BAR_VOLUME_DOWN;
    const UINT key = static_cast<UINT>(msg->wParam);
    // Enter works a wind or volume button like the mouse, with the down and up messages posted
    // apart, so holding the key holds the button. Point 0,0 is the button's own corner and so
    // inside it.
    if (msg->message == WM_KEYUP && key == VK_RETURN && pressable) {
        ::PostMessageA(::GetFocus(), WM_LBUTTONUP, 0, 0);
        return TRUE;
    }
    // Wind and volume buttons are pressed, channel buttons step at once, and for other controls
    // Enter is left to the base class.
    if (msg->message == WM_KEYDOWN && key == VK_RETURN) {
        if (pressable)
            ::PostMessageA(::GetFocus(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        else if (focused == IDC_BAR_CHANNEL_UP || focused == IDC_BAR_CHANNEL_DOWN)
            ChangeChannel(focused == IDC_BAR_CHANNEL_UP);
        else
            return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
        return TRUE;
    }
    if (msg->message == WM_KEYUP) {
        // Whichever key goes up, a running shuttle ends at its next tick; StartShuttle clears the
        // flag again.
        m_transport.SetReleased();
        if (key == VK_PRIOR || key == VK_NEXT) {
            // Page up and page down stand in for rewind and forward. A short tap skips, a longer
            // hold winds, just as with the buttons.
            if (!m_recorder || !m_recorder->IsLiveMode())
                m_transport.Released(key == VK_PRIOR ? IDC_BAR_REWIND : IDC_BAR_FORWARD);
        }
    }
    // A held key repeats its down message. Without the PressedId test each repeat would restart
    // the 500 ms and the shuttle would not begin.
    if (msg->message == WM_KEYDOWN && (key == VK_PRIOR || key == VK_NEXT) && !m_transport.PressedId() &&
        m_recorder && !m_recorder->IsLiveMode())
        m_transport.Press(key == VK_PRIOR ? IDC_BAR_REWIND : IDC_BAR_FORWARD);
    // Gets every kind of message that comes this far; it looks at the message before the key, so
    // the wParam of a mouse message is not mistaken for a key.
    if (HandleBarKey(msg->message, key))
        return TRUE;
    if (msg->message == WM_LBUTTONUP)
        m_transport.SetReleased();
    // Escape would otherwise reach the dialog handling, where it normally means cancel and would
    // close the bar.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && (key == VK_F4 || key == VK_ESCAPE))
        return TRUE;
    // The time of the press is taken here because a button sends its command when it is let go.
    // The message still goes on to the button below.
    if (msg->message == WM_LBUTTONDOWN) {
        const int id = ::GetDlgCtrlID(msg->hwnd);
        if (id == IDC_BAR_FORWARD || id == IDC_BAR_REWIND || id == IDC_BAR_VOLUME_UP ||
            id == IDC_BAR_VOLUME_DOWN)
            m_transport.Press(id);
    }
    if (msg->message == WM_RBUTTONDOWN && ::GetDlgCtrlID(msg->hwnd) == IDC_BAR_CHANNEL_LIST) {
        if (m_recorder)
            m_recorder->OpenChannelList();
        return TRUE;
    }
    // Mouse moves come in a stream, so the hint is set when the pointer reaches another control,
    // not at each move.
    if (msg->message == WM_MOUSEMOVE && msg->hwnd != m_hWnd) {
        const int id = ::GetDlgCtrlID(msg->hwnd);
        if (id != m_toolTipId) {
            m_toolTipId = id;
            ShowToolTip(id);
        }
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

// ---- The window ----

void CVideoRecorderBottomBar::DrawButton(const DRAWITEMSTRUCT* item) {
    // Anything but a button is ignored, so the fields below can be read as a button's.
    if (!item || item->CtlType != ODT_BUTTON)
        return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0,
               pressed = (item->itemState & ODS_SELECTED) != 0;
    HBRUSH face = ::CreateSolidBrush(pressed ? RGB(70, 70, 76) : RGB(52, 52, 58));
    ::FillRect(dc, &r, face);
    ::DeleteObject(face);
    // An owner-drawn button gets no focus mark from Windows, so the frame's colour shows it; the
    // remote control and keyboard depend on it.
    HBRUSH edge = ::CreateSolidBrush((item->itemState & ODS_FOCUS) ? RGB(230, 190, 60) : RGB(120, 120, 120));
    ::FrameRect(dc, &r, edge);
    ::DeleteObject(edge);
    const int id = static_cast<int>(item->CtlID);
    if (id == IDC_BAR_RECORD || id == IDC_BAR_RECORD_ON) {
        // Record: a red disc; stop recording: a red square.
        const COLORREF red = disabled ? RGB(110, 60, 60) : RGB(220, 30, 30);
        HBRUSH b = ::CreateSolidBrush(red);
        // The old brush and pen are kept and selected back before the new brush is deleted, since
        // a GDI object must not be deleted while a device context uses it.
        HGDIOBJ oldBrush = ::SelectObject(dc, b);
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        // Both shapes are placed around the button's centre, so they follow its size but keep
        // their own.
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        if (id == IDC_BAR_RECORD)
            ::Ellipse(dc, cx - 7, cy - 7, cx + 8, cy + 8);
        else
            ::Rectangle(dc, cx - 6, cy - 6, cx + 7, cy + 7);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(b);
        // The two record buttons carry no text, so drawing ends here.
        return;
    }
    // The timer list: its name on the button.
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, disabled ? RGB(120, 120, 120) : RGB(235, 235, 235));
    ::DrawTextA(dc, "Timer", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CVideoRecorderBottomBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        // A timer the transport does not know is left to the base class.
        if (m_transport.OnTimer(static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_DRAWITEM:
        DrawButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_BAR_RESUME_TIMESHIFT:
        // Arrives by post after the catch-up pause. Without a recorder the argument is false and
        // the result is 1, not resumed.
        return m_transport.ResumeTimeshift(m_recorder && m_recorder->HasTuner());
    case WM_HSCROLL:
        // The position slider moves the recording's playback once it has one.
        break;
    case WM_DESTROY:
        // Done while the window handle is still valid, since KillTimer needs it.
        m_transport.KillAll();
        break;
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// ---- The transport's host: the recorder's arrangements and the program's shuttle ----
// The recorder records into files and plays none back yet: without its arrangements the transport
// has nothing to move (the buttons show only in playback and timeshift).

int32_t CVideoRecorderBottomBar::Mode() {
    // Without a recorder the mode is off, which is neither a live, a recording nor a playing mode
    // to the transport.
    return m_recorder ? m_recorder->RecordMode() : kRecorderOff;
}
DWORD CVideoRecorderBottomBar::Now() {
    // Milliseconds that wrap after about 49.7 days, so times may be compared by unsigned
    // difference but not by size.
    return timeGetTime();
}
void CVideoRecorderBottomBar::SetTimer(UINT id, UINT ms) {
    // The test matters: with a null window Windows would make a timer under an id of its own,
    // which KillTimer could not find. Setting an id that already runs restarts it.
    if (m_hWnd)
        ::SetTimer(m_hWnd, id, ms, nullptr);
}
void CVideoRecorderBottomBar::KillTimer(UINT id) {
    if (m_hWnd)
        ::KillTimer(m_hWnd, id);
}
bool CVideoRecorderBottomBar::HasArrangement() {
    return false;
}
bool CVideoRecorderBottomBar::IsPlaying() {
    return false;
}
int64_t CVideoRecorderBottomBar::PlayPosition() {
    return 0;
}
int64_t CVideoRecorderBottomBar::StartMarker() {
    return -1;
}
void CVideoRecorderBottomBar::SetStartMarker(int64_t) {}
int64_t CVideoRecorderBottomBar::Length() {
    return 0;
}
int32_t CVideoRecorderBottomBar::SampleRate() {
    return 48000;
}
void CVideoRecorderBottomBar::StopPlayback(bool) {}
void CVideoRecorderBottomBar::RestartPlayback() {}
void CVideoRecorderBottomBar::StartLoopPlayback() {
    NotAvailable(IDC_BAR_PLAY);
}
void CVideoRecorderBottomBar::PostResumeTimeshift() {
    // Posted, so the timer handler that asks for it returns before playback is started again.
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_BAR_RESUME_TIMESHIFT, 0, 0);
}
bool CVideoRecorderBottomBar::TimeshiftStopPending() {
    return m_recorder && m_recorder->IsTimeshiftStopPending();
}
bool CVideoRecorderBottomBar::HasShuttleArrangement() {
    return false;
}
int64_t CVideoRecorderBottomBar::ShuttleArrangementLength() {
    return 0;
}
void CVideoRecorderBottomBar::SetShuttleArrangementStart(int64_t) {}
void CVideoRecorderBottomBar::ShuttleEndCurrentMode() {}
bool CVideoRecorderBottomBar::ShuttleStart() {
    return false;
}
void CVideoRecorderBottomBar::ShuttleStop() {}
bool CVideoRecorderBottomBar::ShuttleActive() {
    return false;
}
int32_t CVideoRecorderBottomBar::ShuttleMode() {
    return 0;
}
void CVideoRecorderBottomBar::SetShuttleMode(int32_t) {}
void CVideoRecorderBottomBar::ShuttleSetSpeed(double) {}
double CVideoRecorderBottomBar::ShuttleSpeed() {
    return 0;
}
double CVideoRecorderBottomBar::ShuttlePosition() {
    return 0;
}
void CVideoRecorderBottomBar::ShuttleSetPosition(double) {}
void CVideoRecorderBottomBar::ShowRate(double rate) {
    if (m_recorder)
        m_recorder->ShowPlaybackRate(rate);
}
void CVideoRecorderBottomBar::ShowShuttleTime(int64_t position) {
    const int64_t rate = SampleRate();
    // Keeps a rate of 0 out of the division below.
    if (rate <= 0)
        return;
    // Whole seconds, the rest dropped: at 48000 a second, position 178800000 is 3725 s and shows
    // as 01:02:05.
    const int64_t s = position / rate;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    ::SetDlgItemTextA(m_hWnd, IDC_BAR_TIME, text);
}
int CVideoRecorderBottomBar::Volume() {
    return 0;
}
void CVideoRecorderBottomBar::SetVolume(int) {}
bool CVideoRecorderBottomBar::Muted() {
    // Any state other than 0 counts as muted, and without a recorder the answer is no.
    return m_recorder && m_recorder->MuteState() != 0;
}
void CVideoRecorderBottomBar::SetMuted(bool muted) {
    if (m_recorder) {
        m_recorder->SetMute(muted ? 1 : 0);
        // Brings the other button of the mute pair forward. This also covers the unmuting that a
        // volume press does through the transport.
        UpdateControls();
    }
}
