// The transport window's command routing: command-update requests keep the controls' visibility
// current, commands of the table go to the main frame, the items of the monitor menu are
// remembered as the take button's command; and the handlers of the slider and the displays.
#include "audio/TransportCommands.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportState.h"
#include "audio/TransportWindow.h"
#include "audio/samples/SbGlobals.h"
#include "audio/TransportServices.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "model/AddFileToArrangement.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangerMouse.h"
#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <win32/menutemplate.h>

#include <WOXToolTip.h>
#include <afxcmdtarget.h>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include <WOXPopupMenu.h>

namespace {

// The last command of the monitor menu that the window forwarded; the take button repeats it.
int32_t g_lastTakeCommand = 0; // GUI thread only

// The same resource serves twice: OnTakeMenu pops it up, and OnCmdMsg loads it to recognise which
// unknown ids belong to the take button.
constexpr UINT kMonitorMenu = 910;
constexpr UINT kSliderId = 52402;
// Slider positions run from 0 to this value. OnSliderMoved divides by it through the literal
// 0.00003125 (1 / 32000) and OnUpdateSlider clamps to a literal 32000, so the three must change
// together.
constexpr double kSliderScale = 32000.0;

// The number of the active screen layout (none built: 0).
int ActiveLayoutNumber() {
    return 0;
}

int ScreenClass() {
    return SampleBase ? SampleBase->sb_ScreenScaling : 0;
}

// An unset neighbour function counts as mode 0, the value the callers treat as the ordinary, not
// full-screen case.
int MainScreenMode() {
    return TransportNeighbours().getMainScreenMode ? TransportNeighbours().getMainScreenMode() : 0;
}

// Only a CWnd already attached to the frame's handle is used; no temporary wrapper is made.
// Without a frame the answer is FALSE, the same as an unhandled command.
BOOL RouteToMainFrame(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    CWnd* frame = CWnd::FromHandlePermanent(GetMainFrameHwnd());
    return frame ? frame->OnCmdMsg(id, code, extra, info) : FALSE;
}

// Whether the menu (or a submenu, searched breadth first) has an item with the id.
bool MenuHasItem(HMENU menu, UINT id) {
    // Submenus are queued instead of compared, so an id matches only an item that opens no
    // submenu. An invalid menu reports a count of -1 and simply adds nothing.
    std::deque<HMENU> queue{menu};
    while (!queue.empty()) {
        HMENU m = queue.front();
        queue.pop_front();
        const int count = GetMenuItemCount(m);
        for (int i = 0; i < count; ++i) {
            if (HMENU sub = GetSubMenu(m, i))
                queue.push_back(sub);
            else if (GetMenuItemID(m, i) == id)
                return true;
        }
    }
    return false;
}

} // namespace

int32_t GetLastTakeCommand() {
    return g_lastTakeCommand;
}

void SetLastTakeCommand(int32_t command) {
    g_lastTakeCommand = command;
}

// Combines the skin's conditions so that each one can only hide: once show is false no later step
// turns it on again. A value of 0x12, for example, shows the control only while playing and only
// when the screen class is not 1.
void CNewZavirWindowBase::ApplyHideShow(const ZavirControlEntry& entry, HWND control) {
    // A control without a hideshow value in the skin gets 0 and is left alone here, so its
    // visibility stays with whichever handler manages it.
    const int v = GetSkinInt(CString(entry.name) + ".hideshow", 0);
    if (!(v & 0x37) || !control)
        return;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    const bool playing = shuttle.IsPlayingState() || shuttle.GetMode() == SHUTTLE_MODE_FRAME;
    bool show = m_visible;
    // Bit 0x1 asks for the stopped state and bit 0x2 for the playing state; with both set, 0x1
    // wins.
    if ((v & 0x3) && show)
        show = (v & 0x1) ? !playing : playing;
    if ((v & 0x4) && show)
        show = (ActiveLayoutNumber() & 0x4) != 0;
    if ((v & 0x10) && show)
        show = ScreenClass() != 1;
    if (v & 0x20)
        show = show && MainScreenMode() != 0;
    show = show && m_visible && (!(entry.flags & ZAVIR_FLAG_EXTENDED_ONLY) || IsExtended());
    // The control's own style bit is read, not IsWindowVisible, which would also report false when
    // a parent is hidden and so cause a needless ShowWindow on every update.
    const bool shown = (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
    if (show != shown)
        ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

// Returning TRUE ends the caller's routing, while the main frame's own answer travels in *result.
// For a table command the two can differ: the message counts as taken even if the frame did not
// handle it.
BOOL CNewZavirWindowBase::OnCmdMsg(int* id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo,
                                   int* result) {
    if (!id)
        return FALSE;
    const bool update = code == CN_UPDATE_COMMAND_UI;
    const ZavirControlEntry* entry = FindZavirControl(uint32_t(*id));
    CCmdUI* cmdUI = update ? static_cast<CCmdUI*>(extra) : nullptr;
    if (update && cmdUI && entry)
        ApplyHideShow(*entry, GetControlWindow(entry->id));
    if (update && cmdUI) {
        // A held wind button or band shows the speed tip while the left button stays down.
        CWnd* window = cmdUI->m_pOther;
        // The capture is compared with the window of the control being updated, so of all the
        // controls updated in one round only the pressed one can report itself as held.
        const bool captured = window && window->m_hWnd && ::GetCapture() == window->m_hWnd;
        const bool held =
            captured && entry && (entry->flags & ZAVIR_FLAG_SPEED_TIP) && ::GetAsyncKeyState(VK_LBUTTON) < 0;
        UpdateHoldToolTip(held);
    }
    if (entry && entry->command) {
        // Only the update stays here; it falls through to the FALSE below so that the window's own
        // handler gets it. The command itself is still forwarded.
        if (update && (entry->flags & ZAVIR_FLAG_NO_UPDATE_FORWARD)) {
            // Its update is the window's own.
        } else {
            // The frame's update handlers see the command's id in the CCmdUI, not the control's.
            // It must be put back after the call, because the caller goes on using the same object
            // for this control.
            if (update && cmdUI)
                cmdUI->m_nID = entry->command;
            const BOOL answer = RouteToMainFrame(entry->command, code, extra, handlerInfo);
            if (update && cmdUI)
                cmdUI->m_nID = entry->id;
            if (result)
                *result = answer;
            return TRUE;
        }
    }
    // Ids of the control table never reach the menu lookup, so pressing a transport control cannot
    // replace the remembered take command.
    if (entry)
        return FALSE;
    // A menu loaded this way belongs to no window, so every path from here on has to destroy it.
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMonitorMenu));
    if (!menu)
        return FALSE;
    if (!MenuHasItem(menu, UINT(*id))) {
        DestroyMenu(menu);
        return FALSE;
    }
    // Updates also pass through here for each menu item, so storing on them would overwrite the
    // user's choice. The id is stored before routing and stays remembered even if the frame
    // declines the command.
    if (!update)
        g_lastTakeCommand = *id;
    const BOOL answer = RouteToMainFrame(UINT(*id), code, extra, handlerInfo);
    if (result)
        *result = answer;
    DestroyMenu(menu);
    // Unlike table commands, a menu command the frame did not handle is reported as FALSE, which
    // lets the caller route it further.
    return answer != FALSE;
}

void CNewZavirWindowBase::OnUpdateExtendedButtons(CCmdUI* cmdUI) {
    if (!cmdUI)
        return;
    cmdUI->Enable(TRUE);
    const bool extended = IsExtended();
    // The two controls are alternatives: exactly one of them is shown, depending on the extended
    // state. Either may be missing from the skin.
    if (HWND normal = GetControlWindow(52434))
        ::ShowWindow(normal, extended ? SW_HIDE : SW_SHOW);
    if (HWND more = GetControlWindow(52403))
        ::ShowWindow(more, extended ? SW_SHOW : SW_HIDE);
}

void CNewZavirWindowBase::OnUpdateShuttleDependentButton(CCmdUI* cmdUI) {
    if (cmdUI)
        cmdUI->Enable(GetTransportShuttle().IsAvailable());
}

void CNewZavirWindowBase::OnUpdateRecord(CCmdUI* cmdUI) {
    if (cmdUI)
        cmdUI->Enable(GetCurrentVIP() != nullptr);
}

// Maps the transport position into the slider's units, the inverse of OnSliderMoved. In a range of
// 0 to 48000, position 12000 gives 0.25 * 32000 = 8000. An empty range gives 0, and positions
// outside the range stop at the ends.
int CNewZavirWindowBase::SliderValueOfPosition() {
    double start = 0, end = 1;
    GetTimeRange(&start, &end);
    if (end == start)
        return 0;
    const double v = (GetTransportShuttle().GetCurrentPosition() - start) / (end - start) * kSliderScale;
    // Rounding a NaN or an infinity to an integer has no defined result, so such a value is caught
    // before lround.
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp<long>(std::lround(v), 0, long(kSliderScale)));
}

// Opens a drag that OnSliderMoved continues and OnSliderReleased closes. A running shuttle action
// is ended first, so that the drag starts from its own Start call.
void CNewZavirWindowBase::OnSliderPressed() {
    QV_Fader* slider = GetSlider();
    if (!slider)
        return;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    TransportShell().countUsage("UseSliderZavir", "SESSION", 1, 1, 3);
    shuttle.EndShuttleAction();
    shuttle.ClearShiftHeld();
    if (shuttle.Start(nullptr, 0)) {
        // The speed has to be saved before it is set to zero, since the release restores it from
        // there. The slider action is set only when Start succeeded; otherwise the release neither
        // restores a speed nor calls Stop.
        shuttle.SetSavedSpeed(shuttle.GetSpeed());
        shuttle.SetSpeed(0.0);
        shuttle.SetAction(SHUTTLE_ACTION_SLIDER);
    }
    slider->SetPosSilent(SliderValueOfPosition());
}

void CNewZavirWindowBase::OnSliderMoved(int value) {
    if (!GetSlider())
        return;
    double start = 0, end = 1;
    GetTimeRange(&start, &end);
    // With a range of 0 to 48000, slider value 8000 becomes 0 + 48000 * 0.25 = 12000.
    GetTransportShuttle().SetPosition(start + (end - start) * 0.00003125 * value);
}

void CNewZavirWindowBase::OnSliderReleased() {
    QV_Fader* slider = GetSlider();
    if (!slider)
        return;
    slider->SetPosSilent(SliderValueOfPosition());
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // Undoes only what a successful press set up. If another action has replaced the slider action
    // in the meantime, speed and transport are left to that action.
    if (shuttle.GetAction() == SHUTTLE_ACTION_SLIDER) {
        shuttle.SetSpeed(shuttle.GetSavedSpeed());
        shuttle.Stop();
        shuttle.SetAction(SHUTTLE_ACTION_NONE);
    }
}

void CNewZavirWindowBase::OnUpdateSlider(CCmdUI* cmdUI) {
    QV_Fader* slider = GetSlider();
    if (!cmdUI || !slider || !IsWindowActive())
        return;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    if (!shuttle.IsAvailable()) {
        cmdUI->Enable(FALSE);
        return;
    }
    cmdUI->Enable(TRUE);
    // During a drag the thumb belongs to the user's hand; writing the transport position back
    // would pull it away. Otherwise it follows the transport and is set only when its value
    // differs.
    if (shuttle.GetAction() != SHUTTLE_ACTION_SLIDER) {
        const int value = SliderValueOfPosition();
        if (value != slider->GetPos())
            slider->SetPosSilent(value);
    }
    // An area from 0 to 0 is what the slider receives when there is no active preview, when the
    // range is empty, or when the marks enclose the whole preview.
    int in = 0, out = 0;
    ProjektInfo* preview =
        TransportNeighbours().getPreviewVIP ? TransportNeighbours().getPreviewVIP() : nullptr;
    if (IsPreviewActive() && preview) {
        const int32_t inPoint = TransportNeighbours().getPreviewInPosition(preview);
        const int32_t outPoint = TransportNeighbours().getPreviewOutPosition(preview);
        if (!(inPoint == 0 && outPoint == preview->pi_Size)) {
            double start = 0, end = 1;
            GetTimeRange(&start, &end);
            if (end != start) {
                // Converts like SliderValueOfPosition. In a range of 0 to 96000, in and out points
                // of 24000 and 72000 become 8000 and 24000.
                auto units = [&](double p) {
                    return int(
                        std::clamp<long>(std::lround((p - start) / (end - start) * kSliderScale), 0, 32000));
                };
                in = units(inPoint);
                out = units(outPoint);
            }
        }
    }
    slider->SetArea(in, out, 1);
}

void CNewZavirWindowBase::OnUpdateInOutButtons(CCmdUI* cmdUI) {
    if (cmdUI)
        cmdUI->Enable(IsPreviewRangeAvailable());
}

void CNewZavirWindowBase::OnUpdateTimeDisplay(CCmdUI* cmdUI) {
    HWND display = GetControlWindow(52422);
    if (!display)
        return;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // The shuttle's target project takes precedence over the current one. With neither, or with
    // the shuttle unavailable, the text stays empty and the display is cleared.
    ProjektInfo* project = shuttle.GetTargetProject(nullptr);
    if (!project)
        project = GetCurrentVIP();
    CString text;
    if (project && shuttle.IsAvailable())
        text = FormatTransportPosition(project, int32_t(std::lround(shuttle.GetCurrentPosition())));
    char current[64] = {};
    ::GetWindowTextA(display, current, int(sizeof(current)));
    // This handler runs on every update round; writing only changed text avoids constant
    // repainting.
    if (text != current)
        ::SetWindowTextA(display, text);
    if (cmdUI)
        cmdUI->Enable(TRUE);
}

void CNewZavirWindowBase::OnTakeButton() {
    // Zero means that no take command has been remembered yet, so the button does nothing.
    if (g_lastTakeCommand == 0)
        return;
    CWnd* host = GetHostWindow();
    if (host && host->m_hWnd)
        host->OnCmdMsg(UINT(g_lastTakeCommand), CN_COMMAND, nullptr, nullptr);
}

void CNewZavirWindowBase::OnUpdateTakeButton(CCmdUI* cmdUI) {
    if (!cmdUI || g_lastTakeCommand == 0)
        return;
    // The button's text is the third line of the command's string.
    char text[512] = {};
    if (::LoadStringA(nullptr, UINT(g_lastTakeCommand), text, int(sizeof(text))) > 0) {
        const char* part = text;
        // Skips two line breaks: "Record\nTip text\nTake" leaves part at "Take". A string with
        // fewer than three lines ends the walk with null, and the button keeps its present text.
        for (int line = 0; line < 2 && part; ++line) {
            part = std::strchr(part, '\n');
            if (part)
                ++part;
        }
        if (part) {
            const char* end = std::strchr(part, '\n');
            const CString caption(part, int(end ? end - part : std::strlen(part)));
            if (HWND button = GetControlWindow(52415)) {
                char current[256] = {};
                ::GetWindowTextA(button, current, int(sizeof(current)));
                if (caption != current)
                    ::SetWindowTextA(button, caption);
            }
        }
    }
    // The command's own update handler enables or disables the button.
    const UINT id = cmdUI->m_nID;
    // The handler found for the remembered command sets the state through this CCmdUI, so it
    // carries the command's id for the call and gets the button's own id back afterwards.
    cmdUI->m_nID = UINT(g_lastTakeCommand);
    CWnd* host = GetHostWindow();
    if (host && host->m_hWnd)
        host->OnCmdMsg(UINT(g_lastTakeCommand), CN_UPDATE_COMMAND_UI, cmdUI, nullptr);
    cmdUI->m_nID = id;
}

namespace {

// The main frame shows a document (the arrangement the user works on).
bool MainFrameHasDocument() {
    return GetMainFrameHwnd() != nullptr && GetCurrentArrangement() != nullptr;
}

bool IsPreviewStateForExplorer(PreviewState state) {
    // States are excluded by name, so any state not listed here counts as a preview.
    return state != PREVIEW_STATE_NONE && state != 0x040001 && state != 0x040002 && state != 0x000002;
}

void ShowIfDifferent(HWND control, bool show) {
    if (!control)
        return;
    const bool shown = (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
    if (show != shown)
        ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

} // namespace

void CNewZavirWindowBase::OnUpdateExplorerButtons(CCmdUI* cmdUI) {
    if (cmdUI)
        cmdUI->Enable(MainFrameHasDocument());
    // The two controls swap places: 52404 appears during a preview and 52435 otherwise. This
    // happens even without a CCmdUI.
    const bool preview = IsPreviewStateForExplorer(GetPreviewState());
    ShowIfDifferent(GetControlWindow(52404), preview);
    ShowIfDifferent(GetControlWindow(52435), !preview);
}

void CNewZavirWindowBase::OnUpdateFileToArrangementButtons(CCmdUI* cmdUI) {
    if (!cmdUI)
        return;
    cmdUI->Enable(MainFrameHasDocument());
    const ZavirControlEntry* entry = FindZavirControl(uint32_t(cmdUI->m_nID));
    if (!entry)
        return;
    HWND control = GetControlWindow(entry->id);
    // Extended-only buttons are hidden in the normal window before the insert mode is considered,
    // so a matching mode cannot bring them back.
    if ((entry->flags & ZAVIR_FLAG_EXTENDED_ONLY) && !IsExtended()) {
        ShowIfDifferent(control, false);
        return;
    }
    // Of the buttons with different insert modes, only the one matching the current mode shows. An
    // entry without a command matches none and stays hidden.
    ShowIfDifferent(control, entry->command != 0 && InsertCommandToMode(entry->command) == GetInsertMode());
}

// ---- tool tips ----

void CNewZavirWindowBase::UpdateHoldToolTip(bool show) {
    // Shows the tip once the cursor and the text have been the same on two successive calls. The
    // first call with a new text sets the rest count to 0, the next raises it to 1 and shows the
    // tip, and later ones count on without showing it again.
    CWOX_ToolTip* tip = TransportShell().mainFrameToolTip();
    if (!show) {
        // Updates of all the other controls also arrive here with show false, so that alone must
        // not remove the tip. It goes only when the mouse button is really up.
        if (m_holdTipShown && ::GetAsyncKeyState(VK_LBUTTON) >= 0) {
            if (tip)
                tip->Suspend();
            m_holdTipShown = false;
            m_holdTipText.Empty();
            m_holdTipRest = 0;
        }
        return;
    }
    if (TransportShell().toolTipsSuppressed() || !tip || !tip->m_hWnd)
        return;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    CString text;
    const int32_t action = shuttle.GetAction();
    char format[256] = {};
    if (action == SHUTTLE_ACTION_SHUTTLE || action == SHUTTLE_ACTION_WIND_REVERSE ||
        action == SHUTTLE_ACTION_WIND_FORWARD) {
        if (::LoadStringA(nullptr, IDS_SHUTTLE_SPEED_TEXT, format, int(sizeof(format))) > 0)
            text.Format(format, shuttle.GetSpeed());
    } else if (action == SHUTTLE_ACTION_JOG) {
        ProjektInfo* project = shuttle.GetTargetProject(nullptr);
        if (project && ::LoadStringA(nullptr, IDS_JOG_OFFSET_TEXT, format, int(sizeof(format))) > 0) {
            // The jog offset is multiplied by the rate to get samples: -0.5 at 44100 becomes
            // -22050, shown as a minus followed by the time of 22050. A project without a positive
            // rate uses the default.
            const int32_t rate = project->pi_Periods > 0 ? project->pi_Periods : GetDefaultSampleRate();
            const double samples = shuttle.GetOffset() * rate;
            // The lower limit is -2147483647, one above the smallest 32-bit integer, so that
            // negating the offset below cannot overflow.
            const int32_t offset =
                std::isfinite(samples)
                    ? int32_t(std::lround(std::clamp(samples, -2147483647.0, 2147483647.0)))
                    : 0;
            // The time form has no sign: a backward offset is written with a leading minus.
            const CString amount = (offset < 0 ? CString("-") : CString()) +
                                   FormatTransportPosition(project, offset < 0 ? -offset : offset);
            text.Format(format, static_cast<const char*>(amount));
        }
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // A move or a changed text restarts the count but leaves a visible tip in place; it is
    // suspended and shown anew when things come to rest.
    if (cursor.x != m_holdTipCursor.x || cursor.y != m_holdTipCursor.y || text != m_holdTipText)
        m_holdTipRest = 0;
    else
        ++m_holdTipRest;
    if (m_holdTipRest == 1) {
        if (m_holdTipShown)
            tip->Suspend();
        if (!text.IsEmpty()) {
            HWND frame = GetMainFrameHwnd();
            RECT client{};
            if (frame)
                ::GetClientRect(frame, &client);
            tip->UpdateToolText(text, 1, client);
            tip->ShowTool(1);
            m_holdTipShown = true;
        } else {
            // Actions without a speed or offset text leave the string empty, so a tip suspended
            // just above is not replaced.
            m_holdTipShown = false;
        }
    }
    m_holdTipCursor = cursor;
    m_holdTipText = text;
}

bool CNewZavirWindowBase::OnToolTipText(HWND control, NMTTDISPINFO* info) {
    if (!control)
        return false;
    const UINT controlId = UINT(::GetDlgCtrlID(control));
    const ZavirControlEntry* entry = FindZavirControl(uint32_t(controlId));
    // The text is looked up by command where there is one. The take button has no fixed command
    // and uses the remembered one; other controls fall back to their own id.
    UINT command = controlId;
    if (entry && entry->command)
        command = entry->command;
    else if (entry && std::strcmp(entry->name, "ctrl_takebutton") == 0)
        command = UINT(g_lastTakeCommand);
    const CString text = TransportShell().shortcutText(command);
    // The text's first line goes to the main frame's info text and its second becomes the tip.
    // "Play\nStart playback\nMore" gives "Play" and "Start playback"; without a second line the
    // first serves as both.
    const int split = text.Find('\n');
    const CString first = split < 0 ? text : text.Left(split);
    CString second = split < 0 ? CString() : text.Mid(split + 1);
    if (const int more = second.Find('\n'); more >= 0)
        second = second.Left(more);
    const CString tipText = second.IsEmpty() ? first : second;
    if (tipText.IsEmpty())
        return false;
    TransportShell().setMainFrameInfoText(first);
    if (CWOX_ToolTip* tip = TransportShell().mainFrameToolTip(); tip && tip->m_hWnd) {
        RECT r{};
        ::GetWindowRect(control, &r);
        // The rectangle is in screen coordinates and the tip's tool needs the frame's client
        // coordinates. A count of 2 converts both corners.
        if (HWND frame = GetMainFrameHwnd())
            ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        tip->UpdateToolText(tipText, UINT_PTR(controlId), r);
    }
    // The tip that asked shows the text itself from the request's buffer (cut to its size).
    if (info) {
        std::snprintf(info->szText, sizeof(info->szText), "%s", static_cast<const char*>(tipText));
        info->lpszText = info->szText;
    }
    return true;
}

// ---- menus ----

RECT CNewZavirWindowBase::ControlScreenRect(uint32_t id) {
    // Stays all zero when the control does not exist, which places a menu opened from it at the
    // screen's origin.
    RECT r{0, 0, 0, 0};
    if (HWND control = GetControlWindow(id))
        ::GetWindowRect(control, &r);
    return r;
}

void CNewZavirWindowBase::OnTakeMenu() {
    // A pending preview is settled first because the checks below depend on the preview being
    // active.
    ResolvePendingPreview();
    if (!IsPreviewActive() || !TransportNeighbours().getPreviewVIP || !TransportNeighbours().getPreviewVIP())
        return;
    ExecuteTransportCommand(3, nullptr);
    // The state is read only after the transport command has run, as the command may change it;
    // the menu opens only if the state is then none of these four.
    const PreviewState state = GetPreviewState();
    if (state == 0x000001 || state == 0x040001 || state == 0x110001 || state == 0x110002)
        return;
    const RECT r = ControlScreenRect(52416);
    TrackSkinnedPopupMenu(kMonitorMenu, GetHostWindow(), POINT{r.left, r.bottom}, 0);
}

void CNewZavirWindowBase::OnInsertModeMenu() {
    TransportShell().showMainFramePopupMenu(IDR_TRANSPORT_INSERT_MODE_MENU, ControlScreenRect(52433), 0);
}

void CNewZavirWindowBase::OnUpdateDocumentButton(CCmdUI* cmdUI) {
    if (cmdUI)
        cmdUI->Enable(MainFrameHasDocument());
}

void CNewZavirWindowBase::OnUpdateFullScreenButton(CCmdUI* cmdUI) {
    HWND button = GetControlWindow(52405);
    CWnd* host = GetHostWindow();
    if (button && host && host->m_hWnd) {
        // In a non-zero screen mode the button takes the place Layout gives it. Otherwise it is
        // moved exactly over control 52403, whose screen rectangle is first converted to the
        // host's client coordinates, as MoveWindow expects for a child.
        if (MainScreenMode() != 0) {
            Layout(CWnd::FromHandle(button));
        } else if (HWND enhanced = GetControlWindow(52403)) {
            RECT r{};
            ::GetWindowRect(enhanced, &r);
            ::MapWindowPoints(nullptr, host->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            ::MoveWindow(button, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
    }
    if (cmdUI && TransportNeighbours().getGraphicsWindow && TransportNeighbours().getGraphicsWindow())
        cmdUI->SetCheck(TransportNeighbours().isVideoMonitorFullScreen() ? 2 : 0);
}

// ---- neighbour objects ----

void CNewZavirWindowBase::SelectNeighbourObject(bool next, CCmdUI* cmdUI) {
    // One lookup serves both the update and the command: with a CCmdUI it only enables or disables
    // the button and changes nothing in the arrangement. A neighbour equal to the object itself
    // counts as none.
    ProjektInfo* arrangement = GetCurrentArrangement();
    PlayListEntry* object = arrangement ? GetCurrentObject(arrangement) : nullptr;
    PlayListEntry* neighbour = object ? GetNeighbourObjectWithFlags(object, 0, next ? 0 : 1) : nullptr;
    if (cmdUI) {
        cmdUI->Enable(neighbour != nullptr && neighbour != object);
        return;
    }
    if (!neighbour || neighbour == object)
        return;
    // The objects whose selection changes are redrawn with their tracks.
    std::vector<PlayListEntry*> wasSelected;
    // The selection has to be recorded before it is cleared; afterwards nothing tells which
    // objects lost it.
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_Flags & PLE_SELECTED)
                wasSelected.push_back(o);
    DeselectObjectsInRange(arrangement, nullptr, 0, 2147483647);
    neighbour->ple_Flags |= PLE_SELECTED;
    // A grouped neighbour brings its whole group into the selection, so several objects may become
    // selected in one step.
    if (neighbour->ple_Group != 0)
        SelectObjectsOfGroup(arrangement, neighbour, PLE_SELECTED);
    // Only real changes are marked. If A was selected and the step selects B with its group member
    // C, then A is marked here and B and C below; an object selected before and after is not
    // marked.
    for (PlayListEntry* o : wasSelected)
        if (!(o->ple_Flags & PLE_SELECTED))
            o->ple_Flags |= PLE_CHANGED;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if ((o->ple_Flags & PLE_SELECTED) &&
                std::find(wasSelected.begin(), wasSelected.end(), o) == wasSelected.end())
                o->ple_Flags |= PLE_CHANGED;
    SetActiveObject(arrangement, neighbour, true);
    MoveTransportCursor(arrangement, GetPLEStartPosition(neighbour));
    // Comes last so that the redraw finds the change marks, the new active object and the moved
    // cursor already in place.
    RedrawDirtyTrackViews(arrangement);
}
