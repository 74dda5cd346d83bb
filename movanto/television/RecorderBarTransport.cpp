/*
 * Tells a click from a held button by its duration and turns it into a skip, a shuttle or volume
 * steps. Press notes the button and arms a 500 ms timer; if that fires first OnTimer begins the
 * held action, otherwise Released settles the click. The shuttle, the skip burst and the catch-up
 * advance through window timers: a handler kills its timer, does one step and arms the next, so
 * nothing here waits. Between ticks their state lives in the members.
 */
#include "television/RecorderBarTransport.h"

#include "television/RecorderBarRules.h"
#include "television/RecorderRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The catch-up's pause between stopping and resuming, a one-shot timer instead of a sleep.
constexpr UINT kBarCatchUpResumeTimer = 1196;
// Press arms its timer with the same 500 ms, so a release after 499 ms is a click and one after
// 500 ms ends a hold.
constexpr int kShortPressMs = 500;

// Not the opposite of PlaysMedia: kRecorderOff, for one, is in neither group, so a caller has to
// test the group it means.
bool NoTransport(int32_t mode) {
    return mode == kRecorderLiveAnalog || mode == kRecorderRecordAnalog || mode == kRecorderLiveDigital ||
           mode == kRecorderRecordDigital;
}

bool PlaysMedia(int32_t mode) {
    return mode == kRecorderPlayback || mode == kRecorderTimeshift || mode == kRecorderMediaCentre;
}

int64_t Nearest(double v) {
    return static_cast<int64_t>(std::llround(v));
}

} // namespace

bool CRecorderBarTransport::TransportMode() const {
    return PlaysMedia(m_host->Mode());
}

void CRecorderBarTransport::Press(int id) {
    if ((id == IDC_BAR_VOLUME_UP || id == IDC_BAR_VOLUME_DOWN) && m_host->Muted())
        m_host->SetMuted(false);
    m_pressedId = id;
    m_pressTime = m_host->Now();
    m_host->KillTimer(kBarPressTimer);
    m_host->SetTimer(kBarPressTimer, 500);
}

// Killing the timer first cancels a shuttle that has not begun yet, or the volume repeat. The
// press is cleared before the action, so the next one starts fresh.
void CRecorderBarTransport::Released(int id) {
    m_host->KillTimer(kBarPressTimer);
    // A command of the keyboard or a menu counts as a press starting now.
    if (!m_pressedId) {
        m_pressedId = id;
        m_pressTime = m_host->Now();
    }
    // The unsigned difference stays right when the clock wraps: pressed at 0xFFFFFF00 and released
    // at 0x64 gives 356 ms. The release of a button other than the pressed one counts as held.
    const bool shortPress = m_pressedId == id && m_host->Now() - m_pressTime < DWORD(kShortPressMs);
    m_pressedId = 0;
    m_pressTime = 0;
    switch (id) {
    case IDC_BAR_VOLUME_UP:
    case IDC_BAR_VOLUME_DOWN:
        // A held press already repeated.
        if (shortPress)
            ChangeVolume(id == IDC_BAR_VOLUME_UP ? 5 : -5);
        return;
    case IDC_BAR_REWIND:
    case IDC_BAR_FORWARD:
        if (!TransportMode())
            return;
        if (shortPress)
            Skip(id == IDC_BAR_FORWARD ? 1 : -1);
        else
            StopShuttle(id == IDC_BAR_FORWARD ? kBarShuttleForwardTimer : kBarShuttleBackTimer);
        return;
    default:
        return;
    }
}

void CRecorderBarTransport::ChangeVolume(int delta) {
    m_host->SetVolume(std::clamp(m_host->Volume() + delta, 0, 100));
}

void CRecorderBarTransport::StartShuttle(int direction) {
    if (NoTransport(m_host->Mode()) || m_shuttleActive)
        return;
    m_shuttleActive = true;
    m_shuttleWasPlaying = m_host->IsPlaying();
    m_host->ShuttleEndCurrentMode();
    m_host->ShuttleStart();
    // The sign carries the direction: a rewind runs at -8 while the display shows 8.
    m_host->ShuttleSetSpeed(8.0 * direction);
    m_shuttleLastDouble = m_host->Now();
    // A key-up from before this hold may have left the flag set, and the first tick would then end
    // the shuttle at once.
    m_released = false;
    m_host->ShowRate(8.0);
    m_host->SetTimer(direction > 0 ? kBarShuttleForwardTimer : kBarShuttleBackTimer, 600);
}

void CRecorderBarTransport::ShuttleTick(UINT timer) {
    m_host->KillTimer(timer);
    if (m_released || !m_host->HasShuttleArrangement()) {
        m_released = false;
        StopShuttle(timer);
        return;
    }
    const double speed = m_host->ShuttleSpeed();
    const int64_t position = Nearest(m_host->ShuttlePosition());
    m_host->ShowShuttleTime(position);
    const int64_t length = m_host->ShuttleArrangementLength();
    // Per mille of the length: sample 24000 of 96000 gives 250. The test keeps a length of 0 out
    // of the division.
    if (length > 0)
        m_host->SetSliderPos(static_cast<int>(double(position) / (double(length) * 0.001)));
    const DWORD now = m_host->Now();
    // Ticks come every 600 ms. The first interval of 1000 ms is passed at 1200 ms (speed 16), the
    // next of 2000 ms at 3600 ms (speed 32). 128 is the last speed to double, so 256 is the
    // ceiling.
    if (std::fabs(speed) < 256.0 && now - m_shuttleLastDouble > DWORD(m_shuttleDoubleInterval)) {
        m_shuttleDoubleInterval *= 2;
        m_shuttleLastDouble = now;
        m_host->ShuttleSetSpeed(2.0 * speed);
        m_host->ShowRate(std::fabs(2.0 * speed));
    }
    m_host->SetTimer(timer, 600);
}

void CRecorderBarTransport::StopShuttle(UINT timer) {
    const int32_t mode = m_host->Mode();
    if (mode == kRecorderLiveAnalog || mode == kRecorderLiveDigital)
        return;
    m_shuttleActive = false;
    m_host->KillTimer(timer);
    if (m_host->HasShuttleArrangement()) {
        // The place the wind reached becomes the new start; it is read before the shuttle is
        // stopped.
        m_host->SetShuttleArrangementStart(Nearest(m_host->ShuttlePosition()));
        if (m_host->ShuttleActive() && m_host->ShuttleMode() == 1) {
            m_host->SetShuttleMode(0);
            m_host->ShuttleStop();
        }
        m_host->ShowRate(0);
        m_shuttleLastDouble = 0;
        m_shuttleDoubleInterval = 1000;
    }
    m_shuttleWasPlaying = false;
}

void CRecorderBarTransport::Skip(int direction) {
    m_pendingSkips += direction > 0 ? 1 : -1;
    SkipStep(direction > 0 ? kBarSkipForwardTimer : kBarSkipBackTimer);
}

// Turns the collected clicks into one jump. m_skipState: 0 idle, 1 a burst while paused, 2 a burst
// whose playback must resume, 3 just resumed and refusing clicks.
void CRecorderBarTransport::SkipStep(UINT timer) {
    if (NoTransport(m_host->Mode()) || !m_host->HasArrangement()) {
        m_pendingSkips = 0;
        return;
    }
    const bool forward = timer == kBarSkipForwardTimer;
    const int64_t rate = m_host->SampleRate();
    // Forward needs more than 40 s ahead: with a length of 100 s, a position of 59 s passes and 60
    // s does not.
    const bool allowed = !forward || m_host->PlayPosition() + (kSkipSeconds + 10) * rate < m_host->Length();
    m_host->KillTimer(timer);
    if (m_skipState > 2 || !allowed) {
        // A click that does nothing does not count toward a later jump either.
        m_pendingSkips = 0;
        return;
    }
    if (m_skipState == 0) {
        const bool playing = m_host->IsPlaying();
        m_skipState = playing ? 2 : 1;
        if (playing) {
            m_previousSkipBase = m_skipBase;
            m_skipBase = m_host->PlayPosition();
            if (m_host->StartMarker() != -1)
                m_host->SetStartMarker(m_skipBase);
            m_host->StopPlayback(false);
        } else {
            m_skipBase = std::max<int64_t>(0, m_host->StartMarker());
        }
    }
    // Further clicks build on the base, not on the playback position: two forward from 100 s give
    // 130 s, then 160 s. One back from 20 s is held at 0.
    m_skipBase = std::clamp<int64_t>(m_skipBase + m_pendingSkips * kSkipSeconds * rate, 0,
                                     std::max<int64_t>(0, m_host->Length()));
    m_host->SetStartMarker(m_skipBase);
    m_pendingSkips = 0;
    m_host->SetTimer(timer, 500);
}

void CRecorderBarTransport::SkipTimer(UINT timer) {
    m_host->KillTimer(timer);
    if (m_skipState == 2) {
        // State 3 lasts 300 ms, so a late click cannot stop the playback that was just restarted.
        m_skipState = 3;
        m_host->RestartPlayback();
        m_host->SetTimer(kBarSkipGuardTimer, 300);
    } else {
        m_skipState = 0;
    }
}

void CRecorderBarTransport::PlayPause() {
    const int32_t mode = m_host->Mode();
    if (m_host->IsPlaying()) {
        if (PlaysMedia(mode)) {
            m_host->StopPlayback(false);
            m_host->Refresh();
        }
        return;
    }
    if (NoTransport(mode))
        return;
    // A check left over from an earlier start would come too soon for this one.
    m_host->KillTimer(kBarCatchUpTimer);
    if (PlaysMedia(mode)) {
        m_host->StartLoopPlayback();
        m_host->SetTimer(kBarCatchUpTimer, 500);
        m_host->Refresh();
    }
}

void CRecorderBarTransport::Stop() {
    if (!TransportMode() || !m_host->IsPlaying())
        return;
    m_host->StopPlayback(false);
    m_host->SetStartMarker(0);
    m_host->ShuttleEndCurrentMode();
    // The transport goes to 0 through a shuttle of speed 0 in mode 5.
    if (m_host->ShuttleStart()) {
        const double saved = m_host->ShuttleSpeed();
        m_host->ShuttleSetSpeed(0);
        m_host->SetShuttleMode(5);
        m_host->ShuttleSetPosition(0);
        m_host->ShuttleSetSpeed(saved);
        m_host->SetShuttleMode(0);
        m_host->ShuttleStop();
    } else {
        m_host->ShuttleSetPosition(0);
    }
    m_host->Refresh();
}

void CRecorderBarTransport::JumpToStart() {
    if (!TransportMode())
        return;
    Stop();
    PlayPause();
}

void CRecorderBarTransport::CatchUp() {
    m_host->KillTimer(kBarCatchUpTimer);
    if (m_host->HasArrangement()) {
        const int64_t p = m_host->PlayPosition(), r = m_host->SampleRate(), length = m_host->Length();
        // With playback at 100 s of a 102 s recording the gap is under 3 s, so it goes back to 94
        // s. Before 6 s the target would be negative.
        if (length < p + 3 * r && p >= 6 * r && !m_host->TimeshiftStopPending()) {
            m_host->SetStartMarker(p);
            m_host->StopPlayback(false);
            // Kept until the pause timer fires, because StopPlayback(false) moves the start marker
            // itself.
            m_catchUpTarget = p - 6 * r;
            m_host->SetTimer(kBarCatchUpResumeTimer, 50);
        }
    }
    m_host->Refresh();
    if (m_host->Mode() == kRecorderTimeshift)
        m_host->SetTimer(kBarCatchUpTimer, 500);
}

LRESULT CRecorderBarTransport::ResumeTimeshift(bool hasTuner) {
    // The mode may have changed while the message was queued, so it is tested again.
    if (hasTuner && m_host->Mode() == kRecorderTimeshift) {
        m_host->StartLoopPlayback();
        return 0;
    }
    return 1;
}

bool CRecorderBarTransport::OnTimer(UINT id) {
    switch (id) {
    case kBarPressTimer:
        m_host->KillTimer(id);
        if (m_pressedId == IDC_BAR_REWIND) {
            StartShuttle(-1);
        } else if (m_pressedId == IDC_BAR_FORWARD) {
            StartShuttle(1);
        } else if (m_pressedId == IDC_BAR_VOLUME_UP || m_pressedId == IDC_BAR_VOLUME_DOWN) {
            ChangeVolume(m_pressedId == IDC_BAR_VOLUME_UP ? 5 : -5);
            // A held volume button moves by 5 at 500 ms and then again every 100 ms until Released
            // kills the timer.
            m_host->SetTimer(kBarPressTimer, 100);
        }
        return true;
    case kBarShuttleForwardTimer:
    case kBarShuttleBackTimer:
        ShuttleTick(id);
        return true;
    case kBarSkipForwardTimer:
    case kBarSkipBackTimer:
        SkipTimer(id);
        return true;
    case kBarSkipGuardTimer:
        m_host->KillTimer(id);
        m_skipState = 0;
        return true;
    case kBarCatchUpTimer:
        CatchUp();
        return true;
    case kBarCatchUpResumeTimer:
        m_host->KillTimer(id);
        m_host->SetStartMarker(m_catchUpTarget);
        m_host->PostResumeTimeshift();
        return true;
    default:
        return false;
    }
}

void CRecorderBarTransport::KillAll() {
    // A timer added to this class has to be added here too, or it goes on firing after the bar is
    // left.
    for (UINT id : {kBarShuttleBackTimer, kBarShuttleForwardTimer, kBarSkipBackTimer, kBarSkipForwardTimer,
                    kBarSkipGuardTimer, kBarCatchUpTimer, kBarPressTimer, kBarCatchUpResumeTimer})
        m_host->KillTimer(id);
}
