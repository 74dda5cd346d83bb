// The sound of a media file as a WAVE file at the movie's rate: a video's sound track read through
// the audio reader of the import module that reads the file's pictures, so that sound and pictures
// count from the same time zero; a sound file's (WAVE, MP3, Ogg Vorbis) through the reader of its
// kind.
#pragma once

#include <cstdint>

struct IWOXBasicAudioReader;

// Writes the sound the reader gives of the file (opened here, closed again; the caller keeps its
// reference) as 16-bit PCM in the file's own channels at the rate (0 keeps the file's) into
// wavePath (the file appears only when complete). A long sound shows the status line's bar and
// Escape stops it (SoundWriteProgress.h); the end is told there, naming the file. False when the
// reader gives no PCM of the file, the WAVE file could not be written, or the person stopped it.
bool WriteReaderSoundWave(IWOXBasicAudioReader* reader, const char* path, const char* wavePath, int32_t rate);

// The same for a video file, through the first import module that reads its sound.
bool WriteVideoSoundWave(const char* videoPath, const char* wavePath, int32_t rate);
