/*
 * Carries the tracks, ranges, markers, placeholders, frame analysis, programme-guide event and
 * media checksums of a project between the model and RIFF chunks. Writers open a list chunk, fill
 * fixed-size records from the model and close the chunks from the inside out; readers walk the
 * sub-chunks through ForEachChunk and pass over ids they do not know. Data the model has no field
 * for is kept as raw bytes under a chunk id and a list position, and the next save starts from it
 * or writes it back. The position is counted from the lists, so a track must be linked into its
 * list before its chunks are read.
 */
#include "project/ProjectTrackChunks.h"

#include "AudioEffects/Equaliser.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "core/IniFileReader.h"
#include "core/IniFileReaderNames.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "project/MovieDiscLink.h"
#include "model/ModelMessages.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/RangeListEntry.h"
#include "model/UndoHistory.h"
#include "project/FileRecordLayouts.h"
#include "project/KeptChunks.h"
#include "project/OldObjectHooks.h"
#include "project/ObjectKeptChunks.h"
#include "project/PhysicalProjects.h"
#include "project/FileChecksum.h"
#include "project/ProjectChunks.h"
#include "project/ProjectLookup.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectObjectWalk.h"
#include "project/ProjectReadRecords.h"
#include "project/ProjectWriter.h"
#include "project/PlugInChainChunks.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

static const char kUnit[] = "ProjectTrackChunks.cpp";

// Resource text of the track progress label.
#define IDS_TRACK_PROGRESS_LABEL 3623

// ---- Reading helpers ------------------------------------------------------------------------

// The payload of the chunk the file is positioned in, at most maxBytes of it (maxBytes 0: all,
// bounded by the chunk). 1, or 0 on a short read.
static int ReadChunkPayload(HMMIO file, const MMCKINFO& ck, uint32_t maxBytes, std::vector<uint8_t>& out,
                            const char* fileName) {
    uint32_t want = ck.cksize;
    // A limit only shortens the read: of a 40 byte chunk with maxBytes 16, the first 16 bytes are
    // read and LeaveChunk later skips the other 24.
    if (maxBytes && want > maxBytes)
        want = maxBytes;
    // The buffer gets its full size before the read, so an empty chunk leaves an empty buffer and
    // counts as success, and bytes from an earlier chunk in a reused buffer are gone.
    out.assign(want, 0);
    if (!want)
        return 1;
    return CoreFileRead(file, out.data(), static_cast<int32_t>(want), fileName, 1) ==
           static_cast<int32_t>(want);
}

// The next sub-chunk of parent: 1 found, 0 at the end of the parent, -1 for a malformed chunk.
static int NextChunk(HMMIO file, MMCKINFO* ck, const MMCKINFO* parent) {
    std::memset(ck, 0, sizeof(*ck));
    // With no search flag mmioDescend takes whatever chunk begins at the current position, so the
    // file must stand at the parent's first sub-chunk or just behind the last one left. The parent
    // bounds the search: reaching its end gives MMIOERR_CHUNKNOTFOUND, which is the normal end of
    // a walk and not an error.
    MMRESULT r = mmioDescend(file, ck, parent, 0);
    if (r == MMSYSERR_NOERROR)
        return 1;
    return r == MMIOERR_CHUNKNOTFOUND ? 0 : -1;
}

// mmioAscend seeks to the end of the chunk, pad byte included, however much of it was read. That
// is why a visitor may read a chunk in part or not at all.
static int LeaveChunk(HMMIO file, MMCKINFO* ck) {
    return mmioAscend(file, ck, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

// Hands every sub-chunk of parent to visit, which answers false to stop the walk with 0. 1 after
// the last sub-chunk; 0 for a malformed chunk or one that cannot be left.
template <typename Visit> static int ForEachChunk(HMMIO file, const MMCKINFO* parent, Visit&& visit) {
    MMCKINFO ck;
    for (int found; (found = NextChunk(file, &ck, parent)) != 0;) {
        // The order matters: the chunk is left only after visit has accepted it. When visit
        // answers false the file stays somewhere inside the chunk, so a caller that gets 0 cannot
        // go on reading from that position.
        if (found < 0 || !visit(ck) || !LeaveChunk(file, &ck))
            return 0;
    }
    return 1;
}

// ---- Objects --------------------------------------------------------------------------------

// One "LIST"/"objs" per object of the list, in list order (track null: objects on no track).
static int WriteObjectList(ProjektInfo* a, SampleInfo* t, const TCountedList& objects, const char* fileName,
                           HMMIO file, uint32_t objectFlags, const ObjectFileContext* context) {
    // A caller without a context gets this local one, which names just the arrangement. It lives
    // until the loop ends, long enough for each SaveObjectInFile call.
    ObjectFileContext own;
    own.arrangement = a;
    for (PlayListEntry* o = CountedListFirst<PlayListEntry>(objects); o; o = CountedListNext(o)) {
        // The next record is fetched into the cache while this one is written: a long list's
        // records lie apart in memory, and the save reads each of them throughout.
        if (const PlayListEntry* next = CountedListNext(o))
            for (size_t at = 0; at < sizeof(PlayListEntry); at += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(next) + at);
        // The smart preview's temporary objects are never written: a save while one plays keeps
        // the movie as it is without it.
        if (o->ple_Flags & PLE_GENERATED)
            continue;
        // A failing object ends the whole list. The 0 travels up through the callers, which return
        // without closing the chunks they opened, so the file written so far is not a complete
        // one.
        if (!SaveObjectInFile(context ? context : &own, t, o, fileName, file, objectFlags))
            return 0;
    }
    return 1;
}

// Track objects store their source file names ("sfnm").
static int WriteTrackObjects(ProjektInfo* a, SampleInfo* t, const char* fileName, HMMIO file,
                             const ObjectFileContext* context) {
    return WriteObjectList(a, t, t->si_PlayListEntryList, fileName, file, SOF_SOURCE_NAME, context);
}

static int ReadTrackObject(ProjektInfo* a, SampleInfo* t, const char* fileName, HMMIO file,
                           const MMCKINFO* list, PlaceholderIdMap* idMap, const ObjectFileContext* context) {
    ObjectFileContext own;
    own.arrangement = a;
    // A null object is one left out (no source, or dropped by the user). The list lies inside the
    // file (the walk checked its size), so the reads inside it do not fall short.
    // Track objects keep their stored times (the default negative time shift moves nothing).
    ObjectReadContext read;
    read.fileName = fileName;
    read.file = file;
    read.track = t;
    read.arrangement = a;
    read.fileContext = context ? context : &own;
    read.placeholders = idMap;
    // The returned object is not looked at, because null is an allowed outcome here. One object
    // that is left out therefore does not stop the walk over the track's other chunks.
    ReadObjectEntry(read, list);
    return 1;
}

// ---- Tracks ---------------------------------------------------------------------------------

// Kept track records are found by the track's place in its list (-1: the master track).
int32_t TrackKeyIndex(const ProjektInfo* a, const SampleInfo* track) {
    // The master track is tested first and gets -1, the others count from 0, and a track in
    // neither list gives -2. The place is counted anew on each call, so storing and finding a kept
    // chunk agree only while the track stands at the same place.
    if (CountedListFirst<SampleInfo>(a->pi_MasterList) == track)
        return -1;
    int32_t index = 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t;
         t = CountedListNext(t), ++index)
        if (t == track)
            return index;
    return -2;
}

// The record is built in two layers: first the bytes kept from the last load, then the values the
// model holds. Fields the model does not know thus survive a load and save, while a track without
// a kept record starts from zeros.
void BuildFileTrackInfo(const ProjektInfo* a, const SampleInfo* t, CFileRecord& r) {
    std::memset(r.Data(), 0, r.Size());
    if (const std::vector<uint8_t>* kept = FindKeptChunk(a, {CKID_trci, TrackKeyIndex(a, t)}))
        r.Load(kept->data(), kept->size());
    // The track flags come from the kept record, not from the track. Two processing bits are
    // derived from them: with track flags 5 (bits 0 and 2 set) bits 1 and 2 of the processing word
    // are both set, adding 6; with track flags 1 only bit 1 is set, adding 2.
    const uint32_t trackFlags = r.Get(ti::TrackFlags);
    uint32_t processing = t->si_MixerBlock.tf_Flags & ~0x6u;
    processing |= (trackFlags & 0x1u) << 1; // bit 1 follows bit 0 of the track flags
    processing |= trackFlags & 0x4u;        // bit 2 follows bit 2
    r.Put(ti::Processing, processing);
    const int32_t pan = t->si_MixerBlock.tf_Pan;
    // Maps the pan range to a factor from 0 to about 2: -32768 gives 0, 0 gives 32768 * 32769 /
    // 1073741824, just over 1, and 32767 gives just over 2. The 32768.0 makes the whole sum
    // floating point; in 32-bit integers 65535 * 32769 would overflow. ApplyFileTrackInfo does not
    // read this field, it takes the pan from ti::Pan.
    r.Put(ti::PanFactor, static_cast<float>((pan + 32768.0) * 32769.0 / 1073741824.0));
    r.Put(ti::ProcessingWords, 0, t->si_MixerBlock.tf_Words[0]);
    r.Put(ti::ProcessingWords, 1, t->si_MixerBlock.tf_Words[1]);
    r.Put(ti::Name, t->si_Name);
    r.Put(ti::Pan, static_cast<float>(pan));
    // The gains are stored as the raw bits of the float, and ApplyFileTrackInfo casts them back
    // the same way, so a gain returns exactly as it was.
    for (uint32_t i = 0; i < ti::EqGains.count; ++i)
        r.Put(ti::EqGains, i, std::bit_cast<uint32_t>(t->si_MixerBlock.tf_Bands[i].eb_GainDb));
    for (uint32_t i = 0; i < ti::EffFlags.count; ++i)
        r.Put(ti::EffFlags, i, t->si_EffFlags.Word(static_cast<int>(i)));
}

// Called before the chunk is read into the record. If the read leaves the pan field untouched,
// ApplyFileTrackInfo finds the track's present pan there and sets it again, where a zero would
// move the track to the centre.
void PresetTrackInfoPan(const SampleInfo* track, CFileRecord& record) {
    record.Put(ti::Pan, static_cast<float>(track->si_MixerBlock.tf_Pan));
}

void ApplyFileTrackInfo(ProjektInfo* a, SampleInfo* t, const CFileRecord& in, uint32_t readFlags) {
    // The input is copied into a record of the full size, so that KeepChunk below can take
    // FILE_TRACK_INFO_SIZE bytes whatever size the caller's record has.
    CFileRecord r(FILE_TRACK_INFO_SIZE);
    r.Load(in.Data(), in.Size());
    const uint32_t trackFlags = r.Get(ti::TrackFlags);
    // The same rule as in BuildFileTrackInfo: bits 1 and 2 of the stored word are dropped and
    // derived again from the track flags. A stored 0x802 with track flags 4 becomes 0x804.
    uint32_t processing = r.Get(ti::Processing) & ~0x6u;
    processing |= ((trackFlags & 0x1u) << 1) | (trackFlags & 0x4u);
    if (readFlags & TRACK_READ_PROCESSING_ONLY) {
        // The block starts again from the track template (what it held is released first).
        ReleaseTrackFX(t);
        t->si_MixerBlock = TrackFXTemplate();
        // In this mode only bit 0x800 is taken from the file's processing word; the other bits
        // stay as the template has them. The track's name and effect flags are not touched either.
        t->si_MixerBlock.tf_Flags = (t->si_MixerBlock.tf_Flags & ~0x800u) | (processing & 0x800u);
        // Of the kept record only the track word.
        const int32_t key = TrackKeyIndex(a, t);
        // The earlier kept record is copied, one word in it replaced, and the copy stored under
        // the same key. The track's other kept fields therefore stay those of the earlier load and
        // not those of the file being read now.
        CFileRecord kept(FILE_TRACK_INFO_SIZE);
        if (const std::vector<uint8_t>* old = FindKeptChunk(a, {CKID_trci, key}))
            kept.Load(old->data(), old->size());
        kept.Put(ti::TrackWord36, r.Get(ti::TrackWord36));
        KeepChunk(a, {CKID_trci, key}, kept.Data(), FILE_TRACK_INFO_SIZE);
    } else {
        t->si_MixerBlock.tf_Flags = processing;
        r.Get(ti::Name, t->si_Name, sizeof(t->si_Name));
        t->si_EffFlags = CEffFlags(r.Get(ti::EffFlags, 0), r.Get(ti::EffFlags, 1), r.Get(ti::EffFlags, 2),
                                   r.Get(ti::EffFlags, 3));
        // The whole record is kept, including the fields that have no place in the model, because
        // BuildFileTrackInfo uses it as its base at the next save.
        KeepChunk(a, {CKID_trci, TrackKeyIndex(a, t)}, r.Data(), FILE_TRACK_INFO_SIZE);
    }
    // From here on both modes do the same: the two processing words, the band gains and the pan
    // come from the file. In the processing-only mode this has to follow the template assignment,
    // which would otherwise overwrite them.
    t->si_MixerBlock.tf_Words[0] = r.Get(ti::ProcessingWords, 0);
    t->si_MixerBlock.tf_Words[1] = r.Get(ti::ProcessingWords, 1);
    for (uint32_t i = 0; i < ti::EqGains.count; ++i)
        t->si_MixerBlock.tf_Bands[i].eb_GainDb = std::bit_cast<float>(r.Get(ti::EqGains, i));
    const float pan = r.Get(ti::Pan);
    // The value is checked and limited before the cast, since converting a NaN or an out-of-range
    // float to an integer is undefined. 40000 becomes 32767, 12.7 becomes 12 and a NaN becomes 0,
    // the centre.
    t->si_MixerBlock.tf_Pan =
        std::isfinite(pan) ? static_cast<int32_t>(std::clamp(pan, -32768.0f, 32767.0f)) : 0;
    // Neutral pans win over the file's pan. The kept record still holds the old value, but
    // BuildFileTrackInfo writes the pan from the model, so the next save stores 0.
    if (a->pi_NeutralPans == 1)
        t->si_MixerBlock.tf_Pan = 0;
}

// While a load shows its progress, each track read moves it on from 90 to 100 percent and names
// the track.
static void UpdateTrackLoadProgress(const ProjektInfo* a, const SampleInfo* t) {
    const int32_t count = a->pi_SampleInfoList.count;
    const int32_t index = TrackKeyIndex(a, t);
    // Fewer than two tracks would make the divisor count - 1 below zero or zero, and the master
    // track has index -1, so neither reports progress. With five tracks, index 2 gives 90 + 20 / 4
    // = 95 and index 4 gives 100.
    if (count < 2 || index < 0 || !IsStatusProgressRunning())
        return;
    char text[388];
    FormatTrackProgressText(LoadResString(IDS_TRACK_PROGRESS_LABEL), t, index, text, sizeof text);
    StartStatusProgressText(0, 100, text, 0, 0, PROGRESS_MODE_PLAIN);
    UpdateStatusProgress(90 + 10 * index / (count - 1), 0);
}

// The legacy equaliser and processing chunks of older track lists: kept with the track for the
// processing block, at their record sizes.
static uint32_t LegacyTrackChunkSize(FOURCC id) {
    // The result serves as a test as well as a size: 0 means the id is not a legacy chunk, and
    // ReadTrackInfoChunks then tries its next branch.
    if (id == CKID_teq1 || id == CKID_teq2 || id == CKID_teq3)
        return FILE_TEQ_BAND_SIZE;
    if (id == CKID_teco)
        return FILE_TECO_SIZE;
    return id == CKID_tcmp ? FILE_TCMP_SIZE : 0;
}

// The track's three bands take frequency and Q from the kept "teq1" to "teq3" records (the gains
// came with "trci"); when a gain is set their sections are designed again, as the file holds
// none.
static void RedesignTrackEqualiser(ProjektInfo* a, SampleInfo* t) {
    static const FOURCC kBands[3] = {CKID_teq1, CKID_teq2, CKID_teq3};
    TrackFXParamBlock& block = t->si_MixerBlock;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        // A missing or too short record leaves the band's frequency and Q as they are, and so does
        // a value that is not finite or not above zero. Each value is judged alone, so a usable
        // frequency is taken even when the Q beside it is not.
        if (const std::vector<uint8_t>* kept = FindKeptChunk(a, {kBands[i], TrackKeyIndex(a, t)});
            kept && kept->size() >= FILE_TEQ_BAND_SIZE) {
            float words[4];
            std::memcpy(words, kept->data(), sizeof words);
            if (std::isfinite(words[1]) && words[1] > 0)
                block.tf_Bands[i].eb_Frequency = words[1];
            if (std::isfinite(words[2]) && words[2] > 0)
                block.tf_Bands[i].eb_Q = words[2];
        }
        // A single band with a gain is enough to have all three designed again. When each gain is
        // 0 the coefficients stay untouched, though the frequencies and Qs read above are still
        // stored in the bands.
        any = any || block.tf_Bands[i].eb_GainDb != 0.0f;
    }
    if (any)
        RecomputeTrackEq(block.tf_Bands, block.tf_Coeffs);
}

int WriteTrackInfoChunks(ProjektInfo* a, SampleInfo* t, const char* fileName, HMMIO file, uint32_t flags,
                         const ObjectFileContext* context) {
    CFileRecord r(FILE_TRACK_INFO_SIZE);
    BuildFileTrackInfo(a, t, r);
    MMCKINFO ck;
    // Declared with the size of a later record; the close step stores what was written.
    if (!OpenChunk(file, &ck, CKID_trci, FILE_TRACK_INFO_DECLARED) ||
        !WriteChunkData(file, r.Data(), FILE_TRACK_INFO_SIZE, fileName) || !CloseChunk(file, &ck))
        return 0;
    // The plug-in chain is taken from the live track if WritePlugInChainChunk can supply it, else
    // from the bytes kept at load, and with neither no chunk is written. The buffer is declared
    // outside the expression because graph may point to it until the write below is done.
    std::vector<uint8_t> own;
    const std::vector<uint8_t>* graph = WritePlugInChainChunk({CKID_tdrx, a, t, nullptr}, &own)
                                            ? &own
                                            : FindKeptChunk(a, {CKID_tdrx, TrackKeyIndex(a, t)});
    if (graph &&
        !WriteWholeChunk(file, CKID_tdrx, graph->data(), static_cast<int32_t>(graph->size()), fileName))
        return 0;
    // A structure-only save ends here: the track's record and plug-in chain are in the file, its
    // objects are not.
    if (!(flags & SAVE_FLAG_STRUCTURE_ONLY) && !WriteTrackObjects(a, t, fileName, file, context))
        return 0;
    return 1;
}

int WriteTrackList(ProjektInfo* a, const char* fileName, HMMIO file, uint32_t flags,
                   const ObjectFileContext* context) {
    MMCKINFO trks;
    if (!OpenListChunk(file, &trks, CKID_trks))
        return 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        MMCKINFO trck;
        if (!OpenListChunk(file, &trck, CKID_trck) ||
            !WriteTrackInfoChunks(a, t, fileName, file, flags, context) || !CloseChunk(file, &trck))
            return 0;
    }
    // The master track's list is opened after the last track list is closed but before "trks" is,
    // so it lies inside "trks". It is written even when there is no master track, and is then
    // empty.
    MMCKINFO mtrc;
    if (!OpenListChunk(file, &mtrc, CKID_mtrc))
        return 0;
    if (SampleInfo* master = CountedListFirst<SampleInfo>(a->pi_MasterList))
        if (!WriteTrackInfoChunks(a, master, fileName, file, flags, context))
            return 0;
    return CloseChunk(file, &mtrc) && CloseChunk(file, &trks);
}

void FormatTrackProgressText(const char* label, const SampleInfo* track, int32_t index, char* out,
                             size_t outSize) {
    if (!out || !outSize)
        return;
    // The limit matches the buffer in UpdateTrackLoadProgress. snprintf cuts a longer text and
    // still ends it with a zero.
    if (outSize > 388)
        outSize = 388; // at most 387 characters
    // A track without a name is shown by its number counted from 1: label "Track" and index 0 give
    // "Track: 1". A null track takes the same way, and a null label leaves the text in front of
    // the colon empty.
    if (track && track->si_Name[0])
        std::snprintf(out, outSize, "%s: %s", label ? label : "", track->si_Name);
    else
        std::snprintf(out, outSize, "%s: %ld", label ? label : "", static_cast<long>(index) + 1);
}

int ReadTrackInfoChunks(const char* fileName, HMMIO file, const MMCKINFO* parent, SampleInfo* track,
                        ProjektInfo* a, uint32_t readFlags, void*, PlaceholderIdMap* idMap,
                        const ObjectFileContext* context) {
    if (!file || !parent || !track || !a)
        return 0;
    std::vector<uint8_t> payload;
    bool infoRead = false;
    // The sub-chunks may come in any order, as each is stored on its own. Only the equaliser needs
    // several of them together, and so it waits until the walk is over.
    const int walked = ForEachChunk(file, parent, [&](MMCKINFO& ck) {
        if (ck.ckid == CKID_trci) {
            infoRead = true;
            CFileRecord r(FILE_TRACK_INFO_SIZE);
            PresetTrackInfoPan(track, r);
            if (!projectread::ReadChunkRecord(file, ck, r, fileName, 1))
                return false;
            ApplyFileTrackInfo(a, track, r, readFlags);
            UpdateTrackLoadProgress(a, track);
        } else if (const uint32_t size = LegacyTrackChunkSize(ck.ckid)) {
            if (!ReadChunkPayload(file, ck, size, payload, fileName))
                return false;
            // A chunk shorter than its record size is filled up with zeros, so the kept bytes
            // always have the full size that is passed to KeepChunk and that
            // RedesignTrackEqualiser asks for.
            payload.resize(size, 0);
            KeepChunk(a, {ck.ckid, TrackKeyIndex(a, track)}, payload.data(), size);
        } else if (ck.ckid == CKID_tdrx) {
            if (!ReadChunkPayload(file, ck, 0, payload, fileName))
                return false;
            // When the chain is not taken over, its bytes are kept unchanged under the track's
            // index. WriteTrackInfoChunks finds them there and writes them back, so the chain is
            // not lost by loading and saving.
            if (!ReadPlugInChainChunk({CKID_tdrx, a, track, nullptr}, payload.data(),
                                      static_cast<uint32_t>(payload.size())))
                KeepChunk(a, {CKID_tdrx, TrackKeyIndex(a, track)}, payload.data(),
                          static_cast<uint32_t>(payload.size()));
        } else if (ck.ckid == FOURCC_LIST && ck.fccType == CKID_objs) {
            if (!ReadTrackObject(a, track, fileName, file, &ck, idMap, context))
                return false;
        }
        return true;
    });
    // The gains arrive with "trci" and the frequencies with the "teq" chunks, which may follow it,
    // so the design has to wait for the end of the walk. It is skipped after a failed walk or when
    // no "trci" was found.
    if (walked && infoRead)
        RedesignTrackEqualiser(a, track);
    return walked;
}

// ---- Ranges ---------------------------------------------------------------------------------

void BuildFileRangeInfo(const RangeListEntry* g, CFileRecord& r) {
    // The record is cleared first because WriteRangeList uses one record for all ranges; nothing
    // of the range before may stay in it.
    std::memset(r.Data(), 0, r.Size());
    r.Put(br::Start, g->ble_Start);
    r.Put(br::End, g->ble_End);
    const MusicalPosition* pos[2] = {&g->ble_StartPos, &g->ble_EndPos};
    for (int i = 0; i < 2; ++i) {
        const Field<int16_t>& at = i == 0 ? br::StartPos : br::EndPos;
        r.Put(at, 0, pos[i]->mp_Bar);
        r.Put(at, 1, pos[i]->mp_Beat);
        r.Put(at, 2, pos[i]->mp_Tick);
        r.Put(at, 3, pos[i]->mp_Track);
    }
    r.Put(br::Key, g->ble_Key);
    r.Put(br::Name, g->ble_Name);
}

int WriteRangeList(ProjektInfo* a, const char* fileName, HMMIO file) {
    MMCKINFO list;
    if (!OpenListChunk(file, &list, CKID_brcs))
        return 0;
    CFileRecord r(FILE_RANGE_INFO_SIZE);
    for (RangeListEntry* g = CountedListFirst<RangeListEntry>(a->pi_RangeList); g; g = CountedListNext(g)) {
        BuildFileRangeInfo(g, r);
        if (!WriteWholeChunk(file, CKID_brch, r.Data(), FILE_RANGE_INFO_SIZE, fileName))
            return 0;
    }
    return CloseChunk(file, &list);
}

RangeListEntry* ReadRangeRecord(ProjektInfo* a, const CFileRecord& in) {
    // Null means left out, not failed: ReadRangeList goes on with the next chunk when the list is
    // full or no element could be had.
    if (!a || a->pi_RangeList.count >= MAX_RANGES)
        return nullptr;
    CFileRecord r(FILE_RANGE_INFO_SIZE);
    r.Load(in.Data(), in.Size());
    auto* g = static_cast<RangeListEntry*>(
        AllocElement(POOL_RANGELISTENTRY, sizeof(RangeListEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
    if (!g)
        return nullptr;
    // The element's list node is saved over the clearing, so the entry starts as zeros except for
    // the node it was handed out with.
    const TListNode node = g->ble_Node;
    std::memset(static_cast<void*>(g), 0, sizeof(*g));
    g->ble_Node = node;
    // The slot is taken before the entry is appended, while the count is still the number of
    // ranges in front of it: the first range gets slot 0, the third slot 2.
    g->ble_Slot = a->pi_RangeList.count; // slots follow the list order
    g->ble_Start = r.Get(br::Start);
    g->ble_End = r.Get(br::End);
    MusicalPosition* pos[2] = {&g->ble_StartPos, &g->ble_EndPos};
    for (int i = 0; i < 2; ++i) {
        const Field<int16_t>& at = i == 0 ? br::StartPos : br::EndPos;
        pos[i]->mp_Bar = r.Get(at, 0);
        pos[i]->mp_Beat = r.Get(at, 1);
        pos[i]->mp_Tick = r.Get(at, 2);
        pos[i]->mp_Track = r.Get(at, 3);
    }
    r.Get(br::Key, g->ble_Key, sizeof(g->ble_Key));
    r.Get(br::Name, g->ble_Name, sizeof(g->ble_Name));
    ListAddTail(&a->pi_RangeList.list, &g->ble_Node, &a->pi_RangeList.count, 0);
    return g;
}

int ReadRangeList(ProjektInfo* a, const char* fileName, HMMIO file, const MMCKINFO* parent) {
    return ForEachChunk(file, parent, [&](MMCKINFO& ck) {
        if (ck.ckid == CKID_brch) {
            CFileRecord r(FILE_RANGE_INFO_SIZE);
            if (!projectread::ReadChunkRecord(file, ck, r, fileName, 1))
                return false;
            ReadRangeRecord(a, r); // a seventeenth range is left out
        }
        return true;
    });
}

// ---- Markers --------------------------------------------------------------------------------

int32_t MarkerNumberOf(const char* text) {
    // Null gives 0, and 0 stands for no number: ReadMarkerRecord leaves the number text empty for
    // it.
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    return iniReader::ParseDecimal(p);
}

// The sizes must agree because ReadMarkerRecord copies the display block without passing a size. A
// changed array in the marker entry then stops the build here.
static_assert(mk::DisplayBlock.width == MLE_DISPLAY_BLOCK_SIZE &&
              mk::SecondText.width == MLE_SECOND_TEXT_SIZE);

void BuildFileMarkerInfo(const MarkerListEntry* m, CFileRecord& r) {
    std::memset(r.Data(), 0, r.Size());
    r.Put(mk::Position, m->mle_StartSample);
    r.Put(mk::Flags, m->mle_Flags);
    r.Put(mk::Name, m->mle_Name);
    r.Put(mk::SecondText, m->mle_SecondText);
    r.Put(mk::Type, m->mle_Type);
    r.Put(mk::DisplayBlock, m->mle_DisplayBlock);
    r.Put(mk::Group, m->mle_Group);
    r.Put(mk::Number, MarkerNumberOf(m->mle_NumberText));
}

int WriteMarkerList(ProjektInfo* a, const char* fileName, HMMIO file) {
    MMCKINFO list;
    if (!OpenListChunk(file, &list, CKID_crss))
        return 0;
    CFileRecord r(FILE_MARKER_INFO_SIZE);
    // The index counts the markers in list order and is the second half of the key for their kept
    // chunks. It must count the same way as in ReadMarkerList, or chapter data would be written
    // behind another marker.
    int32_t index = 0;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m;
         m = CountedListNext(m), ++index) {
        BuildFileMarkerInfo(m, r);
        if (!WriteWholeChunk(file, CKID_crsr, r.Data(), FILE_MARKER_INFO_SIZE, fileName))
            return 0;
        // A chapter's data goes through the disc maker; without it, it is written back as read.
        bool failed = false;
        const bool byHost = WriteMarkerChapterChunk(file, m, fileName, &failed);
        if (failed)
            return 0;
        // The chapter chunks follow directly behind their marker's record, since the reader ties
        // them to the marker read last. A kept "mcin" is passed over when the disc maker has
        // written one, so the marker does not get two; "hcin" always comes from the kept bytes.
        for (FOURCC id : {CKID_mcin, CKID_hcin}) {
            if (id == CKID_mcin && byHost)
                continue;
            if (const std::vector<uint8_t>* kept = FindKeptChunk(a, {id, index}))
                if (!WriteWholeChunk(file, id, kept->data(), static_cast<int32_t>(kept->size()), fileName))
                    return 0;
        }
    }
    return CloseChunk(file, &list);
}

MarkerListEntry* ReadMarkerRecord(ProjektInfo* a, const CFileRecord& in) {
    if (!a)
        return nullptr;
    CFileRecord r(FILE_MARKER_INFO_SIZE);
    r.Load(in.Data(), in.Size());
    auto* m = static_cast<MarkerListEntry*>(
        AllocElement(POOL_MARKERLISTENTRY, sizeof(MarkerListEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
    if (!m)
        return nullptr;
    const TListNode node = m->mle_Node;
    std::memset(static_cast<void*>(m), 0, sizeof(*m));
    m->mle_Node = node;
    const int64_t position = r.Get(mk::Position);
    // The file holds a 64-bit position, the model a 32-bit one. A position outside that range is
    // held at its end, so 3000000000 becomes 2147483647 and does not wrap to a negative value.
    m->mle_StartSample = position < INT32_MIN   ? INT32_MIN
                         : position > INT32_MAX ? INT32_MAX
                                                : static_cast<int32_t>(position);
    m->mle_PosCopy = m->mle_StartSample;
    m->mle_Flags = r.Get(mk::Flags);
    r.Get(mk::Name, m->mle_Name, sizeof(m->mle_Name));
    r.Get(mk::SecondText, m->mle_SecondText, sizeof(m->mle_SecondText));
    m->mle_Type = r.Get(mk::Type);
    r.Get(mk::DisplayBlock, m->mle_DisplayBlock);
    m->mle_Group = r.Get(mk::Group);
    // A stored 0 leaves the text empty, as the entry was cleared above; 12 becomes "12".
    if (const int32_t number = r.Get(mk::Number))
        std::snprintf(m->mle_NumberText, sizeof(m->mle_NumberText), "%d", number);
    // The file is in position order: keep its order for equal positions.
    MarkerListEntry* last = CountedListLast<MarkerListEntry>(a->pi_CursorList);
    // A marker at or behind the last one goes straight to the end, so markers at equal positions
    // keep the file's order. Only a marker lying before the last one needs the sorted insertion.
    if (!last || last->mle_StartSample <= m->mle_StartSample)
        ListAddTail(&a->pi_CursorList.list, &m->mle_Node, &a->pi_CursorList.count, 0);
    else
        InsertMarkerSorted(a, m);
    return m;
}

int ReadMarkerList(ProjektInfo* a, const char* fileName, HMMIO file, const MMCKINFO* parent,
                   const uint8_t* versionRecord) {
    // The hook for older files is asked for only when the caller passes a version record;
    // otherwise the markers stay as they were read.
    const TOldObjectHooks* hooks = versionRecord ? GetOldObjectHooks() : nullptr;
    std::vector<uint8_t> payload;
    // The index is -1 until the first marker has been read, and chapter chunks found before that
    // are passed over, as there is no marker to tie them to.
    int32_t index = -1;
    MarkerListEntry* last = nullptr;
    return ForEachChunk(file, parent, [&](MMCKINFO& ck) {
        if (ck.ckid == CKID_crsr) {
            CFileRecord r(FILE_MARKER_INFO_SIZE);
            if (!projectread::ReadChunkRecord(file, ck, r, fileName, 1))
                return false;
            if (MarkerListEntry* m = ReadMarkerRecord(a, r)) {
                last = m;
                ++index;
                if (hooks && hooks->markerRead)
                    hooks->markerRead(m, versionRecord);
            }
        } else if ((ck.ckid == CKID_mcin || ck.ckid == CKID_hcin) && index >= 0) {
            // The disc maker is offered the "mcin" chunk first. If it takes it, nothing is kept
            // and the walk moves on; otherwise the bytes are kept for WriteMarkerList to write
            // back.
            if (ck.ckid == CKID_mcin && TakeMarkerChapterChunk(file, last, ck))
                return true;
            if (!ReadChunkPayload(file, ck, 0, payload, fileName))
                return false;
            KeepChunk(a, {ck.ckid, index}, payload.data(), static_cast<uint32_t>(payload.size()));
        }
        return true;
    });
}

// ---- Placeholders ---------------------------------------------------------------------------

int WritePlaceholderList(ProjektInfo* a, const char* fileName, HMMIO file, const ObjectFileContext* context) {
    if (!a || !file)
        return 0;
    if (!a->pi_PlaceholderList.count)
        return 1; // no list at all
    MMCKINFO list;
    // The null track and flags 0 set this apart from a track's objects: no source file name is
    // asked for. The list is closed only if all objects were written.
    return OpenListChunk(file, &list, CKID_phol) &&
           WriteObjectList(a, nullptr, a->pi_PlaceholderList, fileName, file, 0, context) &&
           CloseChunk(file, &list);
}

int ReadPlaceholderList(const char* fileName, HMMIO file, const MMCKINFO* parent, ProjektInfo* a,
                        const ObjectFileContext* context, PlaceholderIdMap* idMap) {
    if (!file || !parent || !a)
        return 0;
    ObjectFileContext own;
    own.arrangement = a;
    return ForEachChunk(file, parent, [&](MMCKINFO& ck) {
        if (ck.ckid == FOURCC_LIST && ck.fccType == CKID_objs) {
            // No track: the object comes back uninserted (null: left out, like a track object).
            ObjectReadContext read;
            read.fileName = fileName;
            read.file = file;
            read.arrangement = a;
            read.fileContext = context ? context : &own;
            read.placeholders = idMap;
            // As no track was given, linking the object is left to this function. It is appended
            // at the end, so the placeholders keep the order of the file.
            if (PlayListEntry* o = ReadObjectEntry(read, &ck))
                ListAddTail(&a->pi_PlaceholderList.list, &o->ple_Node, &a->pi_PlaceholderList.count, 0);
        }
        return true;
    });
}

// ---- Placeholder definitions beside the arrangement ------------------------------------------

namespace {

std::string PlaceholderIniPath(const ProjektInfo* a) {
    std::string path = a->pi_DirName;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += a->pi_FileName;
    const size_t slash = path.find_last_of('/');
    // Only a dot behind the last slash starts an extension. "/v1.2/film.abc" becomes
    // "/v1.2/film.ini", while "/v1.2/film" has its last dot in the folder name and simply gets
    // ".ini" added.
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".ini";
}

} // namespace

int32_t ApplyPlaceholderIni(ProjektInfo* a) {
    if (!a || !a->pi_FileName[0])
        return 0;
    const std::string iniPath = PlaceholderIniPath(a);
    CWOXIniFileReader ini;
    if (!ini.Load(iniPath.c_str()))
        return 0;
    int32_t changed = 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            // The object's name is the key into the ini file, so an object without a name cannot
            // have a description and is passed over, as is one whose name yields none.
            if (!o->ple_Name[0])
                continue;
            PlaceholderInfo* p = ReadPlaceholderDescription(ini, iniPath.c_str(), o->ple_Name);
            if (!p)
                continue;
            // The times are those of the object in the arrangement, set before the placeholder is
            // attached.
            p->ph_StartTime = o->ple_StartZeit;
            p->ph_EndTime = o->ple_EndZeit;
            SetObjectPlaceholder(o, p); // the old one released
            // This must come after SetObjectPlaceholder: released earlier, the placeholder would
            // lose its last reference before the object holds its own.
            ReleasePlaceholderRef(p);   // the object holds the only reference
            a->pi_Flags2 |= PI2_PLACEHOLDERS_FROM_INI;
            ++changed;
        }
    // All replaced placeholders share one undo step, and a run that changes nothing adds none.
    if (changed)
        PushUndoProjekt(a);
    return changed;
}

// ---- Frame analysis and programme-guide event ------------------------------------------------

FrameAnalysisKeyed& FrameAnalysisBlock::FindOrCreate(int32_t key1, int32_t key2) {
    // The list is searched from the front, and an unknown pair of keys is appended with the value
    // 0. ReadFrameAnalysisList assigns through the returned reference, so a repeated pair keeps
    // one entry with the later value: (1, 2) with 5 and then with 7 leaves 7.
    for (FrameAnalysisKeyed& k : fab_Keyed)
        if (k.key[0] == key1 && k.key[1] == key2)
            return k;
    fab_Keyed.push_back(FrameAnalysisKeyed{{key1, key2}, 0});
    return fab_Keyed.back();
}

int WriteFrameAnalysisList(const FrameAnalysisBlock* b, const char* fileName, HMMIO file) {
    if (!b || !file)
        return 0;
    MMCKINFO list;
    if (!OpenListChunk(file, &list, CKID_fran))
        return 0;
    CFileRecord io(FILE_FAIO_SIZE);
    io.Put(faio::Word1, b->fab_Words[0]);
    io.Put(faio::Word2, b->fab_Words[1]);
    io.Put(faio::Word3, b->fab_Words[2]);
    io.Put(faio::Word4, b->fab_Words[3]);
    if (!WriteWholeChunk(file, CKID_faio, io.Data(), FILE_FAIO_SIZE, fileName))
        return 0;
    CFileRecord fc(FILE_FAFC_SIZE);
    // One record serves all pairs, as both of its values are set anew on each round. The pairs are
    // written in list order, and the reader appends them in that order.
    for (const auto& pair : b->fab_Pairs) {
        fc.Put(fafc::Values, 0, pair.first);
        fc.Put(fafc::Values, 1, pair.second);
        if (!WriteWholeChunk(file, CKID_fafc, fc.Data(), FILE_FAFC_SIZE, fileName))
            return 0;
    }
    CFileRecord bf(FILE_FABF_SIZE);
    for (const FrameAnalysisKeyed& k : b->fab_Keyed) {
        bf.Put(fabf::Keys, 0, k.key[0]);
        bf.Put(fabf::Keys, 1, k.key[1]);
        bf.Put(fabf::Value, k.value);
        if (!WriteWholeChunk(file, CKID_fabf, bf.Data(), FILE_FABF_SIZE, fileName))
            return 0;
    }
    return CloseChunk(file, &list);
}

int ReadFrameAnalysisList(FrameAnalysisBlock* b, const char* fileName, HMMIO file, const MMCKINFO* parent) {
    if (!b || !file || !parent)
        return 0;
    return ForEachChunk(file, parent, [&](MMCKINFO& ck) {
        // The size also acts as the filter: 0 marks an id this list does not know, and the chunk
        // is left unread.
        const uint32_t size = ck.ckid == CKID_faio   ? FILE_FAIO_SIZE
                              : ck.ckid == CKID_fafc ? FILE_FAFC_SIZE
                              : ck.ckid == CKID_fabf ? FILE_FABF_SIZE
                                                     : 0;
        if (size) {
            CFileRecord r(size);
            if (!projectread::ReadChunkRecord(file, ck, r, fileName, 1))
                return false;
            if (ck.ckid == CKID_faio) {
                b->fab_Words[0] = r.Get(faio::Word1);
                b->fab_Words[1] = r.Get(faio::Word2);
                b->fab_Words[2] = r.Get(faio::Word3);
                b->fab_Words[3] = r.Get(faio::Word4);
            } else if (ck.ckid == CKID_fafc) {
                b->fab_Pairs.emplace_back(r.Get(fafc::Values, 0), r.Get(fafc::Values, 1));
            } else {
                b->FindOrCreate(r.Get(fabf::Keys, 0), r.Get(fabf::Keys, 1)).value = r.Get(fabf::Value);
            }
        }
        return true;
    });
}

// The place of an id in this table is the index of its text in eei_Texts, for writing and reading
// alike. Moving an entry would put the texts of existing files into the wrong fields.
static const FOURCC kEpgTextIds[EPG_TEXT_COUNT] = {CKID_EITI, CKID_EIST, CKID_EICO, CKID_EITH,
                                                   CKID_EICG, CKID_EICY, CKID_EIAC, CKID_EIRE,
                                                   CKID_EIMO, CKID_EISG, CKID_EICH};

int WriteEpgInfoChunk(const EpgEventInfo* e, const char* fileName, HMMIO file) {
    if (!e || !file)
        return 0;
    MMCKINFO list;
    if (!OpenListChunk(file, &list, CKID_epgi))
        return 0;
    // Empty texts get no chunk. The reader leaves a text without a chunk as it was, so an event
    // that is to match the file exactly has to be empty before it is read.
    for (int i = 0; i < EPG_TEXT_COUNT; ++i)
        if (!e->eei_Texts[i].empty() &&
            !WriteStringChunk(file, kEpgTextIds[i], e->eei_Texts[i].c_str(), fileName))
            return 0;
    CFileRecord dt(FILE_EPG_DATE_SIZE);
    for (uint32_t i = 0; i < eidt::DateTime.count; ++i)
        dt.Put(eidt::DateTime, i, e->eei_DateTime[i]);
    return WriteWholeChunk(file, CKID_eidt, dt.Data(), FILE_EPG_DATE_SIZE, fileName) &&
           CloseChunk(file, &list);
}

int ReadEpgInfoChunk(EpgEventInfo* e, const char* fileName, HMMIO file) {
    // Unlike the other readers this one finds its list by itself: it goes back to the start of the
    // file, enters the RIFF form and looks for the "epgi" list in it. The file position the caller
    // had is lost, and a file without such a list gives 0.
    if (!e || !file || mmioSeek(file, 0, SEEK_SET) != 0)
        return 0;
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return 0;
    MMCKINFO list = {};
    list.fccType = CKID_epgi;
    if (mmioDescend(file, &list, &form, MMIO_FINDLIST) != MMSYSERR_NOERROR)
        return 0;
    std::vector<uint8_t> payload;
    return ForEachChunk(file, &list, [&](MMCKINFO& ck) {
        if (ck.ckid == CKID_eidt) {
            CFileRecord dt(FILE_EPG_DATE_SIZE);
            if (!projectread::ReadChunkRecord(file, ck, dt, fileName, 1))
                return false;
            for (uint32_t i = 0; i < eidt::DateTime.count; ++i)
                e->eei_DateTime[i] = dt.Get(eidt::DateTime, i);
        } else {
            const FOURCC* id = std::find(std::begin(kEpgTextIds), std::end(kEpgTextIds), ck.ckid);
            if (id != std::end(kEpgTextIds)) {
                // The size is checked before the payload is read, so an oversized text ends the
                // read with 0 before a buffer is made for it.
                if (ck.cksize > EPG_TEXT_MAX || !ReadChunkPayload(file, ck, 0, payload, fileName))
                    return false;
                // The text ends at the first zero byte, or at the end of the chunk if there is
                // none: the bytes A, B, 0, C give "AB".
                e->eei_Texts[id - kEpgTextIds].assign(payload.begin(),
                                                      std::find(payload.begin(), payload.end(), uint8_t{0}));
            }
        }
        return true;
    });
}

// ---- Media checksums ------------------------------------------------------------------------

// 1 written, 0 the chunk could not be opened, -1 a short write.
static int WriteChecksumChunk(HMMIO file, FOURCC id, const CFileChecksum& sum, const char* name) {
    BYTE bytes[16];
    sum.ToBytes(bytes);
    MMCKINFO ck = {};
    ck.ckid = id;
    ck.cksize = sizeof(bytes);
    // The chunk is created directly here so that a chunk that could not be opened (0) can be told
    // from one left half written (-1). WriteMcsoMcaoChunks gives up at once only on the latter for
    // the first path.
    if (mmioCreateChunk(file, &ck, 0) != MMSYSERR_NOERROR)
        return 0;
    if (!WriteChunkData(file, bytes, sizeof(bytes), name) || !CloseChunk(file, &ck))
        return -1;
    return 1;
}

HRESULT WriteMcsoMcaoChunks(HMMIO file, const char* media, const char* second) {
    if (!file)
        return E_FAIL;
    // A missing first path is replaced by the second, which then counts as the only one: its sum
    // goes into "mcso" and no "mcao" is written.
    if (!media || !*media) {
        media = second;
        second = nullptr;
    }
    if (!media || !*media)
        return E_FAIL;
    const bool hasSecond = second && *second;
    HRESULT result = E_FAIL;
    CFileChecksum sum;
    // The arrangement belonging to the path is looked up only when there is a single path; with
    // two, the sum is computed from the path alone. A sum that cannot be computed is no failure,
    // the chunk is just left out.
    if (sum.Compute(media, hasSecond ? nullptr : FindProjektForPath(media)) != S_OK) {
        result = S_OK; // nothing to store
    } else {
        const int written = WriteChecksumChunk(file, CKID_mcso, sum, media);
        if (written < 0)
            return E_FAIL;
        if (written > 0)
            result = S_OK;
    }
    // The second sum is written only for a different path. The comparison ignores case, so
    // "/a/Film.wav" and "/a/film.wav" count as the same file and give one chunk.
    if (hasSecond && strcasecmp(media, second) != 0) {
        CFileChecksum other;
        if (other.Compute(second, nullptr) != S_OK || WriteChecksumChunk(file, CKID_mcao, other, second) > 0)
            result = S_OK;
    }
    return result;
}
