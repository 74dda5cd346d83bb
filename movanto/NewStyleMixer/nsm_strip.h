// A track's strip in the mixer panel: its controls (meters, volume fader, pan and aux knobs,
// plug-in button and selector, mute, solo, track number), what each control writes into the track
// when the user moves it, the maps between control values, decibels and texts, and the setting of
// the controls from the model. GUI thread only; the track's volume, pan and aux words are written
// with one atomic 32-bit store each (the mix reads them without a lock).
#pragma once

#include "NewStyleMixer/nsm_links.h"
#include "NewStyleMixer/nsm_meters.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct SCtrl;

// What the mixer keeps for a track beside its strip record: the meter records, the link table and
// whether the strip's controls were built.
struct NSMTrackData {
    NSMMeterRecord meters[2];
    NSMLinkEntry links[kNSMTrackLinks];
    int32_t linkCapacity;
    bool built;
};
// The track's data (made on first use, freed with the track's strip record); null for null.
NSMTrackData* NSMTrackDataOf(SampleInfo* track);

// The volume curve and the value maps.
double NSMInterpolate(double x, const double* xs, const double* ys);
double NSMPosToDB(double value);
double NSMDBToPos(double db);
double NSMVolumeScale(double value, int inverse);
// The volume word of a fader value (the 0 dB snap included) and the fader value of a word.
int32_t NSMVolumeWord(double value);
double NSMVolumeToPos(int32_t volume);
void NSMVolumeText(double db, char* out, int size);
double NSMPanToDB(double value);
double NSMDBToPan(double db);
int32_t NSMPanWord(double value);
void NSMPanText(double value, char* out, int size);
double NSMAuxToDB(double value);
double NSMDBToAux(double db);
void NSMAuxText(double value, char* out, int size);

// The volume word a file or a caller gives, clamped to what the mix takes (-32768 ... 97992).
int32_t NSMClampVolume(int32_t volume);

SCtrl* NSMGetStrip(SampleInfo* track, int mode);
void NSMBuildTrackStrip(ProjektInfo* project, SampleInfo* track, SCtrl* strip, int32_t position);
void NSMUpdateTrack(ProjektInfo* project, SampleInfo* track, int kind, int32_t flags);
void NSMShowTrackVolume(ProjektInfo* project, SampleInfo* track, int32_t flags);
void NSMShowTrackNumber(ProjektInfo* project, SampleInfo* track);
void NSMShowTrackDirX(ProjektInfo* project, SampleInfo* track);
int32_t NSMGetLinkGroup(ProjektInfo* project, SampleInfo* track, int32_t id, int strict, int* linked);
void NSMSetTrackFlag(ProjektInfo* project, SampleInfo* track, int32_t index, int on, uint32_t bit,
                     int clearOthers, int recordUndo);
void NSMClearTrackFlags(ProjektInfo* project, uint32_t bits);
void NSMUpdateAll(ProjektInfo* project);
void NSMResetAllMeters(ProjektInfo* project);

// The change callbacks (control, project, position, column, value).
int NSMOnVolumeFader(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
int NSMOnPanKnob(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
int NSMOnAuxKnob(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
int NSMOnMute(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
int NSMOnSolo(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
