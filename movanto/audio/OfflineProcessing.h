// Offline processing of wave projects through virtual sample pointers: peak searches,
// normalise, reverse, the surround matrix and the split of a stereo project into two mono ones.
// The overviews are processed (or rebuilt) with the data. GUI thread.
#pragma once

#include "audio/Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Largest magnitude of count values from start in the raw scale of the sample type; m for a
// count of 0 or an unknown type. n and m go to the progress display.
double FindMaxOfSample(SampleInfo* sample, int64_t start, int64_t count, int32_t n, int32_t m);
// Peak of the frame range [first, end): select bit 0 the right, bit 1 the left channel of a
// stereo sample (else every value). normalised: full scale 1.0 for 8- and 16-bit files; else
// 24- and 32-bit files (held as floats) on the 8388607 scale.
double GetPeakOfRange(SampleInfo* sample, int64_t firstFrame, int64_t endFrame, uint32_t select,
                      int normalised);
bool GetStereoPeaksOfRange(SampleInfo* sample, int64_t firstFrame, int64_t endFrame, double* left,
                           double* right, int normalised);

// Normalises every sample of a wave project to the common peak (the percentage of
// SaveSampleBase). The number of samples scaled; 0 when nothing changed.
int NormaliseProjekt(ProjektInfo* project);
// Scales values [start, end) of the sample and the matching range of its overview levels.
void NormaliseSample(SampleInfo* sample, int64_t start, int64_t end, double peak, int32_t n, int32_t m);

// Reverses the marked range of every sample; frames keep their channel order.
void ReverseProjekt(ProjektInfo* project);
void ReverseSampleRange(SampleInfo* sample, int64_t firstFrame, int64_t endFrame);
// The "Surround" matrix.
void SurroundProjekt(ProjektInfo* project);

// Splits a stereo wave project into two mono wave projects. A mono source is refused before
// anything is created. 1 on success; 0 when refused, cancelled or failed.
int SplitStereoProjekt(ProjektInfo* project, int64_t start, int64_t end, int keep, int ask, int ram,
                       ProjektInfo** left, ProjektInfo** right);
// Copies count frames of a stereo sample into two mono samples. 0 for count <= 0, else 1.
int SplitStereoSample(SampleInfo* source, SampleInfo* left, SampleInfo* right, int64_t sourceFrame,
                      int64_t targetFrame, int64_t count, int32_t n, int32_t m);

// What the views and the shell do for these commands (redraws, dialogs, the project's new wave
// projects and their storage), set by them. Any entry may be null.
struct TOfflineServices {
    // After a command changed the project's data: redraw the arrangements that use it.
    void (*projektChanged)(ProjektInfo* project);
    // A new mono wave project of frames frames like the source (rate, bits, storage), with its
    // sub-samples; named fileName in folder. Null on failure.
    ProjektInfo* (*createSplitProjekt)(ProjektInfo* source, const char* folder, const char* fileName,
                                       int64_t frames, int ram);
    void (*closeProjekt)(ProjektInfo* project);
    // Stores the finished project (RAM save or wave header) and refreshes its caption. 1 or 0.
    int (*storeProjekt)(ProjektInfo* project);
    // The file dialog of an interactive split: 0 when cancelled.
    int (*askFileName)(UINT titleId, UINT filterId, char* path, size_t size);
    // 1 when bytes fit into the folder's drive (the check shows its own message).
    int (*checkDiskSpace)(const char* folder, int64_t bytes);
};
void SetOfflineServices(const TOfflineServices* services);
