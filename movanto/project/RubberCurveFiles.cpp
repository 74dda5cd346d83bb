/*
 * Moves rubber curves between objects, chunks and preset files. Reading goes in fixed steps: a
 * record is pre-filled, overlaid with the chunk's bytes, converted for older load contexts and
 * only then turned into a curve or point. Points carry their parameter id and must match the curve
 * they are added to, so a curve's header is written before its points. Preset files wrap the same
 * chunks in a form of their own, and the two commands at the end put a file dialog in front of
 * saving and loading.
 */
#include "project/RubberCurveFiles.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelMessages.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesAdapt.h"
#include "model/RubberCurvesPoints.h"
#include "project/FileRecord.h"
#include "project/FileRecordLayouts.h"
#include "project/ProjectChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectWriter.h"
#include "RuViCore/CoreFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The code a short read of a curve record is reported with.
constexpr UINT kShortReadError = 261;

// Ids from files and callers pass through here before a curve is looked up or made; the -1 of an
// unfilled or unconvertible record fails the test.
bool ValidParameter(int32_t id) {
    return id >= 0 && id < PLE_FX_COUNT;
}

// Reads the smaller of chunk and record, so the two may differ in size. A 40-byte chunk over a
// 48-byte curve record leaves the last 8 bytes as pre-filled, and the surplus of a longer chunk
// stays unread. An empty chunk succeeds and leaves the whole record as it was.
int ReadRecord(CFileRecord& record, const MMCKINFO& chunk, const char* fileName, HMMIO file) {
    const int32_t want = static_cast<int32_t>(std::min<size_t>(chunk.cksize, record.Size()));
    if (want == 0 || CoreFileRead(file, record.Data(), want, fileName, 1) == want)
        return 1;
    ReportMioError(kShortReadError);
    return 0;
}

} // namespace

int32_t TransitionKindToEffectId(int32_t kind) {
    switch (kind) {
    case 2:
        return 69;
    case 3:
        return 70;
    case 4:
        return 71;
    default:
        return -1;
    }
}

bool IsTransitionKindContext(const ObjectFileContext* context) {
    return context && (context->kind == 2 || context->kind == 3 || context->kind == 11);
}

void PresetRubberCurveRecord(CFileRecord& record) {
    record.Put(rch::EffectId, -1);
    record.Put(rch::Minus1, -1);
    record.Put(rch::Flags, 0u);
}

void PresetRubberPointRecord(CFileRecord& record) {
    record.Put(rcp::RelPosition, RUBBER_POINT_NO_RELPOS);
}

// Must run once per record, after the bytes are read: kind 2 becomes 69, but a second pass would
// turn 69 into -1. Outside the older contexts the record stays untouched.
void ConvertRubberRecordForContext(FOURCC id, CFileRecord& record, const ObjectFileContext* context) {
    if (!IsTransitionKindContext(context))
        return;
    if (id == CKID_orul)
        record.Put(rch::EffectId, TransitionKindToEffectId(record.Get(rch::EffectId)));
    else if (id == CKID_orup)
        record.Put(rcp::EffectId, TransitionKindToEffectId(record.Get(rcp::EffectId)));
}

int ReadRubberCurveRecord(CFileRecord& record, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                          const ObjectFileContext* context) {
    // The preset has to come before the read, since afterwards it would overwrite what the file
    // stored.
    PresetRubberCurveRecord(record);
    if (!ReadRecord(record, chunk, fileName, file))
        return 0;
    ConvertRubberRecordForContext(CKID_orul, record, context);
    return 1;
}

RubberCurve* CreateRubberCurveFromRecord(const CFileRecord& record) {
    const int32_t id = record.Get(rch::EffectId);
    if (!ValidParameter(id))
        return nullptr;
    RubberCurve* curve = CreateRubberCurve(id);
    if (curve)
        curve->rc_Flags = record.Get(rch::Flags);
    return curve;
}

// Null covers both a short read and a parameter that is out of range; the caller cannot tell them
// apart. The curve returned belongs to the caller.
RubberCurve* ReadRubberCurveChunk(const MMCKINFO& chunk, const char* fileName, HMMIO file,
                                  const ObjectFileContext* context) {
    CFileRecord record(FILE_CURVE_HEADER_SIZE);
    if (!ReadRubberCurveRecord(record, chunk, fileName, file, context))
        return nullptr;
    return CreateRubberCurveFromRecord(record);
}

int ReadRubberCurveIntoObject(PlayListEntry* object, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                              const ObjectFileContext* context) {
    if (!object)
        return 0;
    RubberCurve* curve = ReadRubberCurveChunk(chunk, fileName, file, context);
    if (!curve)
        return 0;
    const int32_t id = curve->rc_EffectId;
    AttachRubberCurve(object, curve);
    // Switching on names the curve by object and parameter, so it follows the attaching.
    if (IsTransitionKindContext(context) && id >= 69 && id <= 71)
        SetRubberCurveActive(object, id);
    return 1;
}

int ReadRubberPointRecord(CFileRecord& record, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                          const ObjectFileContext* context) {
    PresetRubberPointRecord(record);
    if (!ReadRecord(record, chunk, fileName, file))
        return 0;
    ConvertRubberRecordForContext(CKID_orup, record, context);
    return 1;
}

RubberPoint* AddRubberPointToCurve(RubberCurve* curve, const CFileRecord& record) {
    const int32_t id = record.Get(rcp::EffectId);
    // The curve is tested here so that callers may pass on a failed lookup unchecked. The id must
    // also match, which keeps a stray point out of a curve of another parameter.
    if (!curve || !ValidParameter(id) || id != curve->rc_EffectId)
        return nullptr;
    const int64_t position = record.Get(rcp::Position);
    // The file holds 64 bits, the curve 32. A plain cast would turn 4294967301 into 5 and put the
    // point in a wrong place, so such a point is refused.
    if (position < INT32_MIN || position > INT32_MAX)
        return nullptr;
    double rel = record.Get(rcp::RelPosition);
    // Missing relative positions are recognised later by "< 0.0", a test NaN fails; without this
    // step a NaN would stay in the curve.
    if (!std::isfinite(rel))
        rel = RUBBER_POINT_NO_RELPOS;
    return AppendRubberPoint(curve, static_cast<int32_t>(position), record.Get(rcp::Value), 0, rel);
}

RubberPoint* ReadRubberPointChunk(RubberCurve* curve, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                                  const ObjectFileContext* context) {
    CFileRecord record(FILE_CURVE_POINT_SIZE);
    if (!ReadRubberPointRecord(record, chunk, fileName, file, context))
        return nullptr;
    return AddRubberPointToCurve(curve, record);
}

int ReadRubberPointIntoObject(PlayListEntry* object, const MMCKINFO& chunk, const char* fileName, HMMIO file,
                              const ObjectFileContext* context) {
    if (!object)
        return 0;
    CFileRecord record(FILE_CURVE_POINT_SIZE);
    if (!ReadRubberPointRecord(record, chunk, fileName, file, context))
        return 0;
    const int32_t id = record.Get(rcp::EffectId);
    // The 1 has a missing curve made, so points can be read although no "orul" came before them.
    RubberCurve* curve = ValidParameter(id) ? FindRubberCurve(object, id, 1) : nullptr;
    RubberPoint* point = AddRubberPointToCurve(curve, record);
    if (!point)
        return 0;
    if (point->rp_RelPosition < 0.0)
        SetPointRelativePosition(point, object);
    object->ple_Flags |= PLE_CHANGED;
    return 1;
}

// Writing no curve counts as success, so a caller need not test for one. The first failed chunk
// ends the writing with 0, and what was written until then remains in the file; discarding it is
// up to the caller.
int WriteRubberCurveChunks(const RubberCurve* curve, const char* fileName, HMMIO file) {
    if (!curve)
        return 1;
    CFileRecord head(FILE_CURVE_HEADER_SIZE);
    head.Put(rch::EffectId, curve->rc_EffectId);
    head.Put(rch::Minus1, -1);
    head.Put(rch::Flags, curve->rc_Flags);
    if (!WriteRecordChunk(file, CKID_orul, head, fileName))
        return 0;
    for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
        CFileRecord pt(FILE_CURVE_POINT_SIZE);
        // Widened because the record field is 64 bits wide; AddRubberPointToCurve checks the range
        // again on the way back.
        pt.Put(rcp::Position, static_cast<int64_t>(LoadPointPosition(p)));
        pt.Put(rcp::Value, LoadPointValue(p));
        pt.Put(rcp::Value2, 0);
        pt.Put(rcp::EffectId, curve->rc_EffectId);
        pt.Put(rcp::RelPosition, p->rp_RelPosition);
        if (!WriteRecordChunk(file, CKID_orup, pt, fileName))
            return 0;
    }
    return 1;
}

int WriteRubberPresetFile(const RubberCurve* curve, const char* path) {
    if (!curve || !path || !*path)
        return 0;
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    if (!file)
        return 0;
    MMCKINFO form = {};
    // The steps run left to right and stop at the first failure. The form must be closed before
    // Commit, because closing corrects its size in the file.
    if (!OpenRiffForm(file, &form, CKID_SMOK) || !WriteRubberCurveChunks(curve, path, file) ||
        !CloseChunk(file, &form))
        return 0; // the new file goes with `save`, the old one stays
    return save.Commit();
}

RubberCurve* LoadObjectRubberBandFromFile(const char* path, bool activate) {
    HMMIO file = path && *path ? CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, 1) : nullptr;
    if (!file)
        return nullptr;
    MMCKINFO form = {};
    form.fccType = CKID_SMOK;
    const MMRESULT entered = mmioDescend(file, &form, nullptr, MMIO_FINDRIFF);
    if (entered != MMSYSERR_NOERROR) {
        ReportMioError(entered);
        CoreFileClose(file);
        return nullptr;
    }
    RubberCurve* curve = nullptr;
    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    bool pointFailed = false;
    for (;;) {
        MMCKINFO chunk = {};
        // Failing to find another chunk inside the form is the normal end of the loop.
        if (mmioDescend(file, &chunk, &form, 0) != MMSYSERR_NOERROR)
            break;
        if (chunk.ckid == CKID_orul) {
            // The last curve of the file is its curve.
            RubberCurve* next = ReadRubberCurveChunk(chunk, path, file, nullptr);
            // The earlier curve goes before the new one is known to be good, so an unreadable
            // later "orul" makes the whole load return null instead of falling back.
            FreeRubberCurve(&curve);
            curve = next;
            if (!curve)
                break;
            // The span belongs to one curve; keeping the old limits would distort the relative
            // positions of the new one.
            lowest = INT64_MAX;
            highest = INT64_MIN;
            // Bit 0 is the on switch; the caller's wish replaces the stored state, and the other
            // flags stay.
            curve->rc_Flags = activate ? (curve->rc_Flags | 1u) : (curve->rc_Flags & ~1u);
        } else if (chunk.ckid == CKID_orup) {
            // A point ahead of the first curve is read with a null curve and refused like any
            // other bad point. Refused points do not end the load.
            RubberPoint* point = ReadRubberPointChunk(curve, chunk, path, file, nullptr);
            if (point) {
                lowest = std::min<int64_t>(lowest, point->rp_Position);
                highest = std::max<int64_t>(highest, point->rp_Position);
            } else if (!pointFailed) {
                // One trace per file is enough, however many points fail.
                pointFailed = true;
                TraceLog(
                    "%s(%ld) LoadObjectRubberBandFromFile ERROR: failed to load one or more rubber pts\n",
                    __FILE__, static_cast<int32_t>(__LINE__));
            }
        }
        // Leaves the chunk at its end whatever part of it was read, so unknown and oversized
        // chunks are skipped too. If this fails, the curve read so far is still used.
        if (mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR)
            break;
    }
    CoreFileClose(file);
    if (!curve)
        return nullptr;
    // Has to wait until the loop is done, as the span is known only then. Points at 100, 300 and
    // 500 get 0.0, 0.5 and 1.0; a single point, or several at one position, get 0.0, which avoids
    // dividing by zero.
    for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        if (p->rp_RelPosition < 0.0)
            p->rp_RelPosition = highest > lowest ? static_cast<double>(p->rp_Position - lowest) /
                                                       static_cast<double>(highest - lowest)
                                                 : 0.0;
    return curve;
}

int ApplyRubberPresetFile(PlayListEntry* object, const char* path, bool activate, int32_t parameter) {
    if (!object)
        return 0;
    RubberCurve* curve = LoadObjectRubberBandFromFile(path, activate);
    if (!curve)
        return 0;
    if (parameter != -1) {
        if (!ValidParameter(parameter)) {
            // Until it is attached the curve is owned here, so this exit must free it.
            FreeRubberCurve(&curve);
            return 0;
        }
        // Set before attaching, because a curve already on the object is replaced by parameter.
        curve->rc_EffectId = parameter;
    }
    AttachRubberCurve(object, curve);
    // Only a switched-on curve is adapted; bit 0 was set from activate during the load.
    if (curve->rc_Flags & 1u)
        AdaptRubberCurvesToObject(object, nullptr, 2);
    return 1;
}

namespace {

// The file dialog of the curve presets in working folder 7, the chosen folder stored back: the
// path, or false when cancelled.
bool ChooseCurvePresetFile(char* path, UINT titleId, const char* proposedName, bool save) {
    char folder[MAX_PATH] = {};
    GetConfiguredDirectory(CURVE_PRESET_FOLDER_KIND, GetCurrentArrangement(), folder, MAX_PATH, 0);
    char name[MAX_PATH] = {};
    std::snprintf(name, sizeof name, "%s", proposedName);
    // Runs until a usable file is chosen or the dialog is cancelled. The path buffer must hold
    // MAX_PATH characters.
    for (;;) {
        if (!RunFileDialogID(path, titleId, folder, name, IDS_CURVE_PRESET_FILTER, save ? 0u : 1u))
            return false;
        // Stored before the checks below, so the folder is remembered even if the dialog has to be
        // shown again.
        SetConfiguredDirectory(CURVE_PRESET_FOLDER_KIND, GetCurrentArrangement(), folder, 0);
        if (save) {
            // The extension is ".MOK" whatever was typed.
            char* dot = std::strrchr(path, '.');
            const char* slash = std::strrchr(path, '/');
            // A dot counts as the start of an extension only after the last slash: "/a.b/curve"
            // keeps its folder name and becomes "/a.b/curve.MOK".
            if (dot && (!slash || dot > slash))
                *dot = '\0';
            // Leaves room for the four characters of ".MOK" and the terminator. A path too long
            // ends like a cancelled dialog.
            if (std::strlen(path) + 4 >= MAX_PATH)
                return false;
            std::strcat(path, ".MOK");
            // "Annuler" over an existing file shows the dialog again.
            if (CheckTargetFileWritable(path))
                continue;
        } else if (!CoreFileExists(path)) {
            continue;
        }
        return true;
    }
}

} // namespace

int SaveRubberPresetCommand(PlayListEntry* object, int32_t parameter) {
    // The curve is looked up before the dialog opens, so the user is not asked for a file when
    // there is nothing to save.
    RubberCurve* curve =
        object && ValidParameter(parameter) ? FindRubberCurve(object, parameter, 0) : nullptr;
    if (!curve)
        return 0;
    // The object's name without folder and extension, as the proposed file name.
    char name[MAX_PATH] = {};
    const char* base = object->ple_Name;
    for (const char* p = object->ple_Name; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    std::snprintf(name, sizeof name, "%s", base);
    // Only the last extension goes: "D:\Audio\Take.1.wav" is proposed as "Take.1.MOK".
    if (char* dot = std::strrchr(name, '.'))
        *dot = '\0';
    std::strcat(name, ".MOK");
    char path[MAX_PATH] = {};
    if (!ChooseCurvePresetFile(path, IDS_CURVE_PRESET_SAVE_TITLE, name, true))
        return 0;
    return WriteRubberPresetFile(curve, path);
}

int LoadRubberPresetCommand(PlayListEntry* object, bool activate) {
    if (!object)
        return 0;
    char path[MAX_PATH] = {};
    if (!ChooseCurvePresetFile(path, IDS_CURVE_PRESET_LOAD_TITLE, "*.MOK", false))
        return 0;
    // The -1 keeps the parameter stored in the file.
    return ApplyRubberPresetFile(object, path, activate, -1);
}
