// Sub-samples: the reduced copies of a sample's audio that the views draw waveforms from, and
// the builder that fills them from the next finer sample.
#include "model/SubSamples.h"

#include "RuViCore/CoreFile.h"
#include "audio/PageMemory.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/ProjektInfo.h"
#include "model/SampleBlocks.h"
#include "model/SampleFile.h"
#include "model/SampleFileNames.h"
#include "model/SampleMemoryInternal.h"
#include "model/Tracks.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool g_enabled = true;

// Sub frames built per pass of the builder.
constexpr int64_t kFramesPerPass = 64;
// The quick build looks at every 16th frame.
constexpr int64_t kQuickStep = 16;

bool IsHardDisk(const SampleInfo* s) {
    return (s->si_Flags & SI_HARDDISK) && !(s->si_Flags & SI_MEMORY);
}

// Bytes of one stored value: file bytes for hard-disk samples, memory bytes otherwise.
int32_t StoredBytes(const SampleInfo* s) {
    return IsHardDisk(s) ? s->si_FileBytesPerSample : s->si_BytesPerSample;
}

double Decode(const unsigned char* p, int32_t bytes, int32_t bits) {
    switch (bytes) {
    case 1:
        return static_cast<double>(static_cast<int>(p[0]) - 128);
    case 2:
        return static_cast<double>(static_cast<int16_t>(p[0] | (p[1] << 8)));
    case 3: {
        int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        return static_cast<double>(v);
    }
    case 4: {
        uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        if (bits == 32) {
            float f;
            std::memcpy(&f, &u, sizeof f);
            return static_cast<double>(f);
        }
        return static_cast<double>(static_cast<int32_t>(u));
    }
    default:
        return 0.0;
    }
}

// Values are picked among the source's own, so they fit the target's format of the same bits.
void Encode(unsigned char* p, int32_t bytes, int32_t bits, double value) {
    switch (bytes) {
    case 1:
        p[0] = static_cast<unsigned char>(static_cast<int>(value) + 128);
        break;
    case 2: {
        const int16_t v = static_cast<int16_t>(value);
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        break;
    }
    case 3: {
        const int32_t v = static_cast<int32_t>(value);
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
        break;
    }
    case 4: {
        uint32_t u;
        if (bits == 32) {
            const float f = static_cast<float>(value);
            std::memcpy(&u, &f, sizeof u);
        } else {
            u = static_cast<uint32_t>(static_cast<int32_t>(value));
        }
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(u >> (8 * i));
        break;
    }
    default:
        break;
    }
}

// Raw stored bytes of count values from index first; false when they cannot all be had.
bool ReadRaw(SampleInfo* s, int64_t first, int64_t count, std::vector<unsigned char>& out) {
    const int32_t bytes = StoredBytes(s);
    out.assign(static_cast<size_t>(count * bytes), 0);
    if (count == 0)
        return true;
    if (IsHardDisk(s)) {
        const int32_t want = static_cast<int32_t>(count * bytes);
        return ReadSampleFile(s, out.data(), first * bytes, want, 0) == want;
    }
    int64_t done = 0;
    while (done < count) {
        BlockEntry* b = FindBlockEntry(s, first + done);
        if (!b || !b->be_Memory)
            return false;
        const int64_t offset = first + done - b->be_FirstSample;
        int64_t n = b->be_EndSample - (first + done);
        if (n > count - done)
            n = count - done;
        std::memcpy(out.data() + done * bytes,
                    static_cast<const unsigned char*>(b->be_Memory) + offset * bytes,
                    static_cast<size_t>(n * bytes));
        done += n;
    }
    return true;
}

bool WriteRaw(SampleInfo* s, int64_t first, const std::vector<unsigned char>& in) {
    const int32_t bytes = StoredBytes(s);
    const int64_t count = static_cast<int64_t>(in.size()) / bytes;
    if (count == 0)
        return true;
    if (IsHardDisk(s)) {
        const int32_t want = static_cast<int32_t>(in.size());
        return WriteSampleFile(s, in.data(), first * bytes, want, 0) == want;
    }
    int64_t done = 0;
    while (done < count) {
        BlockEntry* b = FindBlockEntry(s, first + done);
        if (!b || !b->be_Memory)
            return false;
        const int64_t offset = first + done - b->be_FirstSample;
        int64_t n = b->be_EndSample - (first + done);
        if (n > count - done)
            n = count - done;
        std::memcpy(static_cast<unsigned char*>(b->be_Memory) + offset * bytes, in.data() + done * bytes,
                    static_cast<size_t>(n * bytes));
        done += n;
    }
    return true;
}

// The description of a sample's sub-sample: same bits and channels, length / 128 frames.
SampleDescription SubDescription(const SampleDescription* d) {
    SampleDescription sub = *d;
    sub.sd_Flags &= ~(SI_WAVE | SI_NOFILE);
    sub.sd_Length = d->sd_Length / SUBSAMPLE_FACTOR;
    sub.sd_Path[0] = '\0';
    return sub;
}

SampleDescription SecondDescription(const SampleDescription* sub) {
    SampleDescription second = *sub;
    second.sd_Flags =
        (sub->sd_Flags & ~(SI_HARDDISK | SI_SUBSAMPLES | SI_WAVE | SI_NOFILE | SI_KEEP_FILETIME)) | SI_MEMORY;
    second.sd_Length = sub->sd_Length / SUBSAMPLE_FACTOR;
    return second;
}

void DropSubSamples(ProjektInfo* project, SampleInfo* track) {
    SampleInfo* first = track->si_SubSample;
    if (!first)
        return;
    if (first->si_SubSample)
        DeleteSample(project, first->si_SubSample);
    DeleteSample(project, first);
    track->si_SubSample = nullptr;
}

} // namespace

void SetSubSamplesEnabled(bool enabled) {
    g_enabled = enabled;
}

bool AreSubSamplesEnabled() {
    return g_enabled;
}

int IsSubSampleFileValid(SampleInfo* track, const char* fileName, uint32_t flags) {
    if (!track || !fileName || !fileName[0])
        return 0;
    HMMIO file = CoreFileOpen(fileName, MMIO_READ, 0);
    if (!file)
        return 0;
    const int64_t length = win32::MmioFileSize(file);
    CoreFileClose(file);
    const int32_t channels = track->si_Channels > 0 ? track->si_Channels : 1;
    if (length < 0 || track->si_FileBytesPerSample <= 0)
        return 0;
    const int64_t frames = length / track->si_FileBytesPerSample / channels;
    const int64_t expected = track->si_Size / channels / SUBSAMPLE_FACTOR;
    return (flags & 0x1u) || frames == expected ? 1 : 0;
}

int CreateSubSamples(ProjektInfo* project, SampleInfo* track, const SampleDescription* d, const char* name,
                     uint32_t flags, int rebuild) {
    if (!track || !d)
        return 0;
    if (!(d->sd_Flags & (SI_MEMORY | SI_HARDDISK | SI_SUBSAMPLES))) {
        track->si_SubSample = nullptr;
        return 1;
    }
    const uint32_t kind = d->sd_Flags & SI_KIND_MASK;
    if (flags & SUBSAMPLE_ONLY_IF_USABLE) {
        const bool hardDisk = (d->sd_Flags & (SI_HARDDISK | SI_SUBSAMPLES)) != 0;
        if (!hardDisk || !IsSubSampleFileValid(track, name, flags)) {
            track->si_StatusFlags |= SI_STATUS_NO_SUBSAMPLE;
            track->si_SubSample = nullptr;
            return 1;
        }
    }
    track->si_StatusFlags &= ~SI_STATUS_NO_SUBSAMPLE;
    SampleDescription sub = SubDescription(d);
    SampleDescription second = SecondDescription(&sub);

    SampleInfo* first = nullptr;
    bool rebuildFirst = rebuild != 0;
    if (kind == SI_KIND_WAVEFILE) {
        if (IsSubSampleFileValid(track, name, flags))
            first = CreateSample(project, &sub, name, 0);
        if (!first) {
            SampleDescription created = sub;
            created.sd_Flags &= ~SI_SUBSAMPLES;
            first = CreateSample(project, &created, name, 1);
            rebuildFirst = true;
        }
    } else if (kind == SI_KIND_MEMORY || kind == (SI_KIND_MEMORY | SI_SUBSAMPLES) ||
               kind == SI_KIND_HARDDISK) {
        first = CreateSample(project, &sub, name, (flags & SUBSAMPLE_DONT_CREATE_FILE) ? 0 : 1);
    } else {
        track->si_SubSample = nullptr;
        return 1;
    }
    if (!first)
        return 0;
    SampleInfo* secondSample = CreateSample(project, &second, nullptr, 0);
    if (!secondSample) {
        DeleteSample(project, first);
        return 0;
    }
    track->si_SubLevel = 0;
    first->si_SubLevel = 1;
    secondSample->si_SubLevel = 2;
    first->si_SampleRate = track->si_SampleRate;
    secondSample->si_SampleRate = track->si_SampleRate;
    first->si_SubSample = secondSample;
    track->si_SubSample = first;

    const int quick = (flags & SUBSAMPLE_FULL_BUILD) ? 0 : 1;
    if (rebuildFirst)
        BuildSubSampleRange(track, 0, track->si_Size, quick);
    // The second sub-sample lives in memory and is always new.
    BuildSubSampleRange(first, 0, first->si_Size, quick);
    return 1;
}

int CreateSubSamplesForTrack(ProjektInfo* project, SampleInfo* track) {
    if (!track)
        return 0;
    if (track->si_SubSample || !(track->si_Flags & SI_AUDIO_MASK))
        return 1;
    SampleDescription d;
    std::memset(&d, 0, sizeof d);
    const int32_t channels = track->si_Channels > 0 ? track->si_Channels : 1;
    d.sd_Length = static_cast<int32_t>(track->si_Size / channels);
    d.sd_Bits = track->si_Bits;
    d.sd_Flags = track->si_Flags & (SI_MEMORY | SI_HARDDISK | SI_STEREO);
    char name[MAX_PATH] = "";
    if (d.sd_Flags & SI_HARDDISK) {
        if (!track->si_Extension || (track->si_Flags & SI_NOFILE)) {
            // Without a file of its own the sample's sub-samples live in memory.
            d.sd_Flags = (d.sd_Flags & ~SI_HARDDISK) | SI_MEMORY;
        } else {
            d.sd_Flags |= SI_SUBSAMPLES;
            MakeSampleHeaderFileName(name, track->si_Extension->fsi_Name, track->si_TrackIndex);
        }
    }
    if (!CreateSubSamples(project, track, &d, name, 0, 0)) {
        DropSubSamples(project, track);
        return 0;
    }
    return 1;
}

int CreateMissingSubSamples(ProjektInfo* arrangement) {
    if (!arrangement)
        return 0;
    if (!IsVisibleArrangement(arrangement))
        return 1;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t;
         t = CountedListNext(t)) {
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            SampleInfo* s = o->ple_Sample;
            if (!s || s->si_SubSample || !(s->si_Flags & SI_AUDIO_MASK))
                continue;
            if (!CreateSubSamplesForTrack(o->ple_PI, s))
                return 0;
        }
    }
    return 1;
}

void BuildSubSampleRange(SampleInfo* sample, int64_t from, int64_t to, int quick) {
    if (!g_enabled || !sample || !sample->si_SubSample)
        return;
    SampleInfo* sub = sample->si_SubSample;
    const int32_t channels = sample->si_Channels > 0 ? sample->si_Channels : 1;
    const int32_t srcBytes = StoredBytes(sample);
    const int32_t dstBytes = StoredBytes(sub);
    if (srcBytes <= 0 || dstBytes <= 0)
        return;
    if (IsHardDisk(sample))
        WriteAllPagesForSI(nullptr, sample);
    if (IsHardDisk(sub))
        FreeAllPagesForSI(sub);

    const int64_t srcFrames = sample->si_Size / channels;
    const int64_t subFrames = sub->si_Size / channels;
    int64_t j = (from < 0 ? 0 : from) / channels / SUBSAMPLE_FACTOR;
    int64_t end = (to / channels + SUBSAMPLE_FACTOR - 1) / SUBSAMPLE_FACTOR;
    if (end > subFrames)
        end = subFrames;
    const int64_t step = quick ? kQuickStep : 1;
    std::vector<unsigned char> src;
    std::vector<unsigned char> dst;
    while (j < end) {
        int64_t n = end - j < kFramesPerPass ? end - j : kFramesPerPass;
        int64_t firstFrame = j * SUBSAMPLE_FACTOR;
        int64_t frames = n * SUBSAMPLE_FACTOR;
        if (firstFrame + frames > srcFrames)
            frames = srcFrames - firstFrame;
        if (frames <= 0 || !ReadRaw(sample, firstFrame * channels, frames * channels, src))
            return;
        dst.assign(static_cast<size_t>(n * channels * dstBytes), 0);
        for (int64_t k = 0; k < n; ++k) {
            for (int32_t c = 0; c < channels; ++c) {
                double best = 0.0;
                for (int64_t f = k * SUBSAMPLE_FACTOR; f < (k + 1) * SUBSAMPLE_FACTOR && f < frames;
                     f += step) {
                    const double v =
                        Decode(src.data() + (f * channels + c) * srcBytes, srcBytes, sample->si_Bits);
                    if (std::fabs(v) > std::fabs(best))
                        best = v;
                }
                Encode(dst.data() + (k * channels + c) * dstBytes, dstBytes, sub->si_Bits, best);
            }
        }
        if (!WriteRaw(sub, j * channels, dst))
            return;
        j += n;
    }
}

void UpdateSubSamplesFrom(SampleInfo* sample, int64_t oldLength) {
    if (!g_enabled || !sample || !sample->si_SubSample)
        return;
    SampleInfo* first = sample->si_SubSample;
    const int32_t channels = sample->si_Channels > 0 ? sample->si_Channels : 1;
    const int64_t firstOld = oldLength / channels / SUBSAMPLE_FACTOR * channels;
    BuildSubSampleRange(sample, oldLength, sample->si_Size, 1);
    BuildSubSampleRange(first, firstOld, first->si_Size, 1);
}
