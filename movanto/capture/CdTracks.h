// Audio-CD tracks as media: a track file "TrackNN.cda" of a CD drive (a RIFF form "CDDA" with a
// "fmt " chunk) is recognised, its number and length read, and it is imported by copying the
// track from the disc into a WAV of the hard-disk folder, opened as a wave project.
#pragma once

#include <mmsystem.h>
#include <windows.h>

#include <cstdint>

struct ProjektInfo;

// 1 when the path ends in ".cda" and the file holds a "CDDA" form with a readable "fmt " chunk;
// a missing chunk shows message 1493, a short or oversized one message 1602.
int IsCdaTrackFile(HMMIO file, const char* path);
// The two characters before the last '.' read as a decimal number (up to the first other
// character); 1 without a '.' or with fewer than two characters before it.
int32_t GetCdaTrackNumber(const char* path);
// The track's length in milliseconds; 1 when the drive or the track cannot be read.
int32_t GetCdaTrackLengthForPath(const char* path);
// Copies the track into "<hard-disk folder>/TrackNN.WAV" (written under a passing name and
// renamed when whole) and opens it as a wave project; null with the copy's error code in *code
// (12 when the drive could not be read, 0 on success).
ProjektInfo* ImportCdTrack(const char* path, ProjektInfo* project, int32_t* code);
// Lets the project loader import track files through ImportCdTrack.
void ConnectCdTracks(bool connect);
