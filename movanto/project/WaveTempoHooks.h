// Tempo, pitch and rate changes of wave projects as the project files ask for them. The audio
// engine, which lies above, does the work and registers itself here; until it does, every call
// answers 0 and changes nothing.
#pragma once

#include "project/Forward.h"

#include <cstdint>

// The caller's record of a speed change.
#define SPEED_COMMAND_RESAMPLE 33150u
#define SPEED_COMMAND_TIME_STRETCH 33151u

struct SpeedCommandRecord {
    uint32_t sc_Command; // SPEED_COMMAND_RESAMPLE or SPEED_COMMAND_TIME_STRETCH
    float sc_Factor;     // length factor: 2.0 doubles the duration
    int32_t sc_Status;   // 0 on entry; 2 while the engine runs
};

// Renders source through the tempo-and-pitch effect into destination (both wave projects):
// tempoFactor and rateFactor are length factors (0 or 1: none), pitch in semitones. One of a
// tempo/pitch or a rate change, never both. 1 when it rendered, else 0.
int32_t RenderTempoPitchEffect(ProjektInfo* source, ProjektInfo* destination, double tempoFactor,
                               double pitch, double rateFactor);
// Recomputes destination's tracks from source's by the command's resample or time stretch;
// setRate lets a resample change the destination's sample rate. 1 when it changed the
// destination, else 0.
int32_t ChangeWaveProjectSpeed(ProjektInfo* source, ProjektInfo* destination, SpeedCommandRecord* command,
                               uint8_t setRate);

struct TWaveTempoHooks {
    int32_t (*renderTempoPitchEffect)(ProjektInfo* source, ProjektInfo* destination, double tempoFactor,
                                      double pitch, double rateFactor);
    int32_t (*changeWaveProjectSpeed)(ProjektInfo* source, ProjektInfo* destination,
                                      SpeedCommandRecord* command, uint8_t setRate);
};
// Null takes the hooks away again.
void SetWaveTempoHooks(const TWaveTempoHooks* hooks);
