// CVideoEffects: a detached copy of all video effects of one object (switches, values, curves,
// fades, preprocessing, stretch factors, mix effect), its stored form "LIST"/"vdfx" ("vdsi"
// plus the curves), the readers of the older object chunks, and the link ids of objects that
// share their effects.
#pragma once

#include "model/records/CountedList.h"
#include "model/records/EffFlags.h"
#include "model/PlayListEntry.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#define FILE_VDSI_SIZE 628
#define VIDEO_MIX_WORDS 18

// Options word.
#define FLAG_APPLY_ALL 0x1u
#define FLAG_ATCR_WORD5_ZERO 0x2u
#define FLAG_RESET_EXISTING_OVERLAYS 0x4u
#define FLAG_CURVES_IN_OBJECT_TIME 0x10u

// Mix flags: the record has a mix effect when one of these is set (flags 3: 0x3000).
#define VFX_MIX_EFFECT_BITS 0x66007C00u
#define VFX_MIX_EFFECT_BITS3 0x3000u
#define VFX_NO_MIX_EFFECT 0x4000000u

// The size of the video monitor the oldest files gave positions against: the main screen.
struct VideoMonitorSize {
    int32_t width;
    int32_t height;
};
VideoMonitorSize GetVideoMonitorSize();
// The legacy position of an "oeff" record (x, y, width, height in per mille of the monitor at
// offsets 12..24, -1 not set) as the position and size effects 9, 10, 6 and 7, each switched on.
// Nothing is converted against a monitor without size.
void ConvertLegacyPosition(const CFileRecord& fileEffects, VideoMonitorSize monitor, CEffFlags& active,
                           int32_t* values);
// The values of an "oeff" record that every reader takes alike: effects the record does not
// store cleared, the legacy position converted against the main screen, the four crop values.
void TakeStoredEffectValues(const CFileRecord& fileEffects, CEffFlags& active, int32_t* values);

// The conversions of stored values ("oefa"): with bit 2 of value 75 and effect 76 off, effect 12
// moves to 76; files of kinds 1, 2, 4, 8 and 9 stored the values of 8, 9 and 10 ten times finer.
// Without a context only the move is made (logged).
void ConvertLegacyEffectValues(int32_t* values, CEffFlags& active, int32_t contextKind, bool haveContext);

class CVideoEffects {
public:
    CVideoEffects();
    // From an object; options bit 0x10 is taken, bit 0x10000000 suppresses "no mix effect".
    CVideoEffects(const PlayListEntry* object, uint32_t options);
    CVideoEffects(const CVideoEffects& other);
    CVideoEffects& operator=(const CVideoEffects& other);
    ~CVideoEffects();

    bool SFXCheckActive(int32_t effect) const;
    bool SFXSetActive(int32_t effect);
    bool SFXSetPassive(int32_t effect);
    bool RFXCheckActive(int32_t effect) const;
    bool RFXSetPassive(int32_t effect); // never clears effect 109
    bool HasMixEffect() const;

    // The older object form "oeff" (null: unchanged): flags with their legacy bits, mix words,
    // time-stretch factor, options, active set, preprocessing word, legacy position and crop.
    void ReadFileEffects(const CFileRecord* fileEffects, int32_t contextKind);
    // The older object forms: "oefa" values and "oefc" switches (null: logged, unchanged).
    void ReadFileEffectArray(const int32_t* values, int32_t contextKind, bool haveContext);
    void ReadFileEffectFlags(const CFileRecord* flags);
    // The effect parts of "objc": effect word, fades, rubber set, span and time factor.
    void ReadFileObject(const CFileRecord* fileObject, int32_t contextKind);

    // Replaces all video effects of the object by the record.
    void SetPLEVideoEffects(PlayListEntry* object, bool log) const;
    // Adds the record's switched-on effects, curves and mix effect to the object (never 84).
    void AddToPLEVideoEffects(PlayListEntry* object) const;
    // Changes in the object only what still equals the old record, to the record's state
    // (effects, effect word, grey scale, font smoothing, rotation, deinterlace, crop, fades,
    // curves active in both).
    static void ApplyChangedVideoEffects(PlayListEntry* object, const CVideoEffects& now,
                                         const CVideoEffects& old);
    // 1 when a size or position effect (6..10) is on, as a static effect or as a curve.
    int HasGeometryEffect() const;
    // Removes the curves whose effect is not in the rubber set.
    void DropInactiveCurves();

    // The named effects of effect presets: switches off what the names name (display texts of
    // grey scale, font smoothing, deinterlace, play speed, resample, fades, "dynamique" curves and
    // the effects' own names).
    void RemoveEffectsByName(const std::vector<std::string>& names);
    // The names of what the record holds, joined by the separator.
    std::string GetEffectsDescription(const char* separator) const;
    // The record as the trace log shows it, and writing it there.
    std::string DescribeForLog() const;
    void LogVideoEffects() const;

    // "LIST"/"vdfx": 1 or 0. Reading: list is the descended "vdfx" list; 1, or 0 on a short read.
    int Write(HMMIO file, const char* fileName) const;
    int Read(HMMIO file, const MMCKINFO* list, const char* fileName);

    uint32_t m_MixFlags = 0;
    uint32_t m_Flags2 = 0;
    uint32_t m_Flags3 = 0;
    CEffFlags m_Active;
    int32_t m_EffectWord = 0;
    uint32_t m_Preprocessing = 0;
    int32_t m_Values[PLE_FX_COUNT] = {};
    int32_t m_FadeIn = -1;
    int32_t m_FadeOut = -1;
    CEffFlags m_RubberActive;
    int32_t m_PendingCurve = -1;
    TCountedList m_Curves;
    int32_t m_StartSample = -1;
    int32_t m_EndSample = -1;
    float m_TimeFactor = 1.0f;
    float m_TimeStretch = 1.0f;
    float m_Resample = 1.0f;
    int32_t m_MixWords[VIDEO_MIX_WORDS];
    uint32_t m_Options = 0;

private:
    void CopyFrom(const CVideoEffects& other);
};

// Logs the video effects of an object.
void LogObjectVideoEffects(const PlayListEntry* object);

// The 628-byte "vdsi" record of a stored set and its reading side.
void BuildVdsiRecord(const CVideoEffects& effects, CFileRecord& record);
void ApplyVdsiRecord(CVideoEffects& effects, const CFileRecord& record);

// Link ids of objects that share their effects. NewLinkId: the first id, counting up from the
// time in seconds since 1970 and wrapping round to 1 past 2147483647, that no object of any open
// arrangement uses; 0 only when every id is taken.
int32_t NewLinkId();
// The same over a given set of used ids (tests; the clock value is the starting point).
int32_t NewLinkIdFrom(int64_t start, const std::vector<int32_t>& used);
// The same over a table of ids and how many objects use each (an id counted 0 is free).
int32_t NewLinkIdFrom(int64_t start, const std::unordered_map<int32_t, int32_t>& uses);
// Gives every object a fresh id (NewLinkId) and the master mark to the master alone (the first
// object when master is null or not among them): the id, or 0 when none is free (nothing changed).
int32_t AssignNewLinkId(const std::vector<PlayListEntry*>& objects, PlayListEntry* master);
// Replaces the id by a fresh one on every object of every open arrangement that carries it: the
// new id, or 0 when no object carries it or no id is free (nothing changed).
int32_t RenumberLinkId(int32_t id);
// Every object of the arrangement that carries the id, in track and object order.
std::vector<PlayListEntry*> CollectLinkedObjects(ProjektInfo* arrangement, int32_t id);
