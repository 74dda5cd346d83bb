/*
 * Recognises files for the rows of the import module table, either by the extension in the path,
 * by the first bytes of the open file, or by asking a reader or DirectShow. The signatures match
 * the function pointers of ImportFileTests, so tests that go by name ignore the file handle. Two
 * atomic pointers, set from outside, let other layers replace or supply some of the decisions.
 */
#include "Formate/import/ImportModuleTests.h"

#include "Formate/import/AudioReader.h"
#include "Formate/import/audi_OGG.h"
#include "Formate/import/audr_mp3.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "frames/PictureFiles.h"

#include "dshow/MediaProbe.h"

#include <atomic>
#include <cstring>

namespace {

bool HasAny(const char* path, std::initializer_list<const char*> extensions) {
    if (!path)
        return false;
    for (const char* e : extensions)
        if (HasExtension(path, e))
            return true;
    return false;
}

// Only the pointer is kept, so the table must outlive its registration.
std::atomic<const VideoEffectFileHooks*> g_effectTests{nullptr};

} // namespace

void SetVideoEffectFileHooks(const VideoEffectFileHooks* tests) {
    NoteServiceSeam("SetVideoEffectFileHooks", tests != nullptr);
    g_effectTests.store(tests);
    NoteServiceTableSource("SetVideoEffectFileHooks", [] { return g_effectTests.load(); });
}

BOOL IsVideoEffectPlugInImportFile(HMMIO, const char* path) {
    const VideoEffectFileHooks* t = g_effectTests.load();
    return path && t && t->isPlugin && t->isPlugin(path) ? TRUE : FALSE;
}

// A registered hook decides alone: a .M3D file it refuses is not accepted by extension afterwards.
BOOL IsM3DImportFile(HMMIO, const char* path) {
    const VideoEffectFileHooks* t = g_effectTests.load();
    if (t && t->is3DOrSeries)
        return path && t->is3DOrSeries(path) ? TRUE : FALSE;
    return HasAny(path, {".M3D", ".S3D"});
}
BOOL IsT3DImportFile(HMMIO, const char* path) {
    const VideoEffectFileHooks* t = g_effectTests.load();
    if (t && t->isUsable3D)
        return path && t->isUsable3D(path) ? TRUE : FALSE;
    return HasAny(path, {".T3D"});
}
BOOL IsTitleImportFile(HMMIO, const char* path) {
    return HasAny(path, {".ttl", ".rtf"});
}
BOOL IsTitlePresetImportFile(HMMIO, const char* path) {
    return HasAny(path, {".tpt", ".tfx"});
}
BOOL IsCdaImportFile(HMMIO, const char* path) {
    return HasAny(path, {".cda"});
}
BOOL IsAiffImportFile(const char* path) {
    return HasAny(path, {".aif", ".aiff"});
}

namespace {
std::atomic<MidiHeaderProbe> g_midiProbe{nullptr};
} // namespace

// Null brings back the plain signature comparison in IsMidiImportFile.
void SetMidiHeaderProbe(MidiHeaderProbe probe) {
    g_midiProbe = probe;
}

BOOL IsMidiImportFile(HMMIO file, const char*) {
    char head[12] = {};
    // The handle's position is not assumed to be at the start, so it is rewound first.
    if (!file || mmioSeek(file, 0, SEEK_SET) != 0)
        return FALSE;
    const LONG got = mmioRead(file, head, sizeof head);
    // Also catches a failed read (-1), which would become a huge size in the cast below. A probe
    // therefore gets 4 to 12 bytes.
    if (got < 4)
        return FALSE;
    if (const MidiHeaderProbe probe = g_midiProbe.load())
        return probe(head, size_t(got)) ? TRUE : FALSE;
    return std::memcmp(head, "MThd", 4) == 0 ? TRUE : FALSE;
}

BOOL IsPictureImportFile(HMMIO file, const char* path) {
    if (!file || mmioSeek(file, 0, SEEK_SET) != 0)
        return FALSE;
    return IsPictureFileKindKnown(file, path) ? TRUE : FALSE;
}

// The extension only selects the reader; the reader's own check of the file decides. S_FALSE
// counts as a refusal, and the reader is released either way.
BOOL IsMultiAudioImportFile(HMMIO, const char* path) {
    IWOXBasicAudioReader* reader = nullptr;
    if (HasAny(path, {".MP3", ".MPG", ".MPA", ".M1A", ".M2A"}))
        reader = CreateMP3Reader();
    else if (HasAny(path, {".WAV"}))
        reader = CreateACMReader();
    if (!reader)
        return FALSE;
    const bool opens = reader->CheckAudioFile(path) == S_OK;
    reader->Release();
    return opens ? TRUE : FALSE;
}

// Returns an import type, not a BOOL; 0 means not recognised.
int32_t OggImportTypeOfFile(HMMIO, const char* path) {
    return path ? IsOggFileName(0, path) : 0;
}

BOOL IsDirectShowImportFile(const char* path) {
    dshow::MediaProbe probe;
    if (!path || !dshow::ProbeMediaFile(path, &probe))
        return FALSE;
    // One kind of stream is enough, so audio-only files pass.
    return probe.hasVideo || probe.hasAudio ? TRUE : FALSE;
}
