/*
 * Implements the access objects as thin adapters: they check the handles and pointers they get,
 * answer a neutral value when one is missing, and pass the work to the engine's functions. Most
 * keep no state, since sample positions live in the VPointer and markers in the fill record; the
 * noise-sample manager remembers a project, and two others keep flags about requests they could
 * not serve. Fill records and marker arrays are created here and have to come back through the
 * matching free operation. Markers can be copied between records, or taken out of one as a plain
 * array.
 */
#include "AudioEffects/AccessObjects.h"

#include "AudioEffects/AudioEffectTypes.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/IAudioEffect.h"
#include "audio/samples/VPointer.h"
#include "core/ProgramPaths.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/EffectLabels.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "audio/samples/StatusProgress.h"
#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include <strings.h>

#include <cstring>
#include <new>
#include <string>

// ---- Sample reading -------------------------------------------------------------------------------

VPointer* CSampleAccess::CreateSamplePointer(TTrackHandle track, int64_t start, int64_t, const char* file,
                                             int32_t line) {
    if (!track.track)
        return nullptr;
    // The requested length is not used: the pointer is opened at start, and file and line are
    // handed on with it.
    return CreateVPointerOfSampleType(track.track, start, 0, file ? file : "", line);
}

float CSampleAccess::ReadNextSampleFloat(VPointer* pointer) {
    // Without a pointer the answer is 0, which a caller cannot tell from a silent sample.
    return pointer ? ReadSampleAsFloat(pointer) : 0.0f;
}

int32_t CSampleAccess::ReadNextSampleInt(VPointer* pointer) {
    return pointer ? ReadSampleAs16(pointer) : 0;
}

void CSampleAccess::AdvanceSamplePointer(VPointer* pointer) {
    if (pointer)
        SkipSample(pointer);
}

int32_t CSampleAccess::NextSamplePage(VPointer* pointer, const char*, int32_t) {
    return pointer ? AdvanceVPointerPage(pointer) : 0;
}

// ---- Tempo state and fill records ----------------------------------------------------------------

uint32_t CTimeStretchAccess::SetMasterTempoFlags(ProjektInfo* arrangement, uint32_t flags) {
    // Only the first master chain is addressed. The array, its count and its first entry are
    // tested in that order, so nothing is read from an arrangement without chains; 0 then stands
    // for no chain.
    if (!arrangement || !arrangement->pi_MasterAudioFXChains || arrangement->pi_MasterAudioFXChainCount < 1 ||
        !arrangement->pi_MasterAudioFXChains[0])
        return 0;
    return arrangement->pi_MasterAudioFXChains[0]->SetStateFlags(flags);
}

uint32_t CTimeStretchAccess::SetObjectTempoFlags(PlayListEntry* object, uint32_t flags) {
    // Chain 0 is requested only when the object reports at least one chain.
    IAudioEffect* chain = GetObjectChainCount(object) > 0 ? GetObjectChain(object, 0) : nullptr;
    return chain ? chain->SetStateFlags(flags) : 0;
}

intptr_t CTimeStretchAccess::MergeTempoEffect(IAudioEffect*, IAudioEffect**, int32_t) {
    return 0;
}

TAsynchFillRecord* CTimeStretchAccess::CreateFillRecord() {
    auto* record = new (std::nothrow) TAsynchFillRecord;
    if (!record)
        return nullptr;
    InitFillRecord(record);
    // Set after the initialisation and before PrepareFillRecord, so the preparation already finds
    // the host in the record.
    record->host = m_host;
    if (!PrepareFillRecord(record)) {
        // A record that could not be prepared is torn down in the same order as in FreeFillRecord:
        // first what it holds, then the record itself.
        ReleaseFillRecord(record);
        delete record;
        return nullptr;
    }
    return record;
}

void CTimeStretchAccess::FreeFillRecord(TAsynchFillRecord* record) {
    if (!record)
        return;
    ReleaseFillRecord(record);
    delete record;
}

// Frees raw memory without running destructors, so it suits blocks from operator new and not
// objects or fill records. The caller's pointer is cleared, which makes a second call with the
// same variable harmless.
void CTimeStretchAccess::FreeAccessMemory(void** block) {
    if (!block)
        return;
    ::operator delete(*block);
    *block = nullptr;
}

// ---- The noise-sample manager -----------------------------------------------------------------------

void CIDspNoiseSampleManager::AddProjectReference() {
    // Projects of this program keep no use count: an open project stays until it is closed.
}

// The lowest bit of variant picks one of two names: 0 and 2 give the first, 1 and 3 the second,
// and -1 the second as well because it is made unsigned first.
const char* CIDspNoiseSampleManager::GetNoiseSampleName(int32_t variant) {
    auto name = GetAudioHostServices().noiseSampleName;
    return name ? name(static_cast<DWORD>(variant) & 1u) : "";
}

// Builds folder, separator, the name of variant 0 and the extension, then copies as much as fits.
// The answer is true when at least one character was written.
bool CIDspNoiseSampleManager::GetNoiseSamplePath(char* buffer, int32_t length, intptr_t) {
    if (!buffer || length <= 0)
        return false;
    // Cleared up front so that the failures below leave a terminated, empty string.
    buffer[0] = 0;
    // The noise-sample project lives in the hard-disk folder (see CreateNoiseSampleProjekt).
    char folder[MAX_PATH] = {};
    // Anything but S_OK counts as failure, S_FALSE included. The test for an empty folder also
    // guarantees that path.back() below has a character to look at.
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, static_cast<int>(sizeof folder), 0) !=
            S_OK ||
        !folder[0])
        return false;
    std::string path = folder;
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    auto name = GetAudioHostServices().noiseSampleName;
    if (!name)
        return false;
    path += std::string(name(0)) + ".HDP";
    // One byte is kept for the terminator. With length 10 and a path of 20 characters, 9 are
    // copied and buffer[9] is the zero; with length 1 nothing fits and the answer is false.
    size_t n = path.size() < static_cast<size_t>(length) - 1 ? path.size() : static_cast<size_t>(length) - 1;
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return n > 0;
}

bool CIDspNoiseSampleManager::UseCurrentArrangement() {
    return SetProject(GetCurrentArrangement());
}

bool CIDspNoiseSampleManager::SetProject(ProjektInfo* project) {
    // A null project leaves the remembered one in place, so UseCurrentArrangement without a
    // current arrangement does not lose it.
    if (project)
        m_project = project;
    return false;
}

int32_t CIDspNoiseSampleManager::GetSampleRate() {
    // The rate is read from the project on each call, so a change there shows at once; 44100
    // serves until a project is set.
    return m_project ? m_project->pi_Periods : 44100;
}

// ---- Progress display ----------------------------------------------------------------------------

namespace {
// Clamps instead of cutting off the upper bits: 3000000000 becomes 2147483647, where a plain cast
// would turn it negative and send the progress backwards.
int32_t To32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
} // namespace

void CWorkSimpleAccess::StartProgress(int64_t start, int64_t end, int32_t textKind, int32_t n, int32_t m) {
    // Start and end are clamped by the same rule as the positions in UpdateProgress, so the values
    // stay comparable.
    StartStatusProgress(To32(start), To32(end), static_cast<UINT>(ProgressTextId(textKind)), n, m, 0);
}

void CWorkSimpleAccess::EndProgress() {
    EndStatusProgress();
}

int32_t CWorkSimpleAccess::UpdateProgress(int64_t position, int32_t pump) {
    return UpdateStatusProgress(To32(position), pump);
}

// ---- Side-chain settings -----------------------------------------------------------------------------

bool CSideChainSettings::LookUpSubProject(intptr_t, TProjectHandle arrangement, int32_t kind, int32_t index) {
    (void)kind;
    (void)index; // sub-project index for kind 3, else 0x2000
    // Only a request that names a project counts as a miss; an empty handle leaves the flag as it
    // was.
    if (arrangement.project)
        m_missed = true; // arrangements keep no sub-projects here
    return false;
}

// ---- Beat markers of fill records --------------------------------------------------------------------

namespace {
TFillMarkerItem* FirstItem(TAsynchFillRecord* r) {
    // A null tailPred marks a list that was not initialised yet, which counts as empty here. The
    // cast below needs the list node at the very start of TFillMarkerItem.
    if (!r || !r->items.tailPred)
        return nullptr;
    return reinterpret_cast<TFillMarkerItem*>(ListFirst(&r->items));
}

int32_t KindOfName(const TAEMarker& m) {
    // A temporary entry carries the name and the special flag, so markers of fill records are
    // classified by the same function as markers of an arrangement. It starts zeroed, so the
    // shortened name stays terminated.
    MarkerListEntry probe{};
    std::strncpy(probe.mle_Name, m.fill.name, sizeof probe.mle_Name - 1);
    if (m.type & kInformationMarker)
        probe.mle_Flags |= MLE_SPECIAL_BEAT_MARKER;
    return BeatMarkerKindOf(&probe);
}
} // namespace

// Replaces the destination's markers with copies and leaves the source as it is. With no
// destination it just answers how many markers the source has.
int32_t CBeatMarkerAccess::CopyMarkers(TAsynchFillRecord* source, TAsynchFillRecord* destination) {
    if (!source)
        return 0;
    if (!destination)
        return source->itemCount;
    // Must come before the clearing below, which would otherwise empty the source too.
    if (source == destination)
        return source->itemCount;
    ClearFillMarkers(destination);
    ListInit(&destination->items, &destination->itemCount);
    for (TFillMarkerItem* m = FirstItem(source); m; m = GetNextMarker(m))
        AddFillMarker(destination, m->marker);
    return source->itemCount;
}

// Moves the markers out of the record into a new array that the caller frees with FreeMarkerArray.
// The outputs are reset first, so a failure leaves null and 0; count may be omitted, array may
// not.
bool CBeatMarkerAccess::TakeMarkers(TAsynchFillRecord* request, TMarkerInfo** array, int32_t* count) {
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!request || !array || !FirstItem(request))
        return false;
    const int32_t n = request->itemCount;
    auto* out = new (std::nothrow) TMarkerInfo[n];
    if (!out)
        return false;
    // new[] leaves these plain records unset. The zeroes also terminate the names, because at most
    // 29 of the 30 characters are filled in.
    std::memset(out, 0, sizeof(TMarkerInfo) * static_cast<size_t>(n));
    int32_t i = 0;
    // The index is tested before a node is removed, so no marker leaves the list without a slot to
    // go to. With n = 3 the loop stops at i = 3 and does not touch the list again.
    while (TListNode* node = i < n ? ListRemHead(&request->items, &request->itemCount, -2) : nullptr) {
        auto* item = reinterpret_cast<TFillMarkerItem*>(node);
        TMarkerInfo& info = out[i++];
        info.kind = KindOfName(item->marker);
        info.position = info.position2 = item->marker.position;
        info.value = item->marker.fill.value;
        // Only special markers need their name; for the others the kind says enough and the field
        // stays zero.
        if (info.kind == BEAT_MARKER_SPECIAL)
            std::strncpy(info.name, item->marker.fill.name, 29);
        // The node is already out of the list and its values are copied, so the item can go.
        FreeMarker(item);
    }
    *array = out;
    if (count)
        *count = i;
    return true;
}

void CBeatMarkerAccess::FreeMarkerArray(TMarkerInfo** array) {
    if (!array)
        return;
    // Matches the new[] in TakeMarkers. Deleting a null array does nothing, so freeing twice
    // through the same variable is harmless.
    delete[] *array;
    *array = nullptr;
}

void CBeatMarkerAccess::FreeMarker(TFillMarkerItem* marker) {
    FreeFillMarker(marker);
}

bool CBeatMarkerAccess::AddMarker(TAsynchFillRecord* request, int64_t position, const char* name, int64_t kind) {
    if (!request)
        return false;
    // A record whose list was not set up yet gets it here, so a marker can be added first thing.
    if (!request->items.tailPred)
        ListInit(&request->items, &request->itemCount);
    TAEMarker m{};
    // The low 32 bits of kind become the type word; a kind with 0x4000 set makes an information
    // marker. The value field stays 0.
    m.type = static_cast<uint32_t>(kind);
    m.position = position;
    if (name)
        std::strncpy(m.fill.name, name, sizeof m.fill.name - 1);
    return AddFillMarker(request, m);
}

TFillMarkerItem* CBeatMarkerAccess::GetFirstMarker(TAsynchFillRecord* request) {
    return FirstItem(request);
}

void CBeatMarkerAccess::GetMarkerName(TFillMarkerItem* marker, char* buffer, int32_t length) {
    if (!buffer || length <= 0)
        return;
    const char* name = marker ? marker->marker.fill.name : "";
    // Stops at whichever comes first: the end of the name, the field or the buffer. With length 5,
    // "Marker" is written as "Mark" and a zero. sizeof does not evaluate its operand, so a null
    // marker is fine here.
    size_t n = strnlen(name, std::min(static_cast<size_t>(length) - 1, sizeof marker->marker.fill.name - 1));
    std::memcpy(buffer, name, n);
    buffer[n] = 0;
}

int64_t CBeatMarkerAccess::GetMarkerPosition(TFillMarkerItem* marker) {
    return marker ? marker->marker.position : 0;
}

int64_t CBeatMarkerAccess::GetMarkerValue(TFillMarkerItem* marker) {
    return marker ? marker->marker.fill.value : 0;
}

bool CBeatMarkerAccess::IsInformationMarker(TFillMarkerItem* marker) {
    return marker && (marker->marker.type & kInformationMarker) != 0;
}

TFillMarkerItem* CBeatMarkerAccess::GetNextMarker(TFillMarkerItem* marker) {
    // Null in gives null out, so a walk can feed the result straight back in. When freeing along
    // the way, fetch the next marker before freeing the present one.
    if (!marker)
        return nullptr;
    return reinterpret_cast<TFillMarkerItem*>(ListNext(&marker->node));
}

// ---- Audio objects ------------------------------------------------------------------------------------

namespace {
// The tempo effect is looked up in slot 25. Parameters set in slot 5 also concern the effect of
// type 150 inside it, see SetSlotParameter.
constexpr int32_t kTempoSlot = 25;
constexpr int32_t kTempoContainerSlot = 5;
constexpr int32_t kTempoContainerType = 150;

int32_t CountBeatMarkers(const ProjektInfo* p) {
    int32_t n = 0;
    if (!p)
        return 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        if (strcasecmp(m->mle_Name, "Beat") == 0)
            ++n;
    return n;
}
} // namespace

// Kinds 0 to 4 are answered by the object itself; 5 and 6 need the play-list entry behind it.
// Other kinds, and objects without such an entry, give 0.0.
double CAudioObjectAccess::GetAudioObjectValue(CAudioObject* object, int32_t kind) {
    if (!object)
        return 0.0;
    if (kind >= 0 && kind <= 4)
        return object->GetOwnerValue(kind);
    auto* entry = dynamic_cast<CPlayListEntryAudioObject*>(object);
    PlayListEntry* o = entry ? entry->OwnerObject() : nullptr;
    if (kind == 5)
        return o && o->ple_Sample && (o->ple_Sample->si_Flags & SI_MIDI) ? 2.0 : 0.0;
    // Three beat markers are the threshold: two give 0.0, three give 1.0. They are counted in the
    // whole arrangement, not just under the object.
    if (kind == 6)
        return o && CountBeatMarkers(o->ple_PI) >= 3 ? 1.0 : 0.0;
    return 0.0;
}

bool CAudioObjectAccess::NotifyAudioObjectChanged(CAudioObject* object, int32_t slot, int32_t flag) {
    if (!object)
        return false;
    object->NotifyChanged(slot, flag);
    return true;
}

bool CAudioObjectAccess::DetectArrangementTempo() {
    return false;
}

bool CAudioObjectAccess::SetSlotParameter(CAudioObject* object, int32_t slot, int32_t id, float value,
                                          int32_t notify) {
    if (!object)
        return false;
    object->SetSlotParameterValue(slot, id, value, notify);
    // The value is stored first, so the tempo effect sees it when the command arrives. If slot 25
    // is empty or holds no effect of type 150, the command is left out and the answer is still
    // true.
    if (slot == kTempoContainerSlot)
        if (IAudioEffect* combined = object->GetSlotEffect(kTempoSlot))
            if (IAudioEffect* tempo = combined->FindFirstEff(kTempoContainerType, 0))
                tempo->Command(2, nullptr);
    return true;
}

int32_t* CAudioObjectAccess::NewSlotDisplay(CAudioObject* object, int32_t slot, int32_t index, float value, int32_t) {
    return object ? object->NewSlotDisplayHandle(slot, index, value) : nullptr;
}

bool CAudioObjectAccess::SetSlotActive(CAudioObject* object, int32_t slot, int32_t on) {
    // The answer is true even without an object, so it does not tell whether something was
    // switched. SetSlotBypass and PlayAudioObjectOwner behave alike.
    if (object)
        object->SetSlotEffectActive(slot, on != 0);
    return true;
}

bool CAudioObjectAccess::SetSlotBypass(CAudioObject* object, int32_t slot, int32_t on) {
    if (object)
        object->SetSlotEffectBypass(slot, on != 0);
    return true;
}

bool CAudioObjectAccess::PlayAudioObjectOwner(CAudioObject* object) {
    if (object)
        object->PlayOwner();
    return true;
}

bool CAudioObjectAccess::MarkTempoEffectChanged(CAudioObject* object) {
    IAudioEffect* tempo = object ? object->GetSlotEffect(kTempoSlot) : nullptr;
    if (!tempo)
        return false;
    tempo->SetStateFlags(0x10000);
    return true;
}

IAudioEffect* CAudioObjectAccess::GetTempoEffect(CAudioObject* object) {
    return object ? object->GetSlotEffect(kTempoSlot) : nullptr;
}

IAudioEffect* CAudioObjectAccess::GetSlotEffectOf(CAudioObject* object, int32_t slot) {
    // Slot 23 is withheld and answers null as if it were empty.
    return object && slot != 23 ? object->GetSlotEffect(slot) : nullptr;
}

CAudioObject* CAudioObjectAccess::RebuildSlots(int32_t on, CAudioObject* object, intptr_t, intptr_t, int32_t value) {
    // A non-zero on is not served: the request is noted in the error flags and null comes back
    // with the object untouched. Otherwise slot 24 is passed to the rebuild and the same object is
    // returned.
    if (on) {
        m_errors |= 0x1;
        return nullptr;
    }
    if (object)
        object->RebuildEffectSlots(24, value != 0);
    return object;
}
