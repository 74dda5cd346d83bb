// The chunks of an arrangement's structure besides header and objects: the track list ("trks"
// with "trck" lists and the master "mtrc"), the named ranges ("brcs"/"brch"), the markers
// ("crss"/"crsr" with "mcin" and "hcin"), the placeholder list ("phol") and the embedded MIDI
// projects ("mpli"/"mprj" with "mphd" and "mevt").
#pragma once

#include "project/FileRecord.h"

#include <windows.h>

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct MarkerListEntry;
struct RangeListEntry;
struct ObjectFileContext;

#define FILE_TRACK_INFO_SIZE 420
#define FILE_TRACK_INFO_DECLARED 444
#define FILE_RANGE_INFO_SIZE 292
#define FILE_MARKER_INFO_SIZE 128
#define FILE_HCIN_SIZE 8
#define FILE_MIDI_HEADER_SIZE 296
#define FILE_MIDI_EVENT_SIZE 32
#define MIDI_ENGINE_EVENT_SIZE 48

// Reader flag: only the processing part of "trci" is taken (sub-project channels).
#define TRACK_READ_PROCESSING_ONLY 0x400u

// Track list: one "trck" per track, then "mtrc" for the master track.
int WriteTrackList(ProjektInfo* arrangement, const char* fileName, HMMIO file, uint32_t flags,
                   const ObjectFileContext* context = nullptr);
// "trci", a kept "tdrx" and (unless structure only) the object lists of one track. context: the
// media list the objects refer to (null: none).
int WriteTrackInfoChunks(ProjektInfo* arrangement, SampleInfo* track, const char* fileName, HMMIO file,
                         uint32_t flags, const ObjectFileContext* context = nullptr);
// The record "trci" of a track as written, and its reading side (min(size, 420) bytes already
// loaded into a record whose pan field was pre-set with PresetTrackInfoPan).
void BuildFileTrackInfo(const ProjektInfo* arrangement, const SampleInfo* track, CFileRecord& record);
void PresetTrackInfoPan(const SampleInfo* track, CFileRecord& record);
// The index under which a track's kept records are found: its place in the track list, -1 for
// the master track.
int32_t TrackKeyIndex(const ProjektInfo* arrangement, const SampleInfo* track);
void ApplyFileTrackInfo(ProjektInfo* arrangement, SampleInfo* track, const CFileRecord& record,
                        uint32_t readFlags);
// Reads all sub-chunks of one "trck" or "mtrc" list (file positioned inside parent): 1, or 0
// after a failed read. Object lists go to the object reader.
int ReadTrackInfoChunks(const char* fileName, HMMIO file, const MMCKINFO* parent, SampleInfo* track,
                        ProjektInfo* arrangement, uint32_t readFlags, void* progressDialog, void* idMap,
                        const ObjectFileContext* context = nullptr);
// The progress text of one track while reading ("%s: %s" / "%s: %ld").
void FormatTrackProgressText(const char* label, const SampleInfo* track, int32_t index, char* out,
                             size_t outSize);

// Ranges and markers.
int WriteRangeList(ProjektInfo* arrangement, const char* fileName, HMMIO file);
void BuildFileRangeInfo(const RangeListEntry* range, CFileRecord& record);
// A range read from "brch" into the next free slot (list order): the range, or null.
RangeListEntry* ReadRangeRecord(ProjektInfo* arrangement, const CFileRecord& record);
int WriteMarkerList(ProjektInfo* arrangement, const char* fileName, HMMIO file);
void BuildFileMarkerInfo(const MarkerListEntry* marker, CFileRecord& record);
// A marker read from "crsr": the marker inserted into the arrangement, or null.
MarkerListEntry* ReadMarkerRecord(ProjektInfo* arrangement, const CFileRecord& record);
// Reads a whole "crss" list (file positioned inside parent), "mcin" kept as opaque bytes: 1 or 0.
int ReadMarkerList(ProjektInfo* arrangement, const char* fileName, HMMIO file, const MMCKINFO* parent);
// Reads a whole "brcs" list: 1 or 0.
int ReadRangeList(ProjektInfo* arrangement, const char* fileName, HMMIO file, const MMCKINFO* parent);

// Placeholders: a "phol" list when the arrangement has placeholder objects (kept as read).
int WritePlaceholderList(ProjektInfo* arrangement, const char* fileName, HMMIO file);
int ReadPlaceholderList(const char* fileName, HMMIO file, const MMCKINFO* parent, ProjektInfo* arrangement,
                        void* context, void* idMap);

// MIDI projects.
int WriteMidiProjectList(ProjektInfo* arrangement, const char* fileName, HMMIO file, int32_t hint);
int WriteMidiChunks(ProjektInfo* midiProject, const char* fileName, HMMIO file);
// Reads one "mprj" (file positioned inside parent) into a new MIDI project of the arrangement.
int ReadMidiChunks(ProjektInfo* arrangement, HMMIO file, const MMCKINFO* parent, const char* fileName);

// Video-description files: "mcso", the checksum of the media file, and "mcao", that of the
// second file when one is given and differs in name (without case). S_OK or E_FAIL.
HRESULT WriteMcsoMcaoChunks(HMMIO file, const char* mediaFileName, const char* secondFileName);
