// The transition preset file.
#include "project/TransitionPresetFile.h"

#include "core/ServiceSeams.h"

#include "model/ModelMessages.h"
#include "model/ModelWalk.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectWriter.h"
#include "project/TransitionInfo.h"
#include "RuViCore/CoreFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Without a usable rate the time is 0.0, which avoids a division by zero.
double SamplesToMs(int32_t samples, int32_t rate) {
    return rate > 0 ? static_cast<double>(samples) * 1000.0 / rate : 0.0;
}

// The object after this one on its track (transition objects between them do not count).
PlayListEntry* FollowerOf(const PlayListEntry* object) {
    // Several transition objects in a row are stepped over; the result is null at the end of the
    // track.
    PlayListEntry* next = modelwalk::NextObject(object);
    while (next && modelwalk::IsTransition(next))
        next = modelwalk::NextObject(next);
    return next;
}

// Null is accepted, so the result of FollowerOf can be passed in unchecked.
bool IsTitle(const PlayListEntry* object) {
    return object && (modelwalk::KindOf(object) & OBJ_KIND_TITLE);
}

// Reads min(chunk size, record size) bytes over the record: false on a short read.
bool ReadRecord(HMMIO file, const MMCKINFO& chunk, CFileRecord& record, const char* path) {
    // A chunk shorter than the record overwrites only its beginning, and the rest keeps the
    // defaults the caller put there. An empty chunk therefore succeeds without a read, and bytes
    // beyond the record are left for the ascend to skip.
    const int32_t want = static_cast<int32_t>(std::min<size_t>(chunk.cksize, record.Size()));
    return want == 0 || CoreFileRead(file, record.Data(), want, path, 1) == want;
}

} // namespace

// The fields fill the record without gaps: the name takes 24 to 283, the follower mode 284 to 287,
// and the two overlaps end at 304. The four bytes after the kind are written as zero so that the
// first double starts at 8.
void BuildTransitionInfoRecord(const TransitionPresetInfo& info, CFileRecord& record) {
    record.PutI32(TRNI_KIND, info.kind);
    record.PutI32(TRNI_KIND + 4, 0);
    record.PutDouble(TRNI_DURATION, info.durationMs);
    record.PutDouble(TRNI_SECOND_DURATION, info.secondDurationMs);
    record.PutText(TRNI_FILE_NAME, TRANSITION_NAME_SIZE, info.fileName);
    record.PutI32(TRNI_FOLLOWER_MODE, info.followerMode);
    record.PutDouble(TRNI_OVERLAP, info.overlapMs);
    record.PutDouble(TRNI_OVERLAP2, info.overlap2Ms);
}

void ReadTransitionInfoRecord(const CFileRecord& record, TransitionPresetInfo& info) {
    info.kind = record.GetI32(TRNI_KIND);
    info.durationMs = record.GetDouble(TRNI_DURATION);
    info.secondDurationMs = record.GetDouble(TRNI_SECOND_DURATION);
    // A name without terminator is cut at the field's end.
    std::memcpy(info.fileName, record.Data() + TRNI_FILE_NAME, TRANSITION_NAME_SIZE);
    info.fileName[TRANSITION_NAME_SIZE - 1] = '\0';
    info.followerMode = record.GetI32(TRNI_FOLLOWER_MODE);
    info.overlapMs = record.GetDouble(TRNI_OVERLAP);
    info.overlap2Ms = record.GetDouble(TRNI_OVERLAP2);
}

namespace {
TransitionPresetHooks g_presetHooks; // set at start-up
}

void SetTransitionPresetHooks(const TransitionPresetHooks* hooks) {
    NoteServiceSeam("SetTransitionPresetHooks", hooks != nullptr);
    // The table is copied, so the caller's need not outlive the call. Null empties both entries,
    // and reading and writing go back to the record kept with the object.
    g_presetHooks = hooks ? *hooks : TransitionPresetHooks{};
    NoteServiceTable("SetTransitionPresetHooks", &g_presetHooks);
}

TransitionPresetInfo MakeTransitionPresetInfo(const ProjektInfo* arrangement, const PlayListEntry* object) {
    TransitionPresetInfo info;
    // A describe hook that answers false may have touched info; that does no harm, as every field
    // is assigned again below.
    if (g_presetHooks.describe &&
        g_presetHooks.describe(const_cast<ProjektInfo*>(arrangement), const_cast<PlayListEntry*>(object), &info))
        return info;
    const CStoredTransition transition(object);
    const TransitionFields& f = transition.Fields();
    // Without an arrangement the rate is 0 and all times are written as 0.0 ms.
    const int32_t rate = arrangement ? arrangement->pi_Periods : 0;
    info.kind = f.kind;
    // The effective value is converted, not the stored one: an unset duration is the lowest int32
    // and would otherwise reach the file as a huge negative time.
    info.durationMs = SamplesToMs(transition.EffectiveDuration(rate), rate);
    info.secondDurationMs = f.kind == 6 ? SamplesToMs(f.secondDuration, rate) : 0.0;
    std::memcpy(info.fileName, f.fileName, TRANSITION_NAME_SIZE);
    info.fileName[TRANSITION_NAME_SIZE - 1] = '\0';
    const PlayListEntry* follower = FollowerOf(object);
    // The mode is taken only from a title that follows, and only for kinds 5 to 7; in all other
    // cases it is 0.
    info.followerMode = f.kind >= 5 && f.kind <= 7 && IsTitle(follower) ? GetFollowerModeCode(follower) : 0;
    info.overlapMs = SamplesToMs(transition.EffectiveOverlap(rate), rate);
    info.overlap2Ms = info.overlapMs;
    return info;
}

int WriteTransitionPresetFile(ProjektInfo* arrangement, PlayListEntry* object, const char* path) {
    if (!arrangement || !object || !path || !*path)
        return 0;
    // Each early return below leaves without Commit, so the target is replaced only by a form that
    // was written and closed completely.
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    if (!file)
        return 0;
    MMCKINFO form = {};
    if (!OpenRiffForm(file, &form, CKID_KVOR))
        return 0;
    CFileRecord header(FILE_VIP_INFO_SIZE);
    BuildFileVIPInfo(arrangement, header);
    if (!WriteRecordChunk(file, CKID_trns, header, path))
        return 0;
    const TransitionPresetInfo info = MakeTransitionPresetInfo(arrangement, object);
    CFileRecord record(FILE_TRANSITION_INFO_SIZE);
    BuildTransitionInfoRecord(info, record);
    if (!WriteRecordChunk(file, CKID_trni, record, path))
        return 0;
    // With a follower the chunk is written even when there are no data. The reader can then tell
    // "no video effects" (an empty chunk) from "nothing said about them" (no chunk).
    if (info.kind == 5 || info.kind == 7) {
        if (const PlayListEntry* follower = FollowerOf(object)) {
            // The follower's video-effect data as it keeps them, empty when it has none.
            std::vector<uint8_t> vfx;
            FindKeptObjectChunk(follower, CKID_vfx, &vfx);
            if (!WriteWholeChunk(file, CKID_vfx, vfx.data(), static_cast<int32_t>(vfx.size()), path))
                return 0;
        }
    }
    if (!CloseChunk(file, &form))
        return 0;
    return save.Commit();
}

// The arrangement may be null here, unlike in writing: the sample rate then comes from the file's
// header.
int ReadTransitionPresetFile(ProjektInfo* arrangement, PlayListEntry* object, const char* path) {
    if (!object || !path || !*path)
        return 0;
    HMMIO file = CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, 0);
    if (!file)
        return 0;
    CFileRecord header(FILE_VIP_INFO_SIZE);
    // Both records are filled with defaults before the walk, so a missing or short chunk leaves
    // defined values: a form without "trni" gives kind 9 with no times and no name.
    FillFileVIPInfoDefaults(header);
    CFileRecord record(FILE_TRANSITION_INFO_SIZE);
    BuildTransitionInfoRecord(TransitionPresetInfo(), record);
    bool haveVfx = false;
    std::vector<uint8_t> vfx;
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    bool ok = mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
    while (ok) {
        MMCKINFO chunk = {};
        // A failed descend is the normal end of the form, so ok stays true and what was read is
        // used.
        if (mmioDescend(file, &chunk, &form, 0) != MMSYSERR_NOERROR)
            break;
        if (chunk.ckid == CKID_trns)
            ok = ReadRecord(file, chunk, header, path);
        else if (chunk.ckid == CKID_trni)
            ok = ReadRecord(file, chunk, record, path);
        else if (chunk.ckid == CKID_vfx) {
            // Plug-in data are small; a larger chunk is a broken file.
            ok = chunk.cksize <= KEPT_OBJECT_CHUNK_MAX;
            // The size is checked before the buffer is made, so a damaged length cannot ask for a
            // huge allocation.
            if (ok) {
                vfx.assign(chunk.cksize, 0);
                ok = chunk.cksize == 0 || CoreFileRead(file, vfx.data(), static_cast<int32_t>(chunk.cksize),
                                                       path, 1) == static_cast<int32_t>(chunk.cksize);
                haveVfx = ok;
            }
        }
        // The ascend goes to the end of the chunk however much of it was read, which also passes
        // over unknown chunks.
        if (ok && mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR)
            break;
    }
    CoreFileClose(file);
    // Up to here the object is untouched; a file that fails halfway changes nothing.
    if (!ok)
        return 0;
    TransitionPresetInfo info;
    ReadTransitionInfoRecord(record, info);
    if (g_presetHooks.apply) {
        if (!g_presetHooks.apply(arrangement, object, info, haveVfx ? &vfx : nullptr, header.GetI32(SVIP_PERIODS)))
            return 0;
    } else {
        // The vector's address is passed only when the chunk was present, so an empty "vfx " still
        // counts as given.
        const CStoredTransition transition(info, haveVfx ? &vfx : nullptr, arrangement, header.GetI32(SVIP_PERIODS));
        if (!transition.ApplyToObject(object))
            return 0;
    }
    // Done last, so the follower's source path changes only after the transition was taken. A path
    // longer than the field is cut, with its terminator kept.
    if (PlayListEntry* follower = FollowerOf(object); IsTitle(follower))
        std::snprintf(follower->ple_SourceFileName, sizeof follower->ple_SourceFileName, "%s", path);
    return 1;
}
