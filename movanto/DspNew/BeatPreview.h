// The BPM tools' preview: the analysed range played with metronome clicks on the beats of the
// chosen tempo, phase and bar start. The GUI thread reads the music ahead, block by block on its
// 15 ms tick, into a ring of 16-bit frames; the audio engine's fill (preview kind 39, waveOut's
// refill thread or the DirectSound feeder) copies what is ready, scales it by the music gain and
// writes the clicks over it from the choices the BPM tools publish. The fill reads no sample
// memory, allocates nothing and takes no lock.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

struct PlayUnit;

namespace bpm {

constexpr int32_t kBeatPreviewKind = 39;
constexpr int32_t kClickFrames = 125;

// The two click tables (250 values each): sin(i x 2 pi / 44.1) and sin(i x 2 pi / 88.2).
const float* HighClickTable();
const float* LowClickTable();

// Readies the ring for [start, end) of the project's first track (16-bit, mono or stereo) and
// reads its first blocks; false for an unusable project or range.
bool PrepareBeatPreview(ProjektInfo* project, int32_t start, int32_t end);
// The GUI's tick: reads on while the ring has room. False once everything is read.
bool FeedBeatPreview();
// Starts the engine on kind 39 for the prepared range; false when it does not play.
bool StartBeatPreview(ProjektInfo* project, int32_t start, int32_t end, HWND window);
void StopBeatPreview();
bool IsBeatPreviewPlaying();
// Frames the fill has played since the start.
int32_t BeatPreviewPosition();
// The engine's fill routine of kind 39.
int32_t FillBeatPreview(PlayUnit* unit, char* buffer, int32_t bytes);
// Connects kind 39 to the engine (start-up).
void RegisterBeatPreview();

} // namespace bpm
