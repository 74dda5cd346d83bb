// Reading an object file into an arrangement.
#include "project/ObjectFileReading.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "model/ArrangementServices.h"
#include "model/ImportTrackRules.h"
#include "model/ModelMessages.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/TrackInsertion.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/EffectPresetFiles.h"
#include "project/FileRecordLayouts.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/StoredVideoEffects.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreLists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads at most the record's size. A shorter chunk replaces only the first bytes and leaves the
// rest of the record as the caller prepared it; the surplus of a longer one is skipped by the
// mmioAscend in the calling loop. An empty chunk succeeds and changes nothing.
bool ReadRecord(HMMIO file, const MMCKINFO& chunk, CFileRecord& record, const char* path) {
    const int32_t want = static_cast<int32_t>(std::min<size_t>(chunk.cksize, record.Size()));
    return want == 0 || CoreFileRead(file, record.Data(), want, path, 1) == want;
}

// The file's base name without folder and extension.
std::string BaseName(const char* path) {
    std::string name = path ? path : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "sets/intro.v2.x" becomes "intro.v2". A dot in first place is
    // part of the name, so ".x" stays ".x" instead of turning empty.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// Behind the last object of the track.
int32_t PositionBehindTrack(SampleInfo* track) {
    // The largest end is taken, not the last object's, since a long object can outlast later ones:
    // ends of 500 and 300 give 500. An empty track gives 0.
    int32_t end = 0;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        end = std::max(end, o->ple_EndZeit);
    return end;
}

// State passed from chunk to chunk of one file. Header, placement and media list apply to the
// object lists that follow them, so each has to stand before the objects that need it. The
// pointers are borrowed; nothing here frees projects or objects.
struct TObjectFileRead {
    const ObjectFileInsertion* request = nullptr;
    CFileRecord header{FILE_VIP_INFO_SIZE};
    bool haveHeader = false;
    FOURCC headerKind = 0;
    CFileRecord placement{FILE_SCOI_SIZE};
    bool placed = false;
    int32_t group = 0;
    int32_t trackIndex = 0;
    std::vector<ProjektInfo*> physList;
    std::vector<PlayListEntry*> collected;
    PlayListEntry* last = nullptr;
};

bool ReadPhysList(TObjectFileRead& r, MMCKINFO& list) {
    const ObjectFileInsertion& q = *r.request;
    std::vector<CFileRecord> entries;
    for (;;) {
        MMCKINFO ck = {};
        const MMRESULT d = mmioDescend(q.file, &ck, &list, 0);
        if (d == MMIOERR_CHUNKNOTFOUND)
            break;
        if (d != MMSYSERR_NOERROR)
            return false;
        if (ck.ckid == CKID_file) {
            if (entries.size() >= FILE_PHYSICAL_PROJECT_MAX)
                return false;
            CFileRecord e(FILE_PHYSICAL_PROJECT_SIZE);
            if (!ReadRecord(q.file, ck, e, q.fileName))
                return false;
            FixFileEntryNames(e);
            e.Put(fpp::Handled, 0);
            entries.push_back(std::move(e));
        }
        if (mmioAscend(q.file, &ck, 0) != MMSYSERR_NOERROR)
            return false;
    }
    // One slot per "file" entry in file order, filled with null first, so an entry without a
    // project keeps its slot and the numbering of those behind it does not shift.
    r.physList.assign(entries.size(), nullptr);
    if (!entries.empty())
        LoadPhysicalProjects(q.arrangement, entries.data(), q.fileName, static_cast<int32_t>(entries.size()),
                             q.loadFlags, nullptr, r.physList.data());
    // The track of an automatic insertion follows the kind of the media read (the last one wins).
    if (q.trackIndex == OBJECT_FILE_AUTO_TRACK)
        for (ProjektInfo* p : r.physList)
            if (p)
                r.trackIndex = GetDefaultTrackForFile(q.arrangement, p->pi_FileName);
    return true;
}

// Puts one object list on the current track. Without placement each list goes one track further:
// starting at 2, three lists go to tracks 2, 3 and 4, and the number advances even when no object
// came out of a list. With placement the index stays, and ReadObjectEntry gets the first stored
// track and the current one through insertion.
bool ReadObject(TObjectFileRead& r, const MMCKINFO& list) {
    const ObjectFileInsertion& q = *r.request;
    ProjektInfo* a = q.arrangement;
    SampleInfo* track = GetTrackByIndex(a, std::max(0, r.trackIndex));
    if (!track)
        return true; // no such track: the object is left out
    const int32_t position =
        q.position == OBJECT_FILE_AUTO_POSITION ? PositionBehindTrack(track) : q.position;
    ObjectFileContext context;
    context.kind = r.header.GetI32(SVIP_KIND);
    context.physList = &r.physList;
    context.arrangement = a;
    ObjectInsertion insertion;
    insertion.position = position;
    insertion.currentTrackIndex = std::max(0, r.trackIndex);
    insertion.firstTrackIndex = r.placement.GetI32(SCOI_FIRST_TRACK);
    ObjectReadContext read;
    read.fileName = q.fileName;
    read.file = q.file;
    read.track = track;
    read.arrangement = a;
    // A placed set keeps its stored layout and moves as a whole, its earliest start to the position.
    read.timeShift = r.placed ? -1 : position;
    read.fileContext = &context;
    read.headerKind = r.headerKind;
    read.insertion = r.placed ? &insertion : nullptr;
    PlayListEntry* o = ReadObjectEntry(read, &list);
    if (o && r.placed) {
        // Moves the object by the distance between the target position and the stored start of the
        // set. With position 1000 and a set start of 400, an object at 450 to 700 is shifted by
        // 600 and then covers 1050 to 1300. The sums are made in 64 bits; if the start would fall
        // below 0 or the end above INT32_MAX, the object stays where it was read.
        const int64_t delta = static_cast<int64_t>(position) - r.placement.GetI32(SCOI_START);
        const int64_t start = o->ple_StartZeit + delta, end = o->ple_EndZeit + delta;
        if (delta && start >= 0 && end <= INT32_MAX) {
            if (SampleInfo* holder = FindTrackOfObjectIn(a, o)) {
                // The object leaves the list before its times change and is then inserted by its
                // new start, which keeps the track's list in order.
                ListRemove(&o->ple_Node, &holder->si_PlayListEntryList.count, 0);
                o->ple_StartZeit = static_cast<int32_t>(start);
                o->ple_EndZeit = static_cast<int32_t>(end);
                InsertObjectSorted(o, holder, false);
            }
        }
    }
    if (o) {
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", q.fileName);
        o->ple_Colour = ColorFromFileName(q.fileName);
        std::snprintf(o->ple_Name, 30, "%s", BaseName(q.fileName).c_str());
        o->ple_Flags2 |= PLE2_INSERTED_FROM_FILE;
        // All groups of the file end up in the one fresh group: objects stored with groups 3 and 7
        // both get r.group, while 0 stays ungrouped.
        if (o->ple_Group)
            o->ple_Group = r.group;
        o->ple_PrevGroup = 0;
        o->ple_Flags &= ~0x3u;
        if (r.placed)
            r.collected.push_back(o);
        r.last = o;
    }
    if (!r.placed)
        ++r.trackIndex;
    if (q.options & OBJECT_FILE_REDRAW)
        RedrawDirtyTrackViews(a);
    return true;
}

// The anti-cropping switch of every placed visual object follows the setting of the kind of the
// set's first leader.
void ApplyAntiCropping(const std::vector<PlayListEntry*>& collected) {
    // The first object with a nonzero first link word decides for the whole set. If a picture
    // leads, AntiCroppingBmps also governs titles and videos. Without such an object nothing
    // changes; with a leader of another kind key stays null and the switch is cleared for all
    // visual objects.
    const auto leader = std::find_if(collected.begin(), collected.end(),
                                     [](const PlayListEntry* o) { return o->ple_LinkWords[0] != 0; });
    if (leader == collected.end())
        return;
    const char* key = modelwalk::IsKind(*leader, SI_PICTURE) ? "AntiCroppingBmps"
                      : modelwalk::IsKind(*leader, SI_TITLE) ? "AntiCroppingTitles"
                      : modelwalk::IsKind(*leader, SI_VIDEO) ? "AntiCroppingVideos"
                                                             : nullptr;
    const bool on = key && CAppServices::ReadSettingInt("Project", key, 0) != 0;
    for (PlayListEntry* o : collected)
        if (modelwalk::IsKind(o, SI_PICTURE | SI_TITLE | SI_VIDEO)) {
            if (on)
                o->ple_FXActive.AtomicSetBit(EFFECT_ANTI_CROPPING);
            else
                o->ple_FXActive.AtomicClearBit(EFFECT_ANTI_CROPPING);
        }
}

} // namespace

PlayListEntry* ReadObjectFile(const ObjectFileInsertion& q) {
    if (!q.file || !q.arrangement)
        return nullptr;
    TObjectFileRead r;
    r.request = &q;
    r.trackIndex = q.trackIndex == OBJECT_FILE_AUTO_TRACK ? 0 : q.trackIndex;
    ResetPhysicalIndices();
    r.group = GetFreeGroupNumber();
    // The header starts with the arrangement's own values, so fields that a short header chunk
    // does not reach keep them.
    BuildFileVIPInfo(q.arrangement, r.header);
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    if (mmioSeek(q.file, 0, SEEK_SET) != 0 ||
        mmioDescend(q.file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return nullptr;
    for (;;) {
        MMCKINFO ck = {};
        const MMRESULT d = mmioDescend(q.file, &ck, &form, 0);
        // MMIOERR_CHUNKNOTFOUND is the regular end of the form; any other error code ends the read
        // with null.
        if (d == MMIOERR_CHUNKNOTFOUND)
            break;
        if (d != MMSYSERR_NOERROR)
            return nullptr;
        bool ok = true;
        if (ck.ckid == CKID_SCOI) {
            ok = ReadRecord(q.file, ck, r.placement, q.fileName);
            if (ok) {
                // The stored id stays the read objects' own.
                RenumberLinkId(r.placement.GetI32(SCOI_LINK_ID));
                r.placed = true;
            }
        } else if (ck.ckid == CKID_SOBJ || ck.ckid == CKID_SCFX || ck.ckid == CKID_STFX) {
            ok = ReadRecord(q.file, ck, r.header, q.fileName);
            r.haveHeader = ok;
            r.headerKind = ck.ckid;
        } else if (ck.ckid == FOURCC_LIST && ck.fccType == CKID_objs) {
            if (!r.haveHeader)
                return nullptr;
            ok = ReadObject(r, ck);
        } else if (ck.ckid == FOURCC_LIST && ck.fccType == CKID_phys) {
            ok = ReadPhysList(r, ck);
        }
        if (!ok)
            return nullptr;
        // Ascending skips whatever part of the chunk was not read, unknown chunks included, so the
        // next descend starts at a chunk head.
        if (mmioAscend(q.file, &ck, 0) != MMSYSERR_NOERROR) {
            ReportMioError(MMIOERR_CANNOTSEEK);
            return nullptr;
        }
    }
    if (r.collected.size())
        ApplyAntiCropping(r.collected);
    return r.last;
}
