// The master group of the mixer panel: the two master volume faders and their link, the aux
// returns with their effect buttons, the master effect button and plug-in slots, the master peak
// meters and values, the close button and the mixer reset; and keeping the master section's
// buttons in step with the tracks and the master block. GUI thread only; the master gains and aux
// returns are written with one atomic 32-bit store each.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SCtrl;

void NSMBuildMaster(ProjektInfo* project, SCtrl* masterGroup);
void NSMUpdateMaster(ProjektInfo* project);
void NSMSyncMasterFlags(ProjektInfo* project);
void NSMRefreshMasterPlugins(ProjektInfo* project);
void NSMRefreshMasterVolume(ProjektInfo* project);
void NSMRefreshMasterAux(ProjektInfo* project);
void NSMRefreshMasterLink(ProjektInfo* project);
void NSMUpdateAuxActivity(ProjektInfo* project);
int NSMOnMasterVolume(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
int NSMOnMasterLink(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
int NSMOnMasterAux(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
int NSMOnMixerReset(SCtrl* control, void* owner, int32_t index, int32_t extra, float value);
// The reset itself, after the question was answered "OK".
void NSMResetMixer(ProjektInfo* project);
