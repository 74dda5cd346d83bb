// The sound track of a video file as a WAVE file: read through the audio reader of the import
// module that reads the file's pictures, so that sound and pictures count from the same time zero.
#pragma once

#include <cstdint>

// Writes the file's sound as 16-bit PCM in the track's own channels at the rate (the movie's;
// 0 keeps the track's) into wavePath (the file appears only when complete). False when the file
// has no sound its module can read, or the WAVE file could not be written.
bool WriteVideoSoundWave(const char* videoPath, const char* wavePath, int32_t rate);
