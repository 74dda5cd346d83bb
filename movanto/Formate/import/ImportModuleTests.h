// The tests by which the internal import modules recognise the simple formats that the media
// import can tell apart itself: effect and title files by name, standard MIDI files by their
// header, pictures through the picture files, media that the DirectShow media reading opens, and
// audio that an audio reader opens.
#pragma once

#include <windows.h>

#include <cstdint>

BOOL IsVideoEffectPlugInImportFile(HMMIO file, const char* path); // a ".VXX" library exporting "xEffect"
BOOL IsM3DImportFile(HMMIO file, const char* path);               // ".M3D", ".S3D"
BOOL IsT3DImportFile(HMMIO file, const char* path);               // ".T3D"
BOOL IsTitleImportFile(HMMIO file, const char* path);             // ".ttl", ".rtf"
BOOL IsTitlePresetImportFile(HMMIO file, const char* path);       // ".tpt", ".tfx"
BOOL IsMidiImportFile(HMMIO file, const char* path);              // "MThd" at the start
BOOL IsCdaImportFile(HMMIO file, const char* path);               // ".cda"
BOOL IsPictureImportFile(HMMIO file, const char* path);           // a picture kind the picture files know
BOOL IsMultiAudioImportFile(HMMIO file, const char* path);        // an audio reader opens it
int32_t OggImportTypeOfFile(HMMIO file, const char* path);        // 124 for a ".OGG" name
BOOL IsAiffImportFile(const char* path);                          // ".aif", ".aiff"
BOOL IsDirectShowImportFile(const char* path);                    // the media reading finds a stream
