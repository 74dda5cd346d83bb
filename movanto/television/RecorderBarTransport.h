// The bottom bar's transport: presses of rewind, forward and the volume buttons, the shuttle whose
// speed doubles while a wind button is held, skip bursts (clicks within 500 ms add up into one
// jump, a running playback resumes after it) and the timeshift catch-up that keeps playback at
// least 3 s behind the growing recording. It acts through a host (the recorder's current
// arrangement, the program's shuttle handler, the bar's window timers and clock), so that it runs
// the same under a hand-set clock. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

// The bar's timers.
constexpr UINT kBarPressTimer = 2067, kBarShuttleForwardTimer = 1187, kBarShuttleBackTimer = 1188,
               kBarSkipForwardTimer = 1189, kBarSkipBackTimer = 1190, kBarSkipGuardTimer = 1191,
               kBarCatchUpTimer = 1194;
// Resume timeshift playback (posted by the catch-up to the bar).
#define WM_BAR_RESUME_TIMESHIFT 1193

class IBarTransportHost {
public:
    virtual ~IBarTransportHost() = default;
    virtual int32_t Mode() = 0;
    virtual DWORD Now() = 0; // ms
    virtual void SetTimer(UINT id, UINT ms) = 0;
    virtual void KillTimer(UINT id) = 0;
    // The current arrangement (false: none).
    virtual bool HasArrangement() = 0;
    virtual bool IsPlaying() = 0;
    virtual int64_t PlayPosition() = 0;
    virtual int64_t StartMarker() = 0; // -1: none
    virtual void SetStartMarker(int64_t position) = 0;
    virtual int64_t Length() = 0;
    virtual int32_t SampleRate() = 0;
    // keep: the start marker stays where it is (else it moves to where playback stopped).
    virtual void StopPlayback(bool keep) = 0;
    // Playback from the start marker again (TogglePlayback).
    virtual void RestartPlayback() = 0;
    virtual void StartLoopPlayback() = 0;
    // Posts WM_BAR_RESUME_TIMESHIFT to the bar.
    virtual void PostResumeTimeshift() = 0;
    virtual bool TimeshiftStopPending() = 0;
    // The shuttle's arrangement (the recording in timeshift, else the playback's).
    virtual bool HasShuttleArrangement() = 0;
    virtual int64_t ShuttleArrangementLength() = 0;
    virtual void SetShuttleArrangementStart(int64_t position) = 0;
    // The program's shuttle handler.
    virtual void ShuttleEndCurrentMode() = 0;
    virtual bool ShuttleStart() = 0; // its mode becomes 1 when it starts
    virtual void ShuttleStop() = 0;
    virtual bool ShuttleActive() = 0;
    virtual int32_t ShuttleMode() = 0;
    virtual void SetShuttleMode(int32_t mode) = 0;
    virtual void ShuttleSetSpeed(double speed) = 0;
    virtual double ShuttleSpeed() = 0;
    virtual double ShuttlePosition() = 0;
    virtual void ShuttleSetPosition(double samples) = 0;
    // Displays.
    virtual void ShowRate(double rate) = 0; // 0 clears it
    virtual void ShowShuttleTime(int64_t position) = 0;
    virtual void SetSliderPos(int perMille) = 0;
    // Volume: the engine's volume (0..100) and mute.
    virtual int Volume() = 0;
    virtual void SetVolume(int volume) = 0;
    virtual bool Muted() = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual void Refresh() = 0;
};

class CRecorderBarTransport {
public:
    explicit CRecorderBarTransport(IBarTransportHost* host) : m_host(host) {}

    // A press of >> (4183), << (4180), V+ (6973) or V- (6975) starts; V+ and V- unmute first.
    void Press(int id);
    int PressedId() const { return m_pressedId; }
    // The button's command arrived (its release).
    void Released(int id);
    // A key or the left button went up: a running shuttle stops at its next tick.
    void SetReleased() { m_released = true; }
    // One skip step back (-1) or forward (+1): commands 4187/4188, double clicks, short presses.
    void Skip(int direction);
    void PlayPause();
    void Stop();
    void JumpToStart();
    // Timers 2067, 1187-1191, 1194; false for another id.
    bool OnTimer(UINT id);
    // Message 1193: 0 when playback resumed, 1 when not.
    LRESULT ResumeTimeshift(bool hasTuner);
    // Back: every timer of the bar killed.
    void KillAll();

    bool ShuttleRunning() const { return m_shuttleActive; }
    int SkipState() const { return m_skipState; }
    int PendingSkips() const { return m_pendingSkips; }
    int64_t SkipBase() const { return m_skipBase; }

    static constexpr int64_t kSkipSeconds = 30;

private:
    bool TransportMode() const;
    void StartShuttle(int direction);
    void ShuttleTick(UINT timer);
    void StopShuttle(UINT timer);
    void SkipStep(UINT timer);
    void SkipTimer(UINT timer);
    void ChangeVolume(int delta);
    void CatchUp();

    IBarTransportHost* m_host;
    int m_pressedId = 0;
    DWORD m_pressTime = 0;
    bool m_released = false;
    bool m_shuttleActive = false;
    bool m_shuttleWasPlaying = false;
    DWORD m_shuttleLastDouble = 0;
    int m_shuttleDoubleInterval = 1000;
    int m_skipState = 0;
    int m_pendingSkips = 0;
    int64_t m_skipBase = 0, m_previousSkipBase = 0;
    int64_t m_catchUpTarget = 0;
};
