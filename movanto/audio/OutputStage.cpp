// The play range, the filling of play buffers from wave projects and the position stamps.
#include "audio/OutputStage.h"
#include "audio/PlugInSlots.h"

#include "audio/BlockKernels.h"

#include "audio/MasterTrackEffects.h"
#include "audio/MixRoutines.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/SampleReadAhead.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/UnioutpObjectMix.h"
#include "RuViCore/CoreLists.h"
#include "audio/samples/SbGlobals.h"
#include "RuViCore/CoreMemory.h"
#include "core/FindBpmAccess.h"
#include "core/Logger.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "win32/sysinfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kStampPool = 35;
constexpr int32_t kStampsPerBlock = 160;
constexpr int32_t kMeterQueueMax = 5000;
constexpr TMemoryType kTemporary = 12;

bool (*g_waveStampQuery)() = nullptr;

int16_t FloatTo16(float v) {
    if (!(v == v))
        return 0;
    const float s = std::round(v * 32768.0f);
    return static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
}

// One value of a sample's stored form as a 16-bit value (0.1's conversions: 8-bit unsigned
// around 128, 24-bit by its upper two bytes, float full scale 1.0).
int16_t ConvertValue(const uint8_t* p, int32_t bytes, int32_t bits) {
    switch (bytes) {
    case 1:
        return static_cast<int16_t>((static_cast<int32_t>(p[0]) - 128) << 8);
    case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return static_cast<int16_t>(p[1] | (p[2] << 8));
    default:
        if (bits == 24) {
            int32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<int16_t>(std::clamp(v >> 8, -32768, 32767));
        } else {
            float f;
            std::memcpy(&f, p, 4);
            return FloatTo16(f);
        }
    }
}

void ConvertValues(const uint8_t* from, int32_t bytes, int32_t bits, int16_t* to, int32_t count) {
    if (bytes == 2) {
        std::memcpy(to, from, static_cast<size_t>(count) * 2);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        to[i] = ConvertValue(from + static_cast<size_t>(i) * bytes, bytes, bits);
}

SampleInfo* TrackSample(ProjektInfo* project, int32_t index) {
    int32_t i = 0;
    for (auto* s = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); s; s = CountedListNext(s), ++i)
        if (i == index)
            return s;
    return nullptr;
}

int16_t* TrackBuffer16(PlayUnit* unit) {
    return static_cast<int16_t*>(unit->pu_TrackBuffers[0]);
}

// A hard-disk sample's stored values [first, first + values), read ahead by the feeder.
struct SourceWindow {
    const SampleInfo* sample = nullptr;
    int64_t first = 0;
    int32_t values = 0;
    std::vector<uint8_t> data;
};
// Around the mix position, at the range's start and before its end, for up to two samples.
SourceWindow g_windows[2][3];
std::atomic<int32_t> g_readAheadMisses{0};

int32_t StoredBytes(const SampleInfo* sample) {
    return sample->si_FileBytesPerSample > 0 ? sample->si_FileBytesPerSample : 2;
}

void LoadWindow(SourceWindow& w, SampleInfo* sample, int64_t first, int64_t end) {
    first = std::max<int64_t>(first, 0);
    end = std::min<int64_t>(end, sample->si_Size);
    w.sample = sample;
    w.first = first;
    w.values = 0;
    if (end <= first)
        return;
    const int32_t bytes = StoredBytes(sample);
    const auto need = static_cast<size_t>(end - first) * bytes;
    if (w.data.size() < need)
        w.data.resize(need);
    if (ReadSampleFile(sample, w.data.data(), first * bytes, static_cast<int32_t>(need), 1) > 0)
        w.values = static_cast<int32_t>(end - first);
}

// The values from the windows; silence where they do not hold the whole span.
void CopyFromWindows(const SampleInfo* sample, int16_t* out, int64_t position, int32_t count) {
    for (auto& track : g_windows)
        for (const SourceWindow& w : track)
            if (w.sample == sample && w.values > 0 && position >= w.first &&
                position + count <= w.first + w.values) {
                const int32_t bytes = StoredBytes(sample);
                ConvertValues(w.data.data() + static_cast<size_t>(position - w.first) * bytes, bytes,
                              sample->si_Bits, out, count);
                return;
            }
    std::memset(out, 0, static_cast<size_t>(count) * 2);
    g_readAheadMisses.fetch_add(1, std::memory_order_relaxed);
}

void Silence(PlayUnit* unit, int32_t offsetFrames, int32_t frames) {
    if (frames > 0)
        std::memset(TrackBuffer16(unit) + static_cast<size_t>(offsetFrames) * unit->pu_Channels, 0,
                    static_cast<size_t>(frames) * unit->pu_Channels * 2);
}

bool CopyAt(PlayUnit* unit, int32_t position, int32_t frames, int32_t offsetFrames) {
    unit->pu_MixPosition = position;
    unit->pu_WriteOffset = offsetFrames;
    return CopyTracks(unit, frames) != 0;
}

int32_t FillForward(PlayUnit* unit, int32_t frames) {
    const int32_t channels = unit->pu_Channels;
    const int32_t r = unit->pu_RangeEnd - unit->pu_MixPosition;
    if (frames < r) {
        const int32_t from = unit->pu_MixPosition;
        if (!CopyTracks(unit, frames))
            return 0;
        unit->pu_MixPosition = from + frames;
        StampPositions(unit, from, frames);
        return 1;
    }
    const int32_t from = unit->pu_MixPosition;
    if (r > 0 && !CopyTracks(unit, r))
        return 0;
    StampPositions(unit, from, r);
    uint32_t mode = GetPlayModeWord(unit->pu_Project);
    if (mode & PLAYMODE_RANGE_ONCE) {
        SetPlayModeWord(unit->pu_Project, mode & ~PLAYMODE_RANGE_ONCE);
        if (!CheckPlaySpan(unit))
            return 0;
        mode &= ~PLAYMODE_RANGE_ONCE;
    }
    const int32_t k = frames - std::max(r, 0);
    if (k <= 0)
        return 1;
    if (mode & PLAYMODE_STOP_AT_END) {
        SetPlayStopRequest(1);
        Silence(unit, unit->pu_WriteOffset, k);
        return 1;
    }
    const int32_t start = unit->pu_RangeStart;
    const int32_t s = unit->pu_RangeEnd - start;
    unit->pu_SegmentStart = start;
    unit->pu_SegmentCounter = 0;
    const int32_t offset = unit->pu_WriteOffset;
    if (k >= s) {
        if (!CopyAt(unit, start, s, offset))
            return 0;
        int16_t* b = TrackBuffer16(unit);
        // The range is shorter than what is left: repeat the copy just made.
        for (int32_t i = s; i < k; ++i)
            for (int32_t c = 0; c < channels; ++c)
                b[static_cast<size_t>(offset + i) * channels + c] =
                    b[static_cast<size_t>(offset + i - s) * channels + c];
        StampPositions(unit, start, k);
        unit->pu_MixPosition = start + k - (k / s) * s;
    } else {
        if (!CopyAt(unit, start, k, offset))
            return 0;
        StampPositions(unit, start, k);
        unit->pu_MixPosition = start + k;
    }
    unit->pu_WriteOffset = offset + k;
    return 1;
}

// Fills the block in ascending order (the caller reverses it afterwards).
int32_t FillBackward(PlayUnit* unit, int32_t frames) {
    const int32_t channels = unit->pu_Channels;
    const int32_t r = unit->pu_MixPosition - unit->pu_RangeStart;
    if (r >= frames) {
        StampPositions(unit, unit->pu_MixPosition, frames);
        const int32_t from = unit->pu_MixPosition - frames;
        if (!CopyAt(unit, from, frames, 0))
            return 0;
        unit->pu_MixPosition = from;
        return 1;
    }
    const int32_t old = unit->pu_MixPosition;
    const int32_t spb = unit->pu_SamplesPerBuffer;
    unit->pu_SegmentStart = unit->pu_RangeStart;
    unit->pu_SegmentCounter = 0;
    StampPositions(unit, old, std::max(r, 0));
    if (r > 0 && !CopyAt(unit, unit->pu_RangeStart, r, spb - r))
        return 0;
    const int32_t k = frames - std::max(r, 0);
    uint32_t mode = GetPlayModeWord(unit->pu_Project);
    if (mode & PLAYMODE_STOP_AT_END) {
        SetPlayStopRequest(1);
        Silence(unit, 0, k);
        unit->pu_MixPosition = unit->pu_RangeStart;
    } else {
        const int32_t end = unit->pu_RangeEnd;
        const int32_t s = end - unit->pu_RangeStart;
        if (k >= s) {
            const int32_t at = spb - s - std::max(r, 0);
            if (!CopyAt(unit, unit->pu_RangeStart, s, at))
                return 0;
            int16_t* b = TrackBuffer16(unit);
            for (int32_t i = at - 1; i >= 0; --i)
                for (int32_t c = 0; c < channels; ++c)
                    b[static_cast<size_t>(i) * channels + c] = b[static_cast<size_t>(i + s) * channels + c];
            unit->pu_MixPosition = end + (k / s) * s - k;
        } else {
            StampPositions(unit, end, k);
            if (!CopyAt(unit, end - k, k, 0))
                return 0;
            unit->pu_MixPosition = end - k;
        }
    }
    if (mode & PLAYMODE_RANGE_ONCE) {
        SetPlayModeWord(unit->pu_Project, mode & ~PLAYMODE_RANGE_ONCE);
        if (!CheckPlaySpan(unit))
            return 0;
    }
    return 1;
}

} // namespace

std::mutex& OutputPositionLock() {
    static std::mutex lock;
    return lock;
}

namespace {

// Whether the position queue's output counts rise from head to tail, as a playback's do; kept
// under the output-position lock by whoever queues.
bool g_positionQueueInOrder = true;

// Notes a stamp of the count about to be queued at the tail of q.
void NoteQueuedCount(TCountedList& q, int32_t count) {
    if (!ListFirst(&q.list))
        g_positionQueueInOrder = true;
    else if (reinterpret_cast<const PositionStamp*>(q.list.tailPred)->ps_OutputCount > count)
        g_positionQueueInOrder = false;
}

} // namespace

bool IsPositionQueueInOrder() {
    return g_positionQueueInOrder;
}

void FreeStamp(TListNode* stamp) {
    FreeElement(stamp, kStampPool, 0);
}

void FreeStamps(TListNode* const* stamps, int32_t count) {
    static_assert(sizeof(TListNode*) == sizeof(void*));
    GiveBackElements(kStampPool, reinterpret_cast<void* const*>(stamps), count);
}

int32_t GetOutputSampleWidth() {
    return 16;
}

int32_t GetVolumeShift() {
    if (!SampleBase)
        return 0;
    const ProjektInfo* first = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList);
    return first ? std::clamp(first->pi_ShiftBits, 0, 15) : 0;
}

void ComputePlaySpan(ProjektInfo* project, int32_t a, int32_t b, uint32_t mode, int32_t* start,
                     int32_t* end) {
    const int32_t m = std::max(a, b);
    const int32_t l = project ? project->pi_Size : 0;
    if (mode & PLAYMODE_RANGE_ONCE) {
        if (mode & PLAYMODE_BACKWARDS) {
            *start = m;
            *end = l;
        } else {
            *start = 0;
            *end = std::min(a, b);
        }
        return;
    }
    switch (mode) {
    case 1:
    case 5:
    case 13:
        *start = 0;
        *end = l;
        break;
    case 512:
        *start = a;
        *end = std::min(l, a);
        break;
    case 1024:
        *start = m;
        *end = std::min(l, b);
        break;
    case 2048:
    case 8192:
        *start = std::max(0, a);
        *end = std::min(a, b);
        break;
    case 4096:
        *start = std::max(0, b);
        *end = b;
        break;
    default:
        // Modes 4/12 (around the cursor) and 128/136 (the preview object) need the shell's
        // setting and the object preview; they play the marked range meanwhile.
        *start = std::min(a, b);
        *end = m;
        break;
    }
}

namespace {

// The range the unit plays by its project's range and play mode as they are now.
void UnitPlaySpan(const PlayUnit* unit, int32_t* rangeStart, int32_t* rangeEnd) {
    ProjektInfo* p = unit->pu_Project;
    const uint32_t mode = GetPlayModeWord(p);
    const bool backwards = (mode & PLAYMODE_BACKWARDS) != 0;
    const uint32_t spanMode = (mode & PLAYMODE_RANGE_ONCE) ? mode : (mode & ~PLAYMODE_BACKWARDS);
    // The GUI thread moves the markers while this runs on the mixer or a refill thread: each bound
    // is read as one word, as the marker code writes it.
    const int32_t size = std::max(p->pi_Size, 0);
    const int32_t a =
        std::clamp(std::atomic_ref<int32_t>(p->RangeInfo.ri_Left).load(std::memory_order_relaxed), 0, size);
    const int32_t b =
        std::clamp(std::atomic_ref<int32_t>(p->RangeInfo.ri_Right).load(std::memory_order_relaxed), 0, size);
    int32_t start = 0, end = 0;
    ComputePlaySpan(p, a, b, spanMode, &start, &end);
    const int32_t l = p->pi_Size;
    if (start != end) {
        *rangeStart = start;
        *rangeEnd = end;
    } else if (backwards) {
        *rangeStart = 0;
        *rangeEnd = end ? end : l;
    } else if (end == l) {
        *rangeStart = 0;
        *rangeEnd = l;
    } else {
        *rangeStart = end;
        *rangeEnd = l;
    }
    if (*rangeEnd < *rangeStart)
        std::swap(*rangeStart, *rangeEnd);
}

} // namespace

namespace {

// A jump the mix found itself (it may not wait for the effects' locks): the feeder's side resets
// the effects with its next look at the span, before the next block.
std::atomic<bool> g_effectResetAsked{false};

} // namespace

bool CheckPlaySpan(PlayUnit* unit) {
    if (!unit || !unit->pu_Project) {
        if (unit)
            unit->pu_UnitFlags &= ~PU_FLAG_REPOSITION;
        return false;
    }
    const bool mayNotWait = MixMayNotWait();
    if (!mayNotWait) {
        if (g_effectResetAsked.exchange(false, std::memory_order_acq_rel))
            ResetAllEffects(unit);
        PlayTempoFactor(unit->pu_Project); // read here for the mix that follows
    }
    const bool backwards = (GetPlayModeWord(unit->pu_Project) & PLAYMODE_BACKWARDS) != 0;
    // The GUI's frame preparation reads the range while this mix runs on the feeder's mixer or a
    // refill thread: each bound is published as one word.
    int32_t rangeStart = 0, rangeEnd = 0;
    UnitPlaySpan(unit, &rangeStart, &rangeEnd);
    std::atomic_ref<int32_t>(unit->pu_RangeStart).store(rangeStart, std::memory_order_relaxed);
    std::atomic_ref<int32_t>(unit->pu_RangeEnd).store(rangeEnd, std::memory_order_relaxed);
    const bool outside =
        backwards ? (unit->pu_MixPosition <= unit->pu_RangeStart || unit->pu_MixPosition > unit->pu_RangeEnd)
                  : (unit->pu_MixPosition < unit->pu_RangeStart || unit->pu_MixPosition >= unit->pu_RangeEnd);
    if (outside || (unit->pu_UnitFlags & PU_FLAG_REPOSITION)) {
        unit->pu_UnitFlags &= ~PU_FLAG_REPOSITION;
        unit->pu_MixPosition = backwards ? unit->pu_RangeEnd : unit->pu_RangeStart;
        StartOutputCounter(unit);
        if (mayNotWait)
            g_effectResetAsked.store(true, std::memory_order_release);
        else
            ResetAllEffects(unit);
        unit->pu_SegmentStart = unit->pu_MixPosition;
        unit->pu_SegmentCounter = 0;
    }
    return unit->pu_RangeEnd - unit->pu_RangeStart > 0;
}

int32_t CopyDataFor(PlayUnit* unit, int32_t count, SampleInfo* sample, int16_t* buffer,
                    int64_t sourcePosition, int32_t bufferOffset) {
    if (!unit || !unit->pu_Project || !sample)
        return 0;
    if (count <= 0)
        return 1;
    int16_t* out = buffer + bufferOffset;
    if ((sample->si_Flags & SI_HARDDISK) && sample->si_Extension && unit->pu_MixWithoutWaiting) {
        CopyFromWindows(sample, out, sourcePosition, count);
        return 1;
    }
    if ((sample->si_Flags & SI_HARDDISK) && sample->si_Extension) {
        const int32_t bytes = sample->si_FileBytesPerSample > 0 ? sample->si_FileBytesPerSample : 2;
        if (bytes == 2)
            return ReadSampleFile(sample, out, sourcePosition * 2, count * 2, 1) > 0;
        const int32_t size = count * bytes + 2048;
        auto* temp = static_cast<uint8_t*>(CoreAlloc(size, kTemporary));
        if (!temp)
            return 0;
        const int32_t read = ReadSampleFile(sample, temp, sourcePosition * bytes, count * bytes, 1);
        if (read > 0)
            ConvertValues(temp, bytes, sample->si_Bits, out, count);
        CoreFree(temp, size, kTemporary);
        return read > 0;
    }
    const int32_t bytes = sample->si_BytesPerSample > 0 ? sample->si_BytesPerSample : 2;
    int64_t position = sourcePosition;
    int32_t left = count;
    while (left > 0) {
        BlockEntry* be = FindBlockEntry(sample, position);
        if (!be || !be->be_Memory || position < be->be_FirstSample || position >= be->be_EndSample) {
            OutputDebugStringA("Kein BE in Copydatafor\n");
            return 0;
        }
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, be->be_EndSample - position));
        ConvertValues(static_cast<const uint8_t*>(be->be_Memory) + (position - be->be_FirstSample) * bytes,
                      bytes, sample->si_Bits, out, n);
        out += n;
        position += n;
        left -= n;
    }
    return 1;
}

void ReadWaveSourcesAhead(PlayUnit* unit, int32_t frames) {
    ProjektInfo* p = unit ? unit->pu_Project : nullptr;
    for (auto& track : g_windows)
        for (SourceWindow& w : track)
            w.sample = nullptr;
    if (!p || p->pi_Type != PI_TYPE_WAVE || frames <= 0)
        return;
    SampleInfo* first = TrackSample(p, unit->pu_FirstTrack);
    if (!first)
        return;
    const int32_t channels = unit->pu_Channels;
    const bool interleaved = first->si_Channels == channels;
    const int64_t perFrame = interleaved ? channels : 1;
    const int64_t mix = unit->pu_MixPosition;
    // The range as the mix will find it: a range moved since the last block sends the mix to its
    // new start or end.
    int32_t rangeStart = 0, rangeEnd = 0;
    UnitPlaySpan(unit, &rangeStart, &rangeEnd);
    const int64_t start = rangeStart, end = rangeEnd;
    // The mix may wrap to the other end of the range, or start over from an end after a move.
    const bool ends = mix - frames <= start || mix + frames >= end || mix < start || mix > end ||
                      (unit->pu_UnitFlags & PU_FLAG_REPOSITION);
    for (int32_t c = 0; c < (interleaved ? 1 : std::min(channels, 2)); ++c) {
        SampleInfo* s = interleaved ? first : TrackSample(p, unit->pu_FirstTrack + c);
        if (!s || !(s->si_Flags & SI_HARDDISK) || !s->si_Extension)
            continue;
        LoadWindow(g_windows[c][0], s, (mix - frames) * perFrame, (mix + frames) * perFrame);
        if (ends) {
            LoadWindow(g_windows[c][1], s, start * perFrame, (start + frames) * perFrame);
            LoadWindow(g_windows[c][2], s, (end - frames) * perFrame, end * perFrame);
        }
    }
}

void ReadArrangementSourcesAhead(PlayUnit* unit, int32_t frames, int32_t firstBlock) {
    ProjektInfo* p = unit ? unit->pu_Project : nullptr;
    BeginSampleReadAhead();
    if (!p || p->pi_Type != PI_TYPE_ARRANGEMENT || frames <= 0)
        return;
    // Timeline frames the block may cover, with room for the play tempo and the block's two parts.
    const double t = std::fabs(PlayTempoFactor(p));
    const int32_t span = static_cast<int32_t>(std::ceil(frames * std::max(1.0, t))) * 2;
    const int32_t mix = unit->pu_MixPosition;
    // The range as the mix will find it (see ReadWaveSourcesAhead).
    int32_t start = 0, end = 0;
    UnitPlaySpan(unit, &start, &end);
    const bool ends = mix - span <= start || mix + span >= end || mix < start || mix > end ||
                      (unit->pu_UnitFlags & PU_FLAG_REPOSITION);
    // An object about to play also gets its chains started here when an edit added them while
    // playing, its tempo effect stretches the frames the mix will take, and its in-place chains
    // start (and restart after a change of their settings) and stop at its end here: the mix
    // never starts or stops a chain.
    const auto read = [p](PlayListEntry* o, int32_t from, int32_t to) {
        from = std::max(from, o->ple_StartZeit);
        to = std::min(to, o->ple_EndZeit);
        if (to <= from)
            return;
        ReadObjectSourceAhead(o, from, to - from);
        StartObjectChainsForPlay(o, p, true);
    };
    const StretchReach reach{mix, span, frames, span / 2, start, end,
                             firstBlock > 0 && firstBlock < frames ? firstBlock : frames};
    // The mix went round the range: its objects' in-place chains start afresh.
    const bool restart = TakeObjectChainRestart();
    PrepareMasterChainsAhead(unit);
    BeginStretchAhead();
    CListAccess access;
    const bool anySolo = AnyTrackSolo(p);
    for (auto* track = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); track; track = CountedListNext(track)) {
        const bool excluded = IsTrackExcludedWith(track, anySolo);
        for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o)) {
            read(o, mix - span, mix + span);
            if (ends) {
                read(o, start, start + span);
                read(o, end - span, end);
            }
            if (excluded || restart)
                StopObjectChainsLocally(o, excluded);
            if (excluded)
                continue;
            PrepareObjectChainsAhead(o, mix, span);
            StretchObjectAhead(unit, p, track, o, reach);
        }
    }
    EndStretchAhead();
}

int32_t WaveSourceReadAheadMisses() {
    return g_readAheadMisses.load(std::memory_order_relaxed);
}

int32_t CopyTracks(PlayUnit* unit, int32_t frames) {
    ProjektInfo* p = unit ? unit->pu_Project : nullptr;
    if (!p || p->pi_Type != PI_TYPE_WAVE)
        return 0;
    if (frames <= 0)
        return 1;
    const int32_t channels = unit->pu_Channels;
    int16_t* dest = TrackBuffer16(unit);
    SampleInfo* first = TrackSample(p, unit->pu_FirstTrack);
    if (!first)
        return 0;
    if (first->si_Channels == channels) {
        if (!CopyDataFor(unit, frames * channels, first, dest,
                         static_cast<int64_t>(unit->pu_MixPosition) * channels,
                         unit->pu_WriteOffset * channels))
            return 0;
    } else {
        // Two mono samples: left and right, interleaved through the second track buffer.
        int16_t* work = static_cast<int16_t*>(unit->pu_ExtraBuffer);
        for (int32_t c = 0; c < channels; ++c) {
            SampleInfo* s = TrackSample(p, unit->pu_FirstTrack + c);
            if (!s || !CopyDataFor(unit, frames, s, work, unit->pu_MixPosition, 0))
                return 0;
            for (int32_t i = 0; i < frames; ++i)
                dest[static_cast<size_t>(unit->pu_WriteOffset + i) * channels + c] = work[i];
        }
    }
    unit->pu_WriteOffset += frames;
    return 1;
}

int32_t FillNextPlayBuffer(PlayUnit* unit, int32_t attenuate, int32_t) {
    if (!unit || !unit->pu_Project || unit->pu_BufferCount <= 0)
        return 0;
    ProjektInfo* p = unit->pu_Project;
    unit->pu_BlockLength = unit->pu_SamplesPerBuffer;
    unit->pu_WriteOffset = 0;
    unit->pu_SlotIndex =
        unit->pu_SlotIndex + 1 >= unit->pu_BufferCount || unit->pu_SlotIndex < 0 ? 0 : unit->pu_SlotIndex + 1;
    if (p->pi_Type == PI_TYPE_ARRANGEMENT) {
        // Only the block's frames of the buses that take sends; wave projects never touch them.
        SetAuxBuffers(unit->pu_AuxBuffers[0], unit->pu_AuxBuffers[1]);
        ClearAuxBuffers(&p->pi_MasterFX, unit->pu_SamplesPerBuffer);
        return MixNextArrangementBuffer(unit, attenuate);
    }
    const bool backwards = (GetPlayModeWord(p) & PLAYMODE_BACKWARDS) != 0;
    const int32_t ok = backwards ? FillBackward(unit, unit->pu_SamplesPerBuffer)
                                 : FillForward(unit, unit->pu_SamplesPerBuffer);
    if (!ok)
        return 0;
    if (attenuate) {
        auto* out = reinterpret_cast<int16_t*>(unit->pu_PlayBuffers[unit->pu_SlotIndex]);
        const int16_t* in = TrackBuffer16(unit);
        const int32_t shift = GetVolumeShift();
        const int32_t values = unit->pu_PlayBufferBytes / 2;
        for (int32_t i = 0; i < values; ++i)
            out[i] = static_cast<int16_t>(in[i] >> shift);
        if (backwards) {
            if (unit->pu_Channels == 2)
                ReverseStereo16(out, values);
            else
                ReverseMono16(out, values);
        }
    }
    return 1;
}

void WriteModifiedPagesOfProjekt(ProjektInfo* project) {
    if (!project)
        return;
    if (project->pi_Type == PI_TYPE_WAVE) {
        const SampleInfo* first = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
        if (first && (first->si_Flags & SI_HARDDISK))
            WriteAllPagesForProjekt(project);
        return;
    }
    const PlayListEntry* previous = nullptr;
    for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            if (o->ple_Sample && (o->ple_Sample->si_Flags & SI_HARDDISK) &&
                !(previous && previous->ple_PI == o->ple_PI && previous->ple_Sample == o->ple_Sample))
                WriteAllPagesForSI(o->ple_PI, o->ple_Sample);
            previous = o;
        }
}

template <typename T> static void ReverseFrames(T* b, int32_t count, int32_t channels) {
    const int32_t frames = count / channels;
    for (int32_t i = 0, j = frames - 1; i < j; ++i, --j)
        for (int32_t c = 0; c < channels; ++c)
            std::swap(b[i * channels + c], b[j * channels + c]);
}

void ReverseMono16(int16_t* b, int32_t count) {
    ReverseFrames(b, count, 1);
}
void ReverseStereo16(int16_t* b, int32_t count) {
    ReverseFrames(b, count, 2);
}
void ReverseMono32(int32_t* b, int32_t count) {
    ReverseFrames(b, count, 1);
}
void ReverseStereo32(int32_t* b, int32_t count) {
    ReverseFrames(b, count, 2);
}
static void Reverse24(uint8_t* b, int32_t count, int32_t channels) {
    const int32_t frame = 3 * channels;
    const int32_t frames = count / channels;
    uint8_t tmp[6];
    for (int32_t i = 0, j = frames - 1; i < j; ++i, --j) {
        std::memcpy(tmp, b + i * frame, frame);
        std::memcpy(b + i * frame, b + j * frame, frame);
        std::memcpy(b + j * frame, tmp, frame);
    }
}
void ReverseMono24(uint8_t* b, int32_t count) {
    Reverse24(b, count, 1);
}
void ReverseStereo24(uint8_t* b, int32_t count) {
    Reverse24(b, count, 2);
}

void AddPositionStamp(int32_t position) {
    if (!SampleBase)
        return;
    TCountedList& q = SampleBase->sb_PositionQueue;
    // The oldest stamp of a full queue becomes the new one, as in a block's stamping: the pool is
    // touched only when the queue has room.
    TListNode* reused = nullptr;
    {
        std::lock_guard<std::mutex> lock(OutputPositionLock());
        if (PositionQueueCount() >= POSITION_QUEUE_MAX)
            reused = ListRemHead(&q.list, &q.count, -1);
    }
    auto* stamp = reused ? reinterpret_cast<PositionStamp*>(reused)
                         : static_cast<PositionStamp*>(
                               AllocElement(kStampPool, sizeof(PositionStamp), __FILE__, __LINE__, 256, 0));
    if (!stamp)
        return;
    *stamp = PositionStamp{};
    stamp->ps_OutputCount =
        static_cast<int32_t>(SampleBase->sb_OutputBase + static_cast<int32_t>(SampleBase->sb_MixedSamples));
    stamp->ps_Position = position;
    std::lock_guard<std::mutex> lock(OutputPositionLock());
    // Filled meanwhile by another thread: its oldest go back to the pool.
    while (PositionQueueCount() >= POSITION_QUEUE_MAX)
        if (TListNode* old = ListRemHead(&q.list, &q.count, -1))
            FreeStamp(old);
    NoteQueuedCount(q, stamp->ps_OutputCount);
    ListAddTail(&q.list, reinterpret_cast<TListNode*>(stamp), &q.count, -1);
}

void AddMeterStamp(int32_t track, int32_t left, int32_t right) {
    AddMeterStampAt(0, track, left, right);
}

void AddMeterStampsAt(const int32_t* frames, int32_t count, int32_t track, const int32_t* left,
                      const int32_t* right) {
    if (!SampleBase || !frames || !left || !right || count < 1)
        return;
    constexpr int32_t kBatch = 32;
    if (count > kBatch) {
        AddMeterStampsAt(frames, kBatch, track, left, right);
        AddMeterStampsAt(frames + kBatch, count - kBatch, track, left + kBatch, right + kBatch);
        return;
    }
    // Called from the mix: the stamps of a block whose queue or pool another thread holds right
    // now are left out (the meters then show the next block's), and the records come from the
    // reserve of the play start. Only a run that reserved none (a render) fills the pool here.
    std::unique_lock<std::mutex> lock(OutputPositionLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const int32_t room = std::min(count, kMeterQueueMax - SampleBase->sb_MeterQueue.count);
    if (room < 1)
        return;
    void* records[kBatch];
    const int32_t taken = TryTakeElements(kStampPool, sizeof(MeterStamp), records, room);
    // A mix that may not wait never fills the pool (its lock waits, its growth allocates): with the
    // reserve used up the block's meter stamps are left out.
    if (taken == 0 || (taken < 0 && (MixMayNotWait() || !TakeElements(kStampPool, sizeof(MeterStamp), __FILE__,
                                                                      __LINE__, 256, records, room))))
        return;
    const int32_t base =
        static_cast<int32_t>(SampleBase->sb_OutputBase + static_cast<int32_t>(SampleBase->sb_MixedSamples));
    for (int32_t i = 0; i < room; ++i) {
        auto* stamp = static_cast<MeterStamp*>(records[i]);
        *stamp = MeterStamp{};
        stamp->ms_OutputCount = base + frames[i];
        stamp->ms_Values[0] = track;
        stamp->ms_Values[1] = left[i];
        stamp->ms_Values[2] = right[i];
    }
    TCountedList& q = SampleBase->sb_MeterQueue;
    // Linked without touching the counter, which then grows once for them all.
    for (int32_t i = 0; i < room; ++i)
        ListAddTail(&q.list, static_cast<TListNode*>(records[i]), nullptr, -2);
    __atomic_fetch_add(&q.count, room, __ATOMIC_SEQ_CST);
}

void AddMeterStampAt(int32_t frames, int32_t track, int32_t left, int32_t right) {
    // The mix's MIDI meters stamp one at a time, the way the tracks' stamps go.
    AddMeterStampsAt(&frames, 1, track, &left, &right);
}

void ReserveOutputStamps(int32_t tracks, int32_t buffers) {
    if (tracks < 0 || buffers < 1)
        return;
    // A block stamps kStampsPerBlock positions and up to 16 meter parts per track; neither
    // queue grows past its limit.
    constexpr int32_t kMeterPartsPerTrack = 16;
    const int64_t positions = std::min<int64_t>(int64_t{kStampsPerBlock} * buffers, POSITION_QUEUE_MAX);
    const int64_t meters =
        std::min<int64_t>(int64_t{kMeterPartsPerTrack} * tracks * buffers, kMeterQueueMax);
    const int64_t missing = positions + meters - GetPoolFreeCount(kStampPool);
    if (missing > 0 &&
        !CreateCommonPool(kStampPool, static_cast<int32_t>(std::max(sizeof(PositionStamp), sizeof(MeterStamp))),
                          static_cast<int32_t>(missing), 0))
        TraceLog("ReserveOutputStamps: no room for %d stamps\n", static_cast<int32_t>(missing));
}

void SetWaveStampQuery(bool (*query)()) {
    g_waveStampQuery = query;
}

bool WaveProjectsStamped() {
    return GetOpenFindBPMWindow() || (g_waveStampQuery && g_waveStampQuery());
}

void StampPositions(PlayUnit* unit, int32_t position, int32_t frames) {
    if (!unit || !unit->pu_IsProjectUnit || !unit->pu_Project || !SampleBase || frames <= 4)
        return;
    // Position frames per output frame: the mixed-samples counter runs in output time.
    const double t = PlayTempoFactor(unit->pu_Project);
    if (unit->pu_Project->pi_Type != PI_TYPE_ARRANGEMENT && !WaveProjectsStamped()) {
        // Nobody follows the block by its stamps, but the end of the mixed data is still
        // counted from the mixed samples.
        SampleBase->sb_MixedSamples += static_cast<int64_t>(std::fabs(frames / t));
        return;
    }
    const int32_t s = frames >= 100 ? frames / kStampsPerBlock : frames;
    const int32_t n = frames >= 100 ? kStampsPerBlock : 1;
    const int64_t base = SampleBase->sb_MixedSamples;
    int32_t pos = position;
    // The block's stamps are taken from the pool and queued in one go each: the same stamps as
    // one at a time, without a lock and a pool call per stamp. The mix never waits for the queue
    // or the pool: while another thread holds either, the block goes unstamped (the cursor then
    // follows the next block's stamps). The records come from the reserve of the play start; only
    // a run that reserved none takes them one by one, filling the pool. The oldest stamps a full
    // queue drops become records of the block instead of going back to the pool, whose lock the
    // mix never waits for.
    void* records[kStampsPerBlock];
    std::unique_lock<std::mutex> lock(OutputPositionLock(), std::try_to_lock);
    TCountedList& q = SampleBase->sb_PositionQueue;
    const int32_t dropped = std::clamp(PositionQueueCount() - (POSITION_QUEUE_MAX - n), 0, n);
    int32_t taken = !lock.owns_lock() ? 0
                    : dropped == n    ? 1
                                      : TryTakeElements(kStampPool, sizeof(PositionStamp), records + dropped,
                                                        n - dropped);
    if (taken > 0) {
        for (int32_t i = 0; i < dropped; ++i)
            records[i] = ListRemHead(&q.list, &q.count, -1);
    } else if (taken < 0 && PositionQueueCount() >= n) {
        // The reserve is used up by stamps nobody has read yet: the oldest of them make room,
        // as the queue drops its oldest stamps when full.
        for (int32_t i = 0; i < n; ++i)
            records[i] = ListRemHead(&q.list, &q.count, -1);
        taken = 1;
    } else if (taken < 0 && MixMayNotWait()) {
        taken = 0; // the pool is never filled from a mix that may not wait: the block goes unstamped
    }
    if (taken < 0) {
        lock.unlock();
        for (int32_t i = 0; i < n; ++i) {
            SampleBase->sb_MixedSamples += static_cast<int64_t>(std::fabs(s / t));
            pos += t > 0 ? s : -s;
            AddPositionStamp(pos);
        }
    } else if (taken > 0) {
        for (int32_t i = 0; i < n; ++i) {
            SampleBase->sb_MixedSamples += static_cast<int64_t>(std::fabs(s / t));
            pos += t > 0 ? s : -s;
            auto* stamp = static_cast<PositionStamp*>(records[i]);
            *stamp = PositionStamp{};
            stamp->ps_OutputCount = static_cast<int32_t>(SampleBase->sb_OutputBase +
                                                         static_cast<int32_t>(SampleBase->sb_MixedSamples));
            stamp->ps_Position = pos;
        }
        // Linked without touching the counter, which then grows once for the block.
        NoteQueuedCount(q, static_cast<PositionStamp*>(records[0])->ps_OutputCount);
        for (int32_t i = 0; i < n; ++i)
            ListAddTail(&q.list, static_cast<TListNode*>(records[i]), nullptr, -2);
        __atomic_fetch_add(&q.count, n, __ATOMIC_SEQ_CST);
    }
    SampleBase->sb_MixedSamples = base + static_cast<int64_t>(std::fabs(frames / t));
}

// The arrangement mixer fills the unit's play buffer; the volume shift of the 16-bit mix is the
// arrangement's own there.
int32_t MixNextArrangementBuffer(PlayUnit* unit, int32_t) {
    return MixArrangementBuffer(unit, 0, 0);
}
