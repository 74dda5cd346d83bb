#include "AudioEffects/RenderObjectEffects.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEngineLog.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/LockOrder.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"
#include "core/Logger.h"
#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/Tracks.h"
#include "model/ProjectSaving.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace {

std::atomic<bool> g_applying{false};
std::atomic<bool> g_failed{false};

constexpr TMemoryType kEffectMemory = static_cast<TMemoryType>(32);
constexpr int32_t kFrameBytes = 8; // stereo float

// Full scale of the raw values a pointer of the stride reads and writes.
float RawScale(int32_t stride) {
    return stride == 1 ? 128.0f : stride == 2 ? 32768.0f : 1.0f;
}

// The object's one source sample, or null when its source is not a wave project with exactly
// one sample.
SampleInfo* SourceSample(const PlayListEntry* o) {
    const ProjektInfo* p = o ? o->ple_PI : nullptr;
    if (!p || p->pi_Type != PI_TYPE_WAVE || p->pi_SampleInfoList.count != 1)
        return nullptr;
    return CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
}

void Fail(const char* what, const PlayListEntry* o) {
    char line[160];
    std::snprintf(line, sizeof line, "RenderObjectEffects: %s; the target is unchanged (%s)\n", what,
                  o ? o->ple_Name : "");
    TraceLog("%s", line);
    LogAudioEngine(line);
    g_failed.store(true);
}

class FreshBlocks;

} // namespace

struct ObjectSourceReader {
    SampleInfo* sample = nullptr;
    VPointer* pointer = nullptr;
    int32_t channels = 1;
    float scale = 1.0f;
    int64_t frame = 0;    // the next source frame
    int64_t endFrame = 0; // silence from here on (the effects' tail)
    bool failed = false;
    bool ranPlugIns = false; // the object's plug-in chain went into the rendered values
    void* self = nullptr; // the owner record's data names the reader
    // The block rendered before this one, on its way into fresh block memory: it is written while
    // this block's source is read, so that the memory system takes both at once.
    FreshBlocks* sink = nullptr;
    const float* pending = nullptr;
    int64_t pendingAt = 0, pendingLeft = 0;
};

namespace {

// Up to n values of the block the reader's rendering made before go out.
void WritePending(ObjectSourceReader* r, int64_t n);

// The fill callback of chain 0: stereo float frames of the source, then silence.
int32_t ReadObjectSource(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord || !record->destination ||
        record->ownerRecord->size < static_cast<int32_t>(sizeof(void*)))
        return 0;
    ObjectSourceReader* r = nullptr;
    std::memcpy(&r, record->ownerRecord->data, sizeof r);
    if (!r || r->failed)
        return 0;
    auto* out = static_cast<float*>(record->destination);
    const int64_t frames = record->byteCount / kFrameBytes;
    const int64_t real = std::clamp<int64_t>(r->endFrame - r->frame, 0, frames);
    const float k = 1.0f / r->scale;
    VPointer* p = r->pointer;
    for (int64_t i = 0; i < real;) {
        // A run ended on a page's end last time: the next page first.
        if (!p->vp_Current || (p->vp_Current >= p->vp_PageEnd && !AdvanceVPointerPage(p))) {
            // a block that could not be read
            r->failed = true;
            return 0;
        }
        if (p->vp_Stride == 4 && r->channels == 2 && k == 1.0f) {
            // Float stereo: runs of the page at once, each beside as much of the block rendered
            // before.
            constexpr int64_t kRunFrames = 1024;
            const int64_t run = std::min<int64_t>({real - i, (p->vp_PageEnd - p->vp_Current) / 8, kRunFrames});
            if (run > 0) {
                WritePending(r, 2 * run);
                std::memcpy(out + 2 * i, p->vp_Current, static_cast<size_t>(run) * 8);
                p->vp_Current += run * 8;
                i += run;
                continue;
            }
        }
        const float left = ReadSampleAsFloat(p) * k;
        const float right = r->channels == 2 ? ReadSampleAsFloat(p) * k : left;
        out[2 * i] = left;
        out[2 * i + 1] = right;
        ++i;
    }
    std::fill(out + 2 * real, out + 2 * frames, 0.0f);
    r->frame += frames;
    return 1;
}

// Starts the chains for rendering at the rate; the sample rates they had are kept in rates.
void StartChains(PlayListEntry* o, int32_t rate, std::vector<int32_t>* rates) {
    const int32_t n = GetObjectChainCount(o);
    rates->assign(static_cast<size_t>(std::max(n, 0)), 0);
    for (int32_t i = 0; i < n; ++i) {
        IAudioEffect* c = GetObjectChain(o, i);
        if (!c)
            continue;
        c->GetProperty(1, &(*rates)[static_cast<size_t>(i)]);
        c->SetProperty(1, rate);
        c->ClearCapabilities(CAP_POSITION_RESTART);
        TAudioEffectSettings s;
        FillEffectSettingsForPlay(&s, o->ple_PI);
        s.sampleRate = rate;
        // Chain 0 is fill-driven; every further chain processes the float block in place.
        s.word6 = (s.word6 & 0x00FFFFFFu) | (static_cast<uint32_t>(FORMAT_STEREOFLOAT) << 24);
        if (i > 0) {
            s.playScheme = SCHEME_SYNCH;
            s.scheme = FORMAT_STEREOFLOAT;
        }
        if (i > 0) {
            c->SetProperty(4, FORMAT_STEREOFLOAT);
            c->SetProperty(5, FORMAT_STEREOFLOAT);
        }
        c->GlobalPlayStart(&s);
    }
}

void StopChains(PlayListEntry* o, const std::vector<int32_t>& rates) {
    for (int32_t i = 0, n = GetObjectChainCount(o); i < n; ++i)
        if (IAudioEffect* c = GetObjectChain(o, i)) {
            c->LocalPlayStop();
            c->GlobalPlayStop();
            if (static_cast<size_t>(i) < rates.size())
                c->SetProperty(1, rates[static_cast<size_t>(i)]);
        }
}

// A rendering this large no longer fits the caches: its pages are written past them.
constexpr int64_t kStreamedWriteBytes = 2 << 20;

// n floats copied with non-temporal stores (the same bytes as memcpy): the copy is read once and
// the target's pages are not read for ownership first. Unfenced: a run of such copies ends
// with FenceStreamedFloats before the values are handed on.
void StreamFloatsUnfenced(float* to, const float* from, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    for (; i < n && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0; ++i)
        to[i] = from[i];
    for (; i + 16 <= n; i += 16) {
        const __m128 a = _mm_loadu_ps(from + i), b = _mm_loadu_ps(from + i + 4), c = _mm_loadu_ps(from + i + 8),
                     d = _mm_loadu_ps(from + i + 12);
        _mm_stream_ps(to + i, a);
        _mm_stream_ps(to + i + 4, b);
        _mm_stream_ps(to + i + 8, c);
        _mm_stream_ps(to + i + 12, d);
    }
#endif
    if (i < n)
        std::memcpy(to + i, from + i, static_cast<size_t>(n - i) * 4);
}

void FenceStreamedFloats() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

void StreamFloats(float* to, const float* from, int64_t n) {
    StreamFloatsUnfenced(to, from, n);
    FenceStreamedFloats();
}

// Writes count values of the copy (stereo frames; a mono target takes the left ones) through
// the pointer, page by page. false when a page could not be had.
bool WriteValues(VPointer* p, const float* values, int64_t count, int32_t channels) {
    const bool streamed = count * 4 >= kStreamedWriteBytes;
    const int32_t stride = p->vp_Stride;
    const float scale = RawScale(stride);
    const int64_t step = channels == 2 ? 1 : 2;
    for (int64_t i = 0; i < count;) {
        if (!p->vp_Current)
            return false;
        const int64_t room = (p->vp_PageEnd - p->vp_Current) / stride;
        const int64_t n = std::min<int64_t>(room, (count - i) / step);
        if (n <= 0)
            return false;
        uint8_t* at = p->vp_Current;
        if (stride == 4 && step == 1) {
            if (streamed && (reinterpret_cast<uintptr_t>(at) & 3) == 0)
                StreamFloats(reinterpret_cast<float*>(at), values + i, n);
            else
                std::memcpy(at, values + i, static_cast<size_t>(n) * 4);
        } else {
            for (int64_t k = 0; k < n; ++k) {
                float v = values[i + k * step] * scale;
                if (stride == 4) {
                    std::memcpy(at + 4 * k, &v, 4);
                    continue;
                }
                v = std::nearbyint(v);
                if (!(v == v))
                    v = 0.0f;
                const float hi = scale - 1.0f, lo = -scale;
                v = v > hi ? hi : v < lo ? lo : v;
                if (stride == 2) {
                    const int16_t s = static_cast<int16_t>(v);
                    std::memcpy(at + 2 * k, &s, 2);
                } else {
                    at[k] = static_cast<uint8_t>(static_cast<int8_t>(v));
                }
            }
        }
        i += n * step;
        p->vp_Current += n * stride;
        if (p->vp_Current >= p->vp_PageEnd && i < count && !AdvanceVPointerPage(p))
            return false;
    }
    return true;
}

// A rendering into a memory sample of stereo floats goes into fresh memory for every block its
// range touches; the blocks take that memory only when every block of the rendering succeeded.
// The target stays as it was on failure, and a success needs no second pass over the values.
class FreshBlocks {
public:
    FreshBlocks() = default;
    FreshBlocks(const FreshBlocks&) = delete;
    FreshBlocks& operator=(const FreshBlocks&) = delete;
    ~FreshBlocks() { Release(); }

    // Takes the blocks over count values from first; false (nothing taken) when the target is not
    // made of memory blocks of stereo floats all over the range: it is then written through a copy.
    bool Plan(SampleInfo* target, int64_t first, int64_t count) {
        spans_.clear();
        if (!target || !(target->si_Flags & SI_MEMORY) || target->si_BytesPerSample != 4 ||
            target->si_Channels != 2 || first < 0 || count <= 0 || first + count > target->si_Size)
            return false;
        const int64_t end = first + count;
        int64_t covered = first;
        for (BlockEntry* b = FindBlockEntry(target, first); b && covered < end; b = CountedListNext(b)) {
            if (!(b->be_Flags & BE_IN_MEMORY) || !b->be_Memory || b->be_FirstSample > covered ||
                b->be_EndSample <= covered ||
                static_cast<int64_t>(b->be_ByteSize) != (static_cast<int64_t>(b->be_EndSample) - b->be_FirstSample) * 4) {
                spans_.clear();
                return false;
            }
            spans_.push_back({b, nullptr});
            covered = b->be_EndSample;
        }
        if (covered < end) {
            spans_.clear();
            return false;
        }
        target_ = target;
        first_ = first;
        count_ = count;
        streamed_ = count * 4 >= kStreamedWriteBytes;
        return true;
    }

    // The fresh memory of every block; false when some could not be had (none is kept).
    bool Allocate() {
        for (Span& s : spans_) {
            s.fresh = CoreAlloc(s.block->be_ByteSize, MEMTYPE_SAMPLEDATA);
            if (!s.fresh) {
                Release();
                return false;
            }
        }
        return true;
    }

    // n rendered values at offset at of the range (offsets only grow from call to call). Unfenced
    // writes of a large rendering end with FenceStreamedFloats before the commit.
    void Write(int64_t at, const float* values, int64_t n, bool fence = true) {
        n = std::min(n, count_ - at);
        while (n > 0 && next_ < spans_.size()) {
            const Span& s = spans_[next_];
            const int64_t position = first_ + at;
            if (position >= s.block->be_EndSample) {
                ++next_;
                continue;
            }
            const int64_t k = std::min<int64_t>(n, s.block->be_EndSample - position);
            float* to = static_cast<float*>(s.fresh) + (position - s.block->be_FirstSample);
            if (streamed_)
                StreamFloatsUnfenced(to, values, k);
            else
                std::memcpy(to, values, static_cast<size_t>(k) * 4);
            values += k;
            at += k;
            n -= k;
        }
        if (streamed_ && fence)
            FenceStreamedFloats();
    }

    // The rendering is large enough to be written past the caches.
    bool Streamed() const { return streamed_; }

    // The first written values of the range go into the target: each block takes its fresh
    // memory, completed by the values it keeps outside them. Blocks a shorter rendering did not
    // reach keep theirs.
    void Commit(int64_t written) {
        const int64_t end = first_ + std::clamp<int64_t>(written, 0, count_);
        for (Span& s : spans_) {
            BlockEntry* b = s.block;
            const int64_t from = std::max<int64_t>(first_, b->be_FirstSample);
            const int64_t to = std::min<int64_t>(end, b->be_EndSample);
            if (from >= to) {
                CoreFree(s.fresh, b->be_ByteSize, MEMTYPE_SAMPLEDATA);
                s.fresh = nullptr;
                continue;
            }
            const auto* old = static_cast<const float*>(b->be_Memory);
            auto* fresh = static_cast<float*>(s.fresh);
            std::memcpy(fresh, old, static_cast<size_t>(from - b->be_FirstSample) * 4);
            std::memcpy(fresh + (to - b->be_FirstSample), old + (to - b->be_FirstSample),
                        static_cast<size_t>(b->be_EndSample - to) * 4);
        }
        // Playback reads the blocks' memory under the engine lock. An open sample pointer stands
        // on a block's memory itself: then the values are copied into it instead.
        EnterAudioEngineLock("RenderObjectEffects", __LINE__);
        const bool exchange = target_->si_PointerList.count == 0;
        for (Span& s : spans_) {
            if (!s.fresh)
                continue;
            if (exchange)
                std::swap(s.block->be_Memory, s.fresh);
            else
                std::memcpy(s.block->be_Memory, s.fresh, static_cast<size_t>(s.block->be_ByteSize));
        }
        LeaveAudioEngineLock();
        Release(); // what the blocks gave up
    }

private:
    struct Span {
        BlockEntry* block;
        void* fresh;
    };
    void Release() {
        for (Span& s : spans_)
            if (s.fresh) {
                CoreFree(s.fresh, s.block->be_ByteSize, MEMTYPE_SAMPLEDATA);
                s.fresh = nullptr;
            }
    }
    std::vector<Span> spans_;
    SampleInfo* target_ = nullptr;
    int64_t first_ = 0, count_ = 0;
    size_t next_ = 0;
    bool streamed_ = false;
};

void WritePending(ObjectSourceReader* r, int64_t n) {
    n = std::min(n, r->pendingLeft);
    if (n <= 0)
        return;
    r->sink->Write(r->pendingAt, r->pending, n, false);
    r->pending += n;
    r->pendingAt += n;
    r->pendingLeft -= n;
}

} // namespace

void SetRenderingFlag() {
    RenderingInProgress = true;
}

bool TakeRenderingFlag() {
    const bool was = RenderingInProgress;
    RenderingInProgress = false;
    return was;
}

void SetApplyingFlag() {
    g_applying.store(true);
}

void ClearApplyingFlag() {
    g_applying.store(false);
}

bool IsApplyingEffects() {
    return g_applying.load();
}

bool TakeRenderFailure() {
    return g_failed.exchange(false);
}

void* AllocEffectBuffer(int64_t bytes) {
    if (bytes <= 0 || bytes > std::numeric_limits<int32_t>::max())
        return nullptr;
    return CoreAlloc(static_cast<int32_t>(bytes), kEffectMemory);
}

void FreeEffectBuffer(void* buffer, int64_t bytes) {
    if (buffer && bytes > 0 && bytes <= std::numeric_limits<int32_t>::max())
        CoreFree(buffer, static_cast<int32_t>(bytes), kEffectMemory);
}

int32_t ProcessObjectBlock(PlayListEntry* o, ObjectSourceReader* reader, int64_t position,
                           int32_t inputFormat, int32_t outputFormat, void* buffer, int32_t bytes) {
    if (!o || !reader || !buffer || bytes <= 0 ||
        static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample < 0)
        return 0;
    IAudioEffect* c0 = GetObjectChain(o, 0);
    if (!SourceSample(o) || !c0)
        return -1;
    TAEISpecificData owner{4, &reader->self, static_cast<int32_t>(sizeof(void*)), 0, nullptr};
    const auto low = static_cast<uint32_t>(position & 0xFFFFFFFF);
    const auto high = static_cast<int32_t>(position >> 32);
    if (c0->FillAudioBufferAsynchron(buffer, bytes, &owner, low, high, inputFormat, outputFormat,
                                     ReadObjectSource) < 0 ||
        reader->failed)
        return -1;
    for (int32_t i = 1, n = GetObjectChainCount(o); i < n; ++i) {
        IAudioEffect* c = GetObjectChain(o, i);
        if (!c)
            continue;
        if (!(c->GetStateFlags() & EFFECT_LOCAL_PLAYING)) {
            c->SetProperty(4, outputFormat);
            c->SetProperty(5, outputFormat);
            c->LocalPlayStart(0);
        }
        if (c->DoEffect(buffer, bytes, -1, nullptr, nullptr, 0) < 0)
            return -1;
    }
    // The object's plug-in chain, through the engine's plug-in host. Without the host an object
    // with plug-ins is refused rather than rendered without them.
    if (o->ple_DxPlugins) {
        const auto& parts = GetObjectPartServices();
        if (!parts.applyDxPlugins) {
            TraceLog("ProcessObjectBlock: no plug-in host to run the plug-in chain of %s\n", o->ple_Name);
            return -1;
        }
        const int32_t ran = parts.applyDxPlugins(o, static_cast<float*>(buffer), bytes, o->ple_DxPlugins);
        if (ran < 0)
            return -1;
        reader->ranPlugIns = reader->ranPlugIns || ran > 0;
    }
    return bytes;
}

namespace {

// Once the plug-ins are in the object's audio, its chain goes (they would act twice otherwise),
// with its editor window: an open one would outlive the chain it shows.
void FreeRenderedPlugIns(PlayListEntry* o) {
    if (!o->ple_DxPlugins)
        return;
    if (const auto& parts = GetObjectPartServices(); parts.freeDxPlugins) {
        EnterAudioEngineLock("RenderObjectEffects", __LINE__);
        parts.freeDxPlugins(&o->ple_DxPlugins, 1);
        LeaveAudioEngineLock();
    }
}


// RenderSampleBlock without freeing the plug-in chain: ranPlugIns tells whether it went into the
// values.
int32_t RenderSampleValues(SampleInfo* target, int32_t start, int32_t rate, PlayListEntry* o,
                           int32_t sourceStart, int32_t length, bool* ranPlugIns) {
    SampleInfo* source = SourceSample(o);
    if (!target || !o || length <= 0 || start < 0 || sourceStart < 0)
        return RENDER_NOTHING;
    if (!source) {
        Fail("the source is not a wave project with one sample", o);
        return RENDER_CHAIN_FAILED;
    }
    const int32_t channels = target->si_Channels == 2 ? 2 : 1;
    const int64_t values = 2 * static_cast<int64_t>(length); // stereo float values rendered
    // Every block goes into fresh block memory of a memory target, else into a copy first; the
    // target takes either only when all succeeded.
    FreshBlocks fresh;
    const bool inFresh = fresh.Plan(target, static_cast<int64_t>(start) * channels, values);
    const int64_t copyBytes = inFresh ? 0 : values * 4;
    auto* copy = inFresh ? nullptr : static_cast<float*>(AllocEffectBuffer(copyBytes));
    const int32_t blockFrames = std::max(EngineBlockLength, 1);
    const int32_t blockBytes = blockFrames * kFrameBytes;
    void* work = AllocEffectBuffer(blockBytes);
    if ((inFresh ? !fresh.Allocate() : !copy) || !work) {
        FreeEffectBuffer(copy, copyBytes);
        FreeEffectBuffer(work, blockBytes);
        Fail("no memory for the rendering", o);
        return RENDER_NO_MEMORY;
    }
    ObjectSourceReader reader;
    reader.self = &reader;
    reader.sample = source;
    reader.channels = source->si_Channels == 2 ? 2 : 1;
    reader.pointer = CreateVPointerOfSampleType(source, static_cast<int64_t>(sourceStart) * reader.channels,
                                                VP_READ, __FILE__, __LINE__);
    reader.scale = reader.pointer ? RawScale(reader.pointer->vp_Stride) : 1.0f;
    reader.frame = sourceStart;
    reader.endFrame =
        std::min<int64_t>(static_cast<int64_t>(sourceStart) + length, source->si_Size / reader.channels);
    int32_t result = RENDER_DONE;
    if (!reader.pointer) {
        Fail("the source samples could not be read", o);
        result = RENDER_CHAIN_FAILED;
    }
    std::vector<int32_t> rates;
    if (result == RENDER_DONE) {
        StartChains(o, rate, &rates);
        SetRenderingFlag();
        int64_t written = 0;
        int64_t position = sourceStart;
        // A large rendering into fresh block memory takes turns with two work buffers: the block
        // rendered before is written out while the next block's source is read.
        void* spare = inFresh && fresh.Streamed() ? AllocEffectBuffer(blockBytes) : nullptr;
        void* const buffers[2] = {work, spare ? spare : work};
        int32_t turn = 0;
        reader.sink = inFresh ? &fresh : nullptr;
        while (written < values) {
            // Whole blocks go straight into the copy; the last one through the work buffer. Fresh
            // block memory takes each block from a work buffer while it is in the cache.
            const bool direct = !inFresh && values - written >= blockBytes / 4;
            void* into = direct ? static_cast<void*>(copy + written) : buffers[turn];
            const int32_t got = ProcessObjectBlock(o, &reader, position, FORMAT_STEREOFLOAT,
                                                   FORMAT_STEREOFLOAT, into, blockBytes);
            if (got < 0) {
                Fail("a chain failed", o);
                result = RENDER_CHAIN_FAILED;
                break;
            }
            if (got == 0)
                break;
            const int64_t n = std::min<int64_t>(got / 4, values - written);
            if (inFresh) {
                WritePending(&reader, reader.pendingLeft); // what the source reading left
                reader.pending = static_cast<const float*>(into);
                reader.pendingAt = written;
                reader.pendingLeft = n;
                if (!spare)
                    WritePending(&reader, n);
                turn = spare ? 1 - turn : 0;
            } else if (!direct) {
                std::memcpy(copy + written, work, static_cast<size_t>(n) * 4);
            }
            written += n;
            position += got / kFrameBytes;
        }
        if (inFresh && result == RENDER_DONE) {
            WritePending(&reader, reader.pendingLeft);
            FenceStreamedFloats();
        }
        FreeEffectBuffer(spare, blockBytes);
        StopChains(o, rates);
        TakeRenderingFlag();
        // The source is often the target itself: its pointer goes before the target changes.
        FreeVPointer(reader.pointer, __FILE__, __LINE__);
        reader.pointer = nullptr;
        if (result == RENDER_DONE && inFresh) {
            fresh.Commit(written);
        } else if (result == RENDER_DONE) {
            VPointer* out = CreateVPointerOfSampleType(target, static_cast<int64_t>(start) * channels,
                                                       VP_READ | VP_WRITE, __FILE__, __LINE__);
            const int64_t targetValues = written / 2 * channels;
            if (!out || !WriteValues(out, copy, channels == 2 ? targetValues : written, channels)) {
                Fail("the target samples could not be written", o);
                result = RENDER_NO_POINTER;
            }
            FreeVPointer(out, __FILE__, __LINE__);
        }
    }
    FreeVPointer(reader.pointer, __FILE__, __LINE__);
    FreeEffectBuffer(work, blockBytes);
    FreeEffectBuffer(copy, copyBytes);
    *ranPlugIns = reader.ranPlugIns;
    return result;
}

} // namespace

int32_t RenderSampleBlock(SampleInfo* target, int32_t start, int32_t rate, PlayListEntry* o,
                          int32_t sourceStart, int32_t length) {
    bool ranPlugIns = false;
    const int32_t result = RenderSampleValues(target, start, rate, o, sourceStart, length, &ranPlugIns);
    // A failed rendering left the target unchanged: the object keeps its plug-ins.
    if (result == RENDER_DONE && ranPlugIns)
        FreeRenderedPlugIns(o);
    return result;
}

int32_t RenderObjectEffects(ProjektInfo* target, PlayListEntry* o, bool whole) {
    if (!o || !target)
        return RENDER_NOTHING;
    // The render writes every block into the object's file: an effect changed elsewhere is waited
    // for, never let by.
    OfflineProcessingScope offline;
    SampleInfo* first = CountedListFirst<SampleInfo>(target->pi_SampleInfoList);
    if (!first)
        return RENDER_NOTHING;
    int32_t start = 0, length = 0;
    if (whole) {
        length = target->pi_Size;
        o->ple_Flags2 |= 0x8000u;
    } else {
        start = o->ple_StartSample;
        length = o->ple_EndSample - o->ple_StartSample;
        const SampleInfo* source = SourceSample(o);
        if (source) {
            const int64_t sourceFrames = source->si_Size / std::max(source->si_Channels, 1);
            length = static_cast<int32_t>(std::min<int64_t>(length, sourceFrames - start));
        }
        length = std::min(length, target->pi_Size - start);
    }
    int32_t result = RENDER_NOTHING;
    if (length > 0 && start >= 0) {
        result = RENDER_DONE;
        // Every sample of the target is rendered through the plug-ins; the chain goes after the
        // last one.
        bool ranPlugIns = false;
        for (SampleInfo* s = first; s && result == RENDER_DONE; s = CountedListNext(s)) {
            bool ran = false;
            result = RenderSampleValues(s, start, target->pi_Periods, o, start, length, &ran);
            ranPlugIns = ranPlugIns || ran;
        }
        if (result == RENDER_DONE && ranPlugIns)
            FreeRenderedPlugIns(o);
        if (result == RENDER_DONE) {
            IncProjektChangeCount(target);
            BuildSubSamplesForProjekt(target, start, length);
            RedrawArrangement(target, 0);
            SaveHdpHeaderIfNeeded(target);
        }
    }
    o->ple_Flags2 &= ~0x8000u;
    return result;
}

bool MakeTempFileName(char* out, int32_t size) {
    if (!out || size < 1)
        return false;
    out[0] = '\0';
    char folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH)
        return false;
    char name[MAX_PATH + 16] = {};
    if (!GetTempFileNameA(folder, "RUV", 0, name))
        return false;
    char* dot = std::strrchr(name, '.');
    char* slash = std::strrchr(name, '/');
    if (dot && (!slash || dot > slash))
        *dot = '\0';
    if (std::strlen(name) + 5 > static_cast<size_t>(size)) {
        std::snprintf(name + std::strlen(name), 5, ".tmp");
        DeleteFileA(name); // the reserved name is not handed out
        return false;
    }
    std::snprintf(out, static_cast<size_t>(size), "%s.tmp", name);
    return true;
}

bool MakeTempFileNameMarked(int32_t, char* out, int32_t size) {
    return MakeTempFileName(out, size);
}

int32_t ProgressTextId(int32_t kind) {
    return kind == 0 ? 344 : kind == 1 ? 286 : 0;
}

// ---- sample-rate variants ----------------------------------------------------------------------

namespace {

std::atomic<const SampleRateVariantServices*> g_variantServices{nullptr};

// Resamples every sample of p into the same sample of the copy (both interleaved by channel).
bool ResampleSamples(ProjektInfo* p, ProjektInfo* copy) {
    SampleInfo* to = CountedListFirst<SampleInfo>(copy->pi_SampleInfoList);
    for (SampleInfo* from = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); from && to;
         from = CountedListNext(from), to = CountedListNext(to)) {
        const int32_t channels = std::max(from->si_Channels, 1);
        const int64_t inFrames = from->si_Size / channels;
        const int64_t outFrames = to->si_Size / channels;
        if (inFrames <= 0 || outFrames <= 0)
            continue;
        std::vector<float> in(static_cast<size_t>(inFrames * channels));
        VPointer* r = CreateVPointerOfSampleType(from, 0, VP_READ, __FILE__, __LINE__);
        if (!r)
            return false;
        const float k = 1.0f / RawScale(r->vp_Stride);
        for (float& v : in)
            v = ReadSampleAsFloat(r) * k;
        FreeVPointer(r, __FILE__, __LINE__);
        std::vector<float> out(static_cast<size_t>(outFrames * channels), 0.0f);
        if (ResampleInterleavedFloat(in.data(), inFrames, channels, p->pi_Periods, copy->pi_Periods,
                                     out.data(), outFrames) < 0)
            return false;
        VPointer* w = CreateVPointerOfSampleType(to, 0, VP_READ | VP_WRITE, __FILE__, __LINE__);
        const bool ok = w && WriteValues(w, out.data(), static_cast<int64_t>(out.size()), 2);
        FreeVPointer(w, __FILE__, __LINE__);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

void SetSampleRateVariantServices(const SampleRateVariantServices* services) {
    NoteServiceSeam("SetSampleRateVariantServices", services != nullptr);
    g_variantServices.store(services);
    NoteServiceTableSource("SetSampleRateVariantServices", [] { return g_variantServices.load(); });
}

bool MakeSampleRateVariantName(const char* fileName, int32_t rate, char* out, int32_t size) {
    if (!fileName || !out || size < 1 || rate <= 0)
        return false;
    const std::string name = fileName;
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    const int n = std::snprintf(out, static_cast<size_t>(size), "%s#%02dkHz%s", base.c_str(), rate / 1000,
                                extension.c_str());
    return n > 0 && n < size;
}

void TransferProjectProperties(ProjektInfo* p, ProjektInfo* copy, double factor) {
    if (!p || !copy || p == copy || !(factor > 0.0))
        return;
    auto scaled = [factor](double x) {
        return std::clamp(std::llround(x * factor), 0LL, static_cast<long long>(INT32_MAX));
    };
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m;
         m = CountedListNext(m)) {
        if (m->mle_Type == MT_START || m->mle_Type == MT_END)
            continue;
        const auto x = static_cast<int32_t>(scaled(m->mle_StartSample));
        MarkerDescriptor d{x, x, 0x7FFF, -0x8000, m->mle_Name};
        if (MarkerListEntry* made = NewCursorEntry(copy, m->mle_Type, &d, m))
            made->mle_OldPos = static_cast<int32_t>(scaled(m->mle_OldPos));
    }
    for (auto* m = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList); m; m = CountedListNext(m)) {
        DspMarkerEntry* made = CreateDspMarkerEntry(__FILE__, __LINE__);
        if (!made)
            break;
        made->dme_Status = m->dme_Status;
        made->dme_Position = static_cast<uint32_t>(
            std::min(std::llround(m->dme_Position * factor), static_cast<long long>(UINT32_MAX)));
        if (!InsertDspMarkerSorted(copy, made))
            FreeDspMarkerEntry(made);
    }
    copy->pi_BeatInfo = p->pi_BeatInfo;
    std::memcpy(copy->pi_BeatInfoTexts, p->pi_BeatInfoTexts, sizeof copy->pi_BeatInfoTexts);
    copy->pi_BPM = p->pi_BPM;
}

ProjektInfo* CreateSampleRateCopy(ProjektInfo* p, int32_t rate) {
    if (!p || rate <= 0 || p->pi_Periods <= 0 || p->pi_Type != PI_TYPE_WAVE)
        return nullptr;
    char name[260];
    if (!MakeSampleRateVariantName(p->pi_FileName, rate, name, sizeof name))
        return nullptr;
    const SampleRateVariantServices* services = g_variantServices.load();
    ProjektInfo* copy = nullptr;
    if (services && services->resample) {
        // The wave-project command of object editing resamples when it is there.
        copy = services->resample(p, static_cast<double>(rate) / p->pi_Periods, rate);
    } else {
        SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        if (!first)
            return nullptr;
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = name;
        d.pd_Folder = p->pi_DirName;
        d.pd_TrackCount = p->pi_SampleInfoList.count;
        d.pd_SampleRate = rate;
        d.pd_Sample.sd_Bits = first->si_Bits;
        d.pd_Sample.sd_Flags = first->si_Flags & (SI_MEMORY | SI_HARDDISK | SI_MONO | SI_STEREO);
        d.pd_Sample.sd_Length =
            static_cast<int32_t>(std::llround(static_cast<double>(p->pi_Size) * rate / p->pi_Periods));
        copy = NewProjekt(&d, NP_NO_SUBSAMPLES);
        if (copy && (copy->pi_Periods != rate || !ResampleSamples(p, copy))) {
            DeleteProjekt(copy);
            copy = nullptr;
        }
        if (copy)
            BuildAllSubSamples(copy, 0);
    }
    if (!copy)
        return nullptr;
    TransferProjectProperties(p, copy, static_cast<double>(rate) / p->pi_Periods);
    LockSample(CountedListFirst<SampleInfo>(copy->pi_SampleInfoList));
    char path[520];
    std::snprintf(path, sizeof path, "%s\\%s", p->pi_DirName, name);
    if (services && services->finishCopy)
        services->finishCopy(p, copy, path);
    else
        SetProjektFileName(copy, name);
    return copy;
}

ProjektInfo* GetSampleRateVariant(ProjektInfo* p, int32_t rate, bool closeOld, bool load) {
    if (!p || rate <= 0 || rate == p->pi_Periods)
        return p;
    char name[260];
    if (!MakeSampleRateVariantName(p->pi_FileName, rate, name, sizeof name))
        return nullptr;
    const SampleRateVariantServices* services = g_variantServices.load();
    ProjektInfo* result = services && services->findOpen ? services->findOpen(name) : nullptr;
    if (!result && services && services->loadFile)
        result = services->loadFile(name, load, 0);
    if (!result)
        result = CreateSampleRateCopy(p, rate);
    if (result && result->pi_Periods != rate) {
        if (services && services->closeProject)
            services->closeProject(result);
        else
            CloseProjekt(result);
        return nullptr;
    }
    if (closeOld && result && result != p)
        CloseProjekt(p);
    return result;
}
