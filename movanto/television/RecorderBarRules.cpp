/*
 * Decides how the recorder's bar behaves from plain values: which controls show and are enabled,
 * what a key press triggers, the level meter's reading and how the remote control moves between
 * buttons. The functions keep no state and return their result for the caller to apply. Only
 * BuildFixedNavigationMap touches windows, to find the controls and their rectangles.
 */
#include "television/RecorderBarRules.h"

#include "television/RecorderRules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kFlagStatusBar = 0x80, kFlagDirectToDisc = 0x10;

// Collects the states in the caller's map. An entry is created at the first Show or Enable for its
// id, and a later call overwrites an earlier one, so the order of calls decides the result.
class Controls {
public:
    explicit Controls(std::map<int, BarControlState>* map) : m_map(map) {}
    void Show(int id, bool shown) { (*m_map)[id].shown = shown; }
    void Enable(int id, bool enabled) { (*m_map)[id].enabled = enabled; }
    // The visible one of a pair stands for the state, enabled; the other is hidden.
    void Pair(int off, int on, bool state) {
        Show(off, !state);
        Show(on, state);
        Enable(off, true);
        Enable(on, true);
    }
    // Has to come after Pair, which enables both controls again.
    void DisablePair(int off, int on) {
        Enable(off, false);
        Enable(on, false);
    }
    void HidePair(int off, int on) {
        Show(off, false);
        Show(on, false);
    }

private:
    std::map<int, BarControlState>* m_map;
};

} // namespace

// The steps build on each other and the last write for a control wins. The channel list, for
// example, ends with the value from step 4, whatever step 2 set. The check for an available
// transport stands last because steps 6 and 9 enable the same buttons.
std::map<int, BarControlState> BottomBarControls(const BottomBarState& s) {
    std::map<int, BarControlState> map;
    Controls c(&map);
    const int32_t mode = s.mode;
    // Timeshift counts as playback here but not in playbackOrCentre, so its transport buttons show
    // while the timeshift and recording pairs can stay enabled.
    const bool playback = mode == kRecorderPlayback || mode == kRecorderTimeshift;
    const bool live = IsLiveRecorderMode(mode);
    const bool playbackOrCentre = mode == kRecorderPlayback || mode == kRecorderMediaCentre;
    // 1. The transport group in playback, the channel and guide group outside it.
    for (int id : {IDC_BAR_TO_TV, IDC_BAR_TO_START, IDC_BAR_REWIND, IDC_BAR_STOP, IDC_BAR_FORWARD,
                   IDC_BAR_SLIDER, IDC_BAR_TIME})
        c.Show(id, playback);
    for (int id : {IDC_BAR_TIMER_LIST, IDC_BAR_GUIDE, IDC_BAR_CHANNEL_LIST, IDC_BAR_QUICK_CHANNEL,
                   IDC_BAR_CHANNEL_UP, IDC_BAR_CHANNEL_DOWN})
        c.Show(id, !playback);
    // 2. The live group.
    c.Enable(IDC_BAR_FAST_RECORD, !playbackOrCentre);
    for (int id : {IDC_BAR_CHANNEL_LIST, IDC_BAR_QUICK_CHANNEL, IDC_BAR_CHANNEL_UP, IDC_BAR_CHANNEL_DOWN,
                   IDC_BAR_CONFIG, IDC_BAR_LOAD_VIDEO, IDC_BAR_LOAD, IDC_BAR_GUIDE, IDC_BAR_END_PLAYBACK})
        c.Enable(id, live);
    c.Enable(IDC_BAR_TIMER_LIST, live || !s.hasTuner);
    // 3. Volume.
    for (int id : {IDC_BAR_MUTE, IDC_BAR_MUTE_ON, IDC_BAR_VOLUME_UP, IDC_BAR_VOLUME_DOWN})
        c.Enable(id, s.volumeAvailable);
    // 4. Nothing that leaves or retunes while a recording is written.
    for (int id : {IDC_BAR_LOAD, IDC_BAR_BACK, IDC_BAR_TO_TV, IDC_BAR_CHANNEL_LIST, IDC_BAR_QUICK_CHANNEL,
                   IDC_BAR_CHANNEL_UP, IDC_BAR_CHANNEL_DOWN})
        c.Enable(id, !s.recording);
    // 5, 6.
    c.Enable(IDC_BAR_TIMER_LIST, live);
    c.Enable(IDC_BAR_CONFIG, live);
    for (int id : {IDC_BAR_TO_START, IDC_BAR_REWIND, IDC_BAR_STOP, IDC_BAR_FORWARD})
        c.Enable(id, playback);
    // 7. Status bar.
    c.Pair(IDC_BAR_INFO, IDC_BAR_INFO_ON, (s.vidRecFlags & kFlagStatusBar) != 0);
    // 8. Mute.
    if (s.volumeAvailable) {
        c.Pair(IDC_BAR_MUTE, IDC_BAR_MUTE_ON, s.muted);
    } else {
        // Without a volume control the unmuted button is shown greyed, whatever s.muted says.
        c.Pair(IDC_BAR_MUTE, IDC_BAR_MUTE_ON, false);
        c.DisablePair(IDC_BAR_MUTE, IDC_BAR_MUTE_ON);
    }
    // 9. Play.
    if (playback)
        c.Pair(IDC_BAR_PLAY, IDC_BAR_PLAY_ON, s.playing);
    else
        c.HidePair(IDC_BAR_PLAY, IDC_BAR_PLAY_ON);
    // 10. Direct-To-Disc.
    c.Pair(IDC_BAR_D2D, IDC_BAR_D2D_ON, (s.vidRecFlags & kFlagDirectToDisc) != 0);
    // The pair still shows the flag's state; only its operation is blocked.
    if (s.radioChannel || playbackOrCentre)
        c.DisablePair(IDC_BAR_D2D, IDC_BAR_D2D_ON);
    // 11. Timeshift.
    const bool runningRecording = mode == kRecorderRecordAnalog || mode == kRecorderRecordDigital;
    c.Pair(IDC_BAR_TIMESHIFT, IDC_BAR_TIMESHIFT_ON, mode == kRecorderTimeshift);
    // A running recording greys the timeshift pair, while the recording pair below stays enabled
    // so that the recording can be ended.
    if (!s.timeshiftPossible || playbackOrCentre || runningRecording)
        c.DisablePair(IDC_BAR_TIMESHIFT, IDC_BAR_TIMESHIFT_ON);
    // 12. Recording.
    c.Pair(IDC_BAR_RECORD, IDC_BAR_RECORD_ON, IsRecordingRecorderMode(mode));
    if (playbackOrCentre)
        c.DisablePair(IDC_BAR_RECORD, IDC_BAR_RECORD_ON);
    // Without an arrangement to play the transport cannot work: greyed where it shows.
    if (!s.transportAvailable)
        for (int id : {IDC_BAR_TO_START, IDC_BAR_REWIND, IDC_BAR_STOP, IDC_BAR_PLAY, IDC_BAR_PLAY_ON,
                       IDC_BAR_FORWARD, IDC_BAR_SLIDER})
            c.Enable(id, false);
    return map;
}

// Works in both directions and returns 0 for a control that has no partner.
int PairPartner(int id) {
    static constexpr int kPairs[][2] = {
        {IDC_BAR_INFO, IDC_BAR_INFO_ON},     {IDC_BAR_TIMESHIFT, IDC_BAR_TIMESHIFT_ON},
        {IDC_BAR_RECORD, IDC_BAR_RECORD_ON}, {IDC_BAR_MUTE, IDC_BAR_MUTE_ON},
        {IDC_BAR_D2D, IDC_BAR_D2D_ON},       {IDC_BAR_PLAY, IDC_BAR_PLAY_ON}};
    for (const auto& pair : kPairs) {
        if (pair[0] == id)
            return pair[1];
        if (pair[1] == id)
            return pair[0];
    }
    return 0;
}

float LevelMeterValue(int32_t left, int32_t right) {
    // Adding in 64 bits keeps two large 32-bit levels from overflowing. A sum of 0 or less returns
    // early, as its logarithm is not defined.
    const int64_t sum = int64_t(left) + int64_t(right);
    if (sum <= 0)
        return 0.0f;
    // Decibels relative to 65535, moved up by 40 and clamped to whole steps from 0 to 40: a sum of
    // 65535 gives 0 dB and 40, 20000 gives about -10.3 dB and 29, and 655 falls just under -40 dB
    // and gives 0.
    const double x = 20.0 * std::log10(double(sum) * (1.0 / 65535.0));
    return static_cast<float>(std::trunc(std::clamp(x + 40.0, 0.0, 40.0)));
}

BarKeyAction BarKeyDown(UINT key, int32_t mode, bool navigation, bool shortcut) {
    BarKeyAction a;
    // Keys meant for navigation or a shortcut, and Return, are reported as not handled so that the
    // caller can pass them on.
    if (navigation || shortcut || key == VK_RETURN) {
        a.handled = false;
        return a;
    }
    const bool live = IsLiveRecorderMode(mode);
    switch (key) {
    case VK_SPACE:
        a.command = IDC_BAR_PLAY;
        break;
    case VK_PRIOR:
        // Outside the live modes the paging keys set no command.
        if (live)
            a.command = IDC_BAR_CHANNEL_DOWN;
        break;
    case VK_NEXT:
        if (live)
            a.command = IDC_BAR_CHANNEL_UP;
        break;
    case VK_HOME:
        // Jumping to the start applies in every mode except the two live and two recording ones.
        a.goToStart = mode != kRecorderLiveAnalog && mode != kRecorderRecordAnalog &&
                      mode != kRecorderLiveDigital && mode != kRecorderRecordDigital;
        break;
    case 'I':
        a.mainCommand = 34516;
        break;
    case 'M':
        a.mute = true;
        break;
    case 'R':
        a.command = IDC_BAR_RECORD;
        break;
    case 'T':
        a.command = IDC_BAR_TIMESHIFT;
        break;
    default:
        break; // swallowed
    }
    return a;
}

std::vector<NavigationRow> TvPageNavigationRows(bool stopShown, bool fullScreen) {
    // U and F stand for whichever button of a switching pair is currently visible, so that a move
    // lands on it; -1 means there is no neighbour in that direction.
    const int U = stopShown ? 7489 : 7221, F = fullScreen ? 6959 : 4951, _ = -1;
    // Buttons sharing one place, such as 4178 and 7503, have equal neighbours and name each other
    // in the last column. Other rows point only to the first of the two, so a new button of this
    // kind needs both rows.
    return {
        {6947, _, 4178, U, _, _},          {4178, 6947, 4185, U, 4177, 7503},
        {7503, 6947, 4185, U, 4177, 4178}, {4185, 4178, 4184, U, 4168, 7502},
        {7502, 4178, 4184, U, 4168, 4185}, {4184, 4185, 4205, U, 4168, 7501},
        {7501, 4185, 4205, U, 4168, 4184}, {4205, 4184, 4165, U, 4173, _},
        {4165, 4205, 4198, U, 4173, _},    {4198, 4165, 4197, U, 4164, _},
        {4197, 4198, 4218, U, 4164, _},    {4218, 4197, 6975, U, 4164, 7505},
        {7505, 4197, 6975, U, 4164, 4218}, {6975, 4218, 6973, U, 4164, _},
        {6973, 6975, U, U, 6945, _},       {4177, 6947, 4168, 4178, _, _},
        {4168, 4177, 4173, 4185, _, _},    {4173, 4168, 4164, 4205, _, _},
        {4164, 4173, 6945, 4218, _, _},    {6945, 4164, U, 6973, _, 7499},
        {7499, 4164, U, 6973, _, 6945},    {7489, _, 7221, _, 6973, _},
        {7221, 7489, F, _, 6973, _},       {F, 7221, 4855, _, 6973, _},
        {4855, F, 6618, _, 6973, _},       {6618, 4855, _, _, 6973, _},
    };
}

// These buttons are children of the recorder window, all other ids of the bar; a wrong answer
// makes the lookup below miss the control. Both values F can take are listed.
bool IsCornerControl(int id) {
    return id == 7489 || id == 7221 || id == 4951 || id == 6959 || id == 4855 || id == 6618;
}

std::vector<RemoteButtonListEntry> BuildFixedNavigationMap(const std::vector<NavigationRow>& rows,
                                                           HWND recorder, HWND bar) {
    std::vector<RemoteButtonListEntry> map;
    // An id of -1 gets no window, so a missing neighbour has a null owner.
    auto windowOf = [&](int id) { return id == -1 ? nullptr : IsCornerControl(id) ? recorder : bar; };
    auto reference = [&](int id) {
        RemoteNavigationReference r;
        r.id = id;
        r.owner = windowOf(id);
        return r;
    };
    for (const NavigationRow& row : rows) {
        HWND window = windowOf(row.id);
        HWND control = window ? ::GetDlgItem(window, row.id) : nullptr;
        // Rows whose control does not exist are left out, but references from other rows to that
        // id remain, so a reference may have no entry of its own.
        if (!control)
            continue;
        RemoteButtonListEntry e;
        e.id = row.id;
        e.kind = kRemoteEntryFixed;
        e.owner = window;
        e.neighbours[kRemoteNeighbourUp] = reference(row.up);
        e.neighbours[kRemoteNeighbourDown] = reference(row.down);
        e.neighbours[kRemoteNeighbourLeft] = reference(row.left);
        e.neighbours[kRemoteNeighbourRight] = reference(row.right);
        e.alternative = reference(row.alternative);
        ::GetWindowRect(control, &e.rect);
        // The rectangle is in screen coordinates as of now, so the map has to be built again after
        // the windows move.
        map.push_back(e);
    }
    return map;
}
