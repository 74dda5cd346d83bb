// Shuttle and jog: moving the play position at a chosen speed, forward or backward, faster or
// slower than real time, with or without sound. One program-wide CTransportShuttleButtons
// carries out every input (the bands, the slider, held wind buttons, the arrow keys, the wind
// commands with K as stop): it chooses a mode by what plays, advances the position from the
// time passed on every timer tick, and hands the result to the arrangement. GUI thread only.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

// Modes.
enum : int32_t {
    SHUTTLE_MODE_NONE = 0,
    SHUTTLE_MODE_SCRUB = 1,       // cursor scrub
    SHUTTLE_MODE_FRAME = 2,       // frame display
    SHUTTLE_MODE_TEMPO = 4,       // tempo playback
    SHUTTLE_MODE_FRAME_AUDIO = 8, // frame audio loop
    SHUTTLE_MODE_WIND = 16,
};

// Which input drives the shuttle.
enum : int32_t {
    SHUTTLE_ACTION_NONE = 0,
    SHUTTLE_ACTION_SHUTTLE = 1, // shuttle band or wind commands
    SHUTTLE_ACTION_JOG = 2,
    SHUTTLE_ACTION_WIND_REVERSE = 3, // wind-reverse button held
    SHUTTLE_ACTION_WIND_FORWARD = 4, // wind-forward button held
    SHUTTLE_ACTION_SLIDER = 5,
    SHUTTLE_ACTION_LEFT_KEY = 6,
    SHUTTLE_ACTION_RIGHT_KEY = 7,
};

// Start flags.
#define SHUTTLE_START_STOP_AT_ENDS 0x1

// The speed text of the info line and the held-button tool tip ("Vitesse : %.2f fois").
#define IDS_SHUTTLE_SPEED_TEXT 5278
// The jog offset text ("Déplacement : %s images").
#define IDS_JOG_OFFSET_TEXT 5279

class CTransportShuttleHandling {
public:
    CTransportShuttleHandling();
    virtual ~CTransportShuttleHandling();
    CTransportShuttleHandling(const CTransportShuttleHandling&) = delete;
    CTransportShuttleHandling& operator=(const CTransportShuttleHandling&) = delete;

    virtual void Step();
    virtual bool IsAvailable();
    virtual ProjektInfo* GetTargetProject(bool* isPreview);
    virtual int32_t GetRangeStart();
    virtual int32_t GetRangeEnd(ProjektInfo* project);
    // Stores the new range (start, end) and returns the previous pair in old.
    virtual void SetRange(int32_t old[2], const int32_t range[2]);
    virtual void ResetRange();
    virtual void GetRange(int32_t out[2]);
    virtual void SetBusy(bool busy);
    virtual bool IsBusy();
    virtual bool Start(const int32_t* modeOverride, int32_t flags);
    virtual void Stop();
    virtual bool IsActive();
    virtual bool IsFrameDisplayMode();
    virtual bool IsFrameAudioMode();
    virtual ProjektInfo* GetProject();
    virtual bool IsPlayingState();
    virtual void SetSpeed(double speed);
    virtual double GetSpeed();
    virtual void SetOffset(double seconds);
    virtual double GetOffset();
    virtual void SetPosition(double samples);
    virtual double GetCurrentPosition();
    virtual double ComputePosition();
    virtual bool SwitchMode(int32_t from, int32_t to);
    virtual void GetTempoRange(double* minimum, double* maximum);

    int32_t GetMode() const { return m_mode; }
    int32_t GetAllowedModes() const { return m_allowedModes; }
    bool GetStopAtEnds() const { return m_stopAtEnds; }
    int32_t GetLastShownFrame() const { return m_lastShownFrame; }
    float GetSavedMasterTempo() const { return m_savedMasterTempo; }

    // Moves the position by a number of video frames (nothing without a frame rate).
    void StepFrames(double frames);

protected:
    int32_t m_mode = SHUTTLE_MODE_NONE;
    int32_t m_allowedModes = 3;
    double m_speed = 1.0;
    double m_offset = 0.0;    // seconds
    double m_startTime = 0.0; // ms of timeGetTime of the last advance
    double m_position = 0.0;  // samples
    ProjektInfo* m_project = nullptr;
    bool m_isPreviewProject = false;
    bool m_stopAtEnds = false;
    int32_t m_lastShownFrame = -1;
    float m_savedMasterTempo = 1.0f;
    int32_t m_rangeStart = 0;
    int32_t m_rangeEnd = 0;
    bool m_busy = false;

    // Stop and restart of playback for a mode switch (preview targets through the preview
    // state).
    void StopPlaybackForMode();
    void RestartPlaybackForMode();
    void SetMasterTempo(double tempo);
    int32_t SampleRate() const;
    int32_t ProjectLength() const;
};

class CTransportShuttleButtons : public CTransportShuttleHandling {
public:
    CTransportShuttleButtons();
    ~CTransportShuttleButtons() override;

    void Step() override;

    double GetShuttleSpeed();
    void SetBaseSpeed(double speed);
    void EndShuttleAction();

    void WindForward(bool fine, bool plain);
    void WindBackward(bool fine, bool plain);
    void WindStop();
    // Takes the keyboard messages queued for the main frame: true (and WindStop) when one is K.
    bool CheckStopKey();

    int32_t GetAction() const { return m_action; }
    void SetAction(int32_t action) { m_action = action; }
    double GetSavedSpeed() const { return m_savedSpeed; }
    void SetSavedSpeed(double speed) { m_savedSpeed = speed; }
    double GetBaseSpeed() const { return m_baseSpeed; }
    bool GetShiftHeld() const { return m_shiftHeld; }
    void ClearShiftHeld() { m_shiftHeld = false; }
    double GetArrowPressTime() const { return m_arrowPressTime; }
    void SetArrowPressTime(double ms) { m_arrowPressTime = ms; }

private:
    int32_t m_action = SHUTTLE_ACTION_NONE;
    double m_savedSpeed = 1.0;
    double m_baseSpeed = 0.0;
    bool m_shiftHeld = false;
    double m_shiftStartTime = 0.0;
    double m_arrowPressTime = 0.0;

    void Wind(double sign, bool fine, bool plain);
};

// The program-wide object.
CTransportShuttleButtons& GetTransportShuttle();

// Moves the cursor (the START marker, with the follow margin of 10 %) to the position; a film
// without START gets the range's start moved and its views redrawn.
void MoveTransportCursor(ProjektInfo* project, int32_t position);

// Quantises a speed: below 0.1 to hundredths, below 0.5 to tenths, below 2 to quarters, below 5
// to halves, else to whole numbers (halves away from zero; the sign is kept).
double QuantizeShuttleSpeed(double speed);
// The Shift acceleration factor of the arrow keys after i keyboard periods (i capped at 45).
int ShuttleArrowShiftFactor(int periods);
// The Shift acceleration of the other inputs after ms of Shift held: 2 .. 30.
double ShuttleShiftFactor(double msHeld);
// The keyboard repeat period in ms from "KeyboardSpeed" (35 when missing or outside 0..31).
int GetKeyboardRepeatPeriod();
// Forgets the cached period (the setting is read again on the next call).
void ResetKeyboardRepeatPeriod();
