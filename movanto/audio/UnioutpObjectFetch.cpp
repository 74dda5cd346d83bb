#include "audio/UnioutpObjectFetch.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioEffectTypes.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/LockOrder.h"
#include "audio/MixRoutines.h"
#include "audio/Playback.h"
#include "audio/PlugInSlots.h"
#include "audio/StretchedFrameRing.h"
#include "audio/UnioutpKernels.h"
#include "audio/UnioutpMixParams.h"
#include "audio/UnioutpObjectMix.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/SampleReadAhead.h"
#include "core/Logger.h"
#include "model/MarkerListEntry.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/SampleConvert.h"

#include <algorithm>
#include <array>
#include <climits>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Bytes of one sample written into the destination.
int32_t DestinationSampleBytes(int32_t force16) {
    return force16 || GetMixSampleFormat() == MIX_FORMAT_16BIT ? 2 : 4;
}

// File data read straight into the destination when it fits there, else through a small buffer.
int32_t ReadFileData(SampleInfo* sample, void* destination, int64_t sourcePosition, int32_t count,
                     int32_t destinationOffset, int32_t force16) {
    const int32_t width = sample->si_FileBytesPerSample > 0 ? sample->si_FileBytesPerSample : 2;
    const int32_t outBytes = DestinationSampleBytes(force16);
    auto* out = static_cast<uint8_t*>(destination) + static_cast<size_t>(destinationOffset) * outBytes;
    if (MixMayNotWait()) {
        // From the feeder's read-ahead; a span it did not read plays as silence.
        uint8_t chunk[4096];
        const int32_t perChunk = static_cast<int32_t>(sizeof chunk) / width;
        for (int32_t done = 0; done < count; done += perChunk) {
            const int32_t n = std::min(perChunk, count - done);
            if (CopySampleAhead(sample, chunk, (sourcePosition + done) * width, n * width))
                ConvertSamplesToMixFormat(width, sample->si_Bits, out, chunk, n, done, 0, 1, force16);
            else
                std::memset(out + static_cast<size_t>(done) * outBytes, 0, static_cast<size_t>(n) * outBytes);
        }
        return 1;
    }
    if (width <= outBytes) {
        if (ReadSampleFile(sample, out, sourcePosition * width, count * width, 1) <= 0)
            return 0;
        ConvertSamplesToMixFormat(width, sample->si_Bits, out, out, count, 0, 0, 1, force16);
        return 1;
    }
    uint8_t chunk[4096];
    const int32_t perChunk = static_cast<int32_t>(sizeof chunk) / width;
    for (int32_t done = 0; done < count; done += perChunk) {
        const int32_t n = std::min(perChunk, count - done);
        if (ReadSampleFile(sample, chunk, (sourcePosition + done) * width, n * width, 1) <= 0)
            return 0;
        ConvertSamplesToMixFormat(width, sample->si_Bits, out, chunk, n, done, 0, 1, force16);
    }
    return 1;
}

void ExpandMonoToStereo(void* buffer, int32_t frameOffset, int32_t frames) {
    if (frames < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        MonoToStereo16(static_cast<int16_t*>(buffer) + 2 * frameOffset, frames);
    else if (IsFloatMix())
        MonoToStereo32(static_cast<float*>(buffer) + 2 * frameOffset, frames);
}

void ExpandMonoToStereoAs(void* buffer, int32_t frames, bool isFloat) {
    if (frames < 1)
        return;
    if (isFloat)
        MonoToStereo32(static_cast<float*>(buffer), frames);
    else
        MonoToStereo16(static_cast<int16_t*>(buffer), frames);
}

// What the tempo feed keeps between requests. It lives in the fill record's reserved part, which
// is zeroed whenever the effect gets its fill function again (a new local play), so a restart
// reads the start position anew.
struct ObjectFeedState {
    int64_t output; // timeline position of the next delivered frame
    int64_t further[2];
    int64_t read; // source position
    double secondary;
    int32_t initialised;
    int32_t beatCount;
};
static_assert(sizeof(ObjectFeedState) <= sizeof(TAsynchFillRecord::reserved),
              "the feed state fits the record's reserved part");

ObjectFeedState* FeedState(TAsynchFillRecord* record) {
    return reinterpret_cast<ObjectFeedState*>(record->reserved);
}

void AddNamedMarker(TAsynchFillRecord* record, int64_t frame, int64_t value, const char* name) {
    TAEMarker m{};
    m.type = 0x20;
    m.position = frame;
    m.fill.value = value;
    std::memcpy(m.fill.name, name, std::min(std::strlen(name), sizeof m.fill.name - 1));
    AddFillMarker(record, m);
}

bool IsSourceBeat(const MarkerListEntry* m) {
    return std::strcmp(m->mle_Name, "Beat") == 0;
}

int32_t CountSourceBeats(const ProjektInfo* source) {
    int32_t n = 0;
    if (source)
        for (auto* m = CountedListFirst<MarkerListEntry>(source->pi_CursorList); m; m = CountedListNext(m))
            n += IsSourceBeat(m);
    return n;
}

// The source's beat markers in the source run [from, from + frames) go to the request at their
// output frames, the run starting at output frame `at`; the list is sorted by position.
void CopySourceBeats(TAsynchFillRecord* record, const ProjektInfo* source, int64_t from, int32_t frames,
                     int32_t at) {
    if (!source || frames < 1)
        return;
    for (auto* m = CountedListFirst<MarkerListEntry>(source->pi_CursorList); m; m = CountedListNext(m)) {
        if (m->mle_StartSample >= from + frames)
            break;
        if (m->mle_StartSample >= from && IsSourceBeat(m))
            AddNamedMarker(record, at + (m->mle_StartSample - from), 0, "Beat");
    }
}

void AddInfoMarkers(TAsynchFillRecord* record, const PlayListEntry* object) {
    char name[32];
    const ProjektInfo* source = object->ple_PI;
    if (source) {
        const double bpm = GetBeatInfoValue(source, 1);
        const double alt = GetBeatInfoValue(source, 2);
        // A missing tempo answers -1.
        if (bpm > 1e-6) {
            std::snprintf(name, sizeof name, "%s_%s_%g", "BPM", "W", bpm);
            AddNamedMarker(record, 0, -2, name);
        } else if (alt > 1e-6) {
            std::snprintf(name, sizeof name, "%s_%s_%g", "BPM", "A", alt);
            AddNamedMarker(record, 0, -2, name);
        }
        std::snprintf(name, sizeof name, "%s_%s_%d", "LEN", "F", source->pi_Size);
        AddNamedMarker(record, 0, -2, name);
    }
    if (object->ple_Flags2 & PLE2_REMIX_PART)
        AddNamedMarker(record, 0, -2, "RMX");
    std::snprintf(name, sizeof name, "%s_%s_%d", "LEN", "O",
                  object->ple_OrigEndSample - object->ple_OrigStartSample);
    AddNamedMarker(record, 0, -2, name);
}

// Reads of data no block holds since the last report: the mix may not write the log itself.
std::atomic<int32_t> g_missingSampleData{0};

// Walks the memory blocks that hold `count` samples from `position` on, handing each block's
// share to `take(block, position, n)`. A position no block holds is missing data: counted for
// the log, 0. A `take` answering other than 1 ends the walk with that answer.
template <typename Take>
int32_t WalkSampleBlocks(SampleInfo* sample, int64_t position, int32_t count, Take take) {
    if (position < 0) {
        g_missingSampleData.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    while (count > 0) {
        BlockEntry* be = FindBlockEntry(sample, position);
        if (!be || !be->be_Memory || position < be->be_FirstSample || position >= be->be_EndSample) {
            g_missingSampleData.fetch_add(1, std::memory_order_relaxed);
            return 0;
        }
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, be->be_EndSample - position));
        if (const int32_t r = take(be, position, n); r != 1)
            return r;
        position += n;
        count -= n;
    }
    return 1;
}

} // namespace

bool ObjectLoop(const PlayListEntry* object, int32_t* start, int32_t* end) {
    if (!object || !(object->ple_Flags & PLE_LOOPS) || object->ple_LoopEnd <= object->ple_LoopStart)
        return false;
    *start = object->ple_LoopStart;
    *end = object->ple_LoopEnd;
    return true;
}

namespace {

// Walks the object's source for `frames` frames from the timeline position: one run without a
// loop; with one, from the position folded into the loop up to the loop's end (up to the loop's
// start when the position lies before it), then whole passes from the loop's start.
// `read(m, n, done)` takes n frames from source frame m for output frame done; an answer other
// than 1 ends the walk with it.
template <typename Read>
int32_t WalkObjectRuns(const PlayListEntry* object, int32_t position, int32_t frames, Read read) {
    int64_t m = static_cast<int64_t>(object->ple_StartSample) + position - object->ple_StartZeit;
    int32_t loopStart = 0, loopEnd = 0;
    if (!ObjectLoop(object, &loopStart, &loopEnd))
        return read(m, frames, 0);
    const int64_t length = loopEnd - loopStart;
    int64_t runEnd = loopEnd;
    if (m < loopStart)
        runEnd = loopStart;
    else
        m -= ((m - loopStart) / length) * length;
    for (int32_t done = 0; done < frames;) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames - done, runEnd - m));
        if (n > 0)
            if (const int32_t r = read(m, n, done); r != 1)
                return r;
        done += std::max(n, 0);
        m = loopStart;
        runEnd = loopEnd;
    }
    return 1;
}

} // namespace

int32_t CopyDataForMix(ProjektInfo*, PlayListEntry*, SampleInfo*, int32_t count, SampleInfo* sample,
                       void* destination, int64_t sourcePosition, int32_t destinationOffset, int32_t,
                       int32_t force16) {
    if (!sample || !destination)
        return 0;
    if (count < 1)
        return 1;
    if (sourcePosition < 0) {
        TraceLog("Kein BE in Copydatafor\n");
        return 0;
    }
    if ((sample->si_Flags & SI_HARDDISK) && sample->si_Extension)
        return ReadFileData(sample, destination, sourcePosition, count, destinationOffset, force16);
    const int32_t width = sample->si_BytesPerSample > 0 ? sample->si_BytesPerSample : 2;
    int32_t offset = destinationOffset;
    return WalkSampleBlocks(sample, sourcePosition, count, [&](BlockEntry* be, int64_t position, int32_t n) {
        ConvertSamplesToMixFormat(width, sample->si_Bits, destination, be->be_Memory, n, offset,
                                  static_cast<int32_t>(position - be->be_FirstSample), 0, force16);
        offset += n;
        return 1;
    });
}

void ReadObjectSourceAhead(const PlayListEntry* object, int32_t position, int32_t frames) {
    SampleInfo* sample = object ? object->ple_Sample : nullptr;
    if (!sample || frames < 1 || !(sample->si_Flags & SI_HARDDISK) || !sample->si_Extension)
        return;
    const int32_t width = sample->si_FileBytesPerSample > 0 ? sample->si_FileBytesPerSample : 2;
    const int32_t channels = sample->si_Channels == 2 ? 2 : 1;
    if (GetObjectChain(object, 0)) {
        // A tempo effect pulls the source at its own pace and keeps some of it: the span around
        // where the stretch puts the position, and the loop's start, with room on both sides.
        const double f = (sample->si_Flags & SI_FEED_STRETCHED) ? 1.0 : GetObjectStretchFactors(object, nullptr);
        const int64_t reach = static_cast<int64_t>(std::ceil(frames * std::max(f, 1.0))) * 2 + 16384;
        const auto around = [&](int64_t at) {
            const int64_t from = std::max<int64_t>(at - reach, 0);
            const int64_t to = std::min<int64_t>(at + reach, sample->si_Size / channels);
            if (to > from)
                ReadSampleAhead(sample, from * channels * width, static_cast<int32_t>((to - from) * channels * width));
        };
        around(std::llround(f * (static_cast<double>(object->ple_StartSample) + position - object->ple_StartZeit)));
        if (object->ple_Flags & PLE_LOOPS)
            around((sample->si_Flags & SI_FEED_STRETCHED) ? object->ple_LoopStart : object->ple_OrigLoopStart);
        return;
    }
    WalkObjectRuns(object, position, frames, [&](int64_t m, int32_t n, int32_t) {
        if (m >= 0)
            ReadSampleAhead(sample, m * channels * width, n * channels * width);
        return 1;
    });
}

int32_t ObjectSourceRuns(const PlayListEntry* object, int32_t frames, int32_t position, MixPieceRun* runs,
                         int32_t capacity, int32_t* count) {
    *count = 0;
    SampleInfo* sample = object ? object->ple_Sample : nullptr;
    if (!sample || frames < 1 || ((sample->si_Flags & SI_HARDDISK) && sample->si_Extension))
        return -1;
    const int32_t width = sample->si_BytesPerSample > 0 ? sample->si_BytesPerSample : 2;
    if (width != 2 && !(width == 4 && sample->si_Bits != 24))
        return -1;
    const int32_t channels = sample->si_Channels == 2 ? 2 : 1;
    // One read of n frames from source frame m, block by block.
    auto read = [&](int64_t m, int32_t n) {
        return WalkSampleBlocks(
            sample, m * channels, n * channels, [&](BlockEntry* be, int64_t at, int32_t taken) {
                if (taken % channels || *count >= capacity)
                    return -1;
                runs[(*count)++] = MixPieceRun{static_cast<const uint8_t*>(be->be_Memory) +
                                                   static_cast<size_t>(at - be->be_FirstSample) * width,
                                               width, channels, taken / channels};
                return 1;
            });
    };
    return WalkObjectRuns(object, position, frames,
                          [&](int64_t m, int32_t n, int32_t) { return read(m, n); });
}

namespace {

bool PlaysBackwards(const ProjektInfo* arrangement) {
    return arrangement && (GetPlayModeWord(arrangement) & PLAYMODE_BACKWARDS);
}

// The object's block produced by its tempo effect, which pulls the source through the fill
// callback at its own pace (and stops delivering at the object's data end). Never waits for the
// effect and never starts it (the playback start and the feeder do): while another thread holds
// it, or before it plays, the block is silent. Offline work and the feeder's read-ahead run it;
// the mix that may not wait takes its blocks from the object's ring instead.
void RunTempoEffect(PlayUnit* unit, ProjektInfo* arrangement, PlayListEntry* object, SampleInfo* track,
                     IAudioEffect* tempo, void* destination, int32_t frames, int32_t position,
                     int32_t frameOffset) {
    int32_t in = FORMAT_STEREO16, out = FORMAT_STEREO16;
    ObjectTempoFormats(object, &in, &out);
    ObjectFillOwner owner{unit, arrangement, nullptr, track, object, 1};
    TAEISpecificData record{4, &owner, static_cast<int32_t>(sizeof owner), 0, nullptr};
    auto* effect = dynamic_cast<CAudioEffect*>(tempo);
    if (effect && !effect->TakeLock()) {
        ClearMixFrames(destination, frames, frameOffset);
        return;
    }
    int32_t r = -1;
    if (tempo->GetStateFlags() & EFFECT_GLOBAL_PLAYING) {
        // Backwards every block's span is one of its own below the last: the effect starts afresh
        // there (going on, it would read on above the span, and past the object's end).
        if (position >= 0 && PlaysBackwards(arrangement) && (tempo->GetStateFlags() & EFFECT_LOCAL_PLAYING) &&
            tempo->GetPosition(3) != position)
            tempo->LocalPlayStop();
        int32_t current = 0;
        if (tempo->GetProperty(4, &current) >= 0 && current && current != in)
            tempo->SetStateFlags(EFFECT_CONFIG_CHANGED);
        StopChangedChain(tempo);
        auto* at = static_cast<uint8_t*>(destination) + static_cast<size_t>(frameOffset) * MixFrameBytes();
        r = tempo->FillAudioBufferAsynchron(at, frames * MixFrameBytes(), &record, static_cast<uint32_t>(position),
                                            position < 0 ? -1 : 0, in, out, ObjectFillCallback);
    }
    if (effect)
        effect->LeaveTaken();
    if (r < 0)
        ClearMixFrames(destination, frames, frameOffset);
}


// ---- the stretched frames of the feeder's read-ahead ----
//
// While the mix may not wait, an object's tempo effect (and the stretcher inside it, which
// allocates when its ratio changes) runs on the feeder's read-ahead side: each pass stretches the
// frames the next block may take into the object's ring, from where the consumer said it goes on
// (the mix position, or the object's start when that lies ahead): the mix starts its block there.
// The mix copies the frames of its positions from the ring; frames it lacks play as silence and
// are counted, and when the ring does not go on where the mix goes on (a jump, a wrap of the
// range, blocks the mix did not take) the next pass starts the effect afresh there. A change of the effect's settings is taken up by the
// producer with the next frames it stretches.

constexpr int32_t kTempoRings = 64;
constexpr int32_t kNoPosition = INT32_MIN;

struct TempoRingSlot {
    std::atomic<const PlayListEntry*> object{nullptr};
    StretchedFrameRing ring;
    int32_t next = kNoPosition; // the producer's next position
    bool seen = false;          // in reach in the current pass
};

std::array<TempoRingSlot, kTempoRings> g_tempoRings;
std::atomic<int64_t> g_tempoRingMissing{0};

TempoRingSlot* FindTempoRing(const PlayListEntry* object) {
    for (TempoRingSlot& s : g_tempoRings)
        if (s.object.load(std::memory_order_acquire) == object)
            return &s;
    return nullptr;
}

// The mix's side: the frames of the positions from `position` from the object's ring.
void TakeStretchedFrames(PlayListEntry* object, void* destination, int32_t frames, int32_t position,
                         int32_t frameOffset) {
    TempoRingSlot* slot = FindTempoRing(object);
    int32_t n = 0;
    if (slot && slot->ring.FrameBytes() == MixFrameBytes())
        n = slot->ring.Take(static_cast<uint8_t*>(destination) + static_cast<size_t>(frameOffset) * MixFrameBytes(),
                            position, frames);
    if (n < frames) {
        ClearMixFrames(destination, frames - n, frameOffset + n);
        g_tempoRingMissing.fetch_add(frames - n, std::memory_order_relaxed);
    }
}

} // namespace

void BeginStretchAhead() {
    for (TempoRingSlot& s : g_tempoRings)
        s.seen = false;
}

namespace {

// The object's ring, taken for it when it has none (sized for `capacity` frames); null when every
// ring is taken or no memory is left: its stretched frames then play as silence.
TempoRingSlot* TempoRingFor(const PlayListEntry* object, int32_t capacity) {
    TempoRingSlot* slot = FindTempoRing(object);
    if (!slot) {
        for (TempoRingSlot& s : g_tempoRings)
            if (!s.object.load(std::memory_order_relaxed)) {
                slot = &s;
                break;
            }
        if (!slot)
            return nullptr;
        if (slot->ring.Capacity() < capacity || slot->ring.FrameBytes() != MixFrameBytes())
            if (!slot->ring.Size(capacity, MixFrameBytes()))
                return nullptr;
        slot->ring.Clear();
        slot->next = kNoPosition;
        slot->object.store(object, std::memory_order_release);
    }
    slot->seen = true;
    return slot;
}

// The producer's side of one object's ring: the effect runs on from the ring's next position.
struct RingStretch {
    PlayUnit* unit;
    ProjektInfo* arrangement;
    SampleInfo* track;
    PlayListEntry* object;
    IAudioEffect* tempo;
    TempoRingSlot* slot;
    int32_t chunkFrames;

    // The stream goes on from `position`. Where the mix goes round the range inside a block it
    // stops the object's chains; after a jump (the range's start after its end, a move of the
    // play position) the effect is asked for the new position as the mix would ask it, and an
    // effect that restarts at a new position does so itself.
    void RestartAt(int32_t position, bool stop) const {
        if (stop && slot->next != kNoPosition && (tempo->GetStateFlags() & EFFECT_LOCAL_PLAYING))
            tempo->LocalPlayStop();
        slot->next = position;
    }
    // Stretches up to `end` in pieces that end where the mix's blocks end (counted from
    // `boundary`), as the mix would ask the effect for them.
    void StretchTo(int32_t end, int32_t boundary) const {
        AheadProcessingScope ahead;
        while (slot->next < end) {
            int32_t contiguous = 0;
            uint8_t* area = slot->ring.WriteArea(&contiguous);
            const int32_t into = ((slot->next - boundary) % chunkFrames + chunkFrames) % chunkFrames;
            const int32_t n = std::min({end - slot->next, contiguous, chunkFrames - into});
            if (n <= 0)
                break;
            RunTempoEffect(unit, arrangement, object, track, tempo, area, n, slot->next, 0);
            slot->ring.Publish(n, slot->next);
            slot->next += n;
        }
    }
};

// Backwards the mix takes each block's span of the timeline from its lower end up (the block is
// turned round after the mix), block after block downwards: every span is a jump for the effect.
// The spans of the next blocks (`first` frames, then the rest of `frames`) as the mix will ask
// for them, from the mix position down, round the range from its end when the range loops;
// stop: the mix stops the object's chains before it (it went round). Returns how many.
struct BackwardSpan {
    int32_t from, to;
    bool stop;
};
int32_t BackwardSpans(const ProjektInfo* arrangement, const StretchReach& at, BackwardSpan* spans,
                      int32_t capacity) {
    const int32_t s = at.rangeStart, e = at.rangeEnd;
    if (e <= s)
        return 0;
    const bool stopsAtEnd = (GetPlayModeWord(arrangement) & PLAYMODE_STOP_AT_END) != 0;
    int32_t p = at.mixPosition <= s || at.mixPosition > e ? e : at.mixPosition;
    int32_t count = 0;
    const auto add = [&](int32_t from, int32_t to, bool stop) {
        if (count < capacity && to > from)
            spans[count++] = {from, to, stop};
    };
    for (const int32_t frames : {at.firstBlock, at.chunkFrames - at.firstBlock}) {
        if (frames < 1)
            continue;
        const int32_t h = p - s;
        if (h >= frames) {
            add(p - frames, p, false);
            p -= frames;
            continue;
        }
        add(s, s + std::max(h, 0), false);
        if (stopsAtEnd)
            break;
        const int32_t r = frames - std::max(h, 0), length = e - s;
        if (r >= length) {
            // One pass of the range, repeated by the mix.
            add(s, e, true);
            p = e - (r - (r / length) * length);
        } else {
            add(e - r, e, true);
            p = e - r;
        }
    }
    return count;
}

} // namespace

bool StretchesBehind(ProjektInfo* arrangement) {
    return PlaysBackwards(arrangement) && PlayTempoFactor(arrangement) == 1.0;
}

void StretchObjectAhead(PlayUnit* unit, ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object,
                        const StretchReach& at) {
    IAudioEffect* tempo = object ? GetObjectChain(object, 0) : nullptr;
    const int32_t reach = at.reach, chunkFrames = at.chunkFrames;
    if (!tempo || reach < 1 || chunkFrames < 1 || MixFrameBytes() < 1)
        return;
    // Room for the frames of two passes, in whole chunks.
    const int32_t capacity = std::max(4 * reach, 4 * chunkFrames);
    if (PlaysBackwards(arrangement)) {
        if (!StretchesBehind(arrangement))
            return;
        BackwardSpan spans[6];
        const int32_t count = BackwardSpans(arrangement, at, spans, 6);
        const int32_t objectStart = object->ple_StartZeit, audibleEnd = ObjectAudibleEnd(object, -1.0);
        TempoRingSlot* slot = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t from = std::max(spans[i].from, objectStart), to = std::min(spans[i].to, audibleEnd);
            if (to <= from)
                continue;
            if (!slot && !(slot = TempoRingFor(object, capacity)))
                return;
            const RingStretch stretch{unit, arrangement, track, object, tempo, slot, chunkFrames};
            stretch.RestartAt(from, spans[i].stop);
            stretch.StretchTo(to, from);
        }
        return;
    }
    const int32_t audibleEnd = ObjectAudibleEnd(object, 1.0);
    // A mix position outside the range sends the mix to its start. Nothing past the range's end
    // is stretched (the effect would have run on from there, not from the range's start, where
    // the mix goes on). When the next block goes past the range's end, the frames up to it are
    // followed by those of the effect started afresh at the range's start, where the mix goes on.
    const bool ranged = at.rangeEnd > at.rangeStart;
    const int32_t mix = ranged && (at.mixPosition < at.rangeStart || at.mixPosition >= at.rangeEnd)
                            ? at.rangeStart
                            : at.mixPosition;
    const bool wraps = ranged && mix + at.blockReach > at.rangeEnd;
    const int32_t from = std::max(mix, object->ple_StartZeit);
    const int32_t to = std::min({mix + reach, audibleEnd, ranged ? at.rangeEnd : INT32_MAX});
    const int32_t wrapFrom = std::max(at.rangeStart, object->ple_StartZeit);
    // After the wrap the mix's blocks end from where the wrapped block ends: the reach ends at
    // one of those ends, so that the effect is asked for no block in two pieces.
    const int32_t wrapBoundary = at.rangeStart + mix + at.blockReach - at.rangeEnd;
    int32_t wrapReach = at.rangeStart + reach;
    if (wrapReach > wrapBoundary)
        wrapReach = wrapBoundary + (wrapReach - wrapBoundary) / chunkFrames * chunkFrames;
    const int32_t wrapTo = std::min(wrapReach, audibleEnd);
    if (to <= from && !(wraps && wrapTo > wrapFrom))
        return;
    TempoRingSlot* slot = TempoRingFor(object, capacity);
    if (!slot)
        return; // more stretched objects in reach than rings: theirs play as silence
    const RingStretch stretch{unit, arrangement, track, object, tempo, slot, chunkFrames};
    // The ring goes on where the mix goes on when it holds that frame (the older ones are dropped
    // by the next take), or, empty, when its stream reached just there.
    int32_t oldest = 0;
    const bool holds = slot->ring.OldestPosition(&oldest);
    if (to > from) {
        if (slot->next == kNoPosition || (holds ? !(oldest <= from && from < slot->next) : slot->next != from))
            stretch.RestartAt(from, false);
        stretch.StretchTo(to, mix);
    }
    if (wraps && wrapTo > wrapFrom) {
        stretch.RestartAt(wrapFrom, true);
        stretch.StretchTo(wrapTo, wrapBoundary);
    }
}

void EndStretchAhead() {
    for (TempoRingSlot& s : g_tempoRings)
        if (!s.seen && s.object.load(std::memory_order_relaxed))
            s.object.store(nullptr, std::memory_order_release);
}

void ReleaseStretchRings() {
    for (TempoRingSlot& s : g_tempoRings) {
        s.object.store(nullptr, std::memory_order_release);
        s.ring.Clear();
        s.next = kNoPosition;
    }
}

int64_t StretchRingMissingFrames() {
    return g_tempoRingMissing.load(std::memory_order_relaxed);
}

namespace {

// The mix that may not wait takes the object's stretched frames from its ring; the other mixes
// (renders, the mixdown, a mix without a feeder) run the effect here.
void FeedTempoEffect(PlayUnit* unit, ProjektInfo* arrangement, PlayListEntry* object, SampleInfo* track,
                     IAudioEffect* tempo, void* destination, int32_t frames, int32_t position,
                     int32_t frameOffset) {
    if (MixMayNotWait() && (!PlaysBackwards(arrangement) || StretchesBehind(arrangement))) {
        TakeStretchedFrames(object, destination, frames, position, frameOffset);
        return;
    }
    RunTempoEffect(unit, arrangement, object, track, tempo, destination, frames, position, frameOffset);
}

} // namespace

int32_t FetchObjectBlock(PlayUnit* unit, const MixParams* params, PlayListEntry* object, SampleInfo* track,
                         void* destination, int32_t frames, int32_t position, int32_t destinationFrameOffset,
                         int32_t, int32_t copy) {
    if (!params || !params->mp_Arrangement || !object || !destination)
        return 0;
    if (frames < 1)
        return 1;
    SampleInfo* sample = object->ple_Sample;
    ProjektInfo* arrangement = params->mp_Arrangement;
    const int32_t channels = sample && sample->si_Channels == 2 ? 2 : 1;
    if (IAudioEffect* tempo = GetObjectChain(object, 0)) {
        FeedTempoEffect(unit, arrangement, object, track, tempo, destination, frames, position,
                        destinationFrameOffset);
    } else if (copy && sample) {
        const int32_t base = 2 * destinationFrameOffset;
        if (!WalkObjectRuns(object, position, frames, [&](int64_t m, int32_t n, int32_t done) {
                return CopyDataForMix(arrangement, object, track, n * channels, sample, destination,
                                      m * channels, base + done * channels, 0, 0)
                           ? 1
                           : 0;
            }))
            return 0;
    } else {
        ClearMixFrames(destination, frames, destinationFrameOffset);
    }
    if (channels == 1 && !GetObjectChain(object, 0))
        ExpandMonoToStereo(destination, destinationFrameOffset, frames);
    if (object->ple_DxPlugins && (copy || GetObjectChain(object, 0)))
        AMCalcBufferShortLoopForObject(object,
                                       static_cast<uint8_t*>(destination) +
                                           static_cast<size_t>(destinationFrameOffset) * MixFrameBytes(),
                                       frames * MixFrameBytes(),
                                       static_cast<FilterGraph*>(object->ple_DxPlugins));
    if ((object->ple_MixState & PLE_MIX_SILENT_BLOCK) &&
        !IsBlockSilent(destination, frames, destinationFrameOffset))
        object->ple_MixState &= ~PLE_MIX_SILENT_BLOCK;
    if (object->ple_Flags & PLE_FLAG_20000)
        ClearMixFrames(destination, frames, destinationFrameOffset);
    return 1;
}

double GetObjectStretchFactors(const PlayListEntry* object, double* secondary) {
    if (secondary)
        *secondary = 1.0;
    if (!object)
        return 1.0;
    if (secondary)
        *secondary = GetPLETSPSFactor(object, TSPS_FACTOR_PITCH, nullptr);
    return GetPLETSPSFactor(object, TSPS_FACTOR_SOURCE, nullptr);
}

namespace {

// True when the chain plays locally afterwards.
bool StartChainInPlace(IAudioEffect* chain, int32_t format) {
    if (!(chain->GetStateFlags() & EFFECT_LOCAL_PLAYING)) {
        chain->SetProperty(4, format);
        chain->SetProperty(5, format);
        if (chain->LocalPlayStart(0) < 0)
            return false;
    }
    return (chain->GetStateFlags() & EFFECT_LOCAL_PLAYING) != 0;
}

} // namespace

namespace {
std::atomic<bool> g_objectChainRestart{false};
} // namespace

void AskObjectChainRestart() {
    g_objectChainRestart.store(true, std::memory_order_release);
}

bool TakeObjectChainRestart() {
    return g_objectChainRestart.exchange(false, std::memory_order_acq_rel);
}

void StopObjectChainsLocally(PlayListEntry* object, bool withTempo) {
    for (int32_t i = withTempo ? 0 : 1; object && i < GetObjectChainCount(object); ++i)
        if (IAudioEffect* c = GetObjectChain(object, i); c && (c->GetStateFlags() & EFFECT_LOCAL_PLAYING))
            c->LocalPlayStop();
}

void PrepareObjectChainsAhead(PlayListEntry* object, int32_t mixPosition, int32_t reach) {
    if (!object || !MixFrameBytes())
        return;
    const int32_t count = GetObjectChainCount(object);
    if (count < 1 && !object->ple_DxPlugins)
        return;
    const int32_t end = ObjectAudibleEnd(object, 1.0);
    if (end <= mixPosition) {
        // Past its end (the mix's stop with the block that reached it, a block later).
        StopObjectChainsLocally(object, true);
        return;
    }
    if (object->ple_StartZeit >= mixPosition + reach)
        return;
    MarkObjectEffectTail(object);
    const int32_t format = IsFloatMix() ? FORMAT_STEREOFLOAT : FORMAT_STEREO16;
    for (int32_t i = 1; i < count; ++i) {
        IAudioEffect* chain = GetObjectChain(object, i);
        if (!chain || !(chain->GetStateFlags() & EFFECT_GLOBAL_PLAYING))
            continue;
        PrepareChainInPlaceAhead(chain, format);
    }
}

void PrepareChainInPlaceAhead(IAudioEffect* chain, int32_t format) {
    chain->Lock(0);
    StopChangedChain(chain);
    if (!StartChainInPlace(chain, format) && FirstStartFailureOf(chain))
        TraceLog("The feeder: an in-place chain does not start for local play; it is tried again with every "
                 "block\n");
    chain->Unlock(0);
}

int32_t RunChainInPlace(IAudioEffect* chain, void* buffer, int32_t bytes) {
    if (!chain || !buffer || bytes < 1 || !MixFrameBytes())
        return AE_ERR_FAILED;
    const int32_t format = IsFloatMix() ? FORMAT_STEREOFLOAT : FORMAT_STEREO16;
    // The mix never waits for the chain and never starts it (the playback start and the feeder
    // do): while another thread holds it (its effects or settings change), or before it plays,
    // this block passes unchanged.
    auto* effect = dynamic_cast<CAudioEffect*>(chain);
    if (!effect)
        return chain->DoEffect(buffer, bytes, -1, nullptr, nullptr, 0);
    if (!effect->TakeLock())
        return 0;
    if (!(chain->GetStateFlags() & EFFECT_GLOBAL_PLAYING)) {
        effect->LeaveTaken();
        return 0;
    }
    if (MixMayNotWait()) {
        // The feeder's read-ahead starts and restarts the chain (its start and stop take each
        // effect's lock); until it has, the block passes.
        if (!(chain->GetStateFlags() & EFFECT_LOCAL_PLAYING)) {
            effect->LeaveTaken();
            return 0;
        }
    } else {
        StopChangedChain(chain);
        StartChainInPlace(chain, format);
    }
    const int32_t result = chain->DoEffect(buffer, bytes, -1, nullptr, nullptr, 0);
    effect->LeaveTaken();
    return result;
}

void ApplyObjectBalanceAndChain(PlayListEntry* object, void* buffer, int32_t frames, int32_t sampleOffset) {
    if (!object || !buffer || frames < 1)
        return;
    const double d = object->ple_Balance;
    if ((d > 0.0 || d < 0.0) && d >= -1.0 && d <= 1.0) {
        const int32_t channel = d > 0.0 ? 0 : 1;
        const double factor = d > 0.0 ? 1.0 - d : 1.0 + d;
        if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
            ScaleInt16Q16(static_cast<int16_t*>(buffer) + sampleOffset + channel, frames,
                          static_cast<int32_t>(factor * 65536.0), 2);
        else if (IsFloatMix())
            ScaleFloat(static_cast<float*>(buffer) + sampleOffset + channel, frames,
                       static_cast<float>(factor), 2);
    }
    // The object's second chain processes its signal in place.
    if (GetObjectChainCount(object) > 1)
        if (IAudioEffect* chain = GetObjectChain(object, 1))
            RunChainInPlace(chain,
                            static_cast<uint8_t*>(buffer) +
                                static_cast<size_t>(sampleOffset) * (MixFrameBytes() / 2),
                            frames * MixFrameBytes());
}

// The markers of the `ahead` frames after a request of `frames` frames, added without their data:
// the source goes on from the read position m, its markers at output frames counted on from the
// request's start. A loop is walked run by run with its marker pair at every wrap (also one due
// right at the request's end); a plain object gives its beats up to the data end and the data
// end's pair when that lies inside the look-ahead (`left`: the data left at the request's start).
static void AddLookAheadMarkers(TAsynchFillRecord* record, const ProjektInfo* source, int64_t m,
                                int32_t frames, int32_t ahead, bool looping, int32_t loopStart,
                                int32_t loopEnd, int64_t dataEnd, int64_t left) {
    const int64_t end = static_cast<int64_t>(frames) + ahead;
    int64_t k = frames;
    if (looping) {
        const int64_t length = loopEnd - loopStart;
        while (k < end) {
            if (m < loopStart) {
                const int64_t n = std::min(end - k, loopStart - m);
                k += n;
                m += n;
                continue;
            }
            if (m >= loopEnd) {
                AddNamedMarker(record, k, 0, "Loop end");
                AddNamedMarker(record, k, 0, "Beat");
                m = loopStart + (m - loopStart) % length;
            }
            const int64_t n = std::min(end - k, loopEnd - m);
            CopySourceBeats(record, source, m, static_cast<int32_t>(n), static_cast<int32_t>(k));
            k += n;
            m += n;
        }
        return;
    }
    if (left <= 0 || m > dataEnd)
        return;
    const int64_t data = dataEnd - m; // frames of data ahead
    CopySourceBeats(record, source, m, static_cast<int32_t>(std::min<int64_t>(ahead, data)), frames);
    if (data < ahead) {
        AddNamedMarker(record, k + data, left, "Data end");
        AddNamedMarker(record, k + data, 0, "Beat");
    }
}

int32_t FillObjectDataRequest(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord || record->ownerRecord->kind != 4 ||
        !record->ownerRecord->data ||
        record->ownerRecord->size < static_cast<int32_t>(sizeof(ObjectFillOwner)))
        return 0;
    const auto* owner = static_cast<const ObjectFillOwner*>(record->ownerRecord->data);
    PlayListEntry* object = owner->object;
    if (!object)
        return 0;
    if (record->format != FORMAT_STEREO16 && record->format != FORMAT_STEREOFLOAT)
        return -1;
    const int32_t bytesPerFrame = record->format == FORMAT_STEREOFLOAT ? 8 : 4;
    int32_t frames = record->byteCount / bytesPerFrame;
    if (owner->unit && owner->unit->pu_TrackBufferBytes > 0)
        frames = std::min(frames, owner->unit->pu_TrackBufferBytes / bytesPerFrame);
    if (!record->destination || frames < 1)
        return 1;
    std::memset(record->destination, 0, static_cast<size_t>(frames) * bytesPerFrame);
    ClearFillMarkers(record);
    ObjectFeedState* st = FeedState(record);
    st->beatCount = CountSourceBeats(object->ple_PI);
    const bool whole = (object->ple_Flags2 & PLE2_FEED_WHOLE_SOURCE) != 0;
    if (!st->initialised) {
        st->output = record->startPosition;
        st->further[0] = st->further[1] = st->output;
        if (whole) {
            st->read = 0;
            st->secondary = 1.0;
        } else {
            const double f = GetObjectStretchFactors(object, &st->secondary);
            st->read = st->output == object->ple_StartZeit
                           ? object->ple_OrigStartSample
                           : std::llround(f * (static_cast<double>(object->ple_StartSample) + st->output -
                                               object->ple_StartZeit));
        }
        st->initialised = 1;
        AddInfoMarkers(record, object);
    }
    SampleInfo* sample = object->ple_Sample;
    const bool stretched = sample && (sample->si_Flags & SI_FEED_STRETCHED);
    const int64_t dataEnd = whole ? (object->ple_PI ? object->ple_PI->pi_Size : 0)
                                  : (stretched ? object->ple_EndSample : object->ple_OrigEndSample);
    const int32_t channels = sample && sample->si_Channels == 2 ? 2 : 1;
    const int32_t force16 = record->format == FORMAT_STEREO16;
    auto read = [&](int64_t from, int32_t n, int32_t at) {
        return n < 1 || !sample ||
               CopyDataForMix(owner->arrangement, object, owner->track, n * channels, sample,
                              record->destination, from * channels, at * channels, 0, force16);
    };
    int64_t m = st->read;
    int32_t loopStart = 0, loopEnd = 0;
    const bool loops = (object->ple_Flags & PLE_LOOPS) != 0;
    if (loops) {
        loopStart = stretched ? object->ple_LoopStart : object->ple_OrigLoopStart;
        loopEnd = stretched ? object->ple_LoopEnd : object->ple_OrigLoopEnd;
    }
    const bool looping = loops && loopEnd > loopStart;
    int64_t left = 0; // data left at the request's start (plain objects)
    if (looping) {
        const int64_t length = loopEnd - loopStart;
        int32_t k = 0;
        while (k < frames) {
            if (m < loopStart) {
                // Silence up to the loop start.
                const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames - k, loopStart - m));
                k += n;
                m += n;
                continue;
            }
            m = loopStart + (m - loopStart) % length;
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames - k, loopEnd - m));
            if (!read(m, n, k))
                return 0;
            CopySourceBeats(record, object->ple_PI, m, n, k);
            k += n;
            m += n;
            if (m >= loopEnd && k < frames) {
                AddNamedMarker(record, k, 0, "Loop end");
                AddNamedMarker(record, k, 0, "Beat");
                m = loopStart;
            }
        }
    } else {
        const int64_t from = std::max<int64_t>(m, whole ? 0 : object->ple_OrigStartSample);
        left = m >= dataEnd ? 0 : dataEnd - from;
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, left));
        if (!read(m, n, 0))
            return 0;
        CopySourceBeats(record, object->ple_PI, m, n, 0);
        if (left > 0 && left < frames) {
            AddNamedMarker(record, n, left, "Data end");
            AddNamedMarker(record, n, 0, "Beat");
        }
        m += frames;
    }
    // Markers ahead, unless the data end cut the request (its pair is in the request).
    const int32_t ahead = std::min(record->lookAheadFrames, INT32_MAX - frames);
    if (ahead > 0 && (looping || left >= frames))
        AddLookAheadMarkers(record, object->ple_PI, m, frames, ahead, looping, loopStart, loopEnd, dataEnd,
                            left);
    if (channels == 1)
        ExpandMonoToStereoAs(record->destination, frames, !force16);
    st->output += frames;
    st->further[0] += frames;
    st->further[1] += frames;
    st->read = m;
    return 1;
}

int32_t ObjectFillCallback(TAsynchFillRecord* record) {
    FillObjectDataRequest(record);
    return 1;
}

void ObjectTempoFormats(PlayListEntry* object, int32_t* in, int32_t* out) {
    *in = *out = FORMAT_STEREO16;
    GetObjectChainFormats(object, in, out);
    const int32_t mix = IsFloatMix() ? FORMAT_STEREOFLOAT : FORMAT_STEREO16;
    if (*out != mix) {
        *out = mix;
        if (mix == FORMAT_STEREO16)
            *in = FORMAT_STEREO16;
    }
}

void LogMissingSampleData() {
    if (const int32_t n = g_missingSampleData.exchange(0, std::memory_order_relaxed))
        TraceLog("Kein BE in Copydatafor (%d)\n", n);
}
