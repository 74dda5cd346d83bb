// Tracks and samples: creation, deletion, users, length and format.
#include "model/Tracks.h"

#include "core/ServiceSeams.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/records/ProjektInfo.h"
#include "model/SampleBlocks.h"
#include "model/SampleMemory.h"
#include "model/SampleMemoryInternal.h"
#include "model/SubSamples.h"
#include "model/ViewServices.h"

#include <cstring>
#include <vector>

using namespace sample_memory;

namespace {

// The mixer frees the strip records it keeps in tracks (set once, before the first strip): set at
// start-up.
TrackMixerReleaseHook g_mixerRelease = nullptr;

// Expects a zeroed record, as CreateSample passes it: the fields not set here stay 0. It must run
// before the sample is built, because the building code uses the lists and the rate.
void InitTrackRecord(ProjektInfo* project, SampleInfo* t) {
    for (uint8_t& b : t->si_ByteValues)
        b = 255;
    t->si_MixerBlock.tf_Volume = TRACK_VIDEO_LEVEL_FULL;
    // Not listed anywhere yet: its own lists are set up without the list lock.
    CountedListInit(&t->si_Blocks, -2);
    CountedListInit(&t->si_PointerList, -2);
    CountedListInit(&t->si_PlayListEntryList, -2);
    CountedListInit(&t->si_ParkedList, -2);
    CountedListInit(&t->si_ExtraList, -2);
    t->si_EffFlags = GetInitialEffFlags();
    t->si_Word1 = -1;
    t->si_Word2 = 4;
    t->si_MidiChannel = 255;
    t->si_MidiProgram = -1;
    t->si_MidiBankMsb = -1;
    t->si_MidiBankLsb = -1;
    t->si_MidiVolume = 0x7FFF;
    t->si_MidiGenerated = -1;
    t->si_SubSample = nullptr;
    t->si_FileFlags = SI_FILEFLAGS_NEW;
    t->si_PartnerFlags = 0;
    t->si_SavedFlags = 0;
    // The WAVE header written while the sample is built needs the rate.
    if (project)
        t->si_SampleRate = project->pi_Periods;
}

// SI_NOFILE wins over an open handle, so a sample with that flag is treated as having no file to
// write or resize.
bool HasFile(const SampleInfo* t) {
    return t->si_Extension && t->si_Extension->fsi_File && !(t->si_Flags & SI_NOFILE);
}

// The file length of a hard-disk sample of size samples. False when it cannot be set.
bool SetFileLength(SampleInfo* t, int64_t size) {
    // Nothing to set counts as success, so memory samples can pass through the same calls.
    if (!(t->si_Flags & SI_HARDDISK) || !HasFile(t))
        return true;
    struct FileSampleInfo* record = t->si_Extension;
    // Sample bytes plus the header in front of them: 44100 values of 2 bytes behind an offset of
    // 44 give 88244.
    const int64_t length = size * t->si_FileBytesPerSample + record->fsi_DataOffset;
    // The length is handed on as a signed 32-bit number; a larger one would turn negative in the
    // cast.
    if (length > 0x7FFFFFFFll)
        return false;
    return CoreFileReopen(&record->fsi_File, static_cast<int32_t>(length), 0, record->fsi_Name) ==
           static_cast<int32_t>(length);
}

// A user's media file opened for reading: its length is not ours to change.
bool IsReadOnlyFile(const SampleInfo* t) {
    return t->si_Extension && (t->si_Extension->fsi_OpenFlags & FSI_OPEN_READONLY) &&
           !(t->si_Flags & SI_NOFILE);
}

// Uses the page noted in the block and searches only when there is none. The result can be null,
// so callers test it.
PageEntry* PageOf(SampleInfo* t, BlockEntry* b) {
    return b->be_Page ? b->be_Page : FindPageForBlock(t, b);
}

// Size of a sub-sample of a sample of size values: whole frames only.
int64_t SubSampleSize(const SampleInfo* t, int64_t size) {
    const int32_t channels = t->si_Channels > 0 ? t->si_Channels : 1;
    // The order of the divisions matters: frames first, then the factor, then back to values, so
    // the result is a multiple of the channel count. With 2 channels and a factor of 10, for
    // example, 1005 values give 502 frames, 50 frames, 100 values.
    return size / channels / SUBSAMPLE_FACTOR * channels;
}

int UpdateSampleHeader(ProjektInfo* project, SampleInfo* t) {
    return FinishWaveFile(project, t, -1);
}

} // namespace

// Builds the record, then its storage by kind: memory blocks, a hard-disk file, an existing or new
// wave file, or no storage at all. The result is in no list yet and belongs to the caller, who
// gives it back through DeleteSample. A failure in any kind ends in the one clean-up at the end.
SampleInfo* CreateSample(ProjektInfo* project, const SampleDescription* d, const char* fileName, int create) {
    if (!d)
        return nullptr;
    // The engine writes pages back below the model; the wave header is the model's to update.
    SetSampleHeaderUpdate(UpdateSampleHeader);
    auto* t = static_cast<SampleInfo*>(CoreAlloc(sizeof(SampleInfo), MEMTYPE_SAMPLEINFO));
    if (!t) {
        ShowInternalError("No SI in CreateSample", UNIT_SI, __LINE__);
        return nullptr;
    }
    // Must come before InitTrackRecord, which sets only part of the record. It also gives the
    // clean-up null pointers for whatever was not built yet.
    std::memset(static_cast<void*>(t), 0, sizeof(SampleInfo));
    InitTrackRecord(project, t);

    // From here on sizes count values of all channels, not frames: a stereo length of 1000 becomes
    // 2000.
    int64_t n = d->sd_Length;
    if (d->sd_Flags & SI_STEREO)
        n *= 2;
    // The path in the description goes before the file name argument; with neither, the name is an
    // empty string and not null.
    const char* name = d->sd_Path[0] ? d->sd_Path : (fileName ? fileName : "");
    const uint32_t kind = d->sd_Flags & SI_KIND_MASK;
    int ok = 1;
    if (n < 0) {
        ok = 0;
    } else if (kind == SI_KIND_MEMORY || kind == (SI_KIND_MEMORY | SI_SUBSAMPLES)) {
        // A memory sample that asks for sub-samples is still a memory sample.
        ok = AllocSampleMemBlocks(project, t, n, d->sd_Bits, name, d->sd_Flags);
    } else if (kind == SI_KIND_HARDDISK || kind == SI_KIND_WAVEFILE) {
        // File kinds are sized by the bytes a value takes in the file, which SetSampleFormat keeps
        // apart from the bytes in memory. A result of 0 means the bit depth is not supported.
        const int32_t f = FileBytesPerSampleFromBits(d->sd_Bits);
        if (f == 0)
            ok = 0;
        else if (kind == SI_KIND_HARDDISK)
            ok = FileSampleInfo(project, t, n * f, d->sd_Bits, name, d->sd_Flags, d);
        else
            ok = OpenWaveSample(t, n * f, d->sd_Bits, name, d->sd_Flags, create, d);
    } else {
        // Any other kind gets only flags, format and size; no block or file is created.
        t->si_Flags = d->sd_Flags;
        t->si_Channels = ChannelsOf(d->sd_Flags);
        const int32_t b = BytesPerSampleFromBits(d->sd_Bits);
        if (b == 0)
            ok = 0;
        else
            SetSampleFormat(t, d->sd_Bits, b);
        t->si_Size = n;
    }
    if (!ok) {
        // Frees what the failed step had already attached; the record has to go last because it
        // holds the pointers.
        FreeSampleMemory(project, t);
        CoreFree(t, sizeof(SampleInfo), MEMTYPE_SAMPLEINFO);
        return nullptr;
    }
    return t;
}

// Frees one record with all it owns. It neither takes the track out of the project's list nor
// follows si_SubSample; DeleteOneSample handles the sub-samples.
void DeleteSample(ProjektInfo* project, SampleInfo* t) {
    if (!t) {
        ShowInternalError("No SampleInfo in DeleteSample", UNIT_SI, __LINE__);
        return;
    }
    if (t->si_Flags & SI_HARDDISK) {
        // Held only while the pages are written and freed; the objects, strip and bitmaps below
        // are released without it.
        EngineLock lock;
        // Changed pages are written before they are freed, or their data would be lost. A failed
        // write is logged and the deletion goes on.
        if (HasFile(t) && !WriteAllPagesForSI(project, t))
            TraceLog("%s(%ld) DeleteSample ERROR: pages of %s not written\n", UNIT_SI, __LINE__,
                     t->si_Extension->fsi_Name);
        FreeAllPagesForSI(t);
    }
    FreeObjectList(&t->si_PlayListEntryList.list, &t->si_PlayListEntryList.count);
    FreeObjectList(&t->si_ParkedList.list, &t->si_ParkedList.count);
    if (t->si_MixerChannelRecord.tmc_Strip) {
        if (g_mixerRelease)
            g_mixerRelease(t->si_MixerChannelRecord.tmc_Strip);
        t->si_MixerChannelRecord.tmc_Strip = nullptr;
    }
    ReleaseTrackViewDCs(t->si_DrawContexts);
    t->si_DrawContexts = nullptr;
    // Taken by reference so that the slot in the record is cleared, not a copy of it.
    for (void*& bitmap : t->si_Bitmaps) {
        ReleaseObjectBitmap(bitmap);
        bitmap = nullptr;
    }
    FreeSampleMemory(project, t);
    CoreFree(t, sizeof(SampleInfo), MEMTYPE_SAMPLEINFO);
}

void DeleteOneSample(ProjektInfo* project, SampleInfo* t, int32_t index) {
    (void)index;
    if (!t) {
        ShowInternalError("List Error in DeleteOneSample", UNIT_SI, __LINE__);
        return;
    }
    // Both pointers are read before anything is freed, since each deletion takes the record
    // holding the next link with it. The deepest sub-sample goes first and the track last.
    SampleInfo* first = t->si_SubSample;
    SampleInfo* second = first ? first->si_SubSample : nullptr;
    if (second)
        DeleteSample(project, second);
    if (first)
        DeleteSample(project, first);
    DeleteSample(project, t);
}

SampleInfo* LockSample(SampleInfo* t) {
    // Each call needs one UnLockSample. The pointer is returned unchanged, null included, so the
    // call can stand inside an expression.
    if (t)
        ++t->si_Users;
    return t;
}

void UnLockSample(SampleInfo* t) {
    if (!t)
        return;
    // The count is lowered before the test: the last matching unlock reaches 0 quietly, and one
    // too many gives -1 and the report.
    if (--t->si_Users < 0)
        ShowInternalError("Negative SI->si_Users in UnLockSample", UNIT_SI, __LINE__);
}

// The size counts values of all channels. Audio samples are cut or extended in their blocks, an
// equal size changes no block, and samples without audio just store the number.
int SetSampleSize(ProjektInfo* project, SampleInfo* t, int64_t size) {
    if (!t)
        return 0;
    if (size < 0) {
        ShowInternalError("NewSize<0 in SetSampleSize", UNIT_SI, __LINE__);
        return 0;
    }
    int ok = 1;
    if (t->si_Flags & SI_AUDIO_MASK) {
        if (size < t->si_Size)
            ok = SetSampleSizeSub(t, size);
        else if (size > t->si_Size)
            ok = SetSampleSizeAdd(project, t, size);
    } else {
        t->si_Size = size;
    }
    // Calls itself down the chain, each level sized from the one above, until a sample has no
    // sub-sample. When a level fails, the ones below keep their old size.
    if (ok && t->si_SubSample)
        ok = SetSampleSize(project, t->si_SubSample, SubSampleSize(t, size));
    return ok;
}

int SetSampleSizeSub(SampleInfo* t, int64_t size) {
    if (!t || size < 0 || size > t->si_Size)
        return 0;
    if (size == t->si_Size)
        return 1;
    const int32_t bps = t->si_BytesPerSample;
    if (bps <= 0 || IsReadOnlyFile(t))
        return 0;
    EngineLock lock;
    // The block that holds the first value to go. The size is below si_Size here, so such a block
    // is expected, and a missing one is reported as an internal error.
    BlockEntry* cut = FindBlockEntry(t, size);
    if (!cut) {
        ShowInternalError("No FindBlockEntry in SetSampleSizeSub", UNIT_SI, __LINE__);
        return 0;
    }
    const bool memory = (t->si_Flags & SI_MEMORY) != 0;
    // Playback must not hold a page of what goes away.
    for (BlockEntry* b = cut; b; b = CountedListNext(b)) {
        PageEntry* page = memory ? nullptr : PageOf(t, b);
        if (page && page->pe_UseCount > 0) {
            TraceLog("%s(%ld) SetSampleSizeSub ERROR: page in use\n", UNIT_SI, __LINE__);
            return 0;
        }
    }
    BlockEntry* firstGone = cut;
    // The cut lies inside the block, so its front part stays. With size 1500, a block starting at
    // 1000 and 2 bytes per value, 1000 bytes are kept. A cut right at the start of a block removes
    // that block whole.
    if (size != cut->be_FirstSample) {
        const int32_t kept = static_cast<int32_t>(size - cut->be_FirstSample) * bps;
        if (memory) {
            // The smaller buffer is obtained before the old one is freed, so running out of memory
            // changes nothing.
            void* data = CoreAlloc(kept, MEMTYPE_SAMPLEDATA);
            if (!data)
                return 0;
            std::memcpy(data, cut->be_Memory, static_cast<size_t>(kept));
            CoreFree(cut->be_Memory, cut->be_ByteSize, MEMTYPE_SAMPLEDATA);
            cut->be_Memory = data;
        }
        // Comes after CoreFree, which needs the old be_ByteSize.
        SetBlockLength(cut, kept, bps);
        if (PageEntry* page = memory ? nullptr : PageOf(t, cut)) {
            // A page in memory repeats the limits of its block and has to follow them, or it would
            // still cover values past the new end.
            page->pe_EndSample = cut->be_EndSample;
            page->pe_PhysEnd = cut->be_PhysEnd;
        }
        firstGone = CountedListNext(cut);
    }
    while (firstGone) {
        // Read before the block is unlinked and freed, as the link is gone afterwards.
        BlockEntry* next = CountedListNext(firstGone);
        if (memory) {
            if (firstGone->be_Memory)
                CoreFree(firstGone->be_Memory, firstGone->be_ByteSize, MEMTYPE_SAMPLEDATA);
            firstGone->be_Memory = nullptr;
        } else {
            // The values of this page no longer belong to the sample, so the mark asking for them
            // to be written is taken off before the page is detached.
            if (PageEntry* page = PageOf(t, firstGone))
                page->pe_Flags &= ~PE_CHANGED;
            DetachBlockPage(t, firstGone);
        }
        ListRemove(&firstGone->be_Node, &t->si_Blocks.count, 0);
        FreeBlockEntry(firstGone);
        firstGone = next;
    }
    // Blocks have gone from the list, so an index built over it must not be used again.
    InvalidateBlockIndex(t);
    const bool lengthSet = SetFileLength(t, size);
    // Set even if the file kept its length, because the blocks are already gone; the return value
    // alone reports the file.
    t->si_Size = size;
    return lengthSet ? 1 : 0;
}

int SetSampleSizeAdd(ProjektInfo* project, SampleInfo* t, int64_t size) {
    (void)project;
    if (!t || size < t->si_Size)
        return 0;
    if (size == t->si_Size)
        return 1;
    const int32_t bps = t->si_BytesPerSample;
    if (bps <= 0 || IsReadOnlyFile(t))
        return 0;
    if (size > SAMPLE_SIZE_LIMIT) {
        TraceLog("%s(%ld) SetSampleSizeAdd ERROR: %I64d samples do not fit\n", UNIT_SI, __LINE__,
                 static_cast<long long>(size));
        return 0;
    }
    const bool memory = (t->si_Flags & SI_MEMORY) != 0;
    const int64_t oldSize = t->si_Size;
    // Bytes still to add. The last block takes what fits, and the loop below turns the rest into
    // new blocks.
    int64_t e = static_cast<int64_t>(bps) * (size - oldSize);

    EngineLock lock;
    BlockEntry* last = FindLastBlockEntry(t);
    if (!last) {
        TraceLog("Kein LastBlockEntry in SetSampleSizeAdd\n");
    } else if (last->be_ByteSize >= SAMPLE_PAGE_SIZE) {
        TraceLog("LastBlockEntry ==MemBlockSize\n");
    } else {
        // A partly filled last block grows first, up to SAMPLE_PAGE_SIZE, so the short block stays
        // at the end of the list. What does not fit remains in e.
        int64_t grown = last->be_ByteSize + e;
        if (grown > SAMPLE_PAGE_SIZE)
            grown = SAMPLE_PAGE_SIZE;
        const int32_t newBytes = static_cast<int32_t>(grown);
        if (memory) {
            void* data = CoreAlloc(newBytes, MEMTYPE_SAMPLEDATA);
            if (!data) {
                // The block keeps its length and data; the sample stays as it was.
                ShowInternalError("Not enough memory in SetSampleSizeAdd", UNIT_SI, __LINE__);
                return 0;
            }
            // The whole buffer is cleared before the old data is copied to its front, so the added
            // part is silence.
            std::memset(data, 0, static_cast<size_t>(newBytes));
            if (last->be_Memory) {
                std::memcpy(data, last->be_Memory, static_cast<size_t>(last->be_ByteSize));
                CoreFree(last->be_Memory, last->be_ByteSize, MEMTYPE_SAMPLEDATA);
            }
            last->be_Memory = data;
        } else if (PageEntry* page = PageOf(t, last)) {
            // Playback reads this page: growing it now would pull the data away under it.
            if (page->pe_UseCount > 0) {
                ShowInternalError("Page used in SetSampleSizeAdd", UNIT_SI, __LINE__);
                return 0;
            }
            // The page is dropped below, so its changes must reach the file first. The mark is
            // tested again because a write that returns success but leaves it set does not count.
            if ((page->pe_Flags & PE_CHANGED) && (!WritePage(page) || (page->pe_Flags & PE_CHANGED))) {
                ShowInternalError("Page not written in SetSampleSizeAdd", UNIT_SI, __LINE__);
                return 0;
            }
            DetachBlockPage(t, last);
        }
        // Must come before SetBlockLength, which replaces the old be_ByteSize used here.
        e -= newBytes - last->be_ByteSize;
        SetBlockLength(last, newBytes, bps);
        // si_Size follows each step, so that SetSampleSizeSub, which refuses a size above si_Size,
        // can cut back from whatever point was reached.
        t->si_Size = last->be_EndSample;
        InvalidateBlockIndex(t);
    }
    while (e > 0) {
        const int32_t bytes = static_cast<int32_t>(e < SAMPLE_PAGE_SIZE ? e : SAMPLE_PAGE_SIZE);
        bool noEntry = false;
        BlockEntry* b = AppendBlock(t, bytes, bps, memory, &noEntry);
        if (!b) {
            ShowInternalError(noEntry ? "No BE in SetSampleSizeAdd" : "Not enough memory in SetSampleSizeAdd",
                              UNIT_SI, __LINE__);
            // Takes the blocks added so far off again and shortens the last old block. It enters
            // EngineLock while this method still holds it, so the lock has to allow nesting on one
            // thread.
            SetSampleSizeSub(t, oldSize);
            return 0;
        }
        t->si_Size = b->be_EndSample;
        e -= bytes;
    }
    // The file gets its length after all blocks exist; if that fails, the blocks are taken back
    // too.
    if (!SetFileLength(t, size)) {
        SetSampleSizeSub(t, oldSize);
        return 0;
    }
    t->si_Size = size;
    return 1;
}

void SetProjektSampleSize(ProjektInfo* project, int64_t newLength) {
    if (!project || newLength < 0 || newLength > SAMPLE_SIZE_LIMIT)
        return;
    // Set before the tracks are resized and kept even if one of them fails.
    project->pi_Size = static_cast<int32_t>(newLength);
    for (SampleInfo* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t;
         t = CountedListNext(t)) {
        // Read before SetSampleSize replaces it; the sub-samples are brought up to date from this
        // old length on.
        const int64_t old = t->si_Size;
        // The project length is in frames and a track's size in values: 48000 frames make 96000
        // values on a stereo track. A count of 0 is taken as mono.
        const int32_t channels = t->si_Channels > 0 ? t->si_Channels : 1;
        // A track that cannot be resized is passed over without updating its sub-samples, and the
        // loop goes on with the next one.
        if (SetSampleSize(project, t, newLength * channels))
            UpdateSubSamplesFrom(t, old);
    }
}

void SetSampleFormat(SampleInfo* t, int32_t bits, int32_t bytesPerSample) {
    if (!t)
        return;
    t->si_Bits = bits;
    t->si_BytesPerSample = bytesPerSample;
    t->si_FileBytesPerSample = FileBytesPerSampleFromBits(bits);
    if (bits >= 32) {
        // 32-bit samples are floats shown on the 24-bit scale.
        t->si_MinValue = -8388608;
        t->si_MaxValue = 8388607;
    } else if (bits >= 1) {
        // Range of a signed integer of that many bits: 16 gives -32768 to 32767, and 24 gives the
        // same limits as the float case above.
        t->si_MinValue = -(1 << (bits - 1));
        t->si_MaxValue = (1 << (bits - 1)) - 1;
    } else {
        t->si_MinValue = 0;
        t->si_MaxValue = 0;
    }
}

void SetTrackMixerReleaseHook(TrackMixerReleaseHook hook) {
    NoteServiceSeam("SetTrackMixerReleaseHook", hook != nullptr);
    // Used by DeleteSample for a track that still has a strip; null takes the hook away.
    g_mixerRelease = hook;
}

TrackMixerChannel* GetTrackMixerRecord(SampleInfo* t) {
    if (!t)
        return nullptr;
    // The record is part of the SampleInfo, so the pointer returned is valid only as long as the
    // track, and it must not be freed. The call also points si_MixerChannel at it.
    t->si_MixerChannel = &t->si_MixerChannelRecord;
    return t->si_MixerChannel;
}
