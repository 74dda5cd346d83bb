/*
 * Brings objects and markers read from older project files to the form the program works with.
 * What has to be done follows from two things, the format number v and the version record of the
 * program that wrote the file: GetConversionSteps turns them into a bit mask, and
 * ConvertLoadedObject runs the chosen steps in a fixed order, because some steps overwrite what
 * others clear. ConvertReadObject wraps this and adds the effect-template and loop corrections.
 * Versions of different product lines are compared through an ordered milestone table. Default
 * values of effect parameters come from a table built on first use, which the conversion and
 * SFXGetDefaultValue share.
 */
#include "objects/OldFileConversion.h"

#include "core/Logger.h"
#include "frames/SingleEffects.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberRecords.h"
#include "model/records/SampleInfo.h"
#include "objects/SizePositionConversion.h"
#include "objects/SizePositionEncodings.h"
#include "objects/SizePositionGeometry.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr const char* kUnit = "bwds_compat";

// The order of the rows carries the meaning, not the line numbers: CompareFileVersion looks up the
// asked version and then searches downwards for the writer's line. Moving or inserting a row can
// change how files of other lines are judged.
constexpr std::array<VersionMilestone, 14> kMilestones = {{
    {14, 2, 0, 0, 0},
    {15, 2, 5, 0, 0},
    {16, 3, 0, 0, 0},
    {17, 9, 0, 0, 0},
    {17, 9, 0, 1, 0},
    {16, 3, 5, 0, 0},
    {19, 1, 0, 0, 0},
    {18, 2, 0, 0, 0},
    {14, 3, 5, 0, 0},
    {15, 3, 5, 0, 0},
    {20, 1, 0, 0, 0},
    {25, 3, 0, 0, 0},
    {21, 2, 0, 0, 0},
    {27, 0, 0, 0, 0},
}};

// Curves of parameters 110 to 118 are gathered under this one, and the title clean-up leaves it
// alone.
constexpr int32_t kPluginParam = 109;
constexpr uint32_t kTemplateBits = 0x66007C00u;
constexpr uint32_t kTemplateBits3 = 0x3000u;

// Packs two version words as a version resource does: 2.5 becomes 131077. The 64-bit result lets
// differences go negative where unsigned 32-bit words would wrap.
int64_t Word(int a, int b) {
    return static_cast<int64_t>(a) * 65536 + b;
}

// The record's file version against a.b.c.d: the difference of the first words, else of the second.
int64_t CompareWords(const FileVersionRecord& record, int a, int b, int c, int d) {
    const int64_t first = static_cast<int64_t>(record.version.fileVersionMS) - Word(a, b);
    if (first != 0)
        return first;
    return static_cast<int64_t>(record.version.fileVersionLS) - Word(c, d);
}

// An object without a sample has no kind bits, so the steps for titles, pictures and videos pass
// it by.
uint32_t KindOf(const PlayListEntry* object) {
    return object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}

bool IsOn(const PlayListEntry* object, int32_t id) {
    return object->ple_FXActive.AtomicIsSet(id);
}
void SwitchOn(PlayListEntry* object, int32_t id) {
    object->ple_FXActive.AtomicSetBit(id);
}
void SwitchOff(PlayListEntry* object, int32_t id) {
    object->ple_FXActive.AtomicClearBit(id);
}
bool CurveOn(const PlayListEntry* object, int32_t id) {
    return object->ple_CurveActive.AtomicIsSet(id);
}

bool ProductVersionIs(const FileVersionRecord& record, int a, int b, int c) {
    // The lowest version word is not compared, so every build of a.b.c matches.
    return record.version.productVersionMS == static_cast<uint32_t>(Word(a, b)) &&
           (record.version.productVersionLS >> 16) == static_cast<uint32_t>(c);
}

// Removes curves that exist but are not switched on, so a title keeps just its active ones and
// that of the plug-in parameter.
void DeleteSwitchedOffTitleCurves(PlayListEntry* object) {
    for (int32_t id = 0; id < PLE_FX_COUNT; ++id)
        if (id != kPluginParam && !CurveOn(object, id) && FindRubberCurve(object, id, 0))
            DeleteRubberCurve(object, id);
}

// Defined further down, beside the table it reads.
int32_t TableDefaultOrZero(int32_t parameter);

// The parameters the table has no default for count with 0, as SFXGetDefaultValue answers for
// them, without its trace line for each of them on every object read.
void NormaliseDefaults(PlayListEntry* object) {
    // Only parameters that are switched off and hold the table default are touched; a value that
    // differs from the default stays as it was read.
    for (int32_t id = 0; id < PLE_FX_COUNT; ++id)
        if (!IsOn(object, id) && object->ple_FXValues[id] == TableDefaultOrZero(id))
            object->ple_FXValues[id] = GetSFXDefaultValue(id, object->ple_FXValues[id]);
}

// Switches the parameter off, resets its value and drops its curve. Parameter 36 is in the list,
// so this has to run before MovePanoramaTo36 fills it.
void ResetRetiredParameters(PlayListEntry* object) {
    for (int32_t id : {36, 37, 38, 39, 40, 41, 60, 61, 63, 72, 73, 91}) {
        SwitchOff(object, id);
        object->ple_FXValues[id] = GetSFXDefaultValue(id, 0);
        DeleteAndSwitchOffCurve(object, id);
    }
}

// Moves the on state, the value and the curve from parameter 30 to 36. What 36 held is replaced,
// and 30 ends switched off at its default value.
void MovePanoramaTo36(PlayListEntry* object) {
    constexpr int32_t from = 30, to = 36;
    if (IsOn(object, from)) {
        SwitchOn(object, to);
        SwitchOff(object, from);
    } else {
        SwitchOff(object, to);
    }
    object->ple_FXValues[to] = object->ple_FXValues[from];
    object->ple_FXValues[from] = GetSFXDefaultValue(from, 0);
    RubberCurve* curve = FindRubberCurve(object, from, 0);
    // The curve is active on the new parameter only if it exists and was switched on under the old
    // one.
    if (curve && CurveOn(object, from)) {
        SetRubberCurveActive(object, to);
        SetRubberCurvePassive(object, from);
    } else {
        SetRubberCurvePassive(object, to);
    }
    if (curve) {
        // The points are copied whether or not the curve is active, and before the source is
        // deleted, since they are read from it.
        if (RubberCurve* target = FindRubberCurve(object, to, 1))
            CopyCurvePoints(target, curve);
        DeleteRubberCurve(object, from);
    }
}

// Curves kept under a plug-in's own parameter go to the common plug-in parameter.
void RenumberPluginCurves(PlayListEntry* object) {
    for (int32_t id = 110; id <= 118; ++id) {
        RubberCurve* curve = FindRubberCurve(object, id, 0);
        if (!curve)
            continue;
        // Read before the bits change below, so the on state can follow the curve to its new
        // number.
        const bool on = CurveOn(object, id);
        // Makes room first, so that two curves do not share the number. With curves under both 110
        // and 112, the one from 112 remains.
        if (FindRubberCurve(object, kPluginParam, 0))
            DeleteRubberCurve(object, kPluginParam);
        // The curve is renumbered in place, so its points stay untouched.
        curve->rc_EffectId = kPluginParam;
        object->ple_CurveActive.AtomicClearBit(id);
        if (on)
            object->ple_CurveActive.AtomicSetBit(kPluginParam);
    }
}

// This program's own files: line 15 from release 4.1 on.
bool IsOwnWriter(const FileVersionRecord& record) {
    // Release 4.1 is 262145 as a packed word. ConvertLoadedObject uses this to leave the encoding
    // flag of such objects as it was read.
    return record.productLine == 15 && record.version.fileVersionMS >= static_cast<uint32_t>(Word(4, 1));
}

} // namespace

// Fills file and product version alike; fields not named here stay 0. Each part must fit in 16
// bits, or it would carry into its neighbour.
FileVersionRecord MakeFileVersionRecord(int32_t line, int a, int b, int c, int d) {
    FileVersionRecord r{};
    r.productLine = line;
    r.version.signature = 0xFEEF04BDu;
    r.version.structVersion = 0x10000u;
    r.version.fileVersionMS = r.version.productVersionMS = static_cast<uint32_t>(Word(a, b));
    r.version.fileVersionLS = r.version.productVersionLS = static_cast<uint32_t>(Word(c, d));
    return r;
}

int32_t GetVersionMilestoneCount() {
    return static_cast<int32_t>(kMilestones.size());
}

const VersionMilestone& GetVersionMilestone(int32_t row) {
    // A row outside the table, negative ones included, throws std::out_of_range.
    return kMilestones.at(static_cast<size_t>(row));
}

// Only the sign counts: negative for a writer older than the asked version, positive for a newer
// one. 0 means equal or not decidable, so a caller testing for less than 0 leaves files of unknown
// origin alone.
int64_t CompareFileVersion(const FileVersionRecord* record, int32_t line, int a, int b, int c, int d) {
    if (!record || record->productLine == 0)
        return 0;
    if (record->productLine <= 13 || record->version.fileVersionMS == 0)
        return static_cast<int64_t>(record->productLine) - line;
    if (record->productLine == line)
        return CompareWords(*record, a, b, c, d);
    size_t row = 0;
    while (row < kMilestones.size()) {
        const VersionMilestone& m = kMilestones[row];
        if (m.line == line && m.a == a && m.b == b && m.c == c && m.d == d)
            break;
        ++row;
    }
    if (row == kMilestones.size())
        return 0;
    for (; row < kMilestones.size(); ++row) {
        const VersionMilestone& m = kMilestones[row];
        if (m.line == record->productLine) {
            const int64_t difference = CompareWords(*record, m.a, m.b, m.c, m.d);
            // The milestone found stands below the asked row, so a file exactly at it is already
            // newer than the asked version.
            return difference == 0 ? 1 : difference;
        }
    }
    // The writer's line has no milestone after the asked row, so the file counts as older.
    return -1;
}

uint32_t GetConversionSteps(const PlayListEntry* object, int32_t v, const FileVersionRecord* record,
                            uint32_t flags) {
    if (!object || !record)
        return 0;
    const uint32_t kind = KindOf(object);
    const bool title = (kind & SI_TITLE) != 0;
    uint32_t steps = 0;
    if ((kind & SI_PICTURE) && CompareFileVersion(record, 14, 2, 0, 0, 0) < 0)
        steps |= OLDSTEP_PRE142_PICTURES;
    if (title &&
        (CompareFileVersion(record, 16, 4, 5, 0, 0) < 0 || CompareFileVersion(record, 15, 4, 0, 0, 0) < 0 ||
         CompareFileVersion(record, 14, 4, 0, 0, 0) < 0))
        steps |= OLDSTEP_TITLE_TEXT_SIZE;
    if (title && v <= 2)
        steps |= OLDSTEP_JAN06_TITLES;
    // Does not depend on the version: each title gets this step.
    if (title)
        steps |= OLDSTEP_TITLE_CURVES;
    // The steps bound to v add up: format 4 gets this mark and the format 5, plug-in curve and
    // zoom steps, while format 7 gets the zoom step alone.
    if (v < 5)
        steps |= OLDSTEP_OLD_FORMAT_MARK;
    if (v == 5 && (kind & SI_PICTURE) && record->productLine == 16 &&
        (ProductVersionIs(*record, 7, 5, 0) || ProductVersionIs(*record, 7, 5, 1)) &&
        ((object->ple_FXFlags & PLE_FX_ROTATION_MASK) == 1 ||
         (object->ple_FXFlags & PLE_FX_ROTATION_MASK) == 3))
        steps |= OLDSTEP_ROTATED_PICTURES;
    if (v < 6)
        steps |= OLDSTEP_FORMAT_5;
    if (v < 7)
        steps |= OLDSTEP_PLUGIN_CURVES;
    if (v < 8)
        steps |= OLDSTEP_ZOOM_TO_SIZE;
    if (flags & CONVERT_ADD_NEUTRAL_CURVES)
        steps |= OLDSTEP_NEUTRAL_CURVES;
    return steps;
}

uint32_t ConvertLoadedObject(PlayListEntry* object, ProjektInfo* arrangement, SampleInfo* track, int32_t v,
                             const FileVersionRecord* record, uint32_t flags) {
    (void)track;
    const uint32_t steps = GetConversionSteps(object, v, record, flags);
    const bool visual = object && (KindOf(object) & (SI_TITLE | SI_PICTURE | SI_VIDEO));
    // Objects of other writers from format 6 on hold their size and position values in the
    // current encoding of those releases; older formats reach it in the size and position step.
    if (visual && record && !IsOwnWriter(*record) && v >= 6)
        object->ple_Flags2 |= PLE2_RESIZE_POS_V2;
    // A null object has no steps, so this return also protects the steps below, which use the
    // object without testing it.
    if (!steps)
        return 0;
    if (steps & OLDSTEP_PRE142_PICTURES)
        ConvertPre142Pictures(object, 0, arrangement, record);
    if (steps & OLDSTEP_TITLE_TEXT_SIZE)
        ScaleOldTitleTextSize(object);
    if (steps & OLDSTEP_JAN06_TITLES)
        ConvertToJan06TitlePositioning(object, arrangement, v);
    if (steps & OLDSTEP_TITLE_CURVES)
        DeleteSwitchedOffTitleCurves(object);
    if (steps & OLDSTEP_OLD_FORMAT_MARK)
        object->ple_Flags2 |= PLE2_OLD_FORMAT_OBJECT;
    if (steps & OLDSTEP_ROTATED_PICTURES)
        ConvertRotatedPictures(object, arrangement, v, record);
    if (steps & OLDSTEP_FORMAT_5) {
        // sizes and positions place pictures: only titles, pictures and videos have them
        if (visual)
            ConvertResizePosOfOldObject(object, arrangement, (flags & CONVERT_FORCE_RESIZE_POS) != 0);
        NormaliseDefaults(object);
        // Must stay between its neighbours: run after MovePanoramaTo36, it would wipe the value
        // and curve just moved to parameter 36.
        ResetRetiredParameters(object);
        if (visual)
            MovePanoramaTo36(object);
    }
    if (steps & OLDSTEP_PLUGIN_CURVES)
        RenumberPluginCurves(object);
    if (steps & OLDSTEP_ZOOM_TO_SIZE)
        ConvertZoomToWidthHeight(object);
    // Comes last, so it meets the curves as the earlier steps have moved, renumbered or deleted
    // them.
    if (steps & OLDSTEP_NEUTRAL_CURVES)
        AddNeutralResizePosCurves(object);
    return steps;
}

uint32_t ConvertReadObject(PlayListEntry* object, ProjektInfo* arrangement, SampleInfo* track,
                           const StoredEffectFlags* stored, int32_t v, const void* effectTemplate,
                           const FileVersionRecord* record) {
    if (!object || !record)
        return 0;
    // The template pointer serves only as a yes or no here: with one, the size and position
    // conversion is forced and the neutral curves are added.
    const uint32_t steps =
        ConvertLoadedObject(object, arrangement, track, v, record,
                            effectTemplate ? CONVERT_FORCE_RESIZE_POS | CONVERT_ADD_NEUTRAL_CURVES : 0);
    // One stored bit in either word is enough to keep both groups; they are cleared only when the
    // file held none of them.
    if (effectTemplate && stored && !(stored->flags & kTemplateBits) && !(stored->flags3 & kTemplateBits3)) {
        object->ple_PictureFlags &= ~kTemplateBits;
        object->ple_PictureFlags3 &= ~kTemplateBits3;
    }
    // Written as not greater, so files exactly at 14 2.0 and files whose version cannot be
    // compared lose their loop points too, unless the object is marked as having a loop set up.
    if (!(CompareFileVersion(record, 14, 2, 0, 0, 0) > 0) && !(object->ple_Flags & PLE_LOOP_SET_UP)) {
        object->ple_LoopStart = object->ple_LoopEnd = 0;
        object->ple_OrigLoopStart = object->ple_OrigLoopEnd = 0;
    }
    return steps;
}

int32_t RenumberedMarkerType(int32_t type, const FileVersionRecord* record) {
    if (!record)
        return type;
    const bool renumbered = (record->productLine == 15 && ProductVersionIs(*record, 4, 0, 0)) ||
                            (record->productLine == 14 &&
                             (ProductVersionIs(*record, 4, 0, 0) || ProductVersionIs(*record, 4, 0, 1)));
    if (!renumbered)
        return type;
    // Type 3 is singled out before the shift: 3 becomes 16, 4 becomes 3 and 5 becomes 4, while 2
    // and below stay.
    if (type == 3)
        return 16;
    return type > 3 ? type - 1 : type;
}

bool RenumberMarkerType(MarkerListEntry* marker, const FileVersionRecord* record) {
    if (!marker)
        return false;
    const int32_t type = RenumberedMarkerType(marker->mle_Type, record);
    // Type 3 serves as a probe, since it becomes 16 only for the affected releases. The answer is
    // therefore true even for a marker whose own type stays the same, such as 2.
    const bool renumberedRelease = RenumberedMarkerType(3, record) == 16;
    if (renumberedRelease)
        TraceLog("Renumbering marker type %d!\n", marker->mle_Type);
    marker->mle_Type = type;
    return renumberedRelease;
}

namespace {

// The single-effect table by parameter number, with the display names the trace line gives,
// built once: the conversion asks it for every parameter of every object it reads.
struct DefaultEntry {
    // False for a parameter without a default; its value is then 0 and only then is a name stored.
    bool known = false;
    int32_t value = 0;
    std::string name;
};
constexpr int32_t kDefaultTableSize = 256;

const DefaultEntry& DefaultOf(int32_t parameter) {
    // Filled once, on the first call, so the effect table has to be ready by then; later changes
    // to it are not seen.
    static const std::vector<DefaultEntry> table = [] {
        std::vector<DefaultEntry> t(kDefaultTableSize);
        for (int32_t id = 0; id < kDefaultTableSize; ++id) {
            const int32_t index = FindSFXInfoIndex(id);
            // Being listed is not enough: an entry with a negative parent counts as having no
            // default.
            t[id].known = index >= 0 && sfxInfo[index].parent >= 0;
            t[id].value = t[id].known ? sfxInfo[index].defval : 0;
            if (!t[id].known)
                t[id].name = GetSFXDisplayName(id);
        }
        return t;
    }();
    // Numbers outside the table share one entry without default or name, so SFXGetDefaultValue
    // fetches the name for those itself.
    static const DefaultEntry outside{};
    return parameter >= 0 && parameter < kDefaultTableSize ? table[static_cast<size_t>(parameter)] : outside;
}

int32_t TableDefaultOrZero(int32_t parameter) {
    return DefaultOf(parameter).value;
}

} // namespace

// The fallback is returned only for a parameter without a table default, and each such call writes
// the warning. TableDefaultOrZero reads the same table silently, which suits loops over all
// parameters.
int32_t SFXGetDefaultValue(int32_t parameter, int32_t fallback) {
    const DefaultEntry& entry = DefaultOf(parameter);
    if (entry.known)
        return entry.value;
    const std::string name =
        parameter >= 0 && parameter < kDefaultTableSize ? entry.name : GetSFXDisplayName(parameter);
    TraceLog("%s(%ld) SFXGetDefaultValue WARNING: no default value found in sfxInfo for effect "
             "ID(ListNumber) %s = %ld\n",
             kUnit, static_cast<int32_t>(__LINE__), name.c_str(), parameter);
    return fallback;
}

int32_t SFXGetDefaultValue(int32_t parameter) {
    return SFXGetDefaultValue(parameter, 0);
}

// The answers 110 to 118 are the plug-in parameters whose curves RenumberPluginCurves gathers
// under 109. An unknown class gives −1, which is no valid parameter number.
int32_t GetEffectIdOfPluginClsid(REFGUID classId) {
    static const std::array<std::pair<const char*, int32_t>, 9> kClasses = {{
        {"{BC213327-6458-4E0F-BEB1-A1AF3904F00B}", 110},
        {"{FC10DE36-43EC-4C10-9660-10A79E7832A8}", 111},
        {"{2A4997B7-6D4F-4911-BF89-0FCCA494DC5C}", 112},
        {"{D5A2F0AE-21CB-4C4C-8850-32D500F9489A}", 113},
        {"{77090C11-DA9E-4B63-9C67-B2C75C1520AB}", 114},
        {"{952091D8-822B-4FBF-97A6-011F1F8624AA}", 115},
        {"{261628ED-3553-49BD-9264-51B61E9D47C2}", 116},
        {"{D34E0AFD-0534-4124-BEF0-DCFC148D37E4}", 117},
        {"{A7ECBEF6-DA85-4D4C-9B84-E43D761B6DAB}", 118},
    }};
    // The texts are parsed once, on the first call; after that only binary ids are compared.
    static const auto kMap = [] {
        std::array<std::pair<GUID, int32_t>, 9> map{};
        for (size_t i = 0; i < kClasses.size(); ++i) {
            com::GuidFromString(kClasses[i].first, &map[i].first);
            map[i].second = kClasses[i].second;
        }
        return map;
    }();
    for (const auto& [guid, parameter] : kMap)
        if (IsEqualGUID(guid, classId))
            return parameter;
    return -1;
}
