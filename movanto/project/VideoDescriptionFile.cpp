/*
 * Saves and loads the description file that lies with a media file: a RIFF form "KVOR" with a
 * checksum, the project's own chunks and a description record with private data. Saving writes
 * these in that order to a temporary file, which replaces the old one only when their bytes
 * differ. Loading reads the programme guide and its picture first, then rewinds and walks the
 * chunks in file order, where each private data chunk belongs to the record read before it. The
 * records hang on untyped pointers in the project, are made on demand, and are freed by a hook
 * registered when the first one is made.
 */
#include "project/VideoDescriptionFile.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelFileServices.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "project/ChunkWalk.h"
#include "project/CompanionFiles.h"
#include "project/FileChecksum.h"
#include "project/FileRecord.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFileHelpers.h"
#include "project/ProjectWriter.h"
#include "project/Thumbnails.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr FOURCC CKID_HOAN = mmioFOURCC('H', 'O', 'A', 'N');
constexpr FOURCC CKID_vdpr = mmioFOURCC('v', 'd', 'p', 'r');
constexpr FOURCC CKID_vdp2 = mmioFOURCC('v', 'd', 'p', '2');
constexpr FOURCC CKID_vpsd = mmioFOURCC('v', 'p', 's', 'd');
// The recorder state of a time-shift recording, whose media file still grows.
constexpr int32_t kRecordTimeshift = 4;

namespace hoan {
inline constexpr TextField Path{"hoan_Path", 0, 264};
inline constexpr Field<int64_t> First{"hoan_First", 264};
inline constexpr Field<int64_t> Second{"hoan_Second", 272};
inline constexpr FieldInfo kFields[] = {Path.Info(), First.Info(), Second.Info()};
} // namespace hoan
// Checked at compile time: a field that is moved or widened past the record or into its neighbour
// stops the build.
static_assert(recordlayout::FitsAndDoesNotOverlap(hoan::kFields, FILE_RECORDED_AUDIO_LINK_SIZE));

// Put together byte by byte, lowest first, so the address needs no alignment and the host's byte
// order does not matter: 10 27 00 00 (hex) gives 10000.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The size field as read: it bounds the private data that follow the record.
uint64_t StoredDataSize(const VideoDescription* d) {
    return uint64_t(U32(d->vd_Record + VDR_DATA_SIZE)) | uint64_t(U32(d->vd_Record + VDR_DATA_SIZE + 4))
                                                             << 32;
}

void FreedHook(ProjektInfo* project) {
    FreeProjectDescriptionRecords(project);
}

// With a project the path always comes from its folder and file name, and the mediaPath argument
// is ignored.
std::string MediaPathOf(const ProjektInfo* project, const char* mediaPath) {
    if (!project)
        return mediaPath ? mediaPath : "";
    char path[MAX_PATH * 2] = {};
    CombinePath(path, project->pi_DirName, project->pi_FileName);
    return path;
}

VideoDescription* NewDescription() {
    auto* d =
        static_cast<VideoDescription*>(CoreAlloc(sizeof(VideoDescription), VIDEO_DESCRIPTION_MEMORY_TYPE));
    // Zeroing makes vd_Data null and the stored size 0, the state in which the functions below see
    // a record without data.
    if (d)
        std::memset(static_cast<void*>(d), 0, sizeof(*d));
    return d;
}

void FreeDescription(VideoDescription* d) {
    if (!d)
        return;
    // The private data have to go first, as their pointer and size are held in the block freed
    // next.
    ClearVideoDescription(d);
    CoreFree(d, sizeof(VideoDescription), VIDEO_DESCRIPTION_MEMORY_TYPE);
}

// Reads count bytes of the chunk from offset as the record's private data (count 0: none).
bool ReadPrivateData(HMMIO file, const MMCKINFO& ck, uint32_t offset, uint32_t count, VideoDescription* d,
                     const char* path) {
    // The old data are released first, so on every way out the record has either the new data or
    // none.
    SetVideoDescriptionData(d, nullptr, 0);
    if (!count)
        return true;
    // The allocator and the read take 32-bit signed sizes.
    if (count > INT32_MAX)
        count = INT32_MAX;
    void* data = CoreAlloc(static_cast<int32_t>(count), VIDEO_DESCRIPTION_MEMORY_TYPE);
    if (!data)
        return true; // the record simply has no data
    if (!chunkwalk::ReadAt(file, ck, offset, data, count, path, 1)) {
        // The buffer does not belong to the record yet, so it has to be freed here.
        CoreFree(data, static_cast<int32_t>(count), VIDEO_DESCRIPTION_MEMORY_TYPE);
        return false;
    }
    d->vd_Data = data;
    const uint64_t n = count;
    // The size field must equal what was allocated, not what the file claimed:
    // SetVideoDescriptionData later frees the block with this number.
    PutU32(d->vd_Record + VDR_DATA_SIZE, uint32_t(n));
    PutU32(d->vd_Record + VDR_DATA_SIZE + 4, uint32_t(n >> 32));
    return true;
}

// The record the chunk is read into: the project's, made anew, or the caller's, cleared.
VideoDescription* FreshRecord(ProjektInfo* project, VideoDescription* given) {
    // A project wins over the given record. The result is null when memory is out or when neither
    // was passed.
    if (project) {
        FreeDescription(static_cast<VideoDescription*>(project->pi_VideoDescription));
        project->pi_VideoDescription = NewDescription();
        KeepProjectRecordsFreed();
        return static_cast<VideoDescription*>(project->pi_VideoDescription);
    }
    if (given)
        ClearVideoDescription(given);
    return given;
}

bool ReadRecordChunk(HMMIO file, const MMCKINFO& ck, VideoDescription* d, bool older, const char* path) {
    // Zeroed first, so a chunk shorter than eight bytes gives 0 for the part of the head it lacks.
    uint8_t head[8] = {};
    if (!chunkwalk::ReadAt(file, ck, 0, head, std::min<uint32_t>(ck.cksize, 8), path, 1))
        return false;
    // Bounded by the chunk, the stored size (the older form has its fixed one) and the record.
    const uint32_t n =
        older ? std::min<uint32_t>(ck.cksize, VIDEO_DESCRIPTION_OLD_SIZE)
              : std::min<uint32_t>({ck.cksize, U32(head + VDR_SIZE), uint32_t(VIDEO_DESCRIPTION_SIZE)});
    // Only n bytes are overwritten. The record came in cleared, so fields beyond a shorter stored
    // form stay 0.
    if (!chunkwalk::ReadAt(file, ck, 0, d->vd_Record, n, path, 1))
        return false;
    PutU32(d->vd_Record + VDR_DATA_ADDRESS, 0); // an address is meaningless once read
    if (!older)
        return true;
    PutU32(d->vd_Record + VDR_SIZE, VIDEO_DESCRIPTION_OLD_SIZE);
    // The older form carries its private data directly behind the record. With version 2, or when
    // nothing follows, none are read here.
    if (ck.cksize <= VIDEO_DESCRIPTION_OLD_SIZE || U32(d->vd_Record + VDR_VERSION) == 2)
        return true;
    const uint64_t stored = StoredDataSize(d);
    uint64_t rest = ck.cksize - VIDEO_DESCRIPTION_OLD_SIZE;
    // The stored size can only shorten the data: with 100 bytes behind the record and a stored
    // size of 40, 40 are read, and with 500, all 100. A size with its upper half set is not
    // believed, and the whole rest is taken.
    if ((stored >> 32) == 0)
        rest = std::min<uint64_t>(rest, stored);
    return ReadPrivateData(file, ck, VIDEO_DESCRIPTION_OLD_SIZE, uint32_t(rest), d, path);
}

bool ReadRecordedAudioLink(HMMIO file, const MMCKINFO& ck, ProjektInfo* project, const char* path) {
    CFileRecord r(FILE_RECORDED_AUDIO_LINK_SIZE);
    if (!chunkwalk::ReadAt(file, ck, 0, r.Data(),
                           std::min<uint32_t>(ck.cksize, FILE_RECORDED_AUDIO_LINK_SIZE), path, 1))
        return false;
    r.Get(hoan::Path, project->pi_RecordedAudioFilePath, sizeof(project->pi_RecordedAudioFilePath));
    // The file holds these as 64-bit values; the project keeps only 32 bits of each.
    project->pi_SourceWords[0] = static_cast<int32_t>(r.Get(hoan::First));
    project->pi_SourceWords[1] = static_cast<int32_t>(r.Get(hoan::Second));
    // The flag also makes the next save write this chunk again.
    project->pi_Flags |= PI_FLAG_RECORDED_AUDIO;
    return true;
}

bool ReadMarkers(HMMIO file, const MMCKINFO& ck, ProjektInfo* project, const char* path) {
    if (!ReadMarkerList(project, path, file, &ck))
        return false;
    // Range markers also set the project's range.
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(project->pi_CursorList); m;
         m = CountedListNext(m)) {
        // Each later marker of the same type overwrites the earlier one, so the last in the list
        // decides.
        if (m->mle_Type == 1)
            project->RangeInfo.ri_Left = m->mle_StartSample;
        else if (m->mle_Type == 2)
            project->RangeInfo.ri_Right = m->mle_StartSample;
    }
    return true;
}

bool ChecksumMatches(HMMIO file, const MMCKINFO& ck, const std::string& media, const char* path) {
    if (IsRecorderActive() && SampleBase && SampleBase->sb_nVideoRecorderState == kRecordTimeshift)
        return true; // the file still grows
    CFileChecksum now;
    // A checksum that cannot be computed accepts the file; only a real mismatch or an unreadable
    // stored value refuses it.
    if (now.Compute(media.c_str(), FindProjektForPath(media.c_str())) != S_OK)
        return true; // nothing to compare with
    BYTE bytes[16];
    // The stored checksum has exactly 16 bytes; any other chunk size counts as a mismatch.
    if (ck.cksize != sizeof(bytes) || !chunkwalk::ReadAt(file, ck, 0, bytes, sizeof(bytes), path, 1))
        return false;
    CFileChecksum stored;
    stored.FromBytes(bytes);
    return now.MatchesStored(stored) != FALSE;
}

// Writes the record's "vdpr", "vdp2" and "vpsd": true, or false after a failed write.
bool WriteRecordChunks(HMMIO file, VideoDescription* d, const char* path) {
    const uint64_t n = VideoDescriptionDataSize(d);
    // Data too large for a 32-bit signed size are left out, and the record is then written with a
    // data size of 0.
    const bool hasData = n != 0 && n <= INT32_MAX;
    const int32_t count = hasData ? static_cast<int32_t>(n) : 0;
    // The older chunk goes out with version and size 0. Both are changed in d itself, and get
    // their current values again before "vdp2" is written.
    PutU32(d->vd_Record + VDR_VERSION, 0);
    PutU32(d->vd_Record + VDR_SIZE, 0);
    uint8_t copy[VIDEO_DESCRIPTION_SIZE];
    std::memcpy(copy, d->vd_Record, sizeof(copy));
    // The size of the data written with it, and never an address.
    PutU32(copy + VDR_DATA_SIZE, uint32_t(count));
    PutU32(copy + VDR_DATA_SIZE + 4, 0);
    PutU32(copy + VDR_DATA_ADDRESS, 0);
    MMCKINFO ck = {};
    // The older chunk holds record and data together, so its announced size covers both.
    if (!OpenChunk(file, &ck, CKID_vdpr, VIDEO_DESCRIPTION_OLD_SIZE + count) ||
        !WriteChunkData(file, copy, VIDEO_DESCRIPTION_OLD_SIZE, path) ||
        (count && !WriteChunkData(file, d->vd_Data, count, path)) || !CloseChunk(file, &ck))
        return false;
    PutU32(d->vd_Record + VDR_VERSION, VIDEO_DESCRIPTION_VERSION);
    PutU32(d->vd_Record + VDR_SIZE, VIDEO_DESCRIPTION_SIZE);
    PutU32(copy + VDR_VERSION, VIDEO_DESCRIPTION_VERSION);
    PutU32(copy + VDR_SIZE, VIDEO_DESCRIPTION_SIZE);
    // The order of the three chunks matters. On loading, "vdp2" replaces the record made from
    // "vdpr" together with its data, and "vpsd" then brings the data back.
    if (!WriteWholeChunk(file, CKID_vdp2, copy, VIDEO_DESCRIPTION_SIZE, path))
        return false;
    MMCKINFO data = {};
    data.ckid = CKID_vpsd;
    data.cksize = static_cast<DWORD>(count);
    if (mmioCreateChunk(file, &data, 0) != MMSYSERR_NOERROR)
        return true; // the form is still closed
    // With no data the chunk is still created and closed, with length 0.
    return (!count || WriteChunkData(file, d->vd_Data, count, path)) && CloseChunk(file, &data);
}

bool WriteProjectChunks(HMMIO file, ProjektInfo* p, const char* path) {
    if (p->pi_Flags & PI_FLAG_RECORDED_AUDIO) {
        CFileRecord r(FILE_RECORDED_AUDIO_LINK_SIZE);
        r.Put(hoan::Path, p->pi_RecordedAudioFilePath);
        r.Put(hoan::First, static_cast<int64_t>(p->pi_SourceWords[0]));
        r.Put(hoan::Second, static_cast<int64_t>(p->pi_SourceWords[1]));
        if (!WriteWholeChunk(file, CKID_HOAN, r.Data(), FILE_RECORDED_AUDIO_LINK_SIZE, path))
            return false;
    }
    if (!WriteMarkerList(p, path, file))
        return false;
    // A project without analysis or event gets these chunks too, filled from empty objects. The
    // records are asked for without create, so saving adds nothing to the project.
    const FrameAnalysisBlock none;
    const FrameAnalysisBlock* analysis = ProjectFrameAnalysis(p, false);
    if (!WriteFrameAnalysisList(analysis ? analysis : &none, path, file))
        return false;
    const EpgEventInfo noEvent;
    const ProgrammeGuideRecord* guide = ProjectProgrammeGuide(p, false);
    if (!WriteEpgInfoChunk(guide ? &guide->pgr_Event : &noEvent, path, file))
        return false;
    // biHeight is negative for a bitmap stored top-down, hence the absolute value.
    if (guide && guide->pgr_Picture &&
        !WriteScaledThumbnail(file, path, guide->pgr_Picture, guide->pgr_Picture->biWidth,
                              std::abs(guide->pgr_Picture->biHeight)))
        return false;
    return true;
}

} // namespace

void KeepProjectRecordsFreed() {
    // The static is initialised once, so the hook is added a single time however often records are
    // made.
    static const bool added = AddProjektFreedHook(&FreedHook);
    (void)added;
}

uint64_t VideoDescriptionDataSize(const VideoDescription* d) {
    // The size field alone proves nothing: a record just read from a file has one before its data
    // are loaded. Without vd_Data the size is 0, and nothing is freed by mistake.
    return d && d->vd_Data ? StoredDataSize(d) : 0;
}

bool SetVideoDescriptionData(VideoDescription* d, const void* data, int32_t count) {
    if (!d)
        return false;
    // Taken before the fields are cleared, because the block must be freed with the size it was
    // allocated with.
    const uint64_t old = VideoDescriptionDataSize(d);
    if (d->vd_Data && old && old <= INT32_MAX)
        CoreFree(d->vd_Data, static_cast<int32_t>(old), VIDEO_DESCRIPTION_MEMORY_TYPE);
    d->vd_Data = nullptr;
    // Clears the eight bytes of the size and the four after them. Only the low half is set again
    // below, which is enough for a positive 32-bit count.
    std::memset(d->vd_Record + VDR_DATA_SIZE, 0, 12);
    if (!data || count <= 0)
        return true;
    void* copy = CoreAlloc(count, VIDEO_DESCRIPTION_MEMORY_TYPE);
    // The old data are already gone here; false means that the record now has none.
    if (!copy)
        return false;
    std::memcpy(copy, data, size_t(count));
    d->vd_Data = copy;
    PutU32(d->vd_Record + VDR_DATA_SIZE, uint32_t(count));
    return true;
}

void ClearVideoDescription(VideoDescription* d) {
    if (!d)
        return;
    // This must come before the memset, which would wipe the size needed to free the data.
    SetVideoDescriptionData(d, nullptr, 0);
    std::memset(d->vd_Record, 0, sizeof(d->vd_Record));
}

namespace {
// The record in the project's slot, made by make when missing and asked for.
template <typename T, typename Make>
T* RecordIn(ProjektInfo* p, void* ProjektInfo::*slot, bool create, Make make) {
    if (!p)
        return nullptr;
    // make may return null when memory is out. The slot then stays empty, so callers that ask for
    // creation still have to check the result.
    if (!(p->*slot) && create) {
        p->*slot = make();
        KeepProjectRecordsFreed();
    }
    return static_cast<T*>(p->*slot);
}
} // namespace

VideoDescription* ProjectVideoDescription(ProjektInfo* p, bool create) {
    return RecordIn<VideoDescription>(p, &ProjektInfo::pi_VideoDescription, create, NewDescription);
}

FrameAnalysisBlock* ProjectFrameAnalysis(ProjektInfo* p, bool create) {
    // This record and the programme guide come from new and are released with delete, while the
    // video description uses the core allocator; the pairs must not be mixed.
    return RecordIn<FrameAnalysisBlock>(p, &ProjektInfo::pi_FrameAnalysis, create,
                                        [] { return new (std::nothrow) FrameAnalysisBlock; });
}

ProgrammeGuideRecord* ProjectProgrammeGuide(ProjektInfo* p, bool create) {
    return RecordIn<ProgrammeGuideRecord>(p, &ProjektInfo::pi_ProgrammeGuide, create,
                                          [] { return new (std::nothrow) ProgrammeGuideRecord; });
}

void FreeProjectDescriptionRecords(ProjektInfo* p) {
    if (!p)
        return;
    // Each slot is set to null after it is freed, so a second call finds nothing left to release.
    FreeDescription(static_cast<VideoDescription*>(p->pi_VideoDescription));
    p->pi_VideoDescription = nullptr;
    delete static_cast<FrameAnalysisBlock*>(p->pi_FrameAnalysis);
    p->pi_FrameAnalysis = nullptr;
    if (auto* guide = static_cast<ProgrammeGuideRecord*>(p->pi_ProgrammeGuide)) {
        // The picture is released separately, with the memory type it was loaded under, while the
        // guide that points to it still exists.
        FreePackedBitmap(guide->pgr_Picture, PROGRAMME_GUIDE_PICTURE_MEMORY_TYPE);
        delete guide;
    }
    p->pi_ProgrammeGuide = nullptr;
    ClearPictureDescription(&p->pi_Picture);
    if (p->pi_StreamData)
        CoreFree(p->pi_StreamData, p->pi_StreamDataSize, VIDEO_DESCRIPTION_MEMORY_TYPE);
    p->pi_StreamData = nullptr;
    p->pi_StreamDataSize = 0;
    p->pi_StreamDataWord = 0;
}

namespace {
// Whether both files can be read and hold the same bytes.
bool SameFileBytes(const char* a, const char* b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y)
        return false;
    x.seekg(0, std::ios::end);
    y.seekg(0, std::ios::end);
    // Different lengths settle the matter without reading; a position of -1 means that the length
    // could not be found.
    if (x.tellg() != y.tellg() || x.tellg() < 0)
        return false;
    x.seekg(0);
    y.seekg(0);
    char p[1 << 14], q[1 << 14];
    // The comma makes both reads run in each round. A short last block fails the read but still
    // counts in gcount: 20000 bytes give 16384, then 3616, then 0 for both, which ends the loop.
    while (x.read(p, sizeof p), y.read(q, sizeof q), x.gcount() > 0 || y.gcount() > 0)
        if (x.gcount() != y.gcount() || std::memcmp(p, q, size_t(x.gcount())) != 0)
            return false;
    // Reaching the end is expected and sets no bad bit; a device error does, and then the files do
    // not count as equal.
    return !x.bad() && !y.bad();
}
} // namespace

// Answers 0 for success and 1 for failure. With a project the record argument is replaced by the
// project's, and when it has none the file is written without the record chunks.
int SaveVideoDescriptionFile(ProjektInfo* project, const char* mediaPath, VideoDescription* record) {
    if (project)
        record = ProjectVideoDescription(project, false);
    else if (!mediaPath || !record)
        return 1;
    const std::string media = MediaPathOf(project, mediaPath);
    char avd[MAX_PATH] = {};
    if (media.empty() || !*MakeAvdFileName(avd, media.c_str(), TRUE))
        return 1;
    CProjectSaveFile save(avd);
    HMMIO file = save.Open();
    if (!file)
        return 1;
    MMCKINFO form = {};
    // The conditions run from left to right and stop at the first failure, so their order is the
    // order of the chunks in the file. The form is closed last, when everything in it has been
    // written.
    if (!OpenRiffForm(file, &form, CKID_KVOR) ||
        WriteMcsoMcaoChunks(file, media.c_str(), project ? project->pi_RecordedAudioFilePath : nullptr) !=
            S_OK ||
        (project && !WriteProjectChunks(file, project, avd)) ||
        (record && !WriteRecordChunks(file, record, avd)) || !CloseChunk(file, &form)) {
        save.Abort();
        return 1;
    }
    // A file that would come out byte for byte as it is (every opening of a movie saves its
    // description) is left alone: its date kept, no syncs, no rename.
    if (!save.CloseFile()) {
        save.Abort();
        return 1;
    }
    if (SameFileBytes(save.TempPath(), avd)) {
        save.Abort();
        return 0;
    }
    return save.Commit() ? 0 : 1;
}

int LoadVideoDescriptionFile(ProjektInfo* project, const char* mediaPath, VideoDescription* record) {
    TraceLog("LoadVideoDescriptionFile\n");
    // Cleared before any early return, so the caller never keeps contents from an earlier load.
    if (record)
        ClearVideoDescription(record);
    if (!project && (!mediaPath || !record))
        return 0;
    const std::string media = MediaPathOf(project, mediaPath);
    char avd[MAX_PATH] = {};
    if (media.empty() || !*MakeAvdFileName(avd, media.c_str(), TRUE))
        return 0;
    HMMIO file = CoreFileOpen(avd, MMIO_READ, 0);
    if (!file)
        return 0;
    if (project) {
        EpgEventInfo event;
        const bool hasEvent = ReadEpgInfoChunk(&event, avd, file) != 0;
        BITMAPINFOHEADER* picture =
            ReadFileThumbnail(avd, file, PROGRAMME_GUIDE_PICTURE_MEMORY_TYPE, nullptr);
        // A guide record is made only when the file has something for it; a part the file lacks
        // leaves the guide's present value alone.
        if (hasEvent || picture) {
            if (ProgrammeGuideRecord* guide = ProjectProgrammeGuide(project, true)) {
                if (hasEvent)
                    guide->pgr_Event = event;
                if (picture) {
                    FreePackedBitmap(guide->pgr_Picture, PROGRAMME_GUIDE_PICTURE_MEMORY_TYPE);
                    guide->pgr_Picture = picture;
                    // The guide owns the picture now. Setting it to null keeps the call below from
                    // freeing it; when no guide could be made, that call releases the picture.
                    picture = nullptr;
                }
            }
            FreePackedBitmap(picture, PROGRAMME_GUIDE_PICTURE_MEMORY_TYPE);
        }
    }
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    // The two readers above have moved the file position, so the search for the form starts again
    // at the beginning.
    if (mmioSeek(file, 0, SEEK_SET) != 0 ||
        mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
        CoreFileClose(file);
        return 1;
    }
    // Starts with the record already there, so a "vpsd" without a record chunk before it still
    // finds a place for its data.
    VideoDescription* current = project ? ProjectVideoDescription(project, false) : record;
    const int walked = chunkwalk::ForEach(file, &form, [&](MMCKINFO& ck) {
        if (ck.ckid == CKID_vdp2 || ck.ckid == CKID_vdpr) {
            if (!project && !record)
                return true;
            current = FreshRecord(project, record);
            // When no record could be made, the chunk is passed over and the walk goes on.
            return !current || ReadRecordChunk(file, ck, current, ck.ckid == CKID_vdpr, avd);
        }
        if (ck.ckid == CKID_vpsd) {
            if (!current)
                return true;
            // A stored size of 0 takes the whole chunk, otherwise the smaller one counts: 500
            // stored with a chunk of 300 reads 300. The cast is lossless, as the chunk size has 32
            // bits.
            const uint64_t stored = StoredDataSize(current);
            const uint64_t n = stored ? std::min<uint64_t>(stored, ck.cksize) : ck.cksize;
            return ReadPrivateData(file, ck, 0, uint32_t(n), current, avd);
        }
        // Saving puts the checksum chunks first, so a mismatch is met before the description
        // records. The guide and picture read above stay in the project even then.
        if (ck.ckid == CKID_mcso)
            return ChecksumMatches(file, ck, media, avd);
        // From here on the chunks describe a project; for a bare record they are skipped.
        if (!project)
            return true;
        if (ck.ckid == CKID_HOAN)
            return ReadRecordedAudioLink(file, ck, project, avd);
        if (ck.ckid == FOURCC_LIST && ck.fccType == CKID_fran) {
            FrameAnalysisBlock* block = ProjectFrameAnalysis(project, true);
            if (!block)
                return true;
            *block = FrameAnalysisBlock{};
            return ReadFrameAnalysisList(block, avd, file, &ck) != 0;
        }
        if (ck.ckid == FOURCC_LIST && ck.fccType == CKID_crss)
            return ReadMarkers(file, ck, project, avd);
        return true;
    });
    CoreFileClose(file);
    // What was read before a failed chunk is not undone; 0 only reports that the walk did not
    // finish.
    return walked ? 1 : 0;
}

namespace {
int SaveForModel(ProjektInfo* project, const char* videoPath) {
    // Turns the result round: the save answers 0 for success, this service 1.
    return SaveVideoDescriptionFile(project, project ? nullptr : videoPath, nullptr) == 0 ? 1 : 0;
}
} // namespace

void RegisterVideoDescriptionServices() {
    // The present table is fetched and only one entry changed, so services registered by others
    // survive.
    TModelFileServices services = ModelFileServices();
    services.saveVideoDescriptionFile = &SaveForModel;
    SetModelFileServices(&services);
}
