// The mixer's level meters: two meter records per track and two for the master, fed with the
// engine's 16-bit peaks during playback, falling back by 10 % per refresh, holding the highest
// segment reached and a clip mark, shown on the strips' and the master's meter controls and as
// the master's peak values. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct SCtrl;

inline constexpr int kNSMMeterSegments = 40;

struct NSMMeterSegment {
    int32_t left, top, right, bottom;
    int32_t lit, unlit;
    int32_t state; // bit 2 drawn lit, bit 3 drawn unlit
    int32_t threshold;
};

struct NSMMeterRecord {
    NSMMeterSegment segments[kNSMMeterSegments];
    int32_t count;
    int32_t x, width, y, height;
    int32_t flags; // bit 4 the alternative clip colour, bit 6 clip
    int32_t held;  // the highest segment threshold reached
    int32_t level;
    int32_t riseTime;
    int32_t reserved;
    double decay;
};
inline constexpr int32_t NSM_METER_CLIP = 0x40;

// The threshold of segment k (0 to 39).
int32_t NSMSegmentThreshold(int k);
void NSMInitMeterRecord(NSMMeterRecord* record, int x, int y, int width, int height, int32_t flags);
void NSMFeedMeter(NSMMeterRecord* record, int32_t level, DWORD time);
void NSMDecayMeter(NSMMeterRecord* record, int32_t level, DWORD time);
void NSMResetMeterRecord(NSMMeterRecord* record, int clearPeak);
// The highest segment whose threshold the level reaches (-1 when none).
int NSMLitSegments(const NSMMeterRecord* record);

NSMMeterRecord* NSMTrackMeter(SampleInfo* track, int channel);
NSMMeterRecord* NSMMasterMeter(ProjektInfo* project, int channel);
int NSMShowsMasterMeters(ProjektInfo* project);
int NSMIsStripShown(void* context, SampleInfo* track);
int NSMTrackMeterShown(SampleInfo* track, int inputMode);

// The engine's entry for one set of peaks: a track position, or -1 for the master.
void NSMFeedLevels(ProjektInfo* project, int32_t position, int32_t left, int32_t right);
void NSMDrawMeters(ProjektInfo* project);
void NSMRefreshMeters(ProjektInfo* project, HDC dc, int count, int first, int end, int skipMaster,
                      int skipDraw, int inputMode, DWORD time);
void NSMUpdateMeterControl(NSMMeterRecord* record, HDC dc, SCtrl* meter, int muted);
void NSMResetMeters(ProjektInfo* project, int clearPeak);
// The master peak value text of a level in dB.
void NSMPeakText(double db, char* out, int size);
// Master peak values in dB, kept for the peak displays.
void NSMSetMasterPeaks(double left, double right);

void NSMFillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
void NSMDrawMeterLamps(NSMMeterRecord* record, HDC dc, int first, int end, int lit);
