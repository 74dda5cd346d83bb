// Declarations of the model's records (projects, tracks and their samples) for headers that only
// pass them by pointer.
#pragma once

#include "core/Forward.h"

class CEffFlags;
struct BlockEntry;
struct FileSampleInfo;
struct MasterFXParamBlock;
struct ProjektDescription;
struct ProjektInfo;
struct SampleDescription;
struct SampleInfo;
struct TCountedList;
struct TRangeInfo;
struct TrackFXParamBlock;
struct TrackMixerChannel;
struct TrackViewState;
struct WaveFormatRecord;
