// The arithmetic and texts of the audio cleaning dialog and its pages that do not need a window:
// the equaliser's linked drag, the stereo page's balance, the position slider's mapping, the band
// labels, typed numbers, the object name's tool tip and the noise print's settings file.
#pragma once

#include "AudioEffects/IAudioEffect.h"

#include <cstdint>
#include <string>

struct SampleInfo;

namespace audiocleaning {

constexpr int kBands = 10;
constexpr int kSliderSteps = 240; // the effects' slider scale

// The equaliser's linked drag: the band dragged, and the three positions around it when the drag
// began (0 for a band outside 0 to 9).
struct LinkedDrag {
    int band = -1;
    int start[3] = {0, 0, 0};
};
// Band i moved to position a with the link on: the new positions of the bands it moves (the
// others stay as they are in `positions`). A drag of another band starts afresh.
void DragLinkedBand(LinkedDrag& drag, int band, int a, int positions[kBands]);

// The stereo page's balance slider (0 to 100) from the left and right levels (parameters 27 and
// 30); levels above their maxima and the one that must be 0 are mended in place.
int BalanceFromLevels(float* left, float* right, float leftMaximum, float rightMaximum);
// The levels of a balance position.
void LevelsFromBalance(int position, float* left, float* right);

// The play position of the position slider's value v on [minimum, maximum], over s to e, half
// up; -1 without an object.
int64_t SliderToPosition(long v, long minimum, long maximum, int64_t s, int64_t e, bool hasObject);

// The band label: "%dK" from 1000 Hz on, "%d" below.
std::string BandLabel(float hertz);
// The slider position of a typed band value: truncated to the 1/240 grid of the range.
int TypedBandPosition(double value, double minimum, double maximum);
// A typed number: its leading number ("7x" is 7), 0 for text without one.
double ParseNumber(const char* text);
// The tool tip of the object name: "..." after a name of 29 characters or more.
std::string ObjectNameTip(const char* name);

// The noise print's settings file: the print's name, without folder parts and characters a file
// name may not hold, with ".nsa", in the folder. Empty for a name left empty.
std::string NoiseSettingsPath(const std::string& folder, const char* printName);
// The noise-print folder with a final separator: the setting "NoisePrintSamplesDirectory" of
// "Paths", by default "NoisePrintSamples" in the per-user data folder (made when missing).
std::string NoisePrintFolder();

enum class NoiseSettingsResult { Written, NoEffect, NotDenoiser, NoName, WriteFailed };
// The denoiser's settings in [NoiseSampleAdditions] of its print's ".nsa" in the folder.
NoiseSettingsResult StoreNoiseSettings(IAudioEffect* denoiser, const std::string& folder,
                                       std::string* pathOut);
// The same into the given ".nsa" file.
NoiseSettingsResult StoreNoiseSettingsAt(IAudioEffect* denoiser, const std::string& path);

// The stored print `name` of the folder into the denoiser: its ".WAV" learned as the noise print,
// its ".nsa" settings applied (a missing file or key leaves the denoiser's). False when there is no
// such print or it cannot be read.
bool LoadStoredNoisePrint(IAudioEffect* denoiser, const std::string& folder, const std::string& name);

// A stored noise print: frames start to start + frames - 1 of the sample (mono or interleaved
// stereo) as a 16-bit wave file of its channels and rate. False when nothing could be read or the
// file not written (no file is left then).
bool WriteNoisePrintWave(SampleInfo* sample, int64_t start, int64_t frames, const std::string& path);

// The effects of the cleaning chain.
enum : int32_t {
    kDeclipper = 193,
    kDenoiser = 350,
    kDehisser = 201,
    kEqualiser = 101,
    kCompressor = 80,
    kStereo = 235,
    kDenoiserContainer1 = 203,
    kDenoiserContainer2 = 353,
};
bool IsDenoiserType(int32_t type);

} // namespace audiocleaning
