// Plays audio-CD tracks on the drive itself through the media control interface: a track path
// is "<drive root>/TrackNN.cda", where a CD image's root is the image file's own path. The device
// is opened for each command; the drive plays on after it is closed.
#pragma once

#include <string>

namespace MCI {
// Plays the track (null or empty: the last played one); the playing flag afterwards.
bool Play(const char* trackPath);
// Stops what plays; true when nothing plays afterwards.
bool Stop();
bool IsPlaying();
} // namespace MCI

// Stops when this track plays (names compared without case), else plays it; the playing flag.
bool ToggleCdTrackPlay(const char* trackPath);

// The drive (device node or image file) of the drive table whose root holds the path; empty
// when none does.
std::string CdDeviceOfTrackPath(const char* trackPath);
