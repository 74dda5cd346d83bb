// Sub-samples: the reduced copies of a sample's audio that the views draw waveforms from, and
// the builder that fills them from the next finer sample.
#include "model/SubSamples.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/PageMemory.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/SampleBlocks.h"
#include "model/SampleFile.h"
#include "model/SampleFileNames.h"
#include "model/SampleMemoryInternal.h"
#include "model/Tracks.h"

#include <cstring>

namespace {

// The description of a sample's sub-sample: same bits and channels, length / 128 frames.
SampleDescription SubDescription(const SampleDescription* d) {
    // The integer division drops the remainder: a sample of 1,000,000 frames gets 7812 values
    // here, and the second level makes 61 out of those. Lengths in a description count frames, so
    // the number of channels plays no part.
    SampleDescription sub = *d;
    sub.sd_Flags &= ~(SI_WAVE | SI_NOFILE);
    sub.sd_Length = d->sd_Length / SUBSAMPLE_FACTOR;
    sub.sd_Path[0] = '\0';
    return sub;
}

// The second level is described from the first and not from the sample, so its length has been
// divided by 128 twice. It is forced into memory and loses the file-related flags, because
// CreateSubSamples makes it without a file name.
SampleDescription SecondDescription(const SampleDescription* sub) {
    SampleDescription second = *sub;
    second.sd_Flags =
        (sub->sd_Flags & ~(SI_HARDDISK | SI_SUBSAMPLES | SI_WAVE | SI_NOFILE | SI_KEEP_FILETIME)) | SI_MEMORY;
    second.sd_Length = sub->sd_Length / SUBSAMPLE_FACTOR;
    return second;
}

// The second level can be reached only through the first, so it is deleted before it. The track's
// pointer is cleared last, which lets a later CreateSubSamplesForTrack start again.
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

// Compares frame counts, not bytes. A stereo track with si_Size 2,560,000 expects 2,560,000 / 2 /
// 128 = 10,000 frames; at 2 bytes per sample the file must then hold 40,000 bytes. Bit 0 of flags
// waives this comparison, but the file must still open and have a readable size.
int IsSubSampleFileValid(SampleInfo* track, const char* fileName, uint32_t flags) {
    if (!track || !fileName || !fileName[0])
        return 0;
    HMMIO file = CoreFileOpen(fileName, MMIO_READ, 0);
    if (!file)
        return 0;
    const int64_t length = win32::MmioFileSize(file);
    CoreFileClose(file);
    // An unset channel count is taken as mono, which also keeps the divisions below from dividing
    // by zero.
    const int32_t channels = track->si_Channels > 0 ? track->si_Channels : 1;
    if (length < 0 || track->si_FileBytesPerSample <= 0)
        return 0;
    const int64_t frames = length / track->si_FileBytesPerSample / channels;
    const int64_t expected = track->si_Size / channels / SUBSAMPLE_FACTOR;
    return (flags & 0x1u) || frames == expected ? 1 : 0;
}

// Chooses how the first level is obtained from the storage kind, adds the second level in memory,
// links both and then fills them. A result of 1 does not promise that si_SubSample is set: samples
// without fitting storage, and those refused by SUBSAMPLE_ONLY_IF_USABLE, also return 1.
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
            // The status flag records that the sample goes without sub-samples for want of a
            // usable file. It is cleared again below as soon as a call gets past this check.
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
        // A file of the right length is opened and its values are kept. If it is missing, has
        // another length or fails to open, a new one is made, and its values must then be computed
        // whatever the caller passed in rebuild.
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
    // The links are set only once both levels exist, so a failure here has just the first level to
    // delete and leaves no half chain on the track.
    if (!secondSample) {
        DeleteSample(project, first);
        return 0;
    }
    track->si_SubLevel = 0;
    first->si_SubLevel = 1;
    secondSample->si_SubLevel = 2;
    first->si_SampleRate = track->si_SampleRate;
    secondSample->si_SampleRate = track->si_SampleRate;
    // BuildSubSampleRange is given just the finer sample, so the chain has to be linked before
    // either build below.
    first->si_SubSample = secondSample;
    track->si_SubSample = first;

    // The first level must be complete before the second is built, because the second is reduced
    // from the first and not from the audio.
    if (rebuildFirst)
        BuildSubSampleRange(track, 0, track->si_Size, 0);
    // The second sub-sample lives in memory and is always new.
    BuildSubSampleRange(first, 0, first->si_Size, 0);
    // The overview file is complete on disk once built, like the data it describes.
    if (first->si_Flags & SI_HARDDISK)
        WriteAllPagesForSI(project, first);
    return 1;
}

// Works out a description from the track itself, for samples that were made without sub-samples.
// Tracks that already have them, or hold no audio, count as success.
int CreateSubSamplesForTrack(ProjektInfo* project, SampleInfo* track) {
    if (!track)
        return 0;
    if (track->si_SubSample || !(track->si_Flags & SI_AUDIO_MASK))
        return 1;
    SampleDescription d;
    std::memset(&d, 0, sizeof d);
    const int32_t channels = track->si_Channels > 0 ? track->si_Channels : 1;
    // si_Size counts the samples of all channels together, while a description wants frames:
    // 96,000 in stereo becomes 48,000.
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

// Stops at the first failure, so samples behind it stay as they were. Samples that already have a
// chain are passed over, which means that one used by several objects is built once and that a
// repeated call just continues.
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

void UpdateSubSamplesFrom(SampleInfo* sample, int64_t oldLength) {
    BuildSubSampleChain(sample, oldLength);
}
