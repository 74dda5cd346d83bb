// Sample positions of a project as the texts the user reads (samples, milliseconds, time codes,
// bars, CD time, feet and frames, frame counts) and back, and the small conversions between
// samples, milliseconds, frames, beats and bars.
#pragma once

#include "model/Forward.h"

#include <afx.h>
#include <windows.h>

#include <cstdint>

// TimeFormat codes.
#define TF_SAMPLES 1
#define TF_MILLISECONDS 2
#define TF_SMPTE_CURRENT 3
#define TF_BARS 6
#define TF_CD_MSF 7
#define TF_SMPTE_MS 9
#define TF_FEET_40 10
#define TF_FEET_16 11
#define TF_SMPTE_24 12
#define TF_SMPTE_25 13
#define TF_SMPTE_30_DROP 14
#define TF_SMPTE_2997 15
#define TF_SMPTE_30 16
#define TF_HMS 18
#define TF_SMPTE_HUNDREDTHS 19
#define TF_FRAMES 20

// Flags of time-code formatting (parsing knows only TF_FLAG_HMS).
#define TF_FLAG_ZERO_BASED 0x1
#define TF_FLAG_HMS 0x2
#define TF_FLAG_LONG 0x4
#define TF_FLAG_SHORTEST 0x8
#define TF_FLAG_HUNDREDTHS 0x10

// The program-wide SMPTE standard: 2 = 30, 3 = 30 drop-frame, 4 = 25, 5 = 24, 6 = 29.97; 0 none.
int32_t GetSmpteStandard();
void SetSmpteStandard(int32_t standard);

// ---- Conversions (rates of the project, or the current ones without a project) ----
double VipSamplesToMsUnchecked(const ProjektInfo* project, double samples);
double VipMsToSamplesOrZero(const ProjektInfo* project, double ms);
double FramesToSamples(double rate, double fps, double frames);
double SamplesToFrames(double rate, double fps, double samples);
int32_t VipFramesToSamplesRounded(const ProjektInfo* project, double frames);
double MsToFrames(double fps, double ms);
double VipMsToFrames(const ProjektInfo* project, double ms);
int32_t VipMsToFramesFloor(const ProjektInfo* project, double ms);
// 1000 / fps; 40 when fps is not positive.
double FrameDurationMs(double fps);

// ---- Tempo ----
double SamplesPerBeat(double bpm, double rate);
double SamplesToBeats(double samples, double bpm, double rate);
double BeatsToSamples(double beats, double bpm, double rate);
double BarsToSamples(int32_t bars, double bpm, double rate, int32_t beatsPerBar);
double BarsToSamplesEx(double bars, double bpm, double rate, int32_t beatsPerBar);
// Bars of beatsPerBar beats of a 1/noteValue note; ticks per quarter note.
void SamplesToBarsBeatsTicks(int64_t position, double rate, double bpm, int32_t* bar, int32_t* beat,
                             int32_t* tick, bool zeroBased, int32_t ticksPerQuarter, int32_t beatsPerBar,
                             int32_t noteValue = 4);
void VipSamplesToBarsBeatsTicks(const ProjektInfo* project, int64_t position, int32_t* bar, int32_t* beat,
                                int32_t* tick, bool zeroBased);
uint64_t VipPackBarsBeatsTicks(const ProjektInfo* project, int32_t position, bool zeroBased);
int32_t EnsureBarMeasures(ProjektInfo* project);

// ---- Texts ----
// The frames per second of a time code: 1000 (format 9), 100 (19), else the frame rate rounded up.
int32_t GetTimecodeFrameBase(const ProjektInfo* project, int32_t format);
void FormatVipPosition(const ProjektInfo* project, int64_t position, CString& out, int32_t flags,
                       BOOL suffix);
// rate > 0 stands for the project's sample rate during the call.
void FormatPositionAs(int32_t format, const ProjektInfo* project, int64_t position, CString& out,
                      int32_t flags, BOOL suffix, int32_t rate);
int64_t ParsePositionAs(int32_t format, const ProjektInfo* project, const char* text, int32_t flags,
                        int32_t rate);
// Into a caller's buffer of at least 32 characters; the text length. No heap use.
int FormatTimecodeText(const ProjektInfo* project, int64_t position, char* out, int32_t flags,
                       int32_t format);
void FormatTimecode(const ProjektInfo* project, int64_t position, CString& out, int32_t flags,
                    int32_t format);
int64_t ParseTimecode(const ProjektInfo* project, const char* text, int32_t flags, int32_t format);
void SplitVipTimecode(const ProjektInfo* project, int64_t position, int32_t* hours, int32_t* minutes,
                      int32_t* seconds, int32_t* frames);
void SetVipTimeFormat(ProjektInfo* project, int32_t format);
void StoreVipTimeFormat(ProjektInfo* project, int32_t format);
CString FormatClockTime(int32_t seconds, bool alwaysHours);
void FormatRecordingTimecode(int32_t rate, int64_t position, CString& out);
int64_t ParseRecordingTimecode(int32_t rate, const char* text, int32_t flags);

void FormatMilliseconds(const ProjektInfo* project, int64_t position, CString& out, BOOL suffix);
int64_t ParseSampleText(const char* text);
int64_t ParseMillisecondsText(int32_t rate, const char* text);
int64_t VipParseMillisecondsText(const ProjektInfo* project, const char* text);
void FormatBarsBeatsTicks(const ProjektInfo* project, int64_t position, CString& out, bool zeroBased,
                          int32_t rate);
int64_t ParseBarsBeatsTicks(const ProjektInfo* project, const char* text, bool zeroBased, int32_t rate);
void FormatMsf(int32_t rate, int64_t position, CString& out);
void VipFormatMsf(const ProjektInfo* project, int64_t position, CString& out);
int64_t ParseMsf(const ProjektInfo* project, const char* text);
void FormatFeetFrames(const ProjektInfo* project, int64_t position, CString& out, bool sixteenPerFoot);
int64_t ParseFeetFrames(const ProjektInfo* project, const char* text, bool sixteenPerFoot);
void FormatFrameCount(const ProjektInfo* project, int64_t position, CString& out);
