// The tuning of a BDA receiver: the tuning space of its network type, a DVB tune request with the
// DVB-T, DVB-C or DVB-S locator of a tuning block and the parameters the locator settled read
// back, the defaults a device is probed with, the LNB input of a satellite tuner and the signal
// of the tuner's control node. GUI thread only.
#pragma once

#include "television/DvbChannelArchive.h"
#include "television/DvbTypes.h"

#include <bdatuning.h>
#include <strmif.h>

// The tuning space of a network type (1 DVB-C, 2 DVB-S, 3 DVB-T), null and S_OK for another.
HRESULT CreateTuningSpace(int networkType, IDVBTuningSpace2** space);
// The block a device is tuned to while its network type is probed: the current channel's
// transponder (DVB-S, DVB-T) with the programme's PIDs, or the type's defaults (DVB-C 394000 kHz,
// 6900 kS/s, 64-QAM; DVB-S 11954000 kHz horizontal, 27500 kS/s, QPSK and the LNB of the "VCR"
// settings; DVB-T 177500 kHz with the modulation of the program folder's "DVBTMod.ini").
void ProbeTuning(int networkType, const DvbChannelData& data, const char* programFolder,
                 DVB_TUNING_PARAMS* block);
// A tune request of the block for the network type; the locator's settled values are read back
// into readBack when given. E_POINTER without out, E_FAIL without tuning space.
HRESULT MakeTuneRequest(IDVBTuningSpace2* space, int networkType, const DVB_TUNING_PARAMS& block,
                        IDVBTuneRequest** out, DVB_TUNING_PARAMS* readBack);
// The LNB input through the tuner's frequency filter; E_NOINTERFACE without tuner.
HRESULT SetLNBRange(IBaseFilter* tuner, ULONG range);
// The tuner node's signal quality and strength (0 when unavailable); the strength falls back to
// the network provider's when the node reports 0.
long GetSignalQuality(IBaseFilter* tuner);
long GetSignalStrength(IBaseFilter* tuner, IScanningTuner* provider);
