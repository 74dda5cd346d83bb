// Copying, duplicating and splitting objects, and their numbers.
#include "model/ObjectsOnTracks.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/NumbersInUse.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/RubberCurves.h"
#include "model/records/SampleInfo.h"
#include "model/TimeStretch.h"
#include "model/Tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char kUnit[] = "Intern_PLE";

uint32_t KindOf(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

// What the whole-record copy took over from the source but must not share with it.
void DetachCopiedParts(PlayListEntry* t) {
    t->ple_MidiTable = nullptr;
    t->ple_PictureBlock = nullptr;
    t->ple_Block768 = nullptr;
    t->ple_Block48 = nullptr;
    for (void*& block : t->ple_HeapBlocks)
        block = nullptr;
    t->ple_Label = nullptr;
    t->ple_pEffectData = nullptr;
    t->ple_EffectInstance = nullptr;
    t->ple_AudioFXChains = nullptr;
    t->ple_AudioFXChainCount = 0;
    t->ple_DxPlugins = nullptr;
    t->ple_FileBlocks[0] = t->ple_FileBlocks[1] = nullptr;
    t->ple_HeldObject = nullptr;
    t->ple_PreviewBitmap = nullptr;
    t->ple_PreviewContext = nullptr;
    t->ple_PreviewWords[0] = t->ple_PreviewWords[1] = -1;
    CountedListInit(&t->ple_CurveList, 0);
    CountedListInit(&t->ple_RtFxList, 0);
}

void CopyProjectTempo(ProjektInfo* target, ProjektInfo* source) {
    if (std::fabs(source->pi_BPMMultipleToVIP) < 1e-6)
        source->pi_BPMMultipleToVIP = 1.0;
    if (target == source)
        return;
    target->pi_BPM = source->pi_BPM;
    target->pi_BPMInitial = source->pi_BPMInitial;
    target->pi_BPMAdaptRealtime = source->pi_BPMAdaptRealtime;
    target->pi_BPMMultipleToVIP = source->pi_BPMMultipleToVIP;
    target->pi_Ruvi.ruvi_BPM_Integer = source->pi_Ruvi.ruvi_BPM_Integer;
}

void TraceMissingService(const char* what) {
    TraceLog("%s(%ld) CopyPlayListEntry WARNING: no service copies the %s; the copy starts without it\n",
             kUnit, __LINE__, what);
}

bool IsReversed(const PlayListEntry* o) {
    return IsObjectEffectActive(o, FX_REVERSE, 0) != 0;
}

void SetOriginalsWhenUnstretched(PlayListEntry* o) {
    if (!IsObjectTimeStretched(o)) {
        o->ple_OrigStartSample = o->ple_StartSample;
        o->ple_OrigEndSample = o->ple_EndSample;
    }
}

constexpr int32_t kLastObjectNumber = 0x7FFFFFFF;
// The object numbering of the edits and loads: GUI thread only.
int32_t LastObjectNumber = kLastObjectNumber; // the top of the numbering (lowered only by tests)

// GUI thread only.
int32_t ObjectNumberCounter = 1; // where the next search for a free number starts

// GUI thread only.
// The numbers in use while a numbering batch lives.
NumbersInUse* BatchNumbers = nullptr; // null outside a batch
int BatchDepth = 0;

bool IsWaveProjekt(const ProjektInfo* p) {
    return p->pi_Type == PI_TYPE_WAVE;
}

template <typename Visit> void ForEachOpenProject(Visit visit) {
    if (!SampleBase)
        return;
    for (const TCountedList* list : {&SampleBase->sb_PLProjektList, &SampleBase->sb_ProjektList})
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(*list); p; p = CountedListNext(p))
            visit(p);
}

// Each link number of the project's markers; visit answers true to stop. True when stopped.
template <typename Visit> bool ForEachMarkerLink(const ProjektInfo* p, Visit visit) {
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        if (const int32_t link = MarkerLinkNumber(m); link != 0 && visit(link))
            return true;
    return false;
}

// Each object number on the project's tracks, parked objects included (a wave project's tracks
// are its samples, which hold no objects); visit answers true to stop. True when stopped.
template <typename Visit> bool ForEachObjectNumber(const ProjektInfo* p, Visit visit) {
    if (IsWaveProjekt(p))
        return false;
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        for (const TCountedList* list : {&t->si_PlayListEntryList, &t->si_ParkedList})
            for (auto* o = CountedListFirst<PlayListEntry>(*list); o; o = modelwalk::NextObject(o))
                if (visit(o->ple_Number))
                    return true;
    return false;
}

// The numbers that one of the walks above (ForEachMarkerLink, ForEachObjectNumber) finds over
// every open project, sorted.
template <typename Walk> std::vector<int32_t> OpenNumbers(Walk walk) {
    std::vector<int32_t> numbers;
    ForEachOpenProject([&](const ProjektInfo* p) {
        walk(p, [&](int32_t n) {
            numbers.push_back(n);
            return false;
        });
    });
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<int32_t> OpenMarkerLinks() {
    return OpenNumbers([](const ProjektInfo* p, auto visit) { return ForEachMarkerLink(p, visit); });
}

std::vector<int32_t> OpenObjectNumbers() {
    return OpenNumbers([](const ProjektInfo* p, auto visit) { return ForEachObjectNumber(p, visit); });
}

// The numbers every object made from the pool carries, kept on every change of a number. An
// object of an open arrangement is such an object, so a number missing here is free; a number
// found here may belong only to an object outside the arrangements, and the walk decides.
struct LiveNumbers {
    NumbersInUse numbers;
    bool reliable = true; // false once a change could not be kept (out of memory)
};

LiveNumbers& Live() {
    static LiveNumbers live;
    return live;
}

// Whether an object of an open project carries a number, for the draws of one search: the batch's
// collection, else the kept numbers, and where they cannot tell, the numbers of one walk made on
// first need.
class ObjectNumbersOfSearch {
public:
    bool Carried(int32_t n) {
        if (BatchNumbers)
            return BatchNumbers->Contains(n);
        if (Live().reliable && !Live().numbers.Contains(n))
            return false;
        if (!m_walked) {
            m_walked = true;
            m_numbers = OpenObjectNumbers();
        }
        return std::binary_search(m_numbers.begin(), m_numbers.end(), n);
    }

private:
    bool m_walked = false;
    std::vector<int32_t> m_numbers;
};

} // namespace

CObjectNumberBatch::CObjectNumberBatch() {
    if (BatchDepth++ > 0)
        return;
    try {
        BatchNumbers = new NumbersInUse(OpenObjectNumbers());
    } catch (const std::bad_alloc&) {
        BatchNumbers = nullptr; // draws fall back to walking the objects
    }
}

CObjectNumberBatch::~CObjectNumberBatch() {
    if (--BatchDepth > 0)
        return;
    delete BatchNumbers;
    BatchNumbers = nullptr;
}

void* DuplicateObjectBlock(void* block) {
    if (!block)
        return nullptr;
    const size_t size = CountedBlockSize(block);
    void* copy = CountedMalloc(size, kUnit, __LINE__);
    if (copy)
        std::memcpy(copy, block, size);
    return copy;
}

void CopyObjectId(PlayListEntry* target, const PlayListEntry* source) {
    if (target && source)
        target->ple_ID = source->ple_ID;
}

void NoteObjectNumberChange(int32_t from, int32_t to) {
    LiveNumbers& live = Live();
    if (from == to || !live.reliable)
        return;
    try {
        // Numbers start at 1: 0 (raw objects) and below are never drawn, so never looked up.
        if (from > 0)
            live.numbers.Remove(from);
        if (to > 0)
            live.numbers.Add(to);
    } catch (const std::bad_alloc&) {
        live.reliable = false; // draws walk the objects from now on
        live.numbers = NumbersInUse();
    }
}

void RenumberObject(PlayListEntry* object, int32_t number) {
    if (!object)
        return;
    NoteObjectNumberChange(object->ple_Number, number);
    object->ple_Number = number;
}

int32_t MarkerLinkNumber(const MarkerListEntry* marker) {
    if (!marker || !marker->mle_NumberText[0])
        return 0;
    char* end = nullptr;
    const long value = std::strtol(marker->mle_NumberText, &end, 10);
    // Only numbers of the object range link; any other text links to nothing.
    return end != marker->mle_NumberText && value >= 1 && value <= kLastObjectNumber ? static_cast<int32_t>(value)
                                                                                      : 0;
}

bool IsNumberUsed(const ProjektInfo* project, int32_t number) {
    if (!project || number == 0)
        return false;
    const auto equal = [number](int32_t n) { return n == number; };
    return ForEachMarkerLink(project, equal) || ForEachObjectNumber(project, equal);
}

int32_t GetFreeVIPNumber() {
    std::vector<int32_t> used = OpenObjectNumbers();
    const std::vector<int32_t> links = OpenMarkerLinks();
    used.insert(used.end(), links.begin(), links.end());
    std::sort(used.begin(), used.end());
    int64_t candidate = 1;
    for (int32_t n : used) {
        if (n > candidate)
            break;
        if (n == candidate)
            ++candidate;
    }
    return candidate <= LastObjectNumber ? static_cast<int32_t>(candidate) : 0;
}

int32_t NextFreeObjectNumber() {
    if (ObjectNumberCounter >= LastObjectNumber || ObjectNumberCounter < 1)
        ObjectNumberCounter = 1;
    ObjectNumbersOfSearch objects;
    // The markers' links are asked only of a number no object carries: one walk of the markers
    // for the first such number, their sorted numbers collected once a marker has taken one.
    bool linksCollected = false;
    std::vector<int32_t> links;
    const auto linked = [&](int32_t n) {
        if (linksCollected)
            return std::binary_search(links.begin(), links.end(), n);
        bool found = false;
        ForEachOpenProject([&](const ProjektInfo* p) {
            found = found || ForEachMarkerLink(p, [n](int32_t link) { return link == n; });
        });
        if (found) {
            links = OpenMarkerLinks();
            linksCollected = true;
        }
        return found;
    };
    const int32_t from = ObjectNumberCounter;
    int32_t n = from;
    do {
        if (!objects.Carried(n) && !linked(n)) {
            if (BatchNumbers) {
                try {
                    BatchNumbers->Add(n);
                } catch (const std::bad_alloc&) {
                    delete BatchNumbers; // the draws go on with the kept numbers
                    BatchNumbers = nullptr;
                }
            }
            ObjectNumberCounter = n < LastObjectNumber ? n + 1 : LastObjectNumber;
            return n;
        }
        n = n < LastObjectNumber ? n + 1 : 1;
    } while (n != from);
    return 0;
}

bool NumberNewObject(PlayListEntry* object) {
    if (!object)
        return false;
    const int32_t number = NextFreeObjectNumber();
    if (number == 0) {
        TraceLog("%s(%ld) NumberNewObject ERROR: no object number is free\n", kUnit, __LINE__);
        return false;
    }
    RenumberObject(object, number);
    return true;
}

int32_t SetObjectNumberCounterForTesting(int32_t next) {
    return std::exchange(ObjectNumberCounter, next);
}

int32_t SetLastObjectNumberForTesting(int32_t last) {
    return std::exchange(LastObjectNumber, last);
}

void CopyPlayListEntry(PlayListEntry* t, const PlayListEntry* s, uint32_t flags) {
    if (!t || !s || t == s)
        return;
    const ObjectPartServices& parts = GetObjectPartServices();
    // What the target held is released, so that a copy into an object made by
    // CreatePlayListEntry leaks nothing.
    ReleaseOwnedObjectParts(t);
    const TListNode node = t->ple_Node;
    const int64_t ownId = t->ple_ID;
    NoteObjectNumberChange(t->ple_Number, s->ple_Number);
    std::memcpy(static_cast<void*>(t), static_cast<const void*>(s), sizeof(PlayListEntry));
    t->ple_Node = node;
    if (!(flags & (CPLE_KEEP_ID | CPLE_KEEP_ID2)))
        t->ple_ID = ownId;
    t->ple_EditFlags &= ~PLE_EDIT_NOT_COPIED;
    t->ple_DisplayMarks = 0;
    DetachCopiedParts(t);

    const uint32_t kind = KindOf(s);
    if ((kind & OBJ_KIND_EFFECTLIB) && (s->ple_pEffectData || s->ple_EffectInstance)) {
        const bool withInstance = s->ple_EffectInstance && !(flags & CPLE_NO_EFFECT_INSTANCE);
        if (!parts.duplicateEffectData || !parts.duplicateEffectData(t, s, withInstance))
            TraceMissingService("effect data");
    }
    for (int i = 0; i < 3; ++i)
        t->ple_HeapBlocks[i] = DuplicateObjectBlock(s->ple_HeapBlocks[i]);
    if ((kind & OBJ_KIND_MIDI) && s->ple_PI) {
        if (SampleInfo* first = CountedListFirst<SampleInfo>(s->ple_PI->pi_SampleInfoList))
            t->ple_Sample = first;
        if (parts.rebuildMidiTempoMap)
            parts.rebuildMidiTempoMap(s->ple_PI, s->ple_PI->pi_BPM, s->ple_BPM);
        s->ple_PI->pi_BPM = s->ple_BPM;
    }
    // Every object with a table gets its own: a shared one would be freed twice.
    if (s->ple_MidiTable)
        if (uint8_t* table = GetMidiChannelTable(t, 1))
            std::memcpy(table, s->ple_MidiTable, PLE_MIDI_TABLE_SIZE);
    // The picture block is the object's own as well.
    if (s->ple_PictureBlock)
        if (void* block = GetObjectPictureBlock(t, 1))
            std::memcpy(block, s->ple_PictureBlock, PLE_PICTURE_BLOCK_SIZE);
    if ((kind & OBJ_KIND_PICTURE) && (flags & CPLE_OWN_PICTURE) && parts.duplicatePictureProject)
        parts.duplicatePictureProject(t);
    if ((kind & OBJ_KIND_TITLE) && parts.duplicateTitle)
        parts.duplicateTitle(t, s);
    if (s->ple_PI && t->ple_PI)
        CopyProjectTempo(t->ple_PI, s->ple_PI);

    if (s->ple_AudioFXChains) {
        if (parts.copyEffectChain) {
            t->ple_AudioFXChains =
                parts.copyEffectChain(s->ple_AudioFXChains, s->ple_AudioFXChainCount, flags);
            t->ple_AudioFXChainCount = t->ple_AudioFXChains ? s->ple_AudioFXChainCount : 0;
        } else {
            TraceMissingService("audio effect chain");
        }
    }
    if (s->ple_DxPlugins) {
        if (parts.copyDxPlugins)
            t->ple_DxPlugins = parts.copyDxPlugins(s->ple_PI, s->ple_DxPlugins);
        else
            TraceMissingService("plug-in set");
    }
    // A raw source never had its curve list set up.
    if (s->ple_CurveList.list.head)
        CopyAllCurvesToList(&t->ple_CurveList, &s->ple_CurveList);
    if (s->ple_RtFxList.count > 0) {
        if (!parts.copyRealtimeEntries || !parts.copyRealtimeEntries(t, s))
            TraceMissingService("real-time effect entries");
    }
    for (int32_t which = 0; which < 2; ++which)
        if (s->ple_FileBlocks[which]) {
            if (parts.copyFileBlock)
                parts.copyFileBlock(t, s, which);
            else
                TraceMissingService("project-file block");
        }
    CopyObjectBlock768(t, s);
    if (s->ple_Block48)
        t->ple_Block48 = DuplicateObjectBlock(s->ple_Block48);
    if (flags & (CPLE_CLEAR_LINK | CPLE_CLEAR_LINK2)) {
        t->ple_LinkId = 0;
        t->ple_LinkWords[0] = 0;
        t->ple_LinkWords[3] = 0;
    }
    if (t->ple_Placeholder && parts.addPlaceholderRef)
        parts.addPlaceholderRef(t->ple_Placeholder);
    CopyObjectLabel(t, s);
}

PlayListEntry* DuplicatePlayListEntry(const PlayListEntry* o) {
    if (!o)
        return nullptr;
    PlayListEntry* n = CreatePlayListEntry(kUnit, __LINE__, 1);
    if (!n)
        return nullptr;
    CopyPlayListEntry(n, o, CPLE_CLEAR_LINK | CPLE_CLEAR_LINK2 | CPLE_OWN_PICTURE);
    LockSample(n->ple_Sample);
    std::memcpy(n->ple_SourceFileName, o->ple_SourceFileName, sizeof(n->ple_SourceFileName));
    n->ple_SourceFileName[sizeof(n->ple_SourceFileName) - 1] = '\0';
    n->ple_Flags |= PLE_CHANGED;
    return n;
}

void ReleasePlayListEntry(PlayListEntry* o) {
    if (o)
        UnLockSample(o->ple_Sample);
    FreePlayListEntry(o);
}

PlayListEntry* SplitObject(ProjektInfo* a, PlayListEntry* o, int32_t x) {
    if (!a || !o)
        return nullptr;
    const int32_t s = o->ple_StartZeit;
    const int32_t e = o->ple_EndZeit;
    // A cut at or outside an edge would leave a part without length.
    if (x <= s || x >= e)
        return nullptr;
    SampleInfo* track = FindTrackOfObjectIn(a, o);
    if (!track)
        return nullptr;
    // The right part's number first: without one the object stays whole.
    const int32_t number = NextFreeObjectNumber();
    if (number == 0)
        return nullptr;
    PlayListEntry* n = CreatePlayListEntry(kUnit, __LINE__, 1);
    if (!n)
        return nullptr;
    CopyPlayListEntry(n, o, CPLE_SPLIT | CPLE_CLEAR_LINK | CPLE_CLEAR_LINK2 | CPLE_OWN_PICTURE);
    const bool reversed = IsReversed(o);
    const int32_t removed = e - x; // positive, below 2^31
    const int32_t oldStartSample = o->ple_StartSample;
    const int32_t oldEndSample = o->ple_EndSample;
    const int32_t oldEndOffset = o->ple_EndOffset;
    const double factor = GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a);

    o->ple_EndZeit = x;
    o->ple_TempEndZeit = x;
    if (reversed)
        o->ple_StartSample = static_cast<int32_t>(static_cast<int64_t>(oldStartSample) + removed);
    else
        o->ple_EndSample = static_cast<int32_t>(static_cast<int64_t>(oldEndSample) - removed);
    o->ple_StartOffset = std::min(o->ple_StartOffset, x - s);
    o->ple_EndOffset = 0;
    SetOriginalsWhenUnstretched(o);
    CheckStretchConsistency(a, o, factor);
    o->ple_Flags |= PLE_CHANGED;

    n->ple_StartZeit = x;
    n->ple_EndZeit = e;
    n->ple_TempEndZeit = e;
    if (reversed) {
        n->ple_StartSample = oldStartSample;
        n->ple_EndSample = o->ple_StartSample;
    } else {
        n->ple_StartSample = o->ple_EndSample;
        n->ple_EndSample = oldEndSample;
    }
    n->ple_StartOffset = 0;
    n->ple_EndOffset = std::min(oldEndOffset, e - x);
    SetOriginalsWhenUnstretched(n);
    CheckStretchConsistency(a, n, factor);
    n->ple_Flags = o->ple_Flags | PLE_SPLIT_SECOND;
    o->ple_Flags &= ~(PLE_SELECTED | PLE_SPLIT_SECOND);

    RenumberObject(n, number);
    LockSample(n->ple_Sample);
    std::memcpy(n->ple_Name, o->ple_Name, sizeof(n->ple_Name));
    InsertObjectSorted(n, track, true);
    if (n->ple_Group != 0)
        for (PlayListEntry* f = modelwalk::NextObject(n); f; f = modelwalk::NextObject(f))
            if (f->ple_Group == n->ple_Group)
                f->ple_Flags |= PLE_SPLIT_SECOND;
    return n;
}

PlayListEntry* SplitObjectAt(PlayListEntry* o, int32_t x) {
    return o ? SplitObject(FindArrangementOfObject(o), o, x) : nullptr;
}
