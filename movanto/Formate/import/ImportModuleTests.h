// The tests by which the internal import modules recognise the simple formats that the media
// import can tell apart itself: effect and title files by name, standard MIDI files by their
// header, pictures through the picture files, media that the DirectShow media reading opens, and
// audio that an audio reader opens.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The plug-in host's recognisers of video-effect plug-ins (type 104), 3D and series files (206) and
// usable 3D transitions (207). Until the host registers them no file is a plug-in, and only the
// names decide 206 and 207.
struct VideoEffectFileHooks {
    bool (*isPlugin)(const char* path);
    bool (*is3DOrSeries)(const char* path);
    bool (*isUsable3D)(const char* path);
};
void SetVideoEffectFileHooks(const VideoEffectFileHooks* tests);
BOOL IsVideoEffectPlugInImportFile(HMMIO file, const char* path); // the host's test; FALSE without it
BOOL IsM3DImportFile(HMMIO file, const char* path);               // ".M3D", ".S3D"
BOOL IsT3DImportFile(HMMIO file, const char* path);               // ".T3D"
BOOL IsTitleImportFile(HMMIO file, const char* path);             // ".ttl", ".rtf"
BOOL IsTitlePresetImportFile(HMMIO file, const char* path);       // ".tpt", ".tfx"
// The MIDI engine's probe of a file's first bytes (a standard MIDI file or an RMID form); until
// one is registered the file must begin with "MThd".
typedef bool (*MidiHeaderProbe)(const void* bytes, size_t size);
void SetMidiHeaderProbe(MidiHeaderProbe probe);
BOOL IsMidiImportFile(HMMIO file, const char* path);       // the probe, on up to 12 bytes
BOOL IsCdaImportFile(HMMIO file, const char* path);        // ".cda"
BOOL IsPictureImportFile(HMMIO file, const char* path);    // a picture kind the picture files know
BOOL IsMultiAudioImportFile(HMMIO file, const char* path); // an audio reader opens it
int32_t OggImportTypeOfFile(HMMIO file, const char* path); // 124 for a ".OGG" name
BOOL IsAiffImportFile(const char* path);                   // ".aif", ".aiff"
BOOL IsDirectShowImportFile(const char* path);             // the media reading finds a stream
