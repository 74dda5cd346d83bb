// The object lists of project-family files: one "LIST"/"objs" per object, the fixed record
// "objc" (FileObject, 324 bytes) first, then the optional sub-chunks (effects, placeholder, tempo,
// MIDI settings, curves, side blocks, names, hint word, thumbnail frame names, link words,
// comment). Sub-chunks whose owners are not built here are kept with the object as read and
// written back unchanged, each at its place in the list.
#pragma once

#include "model/records/EffFlags.h"
#include "project/FileRecord.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <vector>

#define FILE_OBJECT_SIZE 324
#define FILE_EFFECTS_SIZE 236
#define FILE_EFFECT_ARRAY_SIZE 476
#define FILE_EFFECT_FLAGS_SIZE 20
#define FILE_OBJECT_TEMPO_SIZE 8
#define FILE_CURVE_HEADER_SIZE 48
#define FILE_CURVE_POINT_SIZE 32
#define FILE_SOURCE_NAME_MAX 259
#define FILE_PLACEHOLDER_INFO_SIZE 1576
#define FILE_MIDI_OBJECT_SIZE 124
#define FILE_OBJECT_HINT_SIZE 8
#define FILE_EFFECT_FLAGS_VERSION 8
// The longest comment taken from "ocom" (a comment is a short note; a huge size is a broken file).
#define FILE_COMMENT_MAX 65536

// SaveObjectInFile flags: each leaves one sub-chunk out.
#define SOF_NO_VFX 0x4u
#define SOF_NO_AUDIO_FX 0x8u
#define SOF_NO_CURVES 0x20u
#define SOF_NO_OEFF 0x40u
#define SOF_NO_OEFA 0x80u
#define SOF_NO_OEFC 0x100u
#define SOF_NO_TITLE 0x400u
#define SOF_NO_TITLE_TEXT 0x800u
#define SOF_NO_TEMPO 0x1000u
#define SOF_NO_DXGRAPH 0x4000u
#define SOF_NO_COLOUR_TABLE 0x8000u
#define SOF_NO_EXTRA_BLOCK 0x10000u
#define SOF_NO_HINT 0x40000u
#define SOF_LEGACY_OEFF 0x80000u
#define SOF_SOURCE_NAME 0x80000000u

// Sample kinds that carry stored video effects.
#define OBJ_KINDS_WITH_VIDEO_FX 0x12010u

// Object flags: never stored; exempt from the end-of-source check.
#define FO_FLAG_NOT_STORED 0x2000000u
#define FO_FLAG_WHOLE_LOOP 0x40u
#define FO_FLAG_NO_SOURCE_CHECK 0x1000000u

#define IDS_OBJECT_BEHIND_SOURCE 1501
#define IDS_PI_SI_NUMBERS 1598
#define IDS_BUTTON_CONTINUER 1633

// What object writers and readers need to know of the file: the header kind (15 in files of
// this version; older kinds select the legacy conversions), and the "phys" list of the file,
// whose indices the objects store as their source project. The arrangement gives the MIDI
// projects the objects may play.
struct ObjectFileContext {
    int32_t kind = 15;
    std::vector<ProjektInfo*>* physList = nullptr;
    ProjektInfo* arrangement = nullptr;
    const uint8_t* versionRecord = nullptr; // the writer's version record, when the file has a header
    // The "Factors"/"Flags3" setting as the reading of this file's objects takes it: read at the
    // first object, not again for each (-1: not read yet).
    mutable int64_t flags3Setting = -1;
};

// The oldest files knew some effects only as flag bits of the "oeff" words 0 (mix flags) and 2
// (third flags word): the effects of the set bits are switched on with their listed values; the
// word without those bits.
uint32_t TakeLegacyEffectBits(uint32_t word, int whichWord, CEffFlags& active, int32_t* values);
// The 18 mix words of an "oeff" record (six at 40, ten at 144, two at 228).
void ReadFileVideoWords(const CFileRecord& record, int32_t* words);

// The index of a sample among its project's samples, or -1 (with the internal error).
int32_t FindSampleInfoNum(const ProjektInfo* project, const SampleInfo* sample);

// The "oeff" record of the object (legacy: the version word 0 of the oldest files).
void BuildFileEffects(const PlayListEntry* object, bool legacy, CFileRecord& record);

// Fills the 324-byte record from the object: true, or false after message 1598 when the object's
// sample is not one of its project's (a null object leaves the defaults and answers false).
bool FillFileObject(CFileRecord& record, const PlayListEntry* object, int32_t trackIndex,
                    const ObjectFileContext* context);
// The record as a reader prepares it before the stored bytes are loaded over it.
void FillFileObjectDefaults(CFileRecord& record);

// Writes one "LIST"/"objs": 1, or 0 on any chunk error or short write.
int SaveObjectInFile(const ObjectFileContext* context, SampleInfo* track, PlayListEntry* object,
                     const char* fileName, HMMIO file, uint32_t flags);

// Where pasted objects go (object files): the position and the first track index of the paste.
struct ObjectInsertion {
    int64_t position = 0;
    int32_t currentTrackIndex = 0;
    int32_t firstTrackIndex = 0;
    uint32_t sourceFlags = 0; // bit 0x10: the source is kept (no "Annuler" removal)
};

// The placeholders of one file by their stored ids, so that objects naming the same id share one
// description. The map holds no references (the objects do).
struct PlaceholderIdMap {
    std::map<int32_t, PlaceholderInfo*> placeholders;
};

// "phoi": the 1576-byte record of a placeholder, and its reading side (a record with the
// defaults, min(size, 1576) bytes loaded over them).
void BuildFilePlaceholderInfo(const PlaceholderInfo* placeholder, CFileRecord& record);
void FillFilePlaceholderDefaults(CFileRecord& record);
// The object's placeholder from a "phoi" record: shared through the map when its id is known
// (a private copy without the shared bit when the stored flags lack it), else a new one entered in
// the map. An object that has a placeholder keeps it. false when memory is out.
bool ApplyFilePlaceholderInfo(PlayListEntry* object, const CFileRecord& record, PlaceholderIdMap* map);

// "omid": the MIDI settings of an object (its tempo word and MIDI channel table), and the reading
// side (record pre-filled from the object; the first of the two +1-coded tables reads as 255).
void BuildFileMidiObject(const PlayListEntry* object, CFileRecord& record);
bool ApplyFileMidiObject(PlayListEntry* object, const CFileRecord& record);

// What the reader of an object list works with: the open file, where the object goes and how
// its stored times and source are taken.
struct ObjectReadContext {
    const char* fileName = nullptr;
    HMMIO file = nullptr;
    SampleInfo* track = nullptr; // the track the object is inserted into, or null (not inserted)
    ProjektInfo* arrangement = nullptr;
    // Negative: the stored times stand; otherwise the object is moved to start there (with an
    // insertion, the insertion position is shifted by it).
    int64_t timeShift = -1;
    const ObjectFileContext* fileContext = nullptr;
    FOURCC headerKind = mmioFOURCC('S', 'V', 'I', 'P'); // 0 is logged as an invalid file id
    bool wholeSource = false;                           // the object covers its whole source from 0
    const ObjectInsertion* insertion = nullptr;         // pasted objects, or null
    PlaceholderIdMap* placeholders = nullptr;           // the file's map, or null (no sharing)
};

// Reads one "LIST"/"objs" (list: the descended list chunk) and inserts the object into the
// track: the object, or null (a short read, no source project, or the user dropped it).
PlayListEntry* ReadObjectEntry(const ObjectReadContext& read, const MMCKINFO* list);

// A new object from a loaded record with its source project, inserted sorted when a track is
// given: the object, or null.
PlayListEntry* CreateObjectFromFileObject(SampleInfo* track, const CFileRecord& fileObject,
                                          ProjektInfo* source, const ObjectFileContext* context);

// One fixed record as a whole chunk: 1 or 0.
int WriteRecordChunk(HMMIO file, FOURCC id, const CFileRecord& record, const char* fileName);

// The rubber curves of an object as sibling chunks "orul" + "orup"...: 1 or 0.
int WriteRubberCurveChunks(HMMIO file, const PlayListEntry* object, const char* fileName);
int WriteCurveListChunks(HMMIO file, const TCountedList* curves, const char* fileName);
// Reads one "orul" (a new curve appended to the list, *current set to it; a curve of no effect
// makes *current null so its points are skipped) or "orup" (a point appended to *current).
// object, when given, computes relative positions the file leaves unset. false on a short read.
bool ReadCurveChunk(HMMIO file, const MMCKINFO& chunk, TCountedList* curves, RubberCurve** current,
                    const PlayListEntry* object, const char* fileName);
