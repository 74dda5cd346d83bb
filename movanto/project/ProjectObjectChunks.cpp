// Writing and reading the object lists ("LIST"/"objs") of project-family files.
#include "project/ProjectObjectChunks.h"
#include "project/OldObjectHooks.h"

#include "AudioEffects/ChainSetFiles.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/ProjektInfo.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"
#include "project/FileRecordLayouts.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/RubberCurveFiles.h"
#include "project/StoredVideoEffects.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

const char kUnit[] = "ProjectObjectChunks.cpp";

bool AllInt32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Sample counts from stored positions and factors, held within 32 bits whatever the file says.
int32_t ClampToInt32(double v) {
    if (!(v > INT32_MIN))
        return INT32_MIN;
    if (v >= INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

int32_t RoundHalfUp(double v) {
    return ClampToInt32(std::floor(v + 0.5));
}

int32_t MidiNumberOf(const ObjectFileContext* context, const ProjektInfo* source) {
    if (!context || !context->arrangement || !source)
        return 0;
    int32_t n = 1;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(context->arrangement->pi_MidiProjects); p;
         p = CountedListNext(p), ++n)
        if (p == source)
            return n;
    return 0;
}

// The source's place in the media list of the file: from the context's list when it has one,
// else the index the list writer gave the project.
int32_t PhysIndexOf(const ObjectFileContext* context, const ProjektInfo* source) {
    if (!source)
        return 0;
    if (!context || !context->physList)
        return source->pi_PhysIndex >= 0 ? source->pi_PhysIndex : 0;
    auto& list = *context->physList;
    auto it = std::find(list.begin(), list.end(), source);
    return it == list.end() ? 0 : static_cast<int32_t>(it - list.begin());
}

// One sub-chunk of an object list read whole into memory: its id, its list type ("LIST" only),
// and its payload (a "LIST" payload begins with the list type).
struct SubChunk {
    FOURCC ckid = 0;
    FOURCC fccType = 0;
    uint32_t cksize = 0;
    const uint8_t* data = nullptr;
};

uint32_t Le32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Walks the sub-chunks of a list body (the payload after the list type) as the chunk descent
// does: a trailing piece too short for a chunk header ends the walk, a chunk running past the
// body (or a "LIST" without its type) breaks it. fn(sub) false ends the walk with false.
template <typename Fn> bool WalkListBody(const std::vector<uint8_t>& body, Fn fn) {
    size_t at = 0;
    while (at + 8 <= body.size()) {
        SubChunk sub;
        sub.ckid = Le32At(&body[at]);
        sub.cksize = Le32At(&body[at + 4]);
        const size_t data = at + 8;
        if (sub.cksize > body.size() - data)
            return false;
        if (sub.ckid == FOURCC_RIFF || sub.ckid == FOURCC_LIST) {
            if (sub.cksize < 4)
                return false;
            sub.fccType = Le32At(&body[data]);
        }
        sub.data = body.data() + data;
        if (!fn(sub))
            return false;
        at = data + sub.cksize + (sub.cksize & 1); // odd chunks are followed by a pad byte
    }
    return true;
}

// The body of the descended list: its payload after the list type, in one read.
bool ReadListBody(HMMIO file, const MMCKINFO& list, const char* fileName, std::vector<uint8_t>& body) {
    if (list.cksize < 4)
        return false;
    const int64_t start = static_cast<int64_t>(list.dwDataOffset) + 4;
    if (win32::MmioSeek64(file, start, SEEK_SET) != start)
        return false;
    body.resize(list.cksize - 4);
    const int32_t n = static_cast<int32_t>(body.size());
    return n == 0 || CoreFileRead(file, body.data(), n, fileName, 1) == n;
}

// The buffer an object list is read into: the thread's own, reused from object to object,
// unless a read on this thread holds it already (a question asked while reading runs a message
// loop, which may read another file).
class ListBodyBuffer {
public:
    ListBodyBuffer() : m_shared(!t_inUse) {
        if (m_shared)
            t_inUse = true;
    }
    ~ListBodyBuffer() {
        if (!m_shared)
            return;
        t_inUse = false;
        if (t_body.capacity() > kKept)
            std::vector<uint8_t>().swap(t_body); // one huge list does not stay with the thread
    }
    ListBodyBuffer(const ListBodyBuffer&) = delete;
    ListBodyBuffer& operator=(const ListBodyBuffer&) = delete;
    std::vector<uint8_t>& Get() { return m_shared ? t_body : m_own; }

private:
    static constexpr size_t kKept = 1u << 20;
    static thread_local std::vector<uint8_t> t_body;
    static thread_local bool t_inUse;
    bool m_shared;
    std::vector<uint8_t> m_own;
};

thread_local std::vector<uint8_t> ListBodyBuffer::t_body;
thread_local bool ListBodyBuffer::t_inUse = false;

// min(chunk size, record size) bytes of the sub-chunk over the start of the record.
void LoadRecord(const SubChunk& sub, CFileRecord& record) {
    record.Load(sub.data, sub.cksize);
}

// The 18 mix words of an object: six, then the ten mix pairs, then two.
static_assert(fe::MixWords.count + fe::MixPairs.count + fe::MixWords2.count == 18);

void WriteVideoWords(CFileRecord& r, const PlayListEntry* o) {
    const int32_t* w = o->ple_VideoWords;
    for (uint32_t i = 0; i < fe::MixWords.count; ++i)
        r.Put(fe::MixWords, i, *w++);
    for (uint32_t i = 0; i < fe::MixPairs.count; ++i)
        r.Put(fe::MixPairs, i, *w++);
    for (uint32_t i = 0; i < fe::MixWords2.count; ++i)
        r.Put(fe::MixWords2, i, *w++);
}

// The oldest files knew some effects only as flag bits of the "oeff" words: word 0 ...
struct LegacyBit {
    uint32_t bit;
    int32_t effect;
    int32_t value; // set with the effect; INT32_MIN keeps the value
};
const LegacyBit kLegacyMixBits[] = {
    {0x2u, 42, INT32_MIN},      {0x4u, 43, INT32_MIN},      {0x8u, 44, INT32_MIN},
    {0x10u, 45, INT32_MIN},     {0x20u, 46, INT32_MIN},     {0x80u, 56, INT32_MIN},
    {0x100u, 57, INT32_MIN},    {0x200u, 58, INT32_MIN},    {0x10000u, 29, INT32_MIN},
    {0x20000u, 36, INT32_MIN},  {0x40000u, 31, INT32_MIN},  {0x80000u, 32, INT32_MIN},
    {0x100000u, 33, INT32_MIN}, {0x200000u, 34, INT32_MIN}, {0x400000u, 35, INT32_MIN}};
// ... and word 2.
const LegacyBit kLegacyFlags3Bits[] = {{0x1u, 21, 12},
                                       {0x2u, 22, 12},
                                       {0x4u, 17, 5},
                                       {0x8u, 20, 15},
                                       {0x10u, 16, 14000},
                                       {0x20u, 48, INT32_MIN},
                                       {0x40u, 49, INT32_MIN},
                                       {0x400u, 18, 0},
                                       {0x800u, 19, 10},
                                       {0x8000u, 52, INT32_MIN},
                                       {0x10000u, 53, INT32_MIN},
                                       {0x20000u, 55, INT32_MIN},
                                       {0x40000u, 54, INT32_MIN}};
constexpr uint32_t kMixEffectBits = 0x66007C00u;
constexpr uint32_t kMixEffectBits3 = 0x3000u;
// "Factors"/"Flags3": objects take the picture size stored in their record.
constexpr uint32_t kFlags3StoredPictureSize = 0x4000000u;

template <size_t N> uint32_t LegacyBitsOf(const PlayListEntry* o, const LegacyBit (&table)[N]) {
    uint32_t bits = 0;
    for (const LegacyBit& b : table)
        if (o->ple_FXActive.IsSet(b.effect))
            bits |= b.bit;
    return bits;
}

template <size_t N>
uint32_t TakeLegacyBits(CEffFlags& active, int32_t* values, uint32_t word, const LegacyBit (&table)[N]) {
    for (const LegacyBit& b : table)
        if (word & b.bit) {
            active.AtomicSetBit(b.effect);
            if (b.value != INT32_MIN)
                values[b.effect] = b.value;
            word &= ~b.bit; // converted: the bit itself means nothing to the object
        }
    return word;
}

} // namespace

// "oeff": the flag words with the legacy bits, the mix words, the active set, the preprocessing
// word and the crop values (the values themselves follow in "oefa").
void BuildFileEffects(const PlayListEntry* o, bool legacy, CFileRecord& r) {
    const bool mix = (o->ple_PictureFlags & kMixEffectBits) || (o->ple_PictureFlags3 & kMixEffectBits3);
    r.Put(fe::MixFlags, o->ple_PictureFlags | LegacyBitsOf(o, kLegacyMixBits) | (mix ? 0u : 0x4000000u));
    r.Put(fe::Flags2, o->ple_PictureFlags2);
    r.Put(fe::Flags3, o->ple_PictureFlags3 | LegacyBitsOf(o, kLegacyFlags3Bits));
    for (uint32_t i = 0; i < fe::Position.count; ++i)
        r.Put(fe::Position, i, fe::Position.dflt);
    r.Put(fe::LegacyWord28, 5);
    r.Put(fe::LegacyWord32, 200);
    WriteVideoWords(r, o);
    r.Put(fe::TimeStretch, o->ple_TimeFactor);
    r.Put(fe::Percent136, 100.0f);
    r.Put(fe::Percent140, 100.0f);
    for (uint32_t i = 0; i < fe::Active.count; ++i)
        r.Put(fe::Active, i, o->ple_FXActive.Word(static_cast<int>(i)));
    r.Put(fe::Preprocessing, o->ple_FXFlags);
    for (uint32_t i = 0; i < fe::Crop.count; ++i)
        r.Put(fe::Crop, i, o->ple_FXValues[fe::kCropFirstEffect + i]);
    r.Put(fe::Version, legacy ? 0 : FILE_EFFECT_FLAGS_VERSION);
}

namespace {

void ApplyFileEffects(PlayListEntry* o, const CFileRecord& r) {
    const uint32_t w3 = r.Get(fe::Version) == 0 ? 0 : r.Get(fe::Active, 3);
    o->ple_FXActive = CEffFlags(r.Get(fe::Active, 0), r.Get(fe::Active, 1), r.Get(fe::Active, 2), w3);
    o->ple_PictureFlags = TakeLegacyEffectBits(r.Get(fe::MixFlags), 0, o->ple_FXActive, o->ple_FXValues);
    o->ple_PictureFlags2 = r.Get(fe::Flags2);
    o->ple_PictureFlags3 = TakeLegacyEffectBits(r.Get(fe::Flags3), 2, o->ple_FXActive, o->ple_FXValues);
    ReadFileVideoWords(r, o->ple_VideoWords);
    TakeStoredEffectValues(r, o->ple_FXActive, o->ple_FXValues);
    o->ple_FXFlags = r.Get(fe::Preprocessing);
    o->ple_Flags |= PLE_CHANGED;
}

} // namespace

int WriteRecordChunk(HMMIO file, FOURCC id, const CFileRecord& r, const char* fileName) {
    return WriteWholeChunk(file, id, r.Data(), static_cast<int32_t>(r.Size()), fileName);
}

namespace {

bool SetObjectBlock48(PlayListEntry* o, const uint8_t* bytes) {
    if (!o->ple_Block48)
        o->ple_Block48 = CountedMalloc(PLE_BLOCK48_SIZE, kUnit, __LINE__);
    if (!o->ple_Block48)
        return false;
    std::memcpy(o->ple_Block48, bytes, PLE_BLOCK48_SIZE);
    return true;
}

const FOURCC kThumbIds[PLE_THUMB_FRAME_NAMES] = {CKID_tnf1, CKID_tnf2, CKID_tnf3};

// A thumbnail frame name with its terminator, padded to an even size: true when written or empty.
bool WriteThumbFrameName(HMMIO file, FOURCC id, const char* name, const char* fileName) {
    const size_t length = strnlen(name, PLE_THUMB_FRAME_NAME_SIZE - 1);
    if (!length)
        return true;
    char bytes[PLE_THUMB_FRAME_NAME_SIZE + 1] = {};
    std::memcpy(bytes, name, length);
    const size_t size = (length + 1) % 2 ? length + 2 : length + 1;
    return WriteWholeChunk(file, id, bytes, static_cast<int32_t>(size), fileName) != 0;
}

} // namespace

uint32_t TakeLegacyEffectBits(uint32_t word, int whichWord, CEffFlags& active, int32_t* values) {
    if (!values)
        return word;
    return whichWord == 0 ? TakeLegacyBits(active, values, word, kLegacyMixBits)
                          : TakeLegacyBits(active, values, word, kLegacyFlags3Bits);
}

void ReadFileVideoWords(const CFileRecord& r, int32_t* words) {
    for (uint32_t i = 0; i < fe::MixWords.count; ++i)
        *words++ = r.Get(fe::MixWords, i);
    for (uint32_t i = 0; i < fe::MixPairs.count; ++i)
        *words++ = r.Get(fe::MixPairs, i);
    for (uint32_t i = 0; i < fe::MixWords2.count; ++i)
        *words++ = r.Get(fe::MixWords2, i);
}

int32_t FindSampleInfoNum(const ProjektInfo* project, const SampleInfo* sample) {
    if (project && sample) {
        int32_t n = 0;
        for (SampleInfo* s = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); s;
             s = CountedListNext(s), ++n)
            if (s == sample)
                return n;
    }
    ShowInternalError("No SI in FindSampleInfoNum", kUnit, __LINE__);
    return -1;
}

void FillFileObjectDefaults(CFileRecord& r) {
    // Built field by field once; every object read or written starts from a copy.
    static const CFileRecord defaults = [] {
        CFileRecord d(FILE_OBJECT_SIZE);
        d.PutDefaults(fo::kFields);
        return d;
    }();
    if (r.Size() > defaults.Size())
        std::memset(r.Data() + defaults.Size(), 0, r.Size() - defaults.Size());
    r.Load(defaults.Data(), defaults.Size());
}

bool FillFileObject(CFileRecord& r, const PlayListEntry* o, int32_t trackIndex,
                    const ObjectFileContext* context) {
    FillFileObjectDefaults(r);
    if (!o)
        return false;
    const int32_t midi = MidiNumberOf(context, o->ple_PI);
    int32_t sampleNum = 0;
    if (!midi) {
        sampleNum = FindSampleInfoNum(o->ple_PI, o->ple_Sample);
        if (sampleNum < 0) {
            ShowMessageByID(IDS_PI_SI_NUMBERS, MB_OK | MB_ICONERROR);
            return false;
        }
    }
    r.Put(fo::ProjectInfoNum, midi ? 0 : PhysIndexOf(context, o->ple_PI));
    r.Put(fo::SampleInfoNum, sampleNum);
    r.Put(fo::StartSample, o->ple_StartSample);
    r.Put(fo::EndSample, o->ple_EndSample);
    r.Put(fo::StartZeit, o->ple_StartZeit);
    r.Put(fo::EndZeit, o->ple_EndZeit);
    r.Put(fo::FileBacked, o->ple_Sample && (o->ple_Sample->si_Flags & SI_HARDDISK) ? 128 : 0);
    r.Put(fo::HeadLength, o->ple_HeadLength);
    r.Put(fo::Flags, o->ple_Flags & ~FO_FLAG_NOT_STORED);
    r.Put(fo::LowLimit, o->ple_LowLimit);
    r.Put(fo::HighLimit, o->ple_HighLimit);
    r.Put(fo::Group, o->ple_Group);
    r.Put(fo::PrevGroup, o->ple_PrevGroup);
    r.Put(fo::StartOffset, o->ple_StartOffset);
    r.Put(fo::EndOffset, o->ple_EndOffset);
    r.Put(fo::Volume, o->ple_Volume);
    r.Put(fo::VolumeWord, 0);
    r.Put(fo::LoopStart, o->ple_LoopStart);
    r.Put(fo::LoopEnd, o->ple_LoopEnd);
    r.Put(fo::Loop, o->ple_Loop);
    r.Put(fo::Bytes, 0, o->ple_Bytes[0]);
    r.Put(fo::Bytes, 1, o->ple_Bytes[1]);
    r.Put(fo::Name, o->ple_Name);
    r.Put(fo::TitleMotion, o->ple_TitleMotion);
    r.Put(fo::Percent, 0.0f);
    r.Put(fo::Word0, o->ple_Word0);
    r.Put(fo::Word2, o->ple_Word2);
    r.Put(fo::Word3, o->ple_Word3);
    r.Put(fo::EffectWord, o->ple_Words1[0]);
    r.Put(fo::Word184, o->ple_Words1[1]);
    r.Put(fo::TimeFactor, o->ple_TimeFactor);
    r.Put(fo::OrigLoopStart, o->ple_OrigLoopStart);
    r.Put(fo::OrigLoopEnd, o->ple_OrigLoopEnd);
    r.Put(fo::ObjectFactor, 0.0f);
    r.Put(fo::TimeStretchMode, o->ple_TimeStretchMode);
    r.Put(fo::Flags2, o->ple_Flags2);
    for (uint32_t i = 0; i < fo::CurveActive.count; ++i)
        r.Put(fo::CurveActive, i, o->ple_CurveActive.Word(static_cast<int>(i)));
    r.Put(fo::TrackIndex, trackIndex);
    r.Put(fo::PictureWidth, o->ple_OrigSize[0]);
    r.Put(fo::PictureHeight, o->ple_OrigSize[1]);
    r.Put(fo::Word5, o->ple_Word5);
    r.Put(fo::AspectRatio, o->ple_PI ? o->ple_PI->pi_AspectRatio : 0.0);
    r.Put(fo::MidiNumber, midi);
    r.Put(fo::OrigStartSample, o->ple_OrigStartSample);
    r.Put(fo::OrigEndSample, o->ple_OrigEndSample);
    return true;
}

// ---- Placeholder and MIDI settings records ---------------------------------------------------

// The record keeps fewer description characters than the model takes: a longer one is cut, logged.
static_assert(fph::Description.width <= PH_DESCRIPTION_SIZE && fph::Audio.width == PH_AUDIO_SIZE);

void FillFilePlaceholderDefaults(CFileRecord& r) {
    std::memset(r.Data(), 0, r.Size());
    r.Put(fph::StartTime, -1);
    r.Put(fph::EndTime, -1);
    r.Put(fph::AspectDenominator, 1);
}

void BuildFilePlaceholderInfo(const PlaceholderInfo* p, CFileRecord& r) {
    FillFilePlaceholderDefaults(r);
    if (!p)
        return;
    r.Put(fph::Id, p->ph_Id);
    if (strnlen(p->ph_Description, sizeof p->ph_Description) >= fph::Description.width)
        TraceLog("%s(%ld) WARNING description of place holder %ld cut to %u characters in \"phoi\"\n", kUnit,
                 __LINE__, p->ph_Id, fph::Description.width - 1);
    r.Put(fph::Description, p->ph_Description);
    r.Put(fph::FitMode, p->ph_FitMode);
    r.Put(fph::StartTime, p->ph_StartTime);
    r.Put(fph::EndTime, p->ph_EndTime);
    r.Put(fph::AspectNumerator, p->ph_AspectNumerator);
    r.Put(fph::AspectDenominator, p->ph_AspectDenominator);
    r.Put(fph::Flags, p->ph_Flags);
    r.Put(fph::Audio, p->ph_Audio);
}

namespace {

void LoadPlaceholder(PlaceholderInfo* p, const CFileRecord& r) {
    p->ph_Id = r.Get(fph::Id);
    r.Get(fph::Description, p->ph_Description, sizeof p->ph_Description);
    p->ph_FitMode = r.Get(fph::FitMode);
    p->ph_StartTime = r.Get(fph::StartTime);
    p->ph_EndTime = r.Get(fph::EndTime);
    p->ph_AspectNumerator = r.Get(fph::AspectNumerator);
    p->ph_AspectDenominator = r.Get(fph::AspectDenominator);
    p->ph_Flags = r.Get(fph::Flags);
    r.Get(fph::Audio, p->ph_Audio, sizeof p->ph_Audio);
}

// An id no placeholder of the map carries: the stored one when free, else one above all.
int32_t FreshPlaceholderId(const PlaceholderIdMap* map, int32_t stored) {
    if (!map)
        return stored;
    int32_t highest = 0;
    bool taken = false;
    for (const auto& entry : map->placeholders) {
        highest = std::max(highest, entry.second->ph_Id);
        taken = taken || entry.second->ph_Id == stored;
    }
    return taken ? highest + 1 : stored;
}

} // namespace

bool ApplyFilePlaceholderInfo(PlayListEntry* o, const CFileRecord& r, PlaceholderIdMap* map) {
    if (!o)
        return false;
    if (o->ple_Placeholder)
        return true; // an object keeps the placeholder it has
    const int32_t stored = r.Get(fph::Id);
    PlaceholderInfo* shared = nullptr;
    if (map) {
        auto it = map->placeholders.find(stored);
        if (it != map->placeholders.end())
            shared = it->second;
    }
    if (shared && (!(shared->ph_Flags & PH_FLAG_SHARED) || (r.Get(fph::Flags) & PH_FLAG_SHARED))) {
        SetObjectPlaceholder(o, shared);
        return true;
    }
    PlaceholderInfo* p = NewPlaceholderInfo();
    if (!p)
        return false;
    if (shared) {
        // The stored definition is not shared: a private copy of the shared one.
        const int32_t refs = p->ph_RefCount;
        *p = *shared;
        p->ph_RefCount = refs;
        p->ph_Flags &= ~PH_FLAG_SHARED;
    } else {
        LoadPlaceholder(p, r);
        p->ph_Id = FreshPlaceholderId(map, stored);
        if (map)
            map->placeholders[stored] = p;
    }
    SetObjectPlaceholder(o, p);
    ReleasePlaceholderRef(p); // the object holds the only reference
    return true;
}

// The object's MIDI channel table is the "omid" record after its tempo word: three 16-byte tables,
// sixteen 16-bit entries, two 16-bit words, two bytes, two tables coded +1.
static_assert(om::ChannelTables.width + 2 * om::Words16.count + 2 + om::PlusOne.count <= PLE_MIDI_TABLE_SIZE);
constexpr uint32_t kMidiTableWords = om::ChannelTables.width;
constexpr uint32_t kMidiTableBytes = kMidiTableWords + 2 * om::Words16.count;
constexpr uint32_t kMidiTablePlusOne = kMidiTableBytes + 2;
constexpr uint32_t kMidiTableKeptFrom = kMidiTablePlusOne + om::PlusOne.count / 2; // the second coded table

void BuildFileMidiObject(const PlayListEntry* o, CFileRecord& r) {
    std::memset(r.Data(), 0, r.Size());
    if (!o)
        return;
    r.Put(om::TempoWord, o->ple_MidiTempoWord);
    const uint8_t* t = o->ple_MidiTable;
    if (!t)
        return;
    r.Put(om::ChannelTables, t);
    for (uint32_t i = 0; i < om::Words16.count; ++i) {
        int16_t v;
        std::memcpy(&v, t + kMidiTableWords + 2 * i, 2);
        r.Put(om::Words16, i, v);
    }
    r.Put(om::Byte88, t[kMidiTableBytes]);
    r.Put(om::Byte89, t[kMidiTableBytes + 1] & 0x0F);
    for (uint32_t i = 0; i < om::PlusOne.count; ++i) {
        const uint8_t v = t[kMidiTablePlusOne + i];
        r.Put(om::PlusOne, i, v == 255 ? 0 : static_cast<uint8_t>(v + 1));
    }
}

bool ApplyFileMidiObject(PlayListEntry* o, const CFileRecord& r) {
    uint8_t* t = o ? GetMidiChannelTable(o, 1) : nullptr;
    if (!t)
        return false;
    o->ple_MidiTempoWord = r.Get(om::TempoWord);
    r.Get(om::ChannelTables, t);
    for (uint32_t i = 0; i < om::Words16.count; ++i) {
        const int16_t v = r.Get(om::Words16, i);
        std::memcpy(t + kMidiTableWords + 2 * i, &v, 2);
    }
    t[kMidiTableBytes] = r.Get(om::Byte88);
    t[kMidiTableBytes + 1] = r.Get(om::Byte89) & 0x0F;
    for (uint32_t i = 0; i < om::PlusOne.count; ++i) {
        const uint8_t v = r.Get(om::PlusOne, i);
        t[kMidiTablePlusOne + i] = v == 0 ? 255 : static_cast<uint8_t>(v - 1);
    }
    // The first of the two coded tables is not taken from the file.
    std::memset(t + kMidiTablePlusOne, 255, kMidiTableKeptFrom - kMidiTablePlusOne);
    return true;
}

int WriteRubberCurveChunks(HMMIO file, const PlayListEntry* o, const char* fileName) {
    return o ? WriteCurveListChunks(file, &o->ple_CurveList, fileName) : 1;
}

int WriteCurveListChunks(HMMIO file, const TCountedList* curves, const char* fileName) {
    if (!curves || !curves->list.head)
        return 1;
    for (RubberCurve* c = CountedListFirst<RubberCurve>(*curves); c; c = CountedListNext(c))
        if (!WriteRubberCurveChunks(c, fileName, file))
            return 0;
    return 1;
}

int SaveObjectInFile(const ObjectFileContext* context, SampleInfo* track, PlayListEntry* o,
                     const char* fileName, HMMIO file, uint32_t flags) {
    if (!o || !file)
        return 0;
    CFileRecord fo(FILE_OBJECT_SIZE);
    const int32_t trackIndex = track ? track->si_TrackIndex : -1;
    // The stored time factor is the one the object plays with.
    StoreChainTempoInTimeFactor(o, context ? context->arrangement : nullptr);
    if (!FillFileObject(fo, o, trackIndex, context))
        return 0;
    MMCKINFO list = {};
    if (!OpenListChunk(file, &list, CKID_objs))
        return 0;
    const uint32_t kind = modelwalk::KindOf(o);
    bool ok = WriteRecordChunk(file, CKID_objc, fo, fileName);
    if (ok && (kind & OBJ_KINDS_WITH_VIDEO_FX) && !(flags & SOF_NO_OEFF)) {
        CFileRecord fe(FILE_EFFECTS_SIZE);
        BuildFileEffects(o, (flags & SOF_LEGACY_OEFF) != 0, fe);
        ok = WriteRecordChunk(file, CKID_oeff, fe, fileName);
    }
    if (ok && (kind & OBJ_KINDS_WITH_VIDEO_FX) && !(flags & SOF_NO_OEFA)) {
        CFileRecord fa(FILE_EFFECT_ARRAY_SIZE);
        for (uint32_t i = 0; i < fa::Values.count; ++i)
            fa.Put(fa::Values, i, o->ple_FXValues[i]);
        ok = WriteRecordChunk(file, CKID_oefa, fa, fileName);
    }
    if (ok && (kind & OBJ_KINDS_WITH_VIDEO_FX) && !(flags & SOF_NO_OEFC)) {
        CFileRecord fc(FILE_EFFECT_FLAGS_SIZE);
        for (uint32_t i = 0; i < fc::Active.count; ++i)
            fc.Put(fc::Active, i, o->ple_FXActive.Word(static_cast<int>(i)));
        fc.Put(fc::Version, FILE_EFFECT_FLAGS_VERSION);
        ok = WriteRecordChunk(file, CKID_oefc, fc, fileName);
    }
    // Plug-in data and effect-use lists, kept as read.
    if (ok)
        ok = WriteKeptObjectChunks(file, o, fileName, {CKID_vfx, CKID_cfxu, CKID_ifxu}) != 0;
    if (ok && o->ple_Placeholder) {
        CFileRecord ph(FILE_PLACEHOLDER_INFO_SIZE);
        BuildFilePlaceholderInfo(static_cast<const PlaceholderInfo*>(o->ple_Placeholder), ph);
        ok = WriteRecordChunk(file, CKID_phoi, ph, fileName);
    }
    if (ok)
        ok = WriteKeptObjectChunks(file, o, fileName, {CKID_titl, CKID_ttxt}) != 0;
    if (ok && !(flags & SOF_NO_TEMPO)) {
        CFileRecord tr(FILE_OBJECT_TEMPO_SIZE);
        tr.Put(ot::Bpm, o->ple_BPM);
        tr.Put(ot::Transpose, o->ple_Transpose);
        ok = WriteRecordChunk(file, CKID_otrn, tr, fileName);
    }
    if (ok)
        ok = WriteKeptObjectChunks(file, o, fileName, {CKID_AUFX, CKID_nodx, CKID_obdx}) != 0;
    if (ok && o->ple_MidiTable && o->ple_Sample && (o->ple_Sample->si_Flags & SI_MIDI)) {
        CFileRecord mo(FILE_MIDI_OBJECT_SIZE);
        BuildFileMidiObject(o, mo);
        ok = WriteRecordChunk(file, CKID_omid, mo, fileName);
    }
    if (ok && !(flags & SOF_NO_CURVES))
        ok = WriteRubberCurveChunks(file, o, fileName) != 0;
    if (ok)
        ok = WriteKeptObjectChunks(file, o, fileName, {CKID_recs}) != 0;
    if (ok && (kind & (SI_VIDEO | SI_PICTURE)) && o->ple_Block768 && !(flags & SOF_NO_COLOUR_TABLE))
        ok = WriteWholeChunk(file, CKID_ocmc, o->ple_Block768, PLE_BLOCK768_SIZE, fileName) != 0;
    if (ok && (flags & SOF_SOURCE_NAME) && o->ple_SourceFileName[0]) {
        const size_t n = strnlen(o->ple_SourceFileName, FILE_SOURCE_NAME_MAX);
        ok = WriteWholeChunk(file, CKID_sfnm, o->ple_SourceFileName, static_cast<int32_t>(n), fileName) != 0;
    }
    if (ok && o->ple_Block48 && !(flags & SOF_NO_EXTRA_BLOCK))
        ok = WriteWholeChunk(file, CKID_ospi, o->ple_Block48, PLE_BLOCK48_SIZE, fileName) != 0;
    if (ok && o->ple_HintWord && !(flags & SOF_NO_HINT)) {
        CFileRecord hc(FILE_OBJECT_HINT_SIZE);
        hc.Put(hc::HintWord, o->ple_HintWord);
        ok = WriteRecordChunk(file, CKID_hcin, hc, fileName);
    }
    for (int i = 0; ok && i < PLE_THUMB_FRAME_NAMES; ++i)
        ok = WriteThumbFrameName(file, kThumbIds[i], o->ple_ThumbFrameNames[i], fileName);
    // Any other sub-chunk read but not understood here goes back as it came.
    if (ok)
        ok = WriteOtherKeptObjectChunks(file, o, fileName,
                                        {CKID_vfx, CKID_cfxu, CKID_ifxu, CKID_titl, CKID_ttxt, CKID_AUFX,
                                         CKID_nodx, CKID_obdx, CKID_recs}) != 0;
    if (ok) {
        CFileRecord ug(ug::kSize);
        ug.Put(ug::LinkId, o->ple_LinkId);
        ug.Put(ug::LinkLeader, o->ple_LinkWords[0]);
        ug.Put(ug::ObjectWord, o->ple_LinkWords[3]);
        ok = WriteRecordChunk(file, CKID_usgr, ug, fileName);
    }
    if (ok && o->ple_Label && o->ple_Label[0])
        ok = WriteStringChunk(file, CKID_ocom, o->ple_Label, fileName) != 0;
    const int closed = CloseChunk(file, &list);
    return ok && closed ? 1 : 0;
}

namespace {

// Links a read object behind the track's objects of the same or an earlier start, as
// InsertObjectSorted from the end does on a track in start order, but found from the nearer
// end: files come sorted, so most objects go behind the last one, and a set read at the start
// of a long track does not walk all of it.
void InsertReadObject(PlayListEntry* o, SampleInfo* track) {
    const int32_t key = o->ple_StartZeit;
    PlayListEntry* last = modelwalk::LastObject(track);
    PlayListEntry* first = modelwalk::FirstObject(track);
    TCountedList& list = track->si_PlayListEntryList;
    if (!last || last->ple_StartZeit <= key ||
        static_cast<int64_t>(key) - first->ple_StartZeit >= static_cast<int64_t>(last->ple_StartZeit) - key) {
        InsertObjectSorted(o, track, true);
        return;
    }
    // In front of the first object that starts later.
    PlayListEntry* behind = first;
    while (behind && behind->ple_StartZeit <= key)
        behind = modelwalk::NextObject(behind);
    ListInsertBefore(&list.list, &o->ple_Node, behind ? &behind->ple_Node : nullptr, &list.count);
}

// The record of a curve chunk as a reader pre-fills it.
CFileRecord CurveRecord(FOURCC id) {
    if (id == CKID_orul) {
        CFileRecord head(FILE_CURVE_HEADER_SIZE);
        PresetRubberCurveRecord(head);
        return head;
    }
    CFileRecord pt(FILE_CURVE_POINT_SIZE);
    PresetRubberPointRecord(pt);
    return pt;
}

// The point of an "orup" record; false for a position outside 32 bits (the point is left out).
bool PointFromRecord(const CFileRecord& pt, RubberPointFields* out) {
    const int64_t pos = pt.Get(rcp::Position);
    if (!AllInt32(pos))
        return false;
    double rel = pt.Get(rcp::RelPosition);
    if (!std::isfinite(rel))
        rel = RUBBER_POINT_NO_RELPOS;
    *out = RubberPointFields{static_cast<int32_t>(pos), pt.Get(rcp::Value), 0, rel};
    return true;
}

// An object's "orul" from its record (see ReadCurveChunk); an older file's curve of the
// parameters 69 to 71 is switched on as well.
bool ApplyCurveHead(const CFileRecord& head, PlayListEntry* object, RubberCurve** current,
                    const ObjectFileContext* context) {
    *current = nullptr;
    const int32_t id = head.Get(rch::EffectId);
    if (id < 0 || id >= PLE_FX_COUNT)
        return true;
    RubberCurve* c = CreateRubberCurveFromRecord(head);
    if (!c)
        return false;
    AttachRubberCurve(object, c);
    *current = c;
    if (IsTransitionKindContext(context) && id >= 69 && id <= 71)
        SetRubberCurveActive(object, id);
    return true;
}

} // namespace

bool ReadCurveChunk(HMMIO file, const MMCKINFO& chunk, TCountedList* curves, RubberCurve** current,
                    const PlayListEntry* object, const char* fileName) {
    if (chunk.ckid == CKID_orul) {
        CFileRecord head(FILE_CURVE_HEADER_SIZE);
        if (!ReadRubberCurveRecord(head, chunk, fileName, file, nullptr))
            return false;
        *current = nullptr;
        const int32_t id = head.Get(rch::EffectId);
        if (id < 0 || id >= PLE_FX_COUNT)
            return true; // a curve of no effect: its points are skipped
        RubberCurve* c = CreateRubberCurveFromRecord(head);
        if (!c)
            return false;
        AddCurveToList(curves, c);
        *current = c;
        return true;
    }
    CFileRecord pt(FILE_CURVE_POINT_SIZE);
    if (!ReadRubberPointRecord(pt, chunk, fileName, file, nullptr))
        return false;
    RubberPoint* p = AddRubberPointToCurve(*current, pt);
    if (p && p->rp_RelPosition < 0.0 && object)
        SetPointRelativePosition(p, object);
    return true; // a point that does not belong to the curve is left out
}

PlayListEntry* CreateObjectFromFileObject(SampleInfo* track, const CFileRecord& r, ProjektInfo* source,
                                          const ObjectFileContext* context) {
    if (!source)
        return nullptr;
    SampleInfo* first = CountedListFirst<SampleInfo>(source->pi_SampleInfoList);
    if (!first)
        return nullptr;
    const int32_t count = source->pi_SampleInfoList.count;
    const int32_t index = r.Get(fo::SampleInfoNum);
    if (index == 1 && (first->si_Flags & (SI_MEMORY | SI_HARDDISK)))
        return nullptr;
    SampleInfo* sample = first;
    if (index > 0 && index < count) {
        sample = first;
        for (int32_t i = 0; i < index && sample; ++i)
            sample = CountedListNext(sample);
        if (!sample)
            sample = first;
    }
    PlayListEntry* o = CreatePlayListEntry(kUnit, __LINE__, 0);
    if (!o)
        return nullptr;
    o->ple_StartSample = r.Get(fo::StartSample);
    o->ple_EndSample = r.Get(fo::EndSample);
    o->ple_StartZeit = static_cast<int32_t>(r.Get(fo::StartZeit));
    o->ple_EndZeit = static_cast<int32_t>(r.Get(fo::EndZeit));
    o->ple_HeadLength = static_cast<int32_t>(r.Get(fo::HeadLength));
    o->ple_LoopStart = r.Get(fo::LoopStart);
    o->ple_LoopEnd = r.Get(fo::LoopEnd);
    o->ple_LowLimit = r.Get(fo::LowLimit);
    o->ple_HighLimit = r.Get(fo::HighLimit);
    o->ple_OrigStartSample = r.Get(fo::OrigStartSample);
    o->ple_OrigEndSample = r.Get(fo::OrigEndSample);
    o->ple_OrigLoopStart = r.Get(fo::OrigLoopStart);
    o->ple_OrigLoopEnd = r.Get(fo::OrigLoopEnd);
    o->ple_Flags = r.Get(fo::Flags);
    o->ple_Flags2 = r.Get(fo::Flags2);
    if (context && (context->kind == 2 || context->kind == 3 || context->kind == 11))
        o->ple_CurveActive = GetInitialEffFlags();
    else
        o->ple_CurveActive = CEffFlags(r.Get(fo::CurveActive, 0), r.Get(fo::CurveActive, 1),
                                       r.Get(fo::CurveActive, 2), r.Get(fo::CurveActive, 3));
    o->ple_Words1[0] = r.Get(fo::EffectWord);
    o->ple_Words1[1] = r.Get(fo::Word184);
    o->ple_PI = source;
    o->ple_Group = r.Get(fo::Group);
    o->ple_PrevGroup = r.Get(fo::PrevGroup);
    const int64_t length = static_cast<int64_t>(o->ple_EndZeit) - o->ple_StartZeit;
    const int64_t startOffset = std::max<int64_t>(0, r.Get(fo::StartOffset));
    const int64_t endOffset = std::max<int64_t>(0, r.Get(fo::EndOffset));
    o->ple_StartOffset =
        startOffset > length || !AllInt32(startOffset) ? 0 : static_cast<int32_t>(startOffset);
    o->ple_EndOffset = endOffset > length || !AllInt32(endOffset) ? 0 : static_cast<int32_t>(endOffset);
    // The mixer plays the fades it is given: the stored ones until an edit computes them again.
    o->ple_TempStartOffset = o->ple_StartOffset;
    o->ple_TempEndOffset = o->ple_EndOffset;
    o->ple_Volume = std::max(0, r.Get(fo::Volume));
    o->ple_Loop = r.Get(fo::Loop);
    o->ple_Bytes[0] = static_cast<uint8_t>(r.Get(fo::Bytes, 0));
    o->ple_Bytes[1] = static_cast<uint8_t>(r.Get(fo::Bytes, 1));
    o->ple_Word0 = r.Get(fo::Word0);
    o->ple_Word2 = r.Get(fo::Word2);
    o->ple_Word3 = r.Get(fo::Word3);
    o->ple_Word5 = r.Get(fo::Word5);
    o->ple_TitleMotion = r.Get(fo::TitleMotion);
    o->ple_TimeStretchMode = r.Get(fo::TimeStretchMode);
    const float factor = r.Get(fo::TimeFactor);
    if (factor > 0.0f && std::isfinite(factor))
        o->ple_TimeFactor = factor;
    r.Get(fo::Name, o->ple_Name, sizeof o->ple_Name);
    if (o->ple_Flags2 & 0x4000000u)
        source->pi_Flags2 |= 0x8000u;
    // The stored picture size is taken only when the persistent option asks for it; otherwise
    // (and when either value is 0, or a damaged file gives a negative one) the object measures its
    // media again on first use.
    if (context && context->flags3Setting < 0)
        context->flags3Setting = static_cast<uint32_t>(CAppServices::ReadSettingInt("Factors", "Flags3", 0));
    const uint32_t flags3 = context
                                ? static_cast<uint32_t>(context->flags3Setting)
                                : static_cast<uint32_t>(CAppServices::ReadSettingInt("Factors", "Flags3", 0));
    if (flags3 & kFlags3StoredPictureSize) {
        const int32_t width = r.Get(fo::PictureWidth), height = r.Get(fo::PictureHeight);
        const bool both = width > 0 && height > 0;
        o->ple_OrigSize[0] = both ? width : 0;
        o->ple_OrigSize[1] = both ? height : 0;
    }
    const double aspect = r.Get(fo::AspectRatio);
    if (aspect > 0.0 && std::isfinite(aspect))
        source->pi_AspectRatio = aspect;
    o->ple_Sample = LockSample(sample);
    if (track)
        InsertReadObject(o, track); // stored order kept for equal starts
    return o;
}

namespace {

struct ReadState {
    // Not an aggregate: the pending points below are not cleared on every object.
    ReadState(const char* file, ProjektInfo* a, const ObjectFileContext* c)
        : fileName(file), arrangement(a), context(c) {}

    const char* fileName;
    ProjektInfo* arrangement;
    const ObjectFileContext* context;
    PlayListEntry* object = nullptr;
    RubberCurve* curve = nullptr; // the curve the "orup" chunks go to
    bool skipList = false;        // no object for this list
    bool inserted = false;        // the object is on a track
    PlaceholderIdMap* placeholders = nullptr;
    int32_t formatVersion = 8; // of the "oeff" record; 8 without one
    uint32_t storedFlags = 0, storedFlags3 = 0;
    // The "orup" points of the curve read last, appended together when its run of points ends.
    struct PendingPoints {
        PendingPoints() {} // the fields are written before they are read
        RubberPointFields at[64];
        int32_t count = 0;
    } points;
};

// The points waiting for the current curve, appended in one go.
bool FlushCurvePoints(ReadState& s) {
    const int32_t n = s.points.count;
    s.points.count = 0;
    return n == 0 || AppendRubberPoints(s.curve, s.points.at, n, s.object);
}

// An "orup" record: its point waits for the others of the run. A point goes to the object's
// curve of its own parameter, made when missing.
bool QueueCurvePoint(ReadState& s, CFileRecord& pt) {
    ConvertRubberRecordForContext(CKID_orup, pt, s.context);
    const int32_t id = pt.Get(rcp::EffectId);
    RubberPointFields f;
    if (id < 0 || id >= PLE_FX_COUNT || !PointFromRecord(pt, &f))
        return true;
    if (!s.curve || s.curve->rc_EffectId != id) {
        if (!FlushCurvePoints(s))
            return false;
        s.curve = FindRubberCurve(s.object, id, 1);
        if (!s.curve)
            return false;
    }
    if (s.points.count == static_cast<int32_t>(std::size(s.points.at)) && !FlushCurvePoints(s))
        return false;
    s.points.at[s.points.count++] = f;
    return true;
}

// A whole small payload (a "LIST" keeps its list type); false when larger than the limit.
bool ReadPayload(const SubChunk& sub, std::vector<uint8_t>& bytes, uint32_t limit) {
    if (sub.cksize > limit)
        return false;
    bytes.assign(sub.data, sub.data + sub.cksize);
    return true;
}

// The sub-chunks that need the object.
bool ReadObjectSubChunk(ReadState& s, const SubChunk& sub) {
    PlayListEntry* o = s.object;
    const FOURCC id = sub.ckid == FOURCC_LIST ? sub.fccType : sub.ckid;
    if (sub.ckid == CKID_orup) {
        CFileRecord record = CurveRecord(CKID_orup);
        LoadRecord(sub, record);
        return QueueCurvePoint(s, record);
    }
    // Any other chunk ends a run of points (and may change the object they depend on).
    if (!FlushCurvePoints(s))
        return false;
    if (sub.ckid != FOURCC_LIST) {
        if (id == CKID_oeff) {
            CFileRecord fe(FILE_EFFECTS_SIZE);
            BuildFileEffects(o, false, fe);
            LoadRecord(sub, fe);
            s.formatVersion = sub.cksize >= fe::Version.offset + 4 ? fe.Get(fe::Version) : 8;
            s.storedFlags = fe.Get(fe::MixFlags);
            s.storedFlags3 = fe.Get(fe::Flags3);
            ApplyFileEffects(o, fe);
            return true;
        }
        if (id == CKID_oefa) {
            CFileRecord fa(FILE_EFFECT_ARRAY_SIZE);
            for (uint32_t i = 0; i < fa::Values.count; ++i)
                fa.Put(fa::Values, i, o->ple_FXValues[i]);
            LoadRecord(sub, fa);
            // The crop values stay as "oeff" gave them.
            for (uint32_t i = 0; i < fa::Values.count; ++i)
                if (i < fe::kCropFirstEffect || i >= fe::kCropFirstEffect + fe::Crop.count)
                    o->ple_FXValues[i] = fa.Get(fa::Values, i);
            ConvertLegacyEffectValues(o->ple_FXValues, o->ple_FXActive, s.context ? s.context->kind : 0,
                                      s.context != nullptr);
            o->ple_Flags |= PLE_CHANGED;
            return true;
        }
        if (id == CKID_oefc) {
            CFileRecord fc(FILE_EFFECT_FLAGS_SIZE);
            for (uint32_t i = 0; i < fc::Active.count; ++i)
                fc.Put(fc::Active, i, o->ple_FXActive.Word(static_cast<int>(i)));
            fc.Put(fc::Version, FILE_EFFECT_FLAGS_VERSION);
            LoadRecord(sub, fc);
            const uint32_t w3 = fc.Get(fc::Version) == 0 ? o->ple_FXActive.Word(3) : fc.Get(fc::Active, 3);
            o->ple_FXActive =
                CEffFlags(fc.Get(fc::Active, 0), fc.Get(fc::Active, 1), fc.Get(fc::Active, 2), w3);
            if (fc.Get(fc::Version) < 2) {
                o->ple_FXActive.AtomicClearBit(77);
                o->ple_FXActive.AtomicClearBit(84);
            }
            return true;
        }
        if (id == CKID_otrn) {
            CFileRecord tr(FILE_OBJECT_TEMPO_SIZE);
            tr.Put(ot::Bpm, o->ple_BPM);
            tr.Put(ot::Transpose, o->ple_Transpose);
            LoadRecord(sub, tr);
            o->ple_BPM = tr.Get(ot::Bpm);
            o->ple_Transpose = tr.Get(ot::Transpose);
            return true;
        }
        if (id == CKID_phoi) {
            CFileRecord ph(FILE_PLACEHOLDER_INFO_SIZE);
            FillFilePlaceholderDefaults(ph);
            LoadRecord(sub, ph);
            return ApplyFilePlaceholderInfo(o, ph, s.placeholders);
        }
        if (id == CKID_omid) {
            CFileRecord mo(FILE_MIDI_OBJECT_SIZE);
            BuildFileMidiObject(o, mo);
            LoadRecord(sub, mo);
            return ApplyFileMidiObject(o, mo);
        }
        if (id == CKID_hcin) {
            CFileRecord hc(FILE_OBJECT_HINT_SIZE);
            hc.Put(hc::HintWord, o->ple_HintWord);
            LoadRecord(sub, hc);
            o->ple_HintWord = hc.Get(hc::HintWord);
            return true;
        }
        for (int i = 0; i < PLE_THUMB_FRAME_NAMES; ++i)
            if (id == kThumbIds[i]) {
                char name[PLE_THUMB_FRAME_NAME_SIZE] = {};
                std::memcpy(name, sub.data, std::min<uint32_t>(sub.cksize, sizeof name - 1));
                std::memcpy(o->ple_ThumbFrameNames[i], name, sizeof name);
                return true;
            }
        if (id == CKID_orul) {
            CFileRecord record = CurveRecord(id);
            LoadRecord(sub, record);
            ConvertRubberRecordForContext(id, record, s.context);
            return ApplyCurveHead(record, o, &s.curve, s.context);
        }
        if (id == CKID_ocmc) {
            if (sub.cksize < 1 || sub.cksize > PLE_BLOCK768_SIZE)
                return true;
            void* block = AllocObjectBlock768(o, 1);
            if (block)
                std::memcpy(block, sub.data, sub.cksize);
            return block != nullptr;
        }
        if (id == CKID_sfnm) {
            char name[FILE_SOURCE_NAME_MAX + 1] = {};
            std::memcpy(name, sub.data, std::min<uint32_t>(sub.cksize, FILE_SOURCE_NAME_MAX));
            std::memcpy(o->ple_SourceFileName, name, sizeof name);
            return true;
        }
        if (id == CKID_ospi) {
            if (sub.cksize == 0)
                return false;
            uint8_t bytes[PLE_BLOCK48_SIZE] = {};
            std::memcpy(bytes, sub.data, std::min<uint32_t>(sub.cksize, PLE_BLOCK48_SIZE));
            return SetObjectBlock48(o, bytes);
        }
        if (id == CKID_usgr) {
            CFileRecord ug(ug::kSize);
            ug.Put(ug::LinkId, o->ple_LinkId);
            ug.Put(ug::LinkLeader, o->ple_LinkWords[0]);
            ug.Put(ug::ObjectWord, o->ple_LinkWords[3]);
            LoadRecord(sub, ug);
            o->ple_LinkId = ug.Get(ug::LinkId);
            o->ple_LinkWords[0] = ug.Get(ug::LinkLeader);
            o->ple_LinkWords[3] = ug.Get(ug::ObjectWord);
            return true;
        }
        if (id == CKID_ocom) {
            // Bounded: a comment larger than any note is a broken chunk.
            std::vector<uint8_t> text;
            if (!ReadPayload(sub, text, FILE_COMMENT_MAX))
                return false;
            text.push_back(0);
            return SetObjectLabel(o, reinterpret_cast<const char*>(text.data()));
        }
    }
    // Anything else stays with the object as read.
    std::vector<uint8_t> payload;
    if (!ReadPayload(sub, payload, KEPT_OBJECT_CHUNK_MAX))
        return false;
    return KeepObjectChunk(o, sub.ckid, payload.data(), static_cast<uint32_t>(payload.size()));
}

std::string CleanedName(const char* name) {
    std::string out = name ? name : "";
    for (char& c : out)
        if (std::strchr("\\/:*?\"<>|", c))
            c = '_';
    return out;
}

} // namespace

PlayListEntry* ReadObjectEntry(const ObjectReadContext& read, const MMCKINFO* list) {
    HMMIO file = read.file;
    if (!file || !list)
        return nullptr;
    const char* fileName = read.fileName;
    ProjektInfo* arrangement = read.arrangement;
    const ObjectFileContext* context = read.fileContext;
    const ObjectInsertion* insertion = read.insertion;
    const int64_t timeShift = read.timeShift;
    ReadState s{fileName, arrangement, context};
    s.placeholders = read.placeholders;
    // The list is read in one piece and its chunks walked in memory: an object is a dozen small
    // chunks.
    ListBodyBuffer buffer;
    std::vector<uint8_t>& body = buffer.Get();
    if (!ReadListBody(file, *list, fileName, body))
        return nullptr;
    bool failed = false;
    const bool walked = WalkListBody(body, [&](const SubChunk& sub) {
        if (s.skipList)
            return true;
        if (sub.ckid == CKID_objc) {
            if (s.object)
                return true; // one record per list
            CFileRecord r(FILE_OBJECT_SIZE);
            FillFileObjectDefaults(r);
            LoadRecord(sub, r);
            // The source project.
            ProjektInfo* source = nullptr;
            const int32_t midi = r.Get(fo::MidiNumber);
            if (midi < 1) {
                const int32_t phys = r.Get(fo::ProjectInfoNum);
                if (context && context->physList && phys >= 0 &&
                    phys < static_cast<int32_t>(context->physList->size()))
                    source = (*context->physList)[phys];
            } else if (arrangement) {
                // The project stored under that number, else the one at that place.
                int32_t n = 1;
                for (ProjektInfo* p = CountedListFirst<ProjektInfo>(arrangement->pi_MidiProjects); p;
                     p = CountedListNext(p), ++n) {
                    if (p->pi_MidiNumber == midi) {
                        source = p;
                        break;
                    }
                    if (n == midi && !source)
                        source = p;
                }
            }
            if (!source) {
                s.skipList = true;
                return true;
            }
            // Time shift.
            int64_t start = r.Get(fo::StartZeit), end = r.Get(fo::EndZeit);
            int64_t shift = 0;
            if (insertion)
                shift = timeShift > 0 ? insertion->position - timeShift : 0;
            else
                shift = timeShift < 0 ? 0 : start - timeShift;
            if (insertion || timeShift >= 0) {
                start -= shift;
                end -= shift;
            }
            double factor = r.Get(fo::TimeFactor);
            if (!(factor > 0.0) || !std::isfinite(factor))
                factor = 1.0;
            int64_t length = source->pi_Size;
            if (midi >= 1)
                length = std::max<int64_t>(length, r.Get(fo::EndSample));
            if (read.wholeSource) {
                const int32_t j = ClampToInt32(length / factor);
                r.Put(fo::Flags, r.Get(fo::Flags) | FO_FLAG_WHOLE_LOOP);
                r.Put(fo::OrigStartSample, 0);
                r.Put(fo::OrigEndSample, static_cast<int32_t>(length));
                r.Put(fo::StartSample, 0);
                r.Put(fo::EndSample, j);
                r.Put(fo::LoopEnd, j);
                r.Put(fo::LoopStart, 0);
                r.Put(fo::OrigLoopStart, 0);
                r.Put(fo::OrigLoopEnd, static_cast<int32_t>(length));
                start = 0;
                end = j;
            }
            if (!AllInt32(start) || !AllInt32(end)) {
                TraceLog("%s(%d) ReadObjectEntry ERROR: object time out of range\n", kUnit, __LINE__);
                s.skipList = true;
                return true;
            }
            r.Put(fo::StartZeit, start);
            r.Put(fo::EndZeit, end);
            if (r.Get(fo::OrigStartSample) == -1 || r.Get(fo::OrigEndSample) == -1) {
                r.Put(fo::OrigStartSample, RoundHalfUp(r.Get(fo::StartSample) * factor));
                r.Put(fo::OrigEndSample, RoundHalfUp(r.Get(fo::EndSample) * factor));
                if (midi >= 1)
                    length = std::max<int64_t>(length, r.Get(fo::OrigEndSample));
            }
            // End-of-source check (the end may lie one sample beyond).
            const int64_t origStart = r.Get(fo::OrigStartSample), origEnd = r.Get(fo::OrigEndSample);
            const uint32_t foFlags = r.Get(fo::Flags);
            if ((origStart > length || origEnd - 1 > length) &&
                !(foFlags & (FO_FLAG_WHOLE_LOOP | FO_FLAG_NO_SOURCE_CHECK))) {
                TraceLog("object entry behind physical project error (%s %d, %s %d)\n", fo::StartZeit.name,
                         static_cast<int32_t>(start), fo::ProjectInfoNum.name, r.Get(fo::ProjectInfoNum));
                char text[1024];
                std::snprintf(text, sizeof text,
                              LoadResStringDefault(IDS_OBJECT_BEHIND_SOURCE, "%s\n%s\n%ld"),
                              CleanedName(arrangement ? arrangement->pi_FileName : "").c_str(),
                              source->pi_FileName, static_cast<long>(origStart - length));
                const int keep = AskQuestion(text, IDS_BUTTON_CONTINUER, IDS_BUTTON_CANCEL, MB_ICONWARNING);
                if (!keep && !(insertion && (insertion->sourceFlags & 0x10))) {
                    s.skipList = true;
                    return true;
                }
                TraceLog("ObjectEntry behind Correction\n");
                const int32_t L = static_cast<int32_t>(length);
                const int32_t J = RoundHalfUp(length / factor);
                if (origStart <= length) {
                    r.Put(fo::OrigEndSample, L);
                    r.Put(fo::EndSample, J);
                    if (r.Get(fo::OrigLoopEnd) > L) {
                        r.Put(fo::OrigLoopEnd, L);
                        r.Put(fo::LoopEnd, J);
                    }
                } else {
                    r.Put(fo::StartSample, 0);
                    r.Put(fo::LoopStart, 0);
                    r.Put(fo::OrigStartSample, 0);
                    r.Put(fo::OrigLoopStart, 0);
                    r.Put(fo::EndSample, J);
                    r.Put(fo::LoopEnd, J);
                    r.Put(fo::OrigEndSample, L);
                    r.Put(fo::OrigLoopEnd, L);
                    r.Put(fo::Flags, foFlags | FO_FLAG_WHOLE_LOOP);
                    r.Put(fo::EndZeit, start + J);
                }
            }
            // The track.
            SampleInfo* target = read.track;
            if (insertion && arrangement) {
                const int32_t count = arrangement->pi_SampleInfoList.count;
                int32_t index =
                    insertion->currentTrackIndex + r.Get(fo::TrackIndex) - insertion->firstTrackIndex;
                index = std::clamp(index, 0, std::max(0, count - 1));
                target = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList);
                for (int32_t i = 0; i < index && target; ++i)
                    target = CountedListNext(target);
            }
            if (r.Get(fo::OrigLoopStart) == -1)
                r.Put(fo::OrigLoopStart, r.Get(fo::LoopStart));
            if (r.Get(fo::OrigLoopEnd) == -1)
                r.Put(fo::OrigLoopEnd, r.Get(fo::LoopEnd));
            s.object = CreateObjectFromFileObject(target, r, source, context);
            s.inserted = target != nullptr;
            if (!s.object)
                s.skipList = true;
            return true;
        }
        if (!s.object)
            return true; // nothing to attach it to yet
        if (!ReadObjectSubChunk(s, sub)) {
            failed = true;
            return false;
        }
        return true;
    });
    if (s.object && !FlushCurvePoints(s))
        failed = true;
    if (read.headerKind == 0)
        TraceLog("Invalid File chunk ID supplied for file %s\n", fileName ? fileName : "");
    if (!walked || failed) {
        // A short read ends the read; an object already on its track stays there with the rest of
        // what was read (the caller discards the half-read arrangement).
        if (s.object && !s.inserted)
            ReleasePlayListEntry(s.object);
        return nullptr;
    }
    // A factor the object's chains do not carry (an older file) goes into them.
    if (s.object)
        CarryTimeFactorIntoChains(s.object, arrangement);
    // Objects of older releases brought to today's meaning of their effects.
    if (const TOldObjectHooks* hooks = GetOldObjectHooks();
        s.object && hooks && hooks->objectRead && context && context->versionRecord)
        hooks->objectRead(s.object, arrangement, read.track, context->versionRecord, s.formatVersion,
                          s.storedFlags, s.storedFlags3);
    if (s.object && GetTitleChunkHooks().objectRead)
        GetTitleChunkHooks().objectRead(s.object, arrangement, fileName);
    return s.object;
}
