// The chunks of an arrangement's structure besides header and objects: the track list ("trks"
// with "trck" lists and the master "mtrc"), the named ranges ("brcs"/"brch"), the markers
// ("crss"/"crsr" with "mcin" and "hcin"), the placeholder list ("phol") and the embedded MIDI
// projects ("mpli"/"mprj" with "mphd" and "mevt").
#pragma once

#include "project/FileRecord.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#define FILE_TRACK_INFO_SIZE 420
#define FILE_TRACK_INFO_DECLARED 444
#define FILE_RANGE_INFO_SIZE 292
#define FILE_MARKER_INFO_SIZE 128
#define FILE_HCIN_SIZE 8
#define FILE_MIDI_HEADER_SIZE 296
#define FILE_MIDI_EVENT_SIZE 32
#define MIDI_ENGINE_EVENT_SIZE 48
// Legacy track chunks: an equaliser band, and two processing areas.
#define FILE_TEQ_BAND_SIZE 16
#define FILE_TECO_SIZE 28
#define FILE_TCMP_SIZE 116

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
                        ProjektInfo* arrangement, uint32_t readFlags, void* progressDialog,
                        PlaceholderIdMap* idMap, const ObjectFileContext* context = nullptr);
// The progress text of one track while reading ("%s: %s" / "%s: %ld").
void FormatTrackProgressText(const char* label, const SampleInfo* track, int32_t index, char* out,
                             size_t outSize);

// Ranges and markers.
int WriteRangeList(ProjektInfo* arrangement, const char* fileName, HMMIO file);
void BuildFileRangeInfo(const RangeListEntry* range, CFileRecord& record);
// A range read from "brch" into the next free slot (list order): the range, or null.
RangeListEntry* ReadRangeRecord(ProjektInfo* arrangement, const CFileRecord& record);
// The marker's number text as a decimal number (leading blanks and a sign allowed; 0 without
// digits; held within 32 bits).
int32_t MarkerNumberOf(const char* text);
int WriteMarkerList(ProjektInfo* arrangement, const char* fileName, HMMIO file);
void BuildFileMarkerInfo(const MarkerListEntry* marker, CFileRecord& record);
// A marker read from "crsr": the marker inserted into the arrangement, or null.
MarkerListEntry* ReadMarkerRecord(ProjektInfo* arrangement, const CFileRecord& record);
// Reads a whole "crss" list (file positioned inside parent), "mcin" kept as opaque bytes: 1 or 0.
// versionRecord: the writer's version record, for the conversion of old marker types.
int ReadMarkerList(ProjektInfo* arrangement, const char* fileName, HMMIO file, const MMCKINFO* parent,
                   const uint8_t* versionRecord = nullptr);
// Reads a whole "brcs" list: 1 or 0.
int ReadRangeList(ProjektInfo* arrangement, const char* fileName, HMMIO file, const MMCKINFO* parent);

// Placeholders: the arrangement's placeholder objects (pi_PlaceholderList), one "LIST"/"objs"
// each inside "LIST"/"phol", written like track objects; no list when there are none. 1 or 0.
int WritePlaceholderList(ProjektInfo* arrangement, const char* fileName, HMMIO file,
                         const ObjectFileContext* context = nullptr);
// Placeholder definitions from the ini file beside the arrangement (its path with ".ini"): the
// section named after an object gives "Description" (required), "Fit" (MATERIAL_TO_PLACE_HOLDER
// or PLACE_HOLDER_TO_MATERIAL, else no placeholder), "AspectRatio" (0.1..10, else logged and
// ignored) and "AUDIO". Each found definition replaces the object's placeholder; any change marks
// the arrangement and records an undo step. The number of objects changed.
#define PI2_PLACEHOLDERS_FROM_INI 0x200u
int32_t ApplyPlaceholderIni(ProjektInfo* arrangement);
// Reads every "LIST"/"objs" of a "phol" list (file positioned inside parent) into objects on no
// track, appended to pi_PlaceholderList; an object without its medium is left out. context: the
// file's object context (null: the media found by their list index). 1, or 0 for a broken list.
int ReadPlaceholderList(const char* fileName, HMMIO file, const MMCKINFO* parent, ProjektInfo* arrangement,
                        const ObjectFileContext* context, PlaceholderIdMap* idMap);

// MIDI projects. The list stores each project's number as NumberMidiProjekts gave it.
int WriteMidiProjectList(ProjektInfo* arrangement, const char* fileName, HMMIO file, int32_t hint);
int WriteMidiChunks(ProjektInfo* midiProject, const char* fileName, HMMIO file);
// Reads one "mprj" (file positioned inside parent) into a new MIDI project of the arrangement.
int ReadMidiChunks(ProjektInfo* arrangement, HMMIO file, const MMCKINFO* parent, const char* fileName);

// The programme-guide event of a recording: eleven texts and six date and time words.
#define EPG_TEXT_COUNT 11
#define EPG_TEXT_MAX 4000
#define FILE_EPG_DATE_SIZE 24
struct EpgEventInfo {
    std::string eei_Texts[EPG_TEXT_COUNT]; // in the order of their chunks "EITI" .. "EICH"
    int32_t eei_DateTime[6] = {};
};
// The commercial-detection analysis of a recording: four words, a list of value pairs and a list
// of values under two keys.
#define FILE_FAIO_SIZE 16
#define FILE_FAFC_SIZE 8
#define FILE_FABF_SIZE 12
struct FrameAnalysisKeyed {
    int32_t key[2];
    int32_t value;
};
struct FrameAnalysisBlock {
    int32_t fab_Words[4] = {};
    std::vector<std::pair<int32_t, int32_t>> fab_Pairs;
    std::vector<FrameAnalysisKeyed> fab_Keyed;
    // The element of the two keys, made when missing.
    FrameAnalysisKeyed& FindOrCreate(int32_t key1, int32_t key2);
};

// "fran": "faio" (words 2, 3, 4, then 1), one "fafc" per pair, one "fabf" per keyed value. 1 or 0.
int WriteFrameAnalysisList(const FrameAnalysisBlock* block, const char* fileName, HMMIO file);
// Reads a "fran" list (file positioned inside parent) into the block: 1, or 0 when a read fell
// short (what was read stays).
int ReadFrameAnalysisList(FrameAnalysisBlock* block, const char* fileName, HMMIO file,
                          const MMCKINFO* parent);
// "epgi": the non-empty texts, each zero-terminated, then "eidt". 1 or 0.
int WriteEpgInfoChunk(const EpgEventInfo* event, const char* fileName, HMMIO file);
// Finds the "epgi" list at the top of the file's "KVOR" form and reads it: 1 when read, 0 when
// there is none, a text is larger than 4000 bytes or a read falls short.
int ReadEpgInfoChunk(EpgEventInfo* event, const char* fileName, HMMIO file);

// Video-description files: "mcso", the checksum of the media file, and "mcao", that of the
// second file when one is given and differs in name (without case). S_OK or E_FAIL.
HRESULT WriteMcsoMcaoChunks(HMMIO file, const char* mediaFileName, const char* secondFileName);
