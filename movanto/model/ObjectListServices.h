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

// The object's factor, 1.0 for an unchanged object (and for a null one). With the audio effects
// registered the factor is read from the object's tempo effects (mode: the effects' flag word);
// without them modes 256 and 512 give the tempo factor (ple_TimeFactor) and mode 1024 gives 1.0.
float GetPLETSPSFactor(const PlayListEntry* object, int32_t mode, const ProjektInfo* arrangement);
// Sets tempo factor and pitch (mode: the effects' flag word). With the audio effects registered
// they go into the object's tempo effects; without them the tempo factor goes into
// ple_TimeFactor with the mode bits (ple_TimeStretchMode) and a pitch shift goes to the object's
// tempo-pitch wrapper when the effects registered one (SetObjectPitchService); one that it does
// not take is refused (ERROR_NOT_SUPPORTED) and changes nothing. Mode bit 0x2 keeps the tempo.
// False with ERROR_INVALID_PARAMETER for a null object, a factor that is not a positive finite
// number or a pitch that is not finite.
bool SetPlayListEntryTSPSResParams(PlayListEntry* object, float factor, float pitch, int32_t mode,
                                   ProjektInfo* arrangement);
// The object's real-time effects go back to their start state and its effect data are rebuilt;
// the object is marked changed either way.
void ResetObjectRealtimeEffects(PlayListEntry* object);
void RefreshObjectEffectData(PlayListEntry* object);

// The effects above the model register the real forms of the functions above.
struct ObjectTempoServices {
    double (*getFactor)(const PlayListEntry* object, uint32_t flags, ProjektInfo* arrangement);
    bool (*setParams)(PlayListEntry* object, double tempo, double pitch, uint32_t flags,
                      ProjektInfo* arrangement);
    void (*resetRealtimeEffects)(PlayListEntry* object);
    void (*refreshEffectData)(PlayListEntry* object);
};
void SetObjectTempoServices(const ObjectTempoServices* services); // null: none
// The pitch of an object's own tempo-pitch wrapper: true when the object took the pitch.
typedef bool (*ObjectPitchService)(PlayListEntry* object, double pitch);
void SetObjectPitchService(ObjectPitchService service); // null: none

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

// Tempo value 0, 1 or 2 of a wave project's beat information (pi_BeatInfo). A project whose
// record holds no valid tempo of that kind answers its own pi_BPM for kind 0 when that is a valid
// tempo; -1.0 otherwise (also for a null project or another kind).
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
