// Effect presets and object files: writers, the reader that applies a file to one object, and
// the placement of a linked set around it.
#include "project/EffectPresetFiles.h"

#include "AudioEffects/ChainSetFiles.h"
#include "core/Logger.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/TrackInsertion.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/AppliedEffectPresets.h"
#include "project/FileRecordLayouts.h"
#include "project/ObjectKeptChunks.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectChunks.h"
#include "project/OldObjectHooks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/SaveLinks.h"
#include "project/StoredVideoEffects.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreLists.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

const char kUnit[] = "EffectPresetFiles.cpp";

#define FILE_TITLE_RECORD_SIZE 136

bool NameHas(const PlayListEntry* o, const char* keyword) {
    char name[sizeof o->ple_Name + 1] = {};
    std::memcpy(name, o->ple_Name, sizeof o->ple_Name);
    return strcasestr(name, keyword) != nullptr;
}

bool IsMaster(const PlayListEntry* o) {
    return o->ple_LinkWords[0] != 0;
}

// The open arrangement whose track (or parked list) holds the object, found from the object's
// own list: FindArrangementOfObject's walk of every object would grow with the arrangements.
ProjektInfo* ArrangementHolding(const PlayListEntry* o) {
    const TListHeader* header = modelwalk::ListHeaderOf(o);
    if (!header)
        return nullptr;
    for (bool parked : {false, true})
        for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
            for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
                if (header == &(parked ? t->si_ParkedList : t->si_PlayListEntryList).list)
                    return a;
    return nullptr;
}

// The track index of the objects a placement asks about, found from the object's own list and
// kept up to date by the moves below: a walk of the arrangement per question (or per placement)
// would grow with the arrangement.
class CTrackMap {
public:
    explicit CTrackMap(ProjektInfo* arrangement) : m_Arrangement(arrangement) {
        int32_t index = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index) {
            m_Tracks.push_back(t);
            m_Headers.emplace(&t->si_PlayListEntryList.list, index);
        }
        m_LastPut.assign(m_Tracks.size(), nullptr);
    }
    int32_t IndexOf(const PlayListEntry* o) {
        if (const auto it = m_Index.find(o); it != m_Index.end())
            return it->second;
        const TListHeader* header = o ? modelwalk::ListHeaderOf(o) : nullptr;
        const auto track = header ? m_Headers.find(header) : m_Headers.end();
        const int32_t index = track == m_Headers.end() ? -1 : track->second;
        m_Index[o] = index;
        return index;
    }
    // Takes the object off its track and sorts it into the track of the index (the last track
    // when there are fewer). The linked set is moved object by object: the model's drag would take
    // every partner of the link along.
    void PutOnTrack(PlayListEntry* o, int32_t index) {
        const int32_t from = IndexOf(o);
        if (from < 0 || m_Tracks.empty())
            return;
        index = std::clamp(index, 0, static_cast<int32_t>(m_Tracks.size()) - 1);
        PlayListEntry* near = from == index ? modelwalk::PrevObject(o) : nullptr;
        if (!near && from == index)
            near = modelwalk::NextObject(o);
        ListRemove(&o->ple_Node, &m_Tracks[from]->si_PlayListEntryList.count, 0);
        // The walk starts from whichever of the old neighbour and the track's ends lies nearest:
        // a set placed at the end of a long track does not walk it from its old place.
        SampleInfo* to = m_Tracks[index];
        const int64_t key = o->ple_StartZeit;
        const auto distance = [key](const PlayListEntry* n) {
            return n ? std::llabs(static_cast<int64_t>(n->ple_StartZeit) - key) : INT64_MAX;
        };
        // The object last put on the track (or the target the set is placed around): the set's
        // objects land beside each other, wherever on a long track that is.
        PlayListEntry* placed = m_LastPut[static_cast<size_t>(index)];
        if (placed == o || (placed && IndexOf(placed) != index))
            placed = nullptr;
        for (PlayListEntry* end : {modelwalk::FirstObject(to), modelwalk::LastObject(to), placed})
            if (distance(end) < distance(near))
                near = end;
        InsertObjectSortedNear(o, to, false, near);
        m_Index[o] = index;
        m_LastPut[static_cast<size_t>(index)] = o;
    }
    // Where the walks of the objects put on the anchor's track start from until one is put there.
    void Anchor(PlayListEntry* o) {
        if (const int32_t index = IndexOf(o); index >= 0)
            m_LastPut[static_cast<size_t>(index)] = o;
    }
    void ShiftInTime(PlayListEntry* o, int32_t delta) {
        if (!delta)
            return;
        const int64_t start = static_cast<int64_t>(o->ple_StartZeit) + delta;
        const int64_t end = static_cast<int64_t>(o->ple_EndZeit) + delta;
        if (start < 0 || end > INT32_MAX)
            return; // a move off the timeline is left out
        o->ple_StartZeit = static_cast<int32_t>(start);
        o->ple_EndZeit = static_cast<int32_t>(end);
        PutOnTrack(o, IndexOf(o)); // sorted in again
    }
    // The track itself; null for an object on none of the arrangement's tracks (a parked one).
    SampleInfo* TrackOf(const PlayListEntry* o) {
        const int32_t index = IndexOf(o);
        return index < 0 ? nullptr : m_Tracks[static_cast<size_t>(index)];
    }
    void Forget(const PlayListEntry* o) {
        m_Index.erase(o);
        std::replace(m_LastPut.begin(), m_LastPut.end(), const_cast<PlayListEntry*>(o),
                     static_cast<PlayListEntry*>(nullptr));
    }
    ProjektInfo* Arrangement() const { return m_Arrangement; }

private:
    ProjektInfo* m_Arrangement;
    std::vector<SampleInfo*> m_Tracks;
    std::unordered_map<const TListHeader*, int32_t> m_Headers;
    std::unordered_map<const PlayListEntry*, int32_t> m_Index;
    std::vector<PlayListEntry*> m_LastPut; // per track
};

bool CanHaveAudioEffects(const PlayListEntry* o) {
    return o->ple_Sample && !modelwalk::IsKind(o, SI_PICTURE | SI_TITLE);
}

// Reads min(chunk size, record size) bytes over the record: false on a short read.
bool ReadRecord(HMMIO file, const MMCKINFO& chunk, CFileRecord& record, const char* path) {
    const int32_t want = static_cast<int32_t>(std::min<size_t>(chunk.cksize, record.Size()));
    return want == 0 || CoreFileRead(file, record.Data(), want, path, 1) == want;
}

// The whole payload of a chunk (a "LIST" from its type on), bounded like every kept chunk.
bool ReadWhole(HMMIO file, const MMCKINFO& chunk, std::vector<uint8_t>& bytes, const char* path) {
    if (chunk.cksize > KEPT_OBJECT_CHUNK_MAX)
        return false;
    bytes.assign(chunk.cksize, 0);
    if (chunk.ckid == FOURCC_LIST) {
        if (chunk.cksize < 4)
            return false;
        std::memcpy(bytes.data(), &chunk.fccType, 4);
        const int32_t rest = static_cast<int32_t>(chunk.cksize - 4);
        return rest == 0 || CoreFileRead(file, bytes.data() + 4, rest, path, 1) == rest;
    }
    return chunk.cksize == 0 || CoreFileRead(file, bytes.data(), static_cast<int32_t>(chunk.cksize), path,
                                             1) == static_cast<int32_t>(chunk.cksize);
}

ObjectFileContext WriteContext(ProjektInfo* arrangement) {
    ObjectFileContext c;
    c.arrangement = arrangement;
    return c;
}

int WriteHeader(ProjektInfo* arrangement, HMMIO file, FOURCC headerId, const char* subject,
                const char* path) {
    CFileRecord header(FILE_VIP_INFO_SIZE);
    BuildFileVIPInfo(arrangement, header);
    if (!WriteRecordChunk(file, headerId, header, path))
        return 0;
    return subject && *subject ? WriteStringChunk(file, CKID_ISBJ, subject, path) : 1;
}

int WriteSingleObject(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, const char* path,
                      HMMIO file, FOURCC headerId, uint32_t saveFlags, const char* subject) {
    MMCKINFO form = {};
    if (!OpenRiffForm(file, &form, CKID_KVOR) || !WriteHeader(arrangement, file, headerId, subject, path))
        return 0;
    PlayListEntry* objects[] = {object};
    if (!WriteObjectListPhysChunks(arrangement, objects, 1, path, file))
        return 0;
    const ObjectFileContext context = WriteContext(arrangement);
    if (!SaveObjectInFile(&context, track, object, path, file, saveFlags | SOF_PRESET_OBJECT))
        return 0;
    return CloseChunk(file, &form);
}

void DeselectAll(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            o->ple_Flags &= ~PLE_SELECTED;
}

// What the objects of the open arrangements use, taken in one walk when a linked set starts: the
// renumbering of the stored link id and the free group number of its placement ask the same
// objects, and nothing but the set's own objects changes in between. Within a preset command the
// walk is taken once and kept up to date as each set is placed (NoteSetPlaced).
struct TOpenObjects {
    bool taken = false;
    std::vector<const ProjektInfo*> walked;       // the arrangements the walk met
    std::unordered_map<int32_t, int32_t> linkUse; // objects on tracks per link id, as NewLinkId sees them
    int32_t carrierId = 0;                        // the link id whose objects are kept
    std::vector<PlayListEntry*> carriers;         // the objects of carrierId
    std::vector<int32_t> groupUse;                // objects per group number, as GetFreeGroupNumber sees them

    bool Walked(const ProjektInfo* arrangement) const {
        return std::find(walked.begin(), walked.end(), arrangement) != walked.end();
    }
    void CountGroup(int32_t group, int32_t by) {
        if (group > 0 && group <= GROUP_NUMBER_LIMIT)
            groupUse[static_cast<size_t>(group)] += by;
    }
    void CountLink(int32_t id, int32_t by) {
        if (id)
            linkUse[id] += by;
    }

    void Take(int32_t id) {
        taken = true;
        walked.clear();
        linkUse.clear();
        carrierId = id;
        carriers.clear();
        groupUse.assign(GROUP_NUMBER_LIMIT + 1, 0);
        for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a)) {
            walked.push_back(a);
            for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
                for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                    if (o->ple_LinkId) {
                        ++linkUse[o->ple_LinkId];
                        if (id && o->ple_LinkId == id)
                            carriers.push_back(o);
                    }
                    CountGroup(o->ple_Group, 1);
                }
                for (PlayListEntry* o = modelwalk::FirstParked(t); o; o = modelwalk::NextObject(o))
                    CountGroup(o->ple_Group, 1);
            }
            for (const PlayListEntry* o = CountedListFirst<PlayListEntry>(a->pi_PlaceholderList); o;
                 o = CountedListNext(o))
                CountGroup(o->ple_Group, 1);
        }
    }
};

// What a preset command keeps between its applications (see CPresetCommandScope).
struct TPresetCommand {
    TOpenObjects open;
    // The media each "phys" list of a file was opened as, by the list's records and the place the
    // file was read for.
    std::map<std::string, std::vector<ProjektInfo*>> media;
};

thread_local TPresetCommand* t_Command = nullptr;

bool IsOpenWaveProject(const ProjektInfo* p) {
    if (!SampleBase)
        return false;
    for (const ProjektInfo* w = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); w;
         w = CountedListNext(w))
        if (w == p)
            return true;
    return false;
}

// What the reader collects while it walks the form.
struct TPresetRead {
    const char* path = nullptr;
    HMMIO file = nullptr;
    PlayListEntry* target = nullptr;
    ProjektInfo* arrangement = nullptr;
    bool tempo = false;
    uint32_t loadFlags = 0;
    FOURCC kind = 0;
    bool presetMemory = false;
    bool linked = false;
    CFileRecord header{FILE_VIP_INFO_SIZE};
    CFileRecord placement{FILE_SCOI_SIZE};
    CVideoEffects effects;
    RubberCurve* currentCurve = nullptr;
    std::vector<ProjektInfo*> physList;
    std::vector<PlayListEntry*> collected;
    int32_t conversionLevel = 0;
    bool haveEffectsRecord = false; // an "oeff" record gave conversionLevel
    TOpenObjects ownOpen;             // the walk of this application alone, outside a command
    TOpenObjects* open = nullptr;     // the walk in use: ownOpen or the command's
    bool walkedArrangement = false;   // the walk met the target's arrangement
    size_t collectedBefore = 0;       // objects of the set read before the walk
};

// RenumberLinkId over the walk's objects: the carriers of the id get a fresh one.
void RenumberStoredLinkId(TPresetRead& r, int32_t id) {
    if (!id)
        return;
    // A second placement record in one file walks again on its own: the objects read since the
    // first are not counted yet.
    const bool again = r.open != nullptr;
    const bool kept = t_Command && !again;
    if (t_Command && again)
        t_Command->open.taken = false;
    TOpenObjects& open = kept ? t_Command->open : r.ownOpen;
    if (!kept || !open.taken || open.carrierId != id)
        open.Take(id);
    r.open = &open;
    r.walkedArrangement = open.Walked(r.arrangement);
    r.collectedBefore = r.collected.size();
    if (open.carriers.empty())
        return;
    const int32_t fresh = NewLinkIdFrom(static_cast<int64_t>(std::time(nullptr)), open.linkUse);
    if (!fresh)
        return;
    const int32_t count = static_cast<int32_t>(open.carriers.size());
    for (PlayListEntry* o : open.carriers)
        o->ple_LinkId = fresh;
    open.CountLink(id, -count);
    open.CountLink(fresh, count);
    open.carriers.clear();
}

// GetFreeGroupNumber from the walk's objects and the set's objects read since (the master left
// them and its arrangement): the lowest number no object uses.
int32_t FreeGroupNumber(TPresetRead& r) {
    if (!r.open || r.collectedBefore != 0)
        return GetFreeGroupNumber();
    const std::vector<int32_t>& use = r.open->groupUse;
    std::vector<uint8_t> set;
    if (r.walkedArrangement)
        for (const PlayListEntry* o : r.collected)
            if (o->ple_Group > 0 && o->ple_Group <= GROUP_NUMBER_LIMIT) {
                set.resize(GROUP_NUMBER_LIMIT + 1);
                set[static_cast<size_t>(o->ple_Group)] = 1;
            }
    for (int32_t g = 1; g <= GROUP_NUMBER_LIMIT; ++g)
        if (!use[static_cast<size_t>(g)] && (set.empty() || !set[static_cast<size_t>(g)]))
            return g;
    return 0;
}

ObjectFileContext ReadContext(TPresetRead& r) {
    ObjectFileContext c;
    c.kind = r.header.GetI32(SVIP_KIND);
    c.physList = &r.physList;
    c.arrangement = r.arrangement;
    return c;
}

// The chunks of one stored object applied to the target's effect set.
// A chain set from an effect file becomes the object's chains, its tempo kept; one that does not
// read is kept as bytes.
bool ApplyAudioChainSet(PlayListEntry* object, const std::vector<uint8_t>& bytes, ProjektInfo* arrangement) {
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    return ApplyObjectChainsFromPayload(object, bytes.data(), size, arrangement) ||
           ReplaceKeptObjectChunk(object, FOURCC_LIST, bytes.data(), size);
}

bool ApplyObjectChunk(TPresetRead& r, const MMCKINFO& sub) {
    PlayListEntry* t = r.target;
    const int32_t kind = r.header.GetI32(SVIP_KIND);
    switch (sub.ckid) {
    case CKID_oefa: {
        CFileRecord fa(FILE_EFFECT_ARRAY_SIZE);
        for (uint32_t i = 0; i < fa::Values.count; ++i)
            fa.Put(fa::Values, i, t->ple_FXValues[i]);
        if (!ReadRecord(r.file, sub, fa, r.path))
            return false;
        int32_t values[PLE_FX_COUNT];
        for (uint32_t i = 0; i < fa::Values.count && i < PLE_FX_COUNT; ++i)
            values[i] = fa.Get(fa::Values, i);
        r.effects.ReadFileEffectArray(values, kind, true);
        return true;
    }
    case CKID_oefc: {
        CFileRecord fc(FILE_EFFECT_FLAGS_SIZE);
        for (uint32_t i = 0; i < fc::Active.count; ++i)
            fc.Put(fc::Active, i, t->ple_FXActive.Word(static_cast<int>(i)));
        fc.Put(fc::Version, FILE_EFFECT_FLAGS_VERSION);
        if (!ReadRecord(r.file, sub, fc, r.path))
            return false;
        r.effects.ReadFileEffectFlags(&fc);
        return true;
    }
    case CKID_objc: {
        CFileRecord fo(FILE_OBJECT_SIZE);
        FillFileObjectDefaults(fo);
        if (!ReadRecord(r.file, sub, fo, r.path))
            return false;
        r.effects.ReadFileObject(&fo, kind);
        return true;
    }
    case CKID_oeff: {
        CFileRecord fe(FILE_EFFECTS_SIZE);
        BuildFileEffects(t, false, fe);
        if (!ReadRecord(r.file, sub, fe, r.path))
            return false;
        r.effects.ReadFileEffects(&fe, kind);
        r.conversionLevel = fe.Get(fe::Version);
        r.haveEffectsRecord = true;
        return true;
    }
    case CKID_titl: {
        if (!modelwalk::IsKind(t, SI_TITLE))
            return true; // no title record on this target
        CFileRecord title(FILE_TITLE_RECORD_SIZE);
        if (!ReadRecord(r.file, sub, title, r.path))
            return false;
        return ReplaceKeptObjectChunk(t, CKID_titl, title.Data(), FILE_TITLE_RECORD_SIZE);
    }
    case CKID_ttxt:
    case CKID_obdx:
    case CKID_nodx: {
        // Title texts and plug-in graphs are kept as bytes until their owners read them.
        if (sub.ckid == CKID_ttxt && !modelwalk::IsKind(t, SI_TITLE))
            return true;
        std::vector<uint8_t> bytes;
        if (!ReadWhole(r.file, sub, bytes, r.path))
            return false;
        return ReplaceKeptObjectChunk(t, sub.ckid, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    case CKID_orul:
    case CKID_orup:
        return ReadCurveChunk(r.file, sub, &r.effects.m_Curves, &r.currentCurve, nullptr, r.path);
    case FOURCC_LIST:
        if (sub.fccType != CKID_AUFX || r.kind != CKID_SAFX)
            return true;
        if (!CanHaveAudioEffects(t)) {
            TraceLog("LoadObjectEffectsFromFile: object can not have an audio effect chain\n");
            return true;
        }
        {
            std::vector<uint8_t> bytes;
            if (!ReadWhole(r.file, sub, bytes, r.path) ||
                !ApplyAudioChainSet(t, bytes, r.arrangement))
                TraceLog("LoadObjectEffectsFromFile: error loading audio fx chunk\n");
        }
        return true;
    default:
        return true;
    }
}

// Walks the sub-chunks of a list: false on a short read or a chunk error.
template <class F> bool ForEachSub(HMMIO file, MMCKINFO& list, F&& f) {
    for (;;) {
        MMCKINFO sub = {};
        const MMRESULT d = mmioDescend(file, &sub, &list, 0);
        if (d == MMIOERR_CHUNKNOTFOUND)
            return true;
        if (d != MMSYSERR_NOERROR)
            return false;
        if (!f(sub) || mmioAscend(file, &sub, 0) != MMSYSERR_NOERROR)
            return false;
    }
}

bool ReadPhys(TPresetRead& r, MMCKINFO& list) {
    std::vector<CFileRecord> entries;
    // Whether each record came as the one before it did, byte for byte: a medium that several
    // objects of a set use is listed once per object, and such a record becomes what the one
    // before became without being prepared again.
    std::vector<bool> repeated;
    CFileRecord previous(FILE_PHYSICAL_PROJECT_SIZE);
    const bool ok = ForEachSub(r.file, list, [&](const MMCKINFO& ck) {
        if (ck.ckid != CKID_file)
            return true;
        if (entries.size() >= FILE_PHYSICAL_PROJECT_MAX)
            return false;
        CFileRecord e(FILE_PHYSICAL_PROJECT_SIZE);
        if (!ReadRecord(r.file, ck, e, r.path))
            return false;
        if (!entries.empty() && std::memcmp(e.Data(), previous.Data(), e.Size()) == 0) {
            CFileRecord same = entries.back();
            entries.push_back(std::move(same));
            repeated.push_back(true);
            return true;
        }
        std::memcpy(previous.Data(), e.Data(), e.Size());
        FixFileEntryNames(e);
        e.Put(fpp::Handled, 0);
        entries.push_back(std::move(e));
        repeated.push_back(false);
        return true;
    });
    if (!ok)
        return false;
    ResetPhysicalIndices();
    // A medium that several objects use is listed once per object: each distinct record is
    // loaded once and every index of it gets that project.
    std::vector<CFileRecord> distinct;
    std::vector<size_t> of(entries.size());
    std::unordered_map<std::string, size_t> seen;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (repeated[i]) {
            of[i] = of[i - 1];
            continue;
        }
        const std::string key(reinterpret_cast<const char*>(entries[i].Data()), entries[i].Size());
        const auto [it, added] = seen.emplace(key, distinct.size());
        if (added)
            distinct.push_back(std::move(entries[i]));
        of[i] = it->second;
    }
    std::vector<ProjektInfo*> loaded(distinct.size(), nullptr);
    // Within a command the same list for the same arrangement is the same media: while they are
    // all still open, each takes its record's values again without being looked for and opened.
    std::string key;
    bool reused = false;
    if (t_Command && !distinct.empty()) {
        key.append(r.path).push_back('\0');
        key.append(reinterpret_cast<const char*>(&r.arrangement), sizeof r.arrangement);
        key.append(reinterpret_cast<const char*>(&r.loadFlags), sizeof r.loadFlags);
        for (const CFileRecord& e : distinct)
            key.append(reinterpret_cast<const char*>(e.Data()), e.Size());
        const auto it = t_Command->media.find(key);
        if (it != t_Command->media.end() && it->second.size() == distinct.size() &&
            std::all_of(it->second.begin(), it->second.end(), IsOpenWaveProject)) {
            loaded = it->second;
            for (size_t i = 0; i < distinct.size(); ++i)
                ApplyPhysicalProjectEntry(loaded[i], distinct.data(), static_cast<int32_t>(i), nullptr);
            reused = true;
        }
    }
    if (!distinct.empty() && !reused) {
        LoadPhysicalProjects(r.arrangement, distinct.data(), r.path, static_cast<int32_t>(distinct.size()),
                             r.loadFlags, nullptr, loaded.data());
        // Only a list whose media all opened is kept: a missing one is asked about again.
        if (t_Command && std::none_of(loaded.begin(), loaded.end(), [](ProjektInfo* p) { return !p; }))
            t_Command->media[key] = loaded;
    }
    r.physList.assign(entries.size(), nullptr);
    for (size_t i = 0; i < entries.size(); ++i)
        r.physList[i] = loaded[of[i]];
    return true;
}

bool ReadLinkedObject(TPresetRead& r, const MMCKINFO& list) {
    const ObjectFileContext context = ReadContext(r);
    ObjectInsertion insertion;
    insertion.firstTrackIndex = r.placement.GetI32(SCOI_FIRST_TRACK);
    ObjectReadContext read;
    read.fileName = r.path;
    read.file = r.file;
    read.track = modelwalk::FirstTrack(r.arrangement);
    read.arrangement = r.arrangement;
    read.timeShift = -1;
    read.fileContext = &context;
    read.headerKind = r.kind;
    read.insertion = &insertion;
    PlayListEntry* o = ReadObjectEntry(read, &list);
    if (o)
        r.collected.push_back(o);
    return true; // an object without its medium is left out
}

bool ReadHeaderInto(TPresetRead& r, const MMCKINFO& chunk) {
    CFileRecord header(FILE_VIP_INFO_SIZE);
    BuildFileVIPInfo(r.arrangement, header);
    if (!ReadRecord(r.file, chunk, header, r.path))
        return false;
    r.header = header;
    return true;
}

// The top level of the form: false on a short read.
bool WalkForm(TPresetRead& r, MMCKINFO& form) {
    return ForEachSub(r.file, form, [&](const MMCKINFO& ck) {
        switch (ck.ckid) {
        case CKID_SCOI:
            if (!ReadRecord(r.file, ck, r.placement, r.path))
                return false;
            r.linked = true;
            // Only the objects read from the file carry the stored id from now on.
            RenumberStoredLinkId(r, r.placement.GetI32(SCOI_LINK_ID));
            return true;
        case CKID_S3FX:
        case CKID_SAFX:
        case CKID_SIFX:
            if (!r.kind)
                r.kind = ck.ckid;
            return ReadHeaderInto(r, ck);
        case CKID_SCFX:
        case CKID_STFX:
            if (ck.ckid == CKID_SCFX || !r.kind)
                r.kind = ck.ckid;
            // Clearing an earlier set frees its objects: a command's walk is taken again.
            if (t_Command && r.target->ple_LinkId)
                t_Command->open.taken = false;
            ClearClipEffectPreset(r.target);
            r.presetMemory = true;
            return ReadHeaderInto(r, ck);
        case CKID_MAFX:
            r.kind = CKID_MAFX;
            return true;
        case FOURCC_LIST: {
            MMCKINFO list = ck;
            if (ck.fccType == CKID_objs) {
                if (r.linked)
                    return ReadLinkedObject(r, list);
                return ForEachSub(r.file, list,
                                  [&](const MMCKINFO& sub) { return ApplyObjectChunk(r, sub); });
            }
            if (ck.fccType == CKID_phys && r.linked)
                return ReadPhys(r, list);
            if (ck.fccType == CKID_AUFX && r.kind == CKID_MAFX) {
                // A master-effect file: each chain becomes the object's own (audio objects only).
                if (!modelwalk::IsKind(r.target, SI_MEMORY | SI_HARDDISK))
                    return true;
                std::vector<uint8_t> bytes;
                if (!ReadWhole(r.file, ck, bytes, r.path) || !ApplyAudioChainSet(r.target, bytes, r.arrangement))
                    TraceLog("LoadObjectEffectsFromFile: error loading audio fx chunk\n");
            }
            return true;
        }
        default:
            return true;
        }
    });
}

// The reference range of the target: the range an earlier preset kept, else its own.
void ReferenceRange(const PlayListEntry* target, int32_t* start, int32_t* end) {
    if (!GetSavedPresetRange(target, start, end)) {
        *start = target->ple_StartZeit;
        *end = target->ple_EndZeit;
    }
}

void PlacePresetObjectIn(CTrackMap& map, PlayListEntry* o, int32_t trackShift, int32_t timeShift,
                         int32_t trackShare, int32_t lengthDifference, PlayListEntry* target);

// Brings the command's walk up to date with a placed set: the target's link id and group as they
// were before (after the renumbering) and as they are, the set's objects (the master gone) as
// they are now. An object not on a track of its arrangement makes the next set walk again.
void NoteSetPlaced(TPresetRead& r, CTrackMap& map, int32_t targetLink, int32_t targetGroup) {
    if (!t_Command || r.open != &t_Command->open || !r.open->taken)
        return;
    TOpenObjects& open = *r.open;
    if (!r.walkedArrangement)
        return; // nothing the walk counts changed
    PlayListEntry* target = r.target;
    if (map.IndexOf(target) < 0 ||
        std::any_of(r.collected.begin(), r.collected.end(), [&](const PlayListEntry* o) { return map.IndexOf(o) < 0; })) {
        open.taken = false;
        return;
    }
    open.CountLink(targetLink, -1);
    open.CountLink(target->ple_LinkId, 1);
    open.CountGroup(targetGroup, -1);
    open.CountGroup(target->ple_Group, 1);
    const auto carry = [&](PlayListEntry* o) {
        if (open.carrierId && o->ple_LinkId == open.carrierId &&
            std::find(open.carriers.begin(), open.carriers.end(), o) == open.carriers.end())
            open.carriers.push_back(o);
    };
    if (targetLink == open.carrierId && target->ple_LinkId != targetLink)
        open.carriers.erase(std::remove(open.carriers.begin(), open.carriers.end(), target), open.carriers.end());
    carry(target);
    for (PlayListEntry* o : r.collected) {
        open.CountLink(o->ple_LinkId, 1);
        open.CountGroup(o->ple_Group, 1);
        carry(o);
    }
}

void PlaceLinkedSet(TPresetRead& r, bool apply, bool antiCropping) {
    ProjektInfo* a = r.arrangement;
    PlayListEntry* target = r.target;
    if (r.collected.empty())
        return;
    CTrackMap map(a);
    map.Anchor(target);
    for (PlayListEntry* o : r.collected)
        if (modelwalk::IsKind(o, OBJ_KINDS_WITH_VIDEO_FX)) {
            if (antiCropping)
                o->ple_FXActive.AtomicSetBit(EFFECT_ANTI_CROPPING);
            else
                o->ple_FXActive.AtomicClearBit(EFFECT_ANTI_CROPPING);
        }
    const int32_t targetLink = target->ple_LinkId, targetGroup = target->ple_Group;
    PlayListEntry* master = nullptr;
    if (auto m = std::find_if(r.collected.begin(), r.collected.end(), IsMaster); m != r.collected.end()) {
        master = *m;
        r.collected.erase(m);
    }
    int32_t refStart = 0, refEnd = 0;
    ReferenceRange(target, &refStart, &refEnd);
    int32_t trackShift = 0, timeShift = 0, lengthDifference = 0;
    if (master) {
        target->ple_LinkId = master->ple_LinkId;
        target->ple_LinkWords[0] = master->ple_LinkWords[0];
        target->ple_Bytes[0] = master->ple_Bytes[0];
        const bool rubber = (PresetAlignmentOf(master) & PRESET_ALIGN_RUBBER) != 0;
        const CVideoEffects set(master, rubber ? 0x10000010u : 0x10000000u);
        TraceLog("%s(%ld) LoadObjectEffectsFromFile info - fx loaded from %s:\n", "LoadSave",
                 static_cast<int32_t>(17443), r.path);
        set.LogVideoEffects();
        if (apply) {
            if (r.presetMemory)
                RememberAppliedPreset(target, set, r.path, PRESET_SLOT_CLIP);
            set.AddToPLEVideoEffects(target);
        } else {
            set.SetPLEVideoEffects(target, false);
        }
        if (modelwalk::IsKind(target, SI_TITLE))
            for (FOURCC id : {CKID_titl, CKID_ttxt}) {
                std::vector<uint8_t> bytes;
                if (FindKeptObjectChunk(master, id, &bytes))
                    ReplaceKeptObjectChunk(target, id, bytes.data(), static_cast<uint32_t>(bytes.size()));
            }
        const int32_t masterTrack = map.IndexOf(master);
        trackShift = map.IndexOf(target) - masterTrack;
        if (trackShift < 0) {
            map.PutOnTrack(target, masterTrack);
            trackShift = 0;
        }
        timeShift = refStart - master->ple_StartZeit;
        if (timeShift < 0) {
            refEnd -= timeShift;
            refStart = master->ple_StartZeit;
            timeShift = 0;
        }
        lengthDifference = (refEnd - refStart) - (master->ple_EndZeit - master->ple_StartZeit);
        SampleInfo* masterOn = map.TrackOf(master);
        map.Forget(master);
        if (masterOn)
            DeleteObjectFromKnownTrack(masterOn, master);
        else
            DeleteObjectFromProject(a, master);
    }
    if (!target->ple_Group)
        target->ple_Group = FreeGroupNumber(r);
    for (PlayListEntry* o : r.collected)
        o->ple_Group = target->ple_Group;
    // Each track's share of the length difference among its objects that stretch.
    std::map<int32_t, int32_t> stretching;
    for (PlayListEntry* o : r.collected)
        if (!IsAlignedPresetObject(o))
            ++stretching[map.IndexOf(o)];
    std::map<PlayListEntry*, int32_t> share;
    for (PlayListEntry* o : r.collected) {
        const auto n = stretching.find(map.IndexOf(o));
        share[o] = lengthDifference / std::max(1, n == stretching.end() ? 1 : n->second);
    }
    for (PlayListEntry* o : r.collected) {
        PlacePresetObjectIn(map, o, trackShift, timeShift, share[o], lengthDifference, target);
        o->ple_Flags |= PLE_CHANGED;
        if (r.presetMemory)
            o->ple_Flags |= PLE_PRESET_OBJECT;
    }
    // What follows a stretched object on its track moves by the track's share.
    std::vector<std::pair<PlayListEntry*, int32_t>> moves;
    for (PlayListEntry* o : r.collected) {
        if (!share[o])
            continue;
        for (PlayListEntry* n = modelwalk::NextObject(o); n; n = modelwalk::NextObject(n))
            if (n->ple_LinkId == o->ple_LinkId && !IsAlignedPresetObject(n))
                moves.emplace_back(n, share[o]);
    }
    for (auto& [o, delta] : moves)
        map.ShiftInTime(o, delta);
    SetSavedPresetRange(target, -1, -1);
    NoteSetPlaced(r, map, targetLink, targetGroup);
}

void ApplySingleObject(TPresetRead& r, bool apply) {
    PlayListEntry* target = r.target;
    if (r.kind == CKID_STFX)
        r.effects.DropInactiveCurves();
    TraceLog("%s(%ld) LoadObjectEffectsFromFile info - fx loaded from %s:\n", "LoadSave",
             static_cast<int32_t>(17324), r.path);
    r.effects.LogVideoEffects();
    if (!apply) {
        r.effects.SetPLEVideoEffects(target, false);
        return;
    }
    // The stored set as the object would hold it, through a copy of the target.
    if (PlayListEntry* copy = DuplicatePlayListEntry(target)) {
        r.effects.SetPLEVideoEffects(copy, false);
        r.effects = CVideoEffects(copy, 0);
        ReleasePlayListEntry(copy);
    }
    if (r.presetMemory)
        RememberAppliedPreset(target, r.effects, r.path, PRESET_SLOT_CLIP);
    r.effects.AddToPLEVideoEffects(target);
    // Effects of an older release brought to today's meaning on the object.
    if (const TOldObjectHooks* hooks = GetOldObjectHooks(); hooks && hooks->effectsApplied) {
        uint8_t record[OLD_OBJECT_VERSION_RECORD_SIZE] = {};
        r.header.GetBytes(SVIP_KIND, record, 4);
        r.header.GetBytes(SVIP_VERSION, record + 4, OLD_OBJECT_VERSION_RECORD_SIZE - 4);
        hooks->effectsApplied(target, r.arrangement, record, r.haveEffectsRecord ? r.conversionLevel : 8);
    }
}

} // namespace

struct CPresetCommandScope::TState : TPresetCommand {};

CPresetCommandScope::CPresetCommandScope() {
    if (!t_Command) {
        m_State = new TState;
        t_Command = m_State;
    }
}

CPresetCommandScope::~CPresetCommandScope() {
    if (m_State) {
        t_Command = nullptr;
        delete m_State;
    }
}

uint32_t PresetAlignmentOf(const PlayListEntry* o) {
    if (!o)
        return 0;
    uint32_t bits = o->ple_Bytes[0];
    if (NameHas(o, "SINGLE"))
        bits |= PRESET_ALIGN_SINGLE;
    if (NameHas(o, "RIGHTALIGN"))
        bits |= PRESET_ALIGN_RIGHT;
    if (NameHas(o, "LOOP"))
        bits |= PRESET_ALIGN_LOOP;
    if (NameHas(o, "RUBBERALIGN"))
        bits |= PRESET_ALIGN_RUBBER;
    if (NameHas(o, "KEEPAR"))
        bits |= PRESET_ALIGN_KEEP_ASPECT;
    return bits;
}

bool IsAlignedPresetObject(const PlayListEntry* o) {
    return o && !IsMaster(o) &&
           (PresetAlignmentOf(o) & (PRESET_ALIGN_RIGHT | PRESET_ALIGN_SINGLE | PRESET_ALIGN_LOOP)) != 0;
}

int SaveMasterEffectsIntoFile(ProjektInfo* arrangement, const char* path) {
    if (!arrangement || !path || !*path)
        return 0;
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    if (!file)
        return 0;
    MMCKINFO form = {};
    if (!OpenRiffForm(file, &form, CKID_KVOR) || !WriteWholeChunk(file, CKID_MAFX, nullptr, 0, path))
        return 0;
    if (!WriteMasterEffectChain(arrangement, path, file)) {
        // A file without the chains it was saved for is no master-effect file: the old one stays.
        TraceLog("SaveMasterEffectsIntoFile: error while writing audio fx chunk\n");
        return 0;
    }
    if (!CloseChunk(file, &form))
        return 0;
    return save.Commit();
}

int WriteEffectPresetFile(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object,
                          const char* path, FOURCC headerId, uint32_t saveFlags, const char* subject) {
    if (!arrangement || !track || !object || !path || !*path)
        return 0;
    if (object->ple_LinkId && headerId != CKID_SIFX) {
        // The linked set is written and stays selected.
        const std::vector<PlayListEntry*> linked = CollectLinkedObjects(arrangement, object->ple_LinkId);
        DeselectAll(arrangement);
        for (PlayListEntry* o : linked)
            o->ple_Flags |= PLE_SELECTED;
        const int ok = WriteSelectedObjectsFile(arrangement, path, headerId, saveFlags, subject);
        DeselectAll(arrangement);
        for (PlayListEntry* o : linked)
            o->ple_Flags |= PLE_SELECTED;
        return ok;
    }
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    if (!file || !WriteSingleObject(arrangement, track, object, path, file, headerId, saveFlags, subject))
        return 0;
    return save.Commit();
}

int WriteSelectedObjectsInto(ProjektInfo* arrangement, const char* path, HMMIO file, FOURCC headerId,
                             uint32_t saveFlags, const char* subject) {
    if (!arrangement || !file)
        return 0;
    std::vector<PlayListEntry*> objects;
    std::vector<SampleInfo*> tracks;
    std::vector<int32_t> indices;
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o)) {
                objects.push_back(o);
                tracks.push_back(t);
                indices.push_back(index);
            }
    if (objects.empty())
        return 0;
    PlayListEntry* master = FindActiveObject(arrangement, nullptr);
    const int32_t link = AssignNewLinkId(objects, master);
    if (!link)
        return 0;
    CFileRecord scoi(FILE_SCOI_SIZE);
    int32_t start = INT32_MAX, end = INT32_MIN;
    for (const PlayListEntry* o : objects) {
        start = std::min(start, o->ple_StartZeit);
        end = std::max(end, o->ple_EndZeit);
    }
    scoi.PutI32(SCOI_FIRST_TRACK, indices.front());
    scoi.PutI32(SCOI_TRACK_SPAN, indices.back() - indices.front() + 1);
    scoi.PutI32(SCOI_START, start);
    scoi.PutI32(SCOI_END, end);
    scoi.PutI32(SCOI_LINK_ID, link);
    MMCKINFO form = {};
    if (!OpenRiffForm(file, &form, CKID_KVOR) || !WriteHeader(arrangement, file, headerId, subject, path) ||
        !WriteRecordChunk(file, CKID_SCOI, scoi, path) ||
        !WriteObjectListPhysChunks(arrangement, objects.data(), static_cast<int32_t>(objects.size()), path,
                                   file))
        return 0;
    const ObjectFileContext context = WriteContext(arrangement);
    for (size_t i = 0; i < objects.size(); ++i) {
        const uint32_t flags = IsMaster(objects[i]) ? saveFlags : saveFlags & ~SOF_LEGACY_OEFF;
        if (!SaveObjectInFile(&context, tracks[i], objects[i], path, file, flags | SOF_PRESET_OBJECT))
            return 0;
    }
    return CloseChunk(file, &form);
}

int WriteSelectedObjectsFile(ProjektInfo* arrangement, const char* path, FOURCC headerId, uint32_t saveFlags,
                             const char* subject) {
    if (!arrangement || !path || !*path)
        return 0;
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    if (!file || !WriteSelectedObjectsInto(arrangement, path, file, headerId, saveFlags, subject))
        return 0;
    return save.Commit();
}

int WriteObjectListPhysChunks(ProjektInfo* arrangement, PlayListEntry* const* objects, int32_t count,
                              const char* path, HMMIO file) {
    (void)arrangement;
    if (!file || (count && !objects))
        return 0;
    MMCKINFO list = {};
    if (!OpenListChunk(file, &list, CKID_phys))
        return 0;
    // Numbered as written, so that every stored index names a record of the list.
    int32_t written = 0;
    CFileRecord record(FILE_PHYSICAL_PROJECT_SIZE);
    for (int32_t i = 0; i < count; ++i) {
        ProjektInfo* p = objects[i] ? objects[i]->ple_PI : nullptr;
        if (!p || (p->pi_SampleFlags & PI_SAMPLE_MIDI))
            continue;
        if (p->pi_SampleFlags & PI_SAMPLE_HARDDISK)
            p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
        p->pi_PhysIndex = written++;
        FillPhysicalProjectRecord(p, 0, record);
        if (!WriteWholeChunk(file, CKID_file, record.Data(), FILE_PHYSICAL_PROJECT_SIZE, path))
            return 0;
    }
    return CloseChunk(file, &list);
}

void PlacePresetObject(ProjektInfo* a, PlayListEntry* o, int32_t trackShift, int32_t timeShift,
                       int32_t trackShare, int32_t lengthDifference, PlayListEntry* target) {
    if (!a || !o || !target)
        return;
    CTrackMap map(a);
    PlacePresetObjectIn(map, o, trackShift, timeShift, trackShare, lengthDifference, target);
}

namespace {

void PlacePresetObjectIn(CTrackMap& map, PlayListEntry* o, int32_t trackShift, int32_t timeShift,
                         int32_t trackShare, int32_t lengthDifference, PlayListEntry* target) {
    ProjektInfo* a = map.Arrangement();
    const uint32_t align = PresetAlignmentOf(o);
    if (modelwalk::IsKind(o, SI_VIDEO))
        o->ple_PictureFlags3 |= PLE3_PRESET_VIDEO;
    if (trackShift > 0)
        map.PutOnTrack(o, map.IndexOf(o) + trackShift);
    if (timeShift >= 0)
        map.ShiftInTime(o, (align & PRESET_ALIGN_RIGHT) ? timeShift + lengthDifference : timeShift);
    // A right-aligned object keeps its length and its distance to the end.
    if (trackShare && !(align & (PRESET_ALIGN_SINGLE | PRESET_ALIGN_LOOP | PRESET_ALIGN_RIGHT))) {
        const int32_t length = o->ple_EndZeit - o->ple_StartZeit;
        if (trackShare > 0 || length > -trackShare)
            ExtendObjectEnd(o, trackShare, a);
    }
    int32_t refStart = 0, refEnd = 0;
    const bool saved = GetSavedPresetRange(target, &refStart, &refEnd);
    if (!saved)
        ReferenceRange(target, &refStart, &refEnd);
    if ((align & PRESET_ALIGN_SINGLE) && saved && trackShare < 0 && o->ple_EndZeit > refEnd &&
        refEnd > o->ple_StartZeit)
        ExtendObjectEnd(o, refEnd - o->ple_EndZeit, a);
    if (align & PRESET_ALIGN_LOOP) {
        if (!o->ple_Loop) {
            o->ple_Loop = 1;
            o->ple_LoopStart = o->ple_StartSample;
            o->ple_LoopEnd = o->ple_EndSample;
        }
        if (refEnd > o->ple_StartZeit)
            o->ple_EndZeit = refEnd;
    }
    if ((align & PRESET_ALIGN_KEEP_ASPECT) && o->ple_PI)
        o->ple_PI->pi_AspectRatio = a->pi_AspectRatio;
    o->ple_PreviewWords[0] = -1;
}

} // namespace

int LoadObjectEffectsFromFile(const char* path, HMMIO file, PlayListEntry* target, int apply, int redraw,
                              int tempo, uint32_t loadFlags) {
    if (!target)
        return 0;
    ProjektInfo* arrangement = ArrangementHolding(target);
    if (!arrangement)
        return 0;
    HMMIO own = nullptr;
    if (!file) {
        own = path && *path ? CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, 0) : nullptr;
        if (!own)
            return 0;
        // The whole file in one read where it fits the project files' buffer: a set of linked
        // objects is many small chunks, each a few calls of the file layer.
        UseProjectFileBuffer(own, win32::MmioFileSize(own));
        file = own;
    }
    const bool antiCropping = target->ple_FXActive.IsSet(EFFECT_ANTI_CROPPING);
    auto r = std::make_unique<TPresetRead>();
    r->path = path ? path : "";
    r->file = file;
    r->target = target;
    r->arrangement = arrangement;
    r->tempo = tempo != 0;
    r->loadFlags = loadFlags;
    BuildFileVIPInfo(arrangement, r->header);
    int result = 0;
    MMCKINFO form = {};
    if (mmioSeek(file, 0, SEEK_SET) == 0 && mmioDescend(file, &form, nullptr, 0) == MMSYSERR_NOERROR &&
        form.ckid == FOURCC_RIFF) {
        if (form.fccType == CKID_AUFX) {
            // An older effect file: the effect states of the object's chains.
            result = ImportObjectLegacyEffects(file, &form, target, arrangement) ? 1 : 0;
            if (!result)
                TraceLog("%s(%ld) LoadObjectEffectsFromFile ERROR: the effect states do not read\n", kUnit,
                         static_cast<int32_t>(__LINE__));
        } else if (form.fccType == CKID_KVOR) {
            const bool walked = WalkForm(*r, form);
            const bool applies = apply && (r->kind == CKID_SIFX || r->kind == CKID_SCFX);
            if (r->linked)
                PlaceLinkedSet(*r, applies, antiCropping);
            else if (walked)
                ApplySingleObject(*r, applies);
            result = walked ? 1 : 0;
        }
    }
    if (own)
        CoreFileClose(own);
    if (redraw)
        RedrawDirtyTrackViews(arrangement);
    return result;
}

namespace {

bool SaveMasterEffectsService(ProjektInfo* arrangement, const char* path) {
    return SaveMasterEffectsIntoFile(arrangement, path) != 0;
}

bool SaveObjectEffectsService(ProjektInfo* arrangement, PlayListEntry* object, const char* path) {
    SampleInfo* track = FindTrackOfObjectIn(arrangement, object);
    return track && WriteEffectPresetFile(arrangement, track, object, path, CKID_SAFX, 0, nullptr) != 0;
}

bool LoadObjectEffectsService(const char* path, HMMIO file, PlayListEntry* object, int32_t mode) {
    return LoadObjectEffectsFromFile(path, file, object, mode, 1, 0, 0) != 0;
}

} // namespace

void RegisterEffectFileServices() {
    static const ChainSetFileServices services{SaveMasterEffectsService, SaveObjectEffectsService,
                                               LoadObjectEffectsService};
    SetChainSetFileServices(&services);
    RegisterEffectFileEntryPoints();
}
