// Objects of files written by older releases: the writer's version record, its comparison with
// the releases whose meanings changed, and the conversion that brings an object read from such a
// file to today's meaning of its effect parameters, step by step, each step gated by the writer's
// release and the object record's format version. Also the renumbering of old marker types, the
// default-value lookup over the single-effect table and the plug-in classes whose automation
// curves older objects kept under parameters of their own.
#pragma once

#include "model/Forward.h"

#include "com/guid.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The writing program's fixed version information, laid out as the version resource's block.
struct FixedVersionBlock {
    uint32_t signature;
    uint32_t structVersion;
    uint32_t fileVersionMS; // first (high half) and second number
    uint32_t fileVersionLS; // third and fourth
    uint32_t productVersionMS;
    uint32_t productVersionLS;
    uint32_t fileFlagsMask;
    uint32_t fileFlags;
    uint32_t fileOS;
    uint32_t fileType;
    uint32_t fileSubtype;
    uint32_t fileDateMS;
    uint32_t fileDateLS;
};
static_assert(sizeof(FixedVersionBlock) == 52);

// The version record of a project file's writer (56 bytes as stored).
struct FileVersionRecord {
    int32_t productLine; // 0: unknown
    FixedVersionBlock version;
};
static_assert(sizeof(FileVersionRecord) == 56);

// A record of line `line` whose file and product versions are a.b.c.d.
FileVersionRecord MakeFileVersionRecord(int32_t line, int a, int b, int c, int d);

// Object format version of a record that carries none.
#define OBJECT_FORMAT_CURRENT 8

// ConvertLoadedObject's flags.
#define CONVERT_FORCE_RESIZE_POS 0x1u
#define CONVERT_ADD_NEUTRAL_CURVES 0x2u

// ple_Flags2: the object came from a format older than version 5.
#define PLE2_OLD_FORMAT_OBJECT 0x8000000u

// Negative when the file was written by a release older than line/a.b.c.d, 0 or positive
// otherwise (0 also when nothing can be said: no record, unknown line, no such milestone).
int64_t CompareFileVersion(const FileVersionRecord* record, int32_t line, int a, int b, int c, int d);

// The milestone rows: line and version numbers.
struct VersionMilestone {
    int32_t line;
    int a, b, c, d;
};
int32_t GetVersionMilestoneCount();
const VersionMilestone& GetVersionMilestone(int32_t row);

// The steps of the conversion (bit n-1: step n), as the versions and the object's kind gate them.
#define OLDSTEP_PRE142_PICTURES 0x1u
#define OLDSTEP_TITLE_TEXT_SIZE 0x2u
#define OLDSTEP_JAN06_TITLES 0x4u
#define OLDSTEP_TITLE_CURVES 0x8u
#define OLDSTEP_OLD_FORMAT_MARK 0x10u
#define OLDSTEP_ROTATED_PICTURES 0x20u
#define OLDSTEP_FORMAT_5 0x40u // size and position, defaults, resets, 30 to 36
#define OLDSTEP_PLUGIN_CURVES 0x80u
#define OLDSTEP_ZOOM_TO_SIZE 0x100u
#define OLDSTEP_NEUTRAL_CURVES 0x200u
uint32_t GetConversionSteps(const PlayListEntry* object, int32_t formatVersion,
                            const FileVersionRecord* record, uint32_t flags);

// The conversion sequence; nothing happens without object or record. Returns the steps taken.
uint32_t ConvertLoadedObject(PlayListEntry* object, ProjektInfo* arrangement, SampleInfo* track,
                             int32_t formatVersion, const FileVersionRecord* record, uint32_t flags);

// The two effect flag words of an object's stored effect record, as the loader read them.
struct StoredEffectFlags {
    uint32_t flags;  // first word (ple_PictureFlags)
    uint32_t flags3; // third word (ple_PictureFlags3)
};
// The loader's entry after one object record: the conversion (flags 3 with an effect template,
// else 0), the clean-up of mix bits the template brought, and the reset of loop points that
// releases before 14.2 stored with other meanings (unless the object keeps its loop).
uint32_t ConvertReadObject(PlayListEntry* object, ProjektInfo* arrangement, SampleInfo* track,
                           const StoredEffectFlags* stored, int32_t formatVersion, const void* effectTemplate,
                           const FileVersionRecord* record);

// Marker types of the releases that numbered them otherwise (15 with product 4.0.0, 14 with
// 4.0.0 or 4.0.1): 3 becomes 16, a type above 3 one less. True when the type was renumbered.
bool RenumberMarkerType(MarkerListEntry* marker, const FileVersionRecord* record);
int32_t RenumberedMarkerType(int32_t type, const FileVersionRecord* record);

// The single-effect table's default of a parameter, or the fallback (traced) when it has none.
int32_t SFXGetDefaultValue(int32_t parameter, int32_t fallback);
int32_t SFXGetDefaultValue(int32_t parameter);

// The parameter older objects used for a video plug-in's automation curve; -1 for another class.
int32_t GetEffectIdOfPluginClsid(REFGUID classId);
