// What the object list operations and the time-stretch code ask of subsystems that are not built
// yet, with the least behaviour those describe: the audio effects' tempo and resample parameters
// of an object, the arranger's edit tool word and the program's edit options, the transition
// handling of the production wizards and the redraw of dirty rows. Each goes when its subsystem
// brings the real one.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// --- Audio effects: tempo, pitch and resample parameters of an object ---
// Modes of GetPLETSPSFactor.
#define TSPS_FACTOR_SOURCE 256 // the factor the source positions use
#define TSPS_FACTOR_TEMPO 512  // the tempo factor
#define TSPS_FACTOR_PITCH 1024 // the pitch-related factor
// Mode bits of SetPlayListEntryTSPSResParams.
#define TSPS_SET_DEFAULTS 512
#define TSPS_SET_STRETCH_TOOL 513
#define TSPS_SET_RESET 514
#define TSPS_SET_PITCH_DRAG 515
#define TSPS_SET_SPAN_CHANGED 517
#define TSPS_SET_TEMPO 533
#define TSPS_SET_ALL 1029

// The object's factor, 1.0 for an unchanged object (and for a null one). Modes 256 and 512 give
// the tempo factor (ple_TimeFactor); nothing shifts pitch or resamples here, so mode 1024 gives 1.0.
float GetPLETSPSFactor(const PlayListEntry* object, int32_t mode, const ProjektInfo* arrangement);
// Sets the tempo factor (ple_TimeFactor) and keeps the mode bits (ple_TimeStretchMode). False
// with ERROR_INVALID_PARAMETER for a null object, a factor that is not a positive finite
// number, and ERROR_NOT_SUPPORTED for a pitch shift (no pitch shifter until the effects exist).
bool SetPlayListEntryTSPSResParams(PlayListEntry* object, float factor, float pitch, int32_t mode,
                                   ProjektInfo* arrangement);
// The object's real-time effects go back to their start state and its effect data are rebuilt;
// without the effect chains there is nothing to reset: the object is marked changed.
void ResetObjectRealtimeEffects(PlayListEntry* object);
void RefreshObjectEffectData(PlayListEntry* object);

// --- Audio engine: the arranger's edit tool word (program-wide) ---
#define EDIT_TOOL_SMART 0x400u    // moves between tracks
#define EDIT_TOOL_STRETCH 0x4000u // edges stretch
uint32_t GetEditToolWord();
void SetEditToolWord(uint32_t word);
// The word has any of the bits (0x400 is ignored for an arrangement whose track layout kind
// forbids moves between tracks: kinds 2 and 4).
bool IsEditToolBit(uint32_t bits, const ProjektInfo* arrangement);
// The track layout kind of an arrangement (the fixed layouts 2 and 4); 0 until set.
int32_t GetTrackLayoutKind(const ProjektInfo* arrangement);
void SetTrackLayoutKind(ProjektInfo* arrangement, int32_t kind);

// The tempo of a wave project's beat information (kind 0): until the tempo tools keep their
// beat blocks, the project's own pi_BPM when it is a valid tempo; -1.0 otherwise.
double GetBeatInfoValue(const ProjektInfo* waveProject, int32_t kind);

// --- Application shell: the program's edit options ---
#define EDIT_OPTION_NO_TEMPO_ADAPT 0x8000u
uint32_t GetEditOptions();
void SetEditOptions(uint32_t options);

// --- Production wizards: the transition behind the clip goes away ---
// Counted per clip so that the wizards, when they come, find nothing lost.
void ReleaseTransitionOf(PlayListEntry* clip);
int32_t GetReleasedTransitionCount();

// --- Views: redraws the rows of the arrangement that hold changed objects (ple_Flags 0x800):
// their tracks are invalidated for the views to draw. Returns the number of tracks marked.
int32_t RedrawDirtyTrackViews(ProjektInfo* arrangement);

// --- Views: the source project the media editor shows (null: none) ---
void SetMediaEditorProjekt(ProjektInfo* project);
ProjektInfo* GetMediaEditorProjekt();
