// The walk through the chunks of one project form and the chunks that need no record of their own.
#include "project/ProjectFormWalk.h"
#include "AudioEffects/ChainSetFiles.h"
#include "model/ObjectsOnTracks.h"

#include "project/MixerChunk.h"
#include "project/ProjectFormWalkInternal.h"
#include "project/FileRecordLayouts.h"
#include "project/KeptChunks.h"
#include "project/PhysicalProjects.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectFileName.h"
#include "project/ProjectLoader.h"
#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectObjectWalk.h"
#include "project/ProjectTrackChunks.h"
#include "project/ProjectWriter.h"
#include "project/Thumbnails.h"
#include "project/VideoDescriptionFile.h"
#include "project/WaveDataConversion.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SubSampleBuilder.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelMessages.h"
#include "model/ObjectSearch.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "model/TrackInsertion.h"
#include "model/WaveChunkHooks.h"
#include "model/Tracks.h"

#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace projectread {

const char* FourCCText(FOURCC id, char (&buffer)[5]) {
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(id >> (8 * i));
        buffer[i] = (c >= 32 && c < 127) ? c : '?';
    }
    buffer[4] = 0;
    return buffer;
}

void ReportBrokenFile(const char* path, MMRESULT code, int report) {
    TraceLog("%s(%ld) LoadRiffProjectfromFileBase - ERROR broken chunk structure (%u) in %s\n", __FILE__,
             __LINE__, code, path ? path : "");
    if (!report)
        return;
    CString text;
    text.Format(LoadResString(1523), path ? path : "");
    RequesterMessage(text);
}

} // namespace projectread

using namespace projectread;

namespace {

// The media projects of the form being walked, by their index in its "phys" list (walks nest: a
// listed hard-disk wave project is itself read by a walk).
// What the object readers of this form need: the header kind, the arrangement and its media list.
ObjectFileContext ObjectContext(TFormWalk& w) {
    ObjectFileContext context;
    context.kind = static_cast<int32_t>(w.formatBlock[0] | (w.formatBlock[1] << 8) |
                                        (w.formatBlock[2] << 16) | (uint32_t(w.formatBlock[3]) << 24));
    context.arrangement = w.project;
    context.versionRecord = w.formatBlock;
    // A medium closed since the list was read (reading the settings records an undo step, which
    // closes the wave projects no arrangement uses yet) is no source any more.
    for (ProjektInfo*& medium : w.physList)
        if (medium && !IsOpenSampleProjekt(medium))
            medium = nullptr;
    context.physList = &w.physList;
    return context;
}

// The file has failed part-way: the half-read project must not stay open, or a later save would
// write it over the source.
void DropHalfReadProject(TFormWalk& w) {
    if (!w.project)
        return;
    w.project->pi_Flags |= PI_FLAG_KEEP_ON_DISK; // a hard-disk project's files are the user's
    ForgetKeptChunks(w.project);
    if (w.project->pi_View)
        CloseProjekt(w.project);
    else
        DeleteProjekt(w.project);
    w.project = nullptr;
}

SampleInfo* TrackByIndex(ProjektInfo* p, int32_t index) {
    SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    while (t && index-- > 0)
        t = CountedListNext(t);
    return t;
}

// One free group number above every group of the project's objects.
int32_t NewGroupNumber(ProjektInfo* p) {
    return HighestObjectValue(p, [](const PlayListEntry* o) { return o->ple_Group; }) + 1;
}

// An object of an object or effect file: into track "channel" at "position"; without a
// placement record the next object goes to the next track.
bool ReadTopLevelObject(TFormWalk& w, const MMCKINFO& ck) {
    ProjektInfo* p = w.project;
    if (w.channel < 0 || w.channel >= 4 * ARRANGEMENT_TRACK_LIMIT)
        return true; // no track for it
    if (p->pi_SampleInfoList.count < w.channel + 1)
        InsertTracks(p, -1, w.channel + 1 - p->pi_SampleInfoList.count, TRACKS_APPEND);
    SampleInfo* track = TrackByIndex(p, w.channel);
    if (!track)
        return true;
    ObjectFileContext context = ObjectContext(w);
    ObjectInsertion insertion;
    insertion.position = w.position;
    insertion.currentTrackIndex = w.channel;
    insertion.firstTrackIndex = w.channel;
    const int32_t groupsBefore = NewGroupNumber(p);
    ObjectReadContext read;
    read.fileName = w.path;
    read.file = w.file;
    read.track = track;
    read.arrangement = p;
    read.timeShift = 0;
    read.fileContext = &context;
    read.wholeSource = w.effectFile;
    read.insertion = w.pasted ? &insertion : nullptr;
    read.placeholders = w.idMap;
    PlayListEntry* o = ReadObjectEntry(read, &ck);
    if (o) {
        if (w.pasted)
            w.pastedObjects.push_back(o);
        if (o->ple_Group > 0) {
            if (!w.groupNumber)
                w.groupNumber = groupsBefore; // all grouped objects of one file form one new group
            o->ple_Group = w.groupNumber;
        }
    }
    if (!w.pasted)
        ++w.channel;
    return true;
}

// A fixed text field (the file's text may lack its terminator: one is forced).
bool ReadRawText(TFormWalk& w, const MMCKINFO& chunk, char* target, uint32_t size) {
    CFileRecord text(size);
    if (!ReadChunkRecord(w.file, chunk, text, w.path, w.report))
        return false;
    text.Get(TextField{"text", 0, size}, target, size);
    return true;
}

// RAM wave project audio: every track in order, then the peak overviews.
bool ReadSampleData(TFormWalk& w) {
    for (SampleInfo* t = CountedListFirst<SampleInfo>(w.project->pi_SampleInfoList); t;
         t = CountedListNext(t))
        if (!ReadSampleBlocks(t, w.file, w.path, 0))
            return false;
    BuildSubSamplesForProjekt(w.project, 0, w.project->pi_Size);
    return true;
}

// The whole payload of the current chunk (a "LIST" payload with its list type): the size is
// bounded by the enclosing chunk and the file, which mmio has checked on descent.
bool ReadPayload(TFormWalk& w, const MMCKINFO& ck, std::vector<uint8_t>& payload) {
    payload.assign(ck.cksize, 0);
    if (ck.ckid == FOURCC_LIST) {
        if (ck.cksize < 4)
            return false;
        payload[0] = static_cast<uint8_t>(ck.fccType);
        payload[1] = static_cast<uint8_t>(ck.fccType >> 8);
        payload[2] = static_cast<uint8_t>(ck.fccType >> 16);
        payload[3] = static_cast<uint8_t>(ck.fccType >> 24);
        const int32_t rest = static_cast<int32_t>(ck.cksize - 4);
        return rest == 0 || CoreFileRead(w.file, payload.data() + 4, rest, w.path, w.report) == rest;
    }
    const int32_t n = static_cast<int32_t>(ck.cksize);
    return n == 0 || CoreFileRead(w.file, payload.data(), n, w.path, w.report) == n;
}

// A chunk whose reader is not built here: kept with the project and written back unchanged.
bool KeepOpaque(TFormWalk& w, const MMCKINFO& ck, FOURCC key) {
    std::vector<uint8_t> payload;
    if (!ReadPayload(w, ck, payload))
        return false;
    KeepChunk(w.project, KeptChunkKey{key, 0}, payload.data(), static_cast<uint32_t>(payload.size()));
    return true;
}

// The master's chain set; one that does not read is kept as it came, to be written back.
bool ReadMasterChainSet(TFormWalk& w, const MMCKINFO& ck) {
    std::vector<uint8_t> payload;
    if (!ReadPayload(w, ck, payload))
        return false;
    if (!LoadMasterChainsFromPayload(w.project, payload.data(), static_cast<uint32_t>(payload.size())))
        KeepChunk(w.project, KeptChunkKey{ck.fccType, 0}, payload.data(),
                  static_cast<uint32_t>(payload.size()));
    return true;
}

// An unknown chunk: appended whole to the project's blob of unknown chunks.
bool KeepUnknownPayload(TFormWalk& w, const MMCKINFO& ck, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> blob;
    if (const std::vector<uint8_t>* kept = FindKeptChunk(w.project, KeptChunkKey{KEPT_UNKNOWN_CHUNKS, 0}))
        blob = *kept;
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<uint8_t>(ck.ckid >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<uint8_t>(ck.cksize >> (8 * i)));
    blob.insert(blob.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        blob.push_back(0);
    KeepChunk(w.project, KeptChunkKey{KEPT_UNKNOWN_CHUNKS, 0}, blob.data(),
              static_cast<uint32_t>(blob.size()));
    return true;
}

bool KeepUnknown(TFormWalk& w, const MMCKINFO& ck) {
    std::vector<uint8_t> payload;
    return ReadPayload(w, ck, payload) && KeepUnknownPayload(w, ck, payload);
}

bool ReadSettingsCompanion(TFormWalk& w, const MMCKINFO& ck) {
    std::vector<uint8_t> payload;
    if (!ReadPayload(w, ck, payload))
        return false;
    if (!ReadProjectSettingsChunk(w.project, ck.ckid, payload.data(), static_cast<uint32_t>(payload.size())))
        KeepChunk(w.project, KeptChunkKey{ck.ckid, 0}, payload.data(), static_cast<uint32_t>(payload.size()));
    return true;
}

bool ReadTrackList(TFormWalk& w, const MMCKINFO& list) {
    ProjektInfo* p = w.project;
    const ObjectFileContext context = ObjectContext(w);
    int32_t number = 0;
    CObjectRecordReserve records; // the tracks' objects come from the pool a batch at a time
    return ForEachSubChunk(w.file, list, w.path, w.report, [&](const MMCKINFO& ck) {
        if (ck.ckid != FOURCC_LIST)
            return true;
        if (ck.fccType == CKID_mtrc) {
            SampleInfo* master = GetMasterTrack(p);
            TraceLog("Track Chunk %ld\n", number);
            return !master || ReadTrackInfoChunks(w.path, w.file, &ck, master, p, w.openFlags, nullptr,
                                                  w.idMap, &context) != 0;
        }
        if (ck.fccType != CKID_trck)
            return true;
        TraceLog("Track Chunk %ld\n", number);
        ++number;
        if (!w.currentTrack)
            return true; // more track lists than tracks: the surplus is passed over
        const bool ok = ReadTrackInfoChunks(w.path, w.file, &ck, w.currentTrack, p, w.openFlags, nullptr,
                                            w.idMap, &context) != 0;
        w.currentTrack = CountedListNext(w.currentTrack);
        return ok;
    });
}

// Effect presets play on a preview medium of their own, not on the media they list: for an image
// effect the medium of the current arrangement's selected picture or title, else the preview file
// among the program's default files ("PreviewAFX.hdp", "PreviewIFX.woxv"), else that name as a
// ".WAV". A 3D effect has no preview file.
void LoadEffectPreviewMedium(TFormWalk& w) {
    const FOURCC header = GetRiffProjectChunkId(w.path);
    const bool image = header == mmioFOURCC('S', 'I', 'F', 'X');
    const char* name = image                                      ? "PreviewIFX.woxv"
                       : header == mmioFOURCC('S', 'A', 'F', 'X') ? "PreviewAFX.hdp"
                                                                  : "";
    ProjektInfo* preview = nullptr;
    if (image)
        if (PlayListEntry* o = GetSelectedVisualObject(GetCurrentArrangement());
            o && o->ple_PI && !IsVideoWaveProjekt(o->ple_PI)) {
            const CString media = CombinePathString(o->ple_PI->pi_DirName, o->ple_PI->pi_FileName);
            preview = LoadProjektFile(media, PLM_OBJECT_SOURCE, w.project, 0, 0, -1, 120.0f, nullptr);
        }
    char path[MAX_PATH] = {};
    for (int attempt = 0; !preview && *name && attempt < 2; ++attempt) {
        GetProgramFolderPath(path, "Default", name, false);
        CProjectFileName candidate(path);
        if (attempt == 1 &&
            !JoinPathParts(path, candidate.GetDrive(), candidate.GetDirectory(), candidate.GetName(), ".WAV"))
            break;
        if (path[0])
            preview = LoadProjektFile(path, PLM_OBJECT_SOURCE, w.project, 0, 0, -1, 120.0f, nullptr);
    }
    if (!preview) {
        TraceLog("LoadRiffProjectFromFile: cant load audio effect preview file %s\n", name);
        return;
    }
    preview->pi_PhysIndex = 0;
    preview->pi_Flags |= PI_FLAG_KEEP_ON_DISK; // marks the preview medium
    w.physList = {preview};
}

// The media list: every "file" record (min(size, 2296) bytes, names completed, handled mark
// cleared), then each listed project reopened; the objects read later find them by index.
bool ReadPhysList(TFormWalk& w, const MMCKINFO& list) {
    std::vector<CFileRecord> entries;
    const bool ok = ForEachSubChunk(w.file, list, w.path, w.report, [&](const MMCKINFO& ck) {
        if (ck.ckid != CKID_file)
            return true;
        if (entries.size() >= FILE_PHYSICAL_PROJECT_MAX) {
            ReportBrokenFile(w.path, MMIOERR_INVALIDFILE, w.report);
            return false;
        }
        CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
        if (!ReadChunkRecord(w.file, ck, r, w.path, w.report))
            return false;
        FixFileEntryNames(r);
        r.Put(fpp::Handled, 0);
        entries.push_back(std::move(r));
        return true;
    });
    if (!ok)
        return false;
    if (w.effectFile) {
        LoadEffectPreviewMedium(w);
        return true;
    }
    const int32_t count = static_cast<int32_t>(entries.size());
    std::vector<ProjektInfo*> loaded(entries.size(), nullptr);
    if (count)
        LoadPhysicalProjects(w.project, entries.data(), w.path, count, w.openFlags, w.loadCounter,
                             loaded.data());
    w.physList = std::move(loaded);
    return true;
}

bool ReadMidiList(TFormWalk& w, const MMCKINFO& ck) {
    return ForEachSubChunk(w.file, ck, w.path, w.report, [&](const MMCKINFO& sub) {
        return sub.ckid != CKID_mprj || ReadMidiChunks(w.project, w.file, &sub, w.path) != 0;
    });
}

bool DispatchChunk(TFormWalk& w, const MMCKINFO& ck) {
    const FOURCC id = ck.ckid;
    if (id == FOURCC_LIST && !w.project)
        return false; // a list before any header: not a project we can read
    switch (id) {
    case CKID_SVIP:
    case CKID_SHDP:
    case CKID_SRAP:
    case CKID_SOBJ:
    case CKID_SCFX:
    case CKID_STFX:
    case CKID_S3FX:
    case CKID_SIFX:
    case CKID_SAFX:
        if (!ReadHeaderChunk(w, ck))
            return false;
        w.engineChunks = id == CKID_SHDP && HaveWaveChunkHooks();
        return true;
    case CKID_PROI:
        return !w.project || ReadProiChunk(w, ck);
    case CKID_SCOI:
        w.placement = CFileRecord(20);
        if (!ReadChunkRecord(w.file, ck, w.placement, w.path, w.report))
            return false;
        w.pasted = true;
        return true;
    default:
        break;
    }
    if (!w.project)
        return true; // every other chunk needs the project
    switch (id) {
    case FOURCC_LIST:
        switch (ck.fccType) {
        case CKID_brcs:
            return ReadRangeList(w.project, w.path, w.file, &ck) != 0;
        case CKID_crss:
            return ReadMarkerList(w.project, w.path, w.file, &ck, w.formatBlock) != 0;
        case CKID_trks:
            return ReadTrackList(w, ck);
        case CKID_phol: {
            const ObjectFileContext context = ObjectContext(w);
            return ReadPlaceholderList(w.path, w.file, &ck, w.project, &context, w.idMap) != 0;
        }
        case CKID_objs:
            return ReadTopLevelObject(w, ck);
        case CKID_phys:
            return ReadPhysList(w, ck);
        case CKID_AUFX:
            return ReadMasterChainSet(w, ck);
        case CKID_INFO:
            // The engine reads the texts after the walk; without it they are kept as they came.
            return w.engineChunks || KeepUnknown(w, ck);
        default:
            return KeepUnknown(w, ck);
        }
    case CKID_ofnm:
    case CKID_mpri:
    case CKID_atcr:
    case CKID_baup:
    case CKID_tvcr:
    case CKID_bkmk:
    case CKID_teq1:
    case CKID_teq2:
    case CKID_teq3:
    case CKID_teq4:
    case CKID_teq5:
    case CKID_tpq1:
    case CKID_tpq2:
    case CKID_tpq3:
    case CKID_tpq4:
    case CKID_tpq5:
    case CKID_comp:
    case CKID_mdrx:
    case CKID_q1dx:
    case CKID_q2dx:
        return ReadSettingsCompanion(w, ck);
    case CKID_mixr: {
        std::vector<uint8_t> payload;
        if (!ReadPayload(w, ck, payload))
            return false;
        return ReadMixerChunk(w.project, payload.data(), static_cast<uint32_t>(payload.size())) ||
               KeepUnknownPayload(w, ck, payload);
    }
    case CKID_mpli:
        if (w.project->pi_Type != PI_TYPE_ARRANGEMENT)
            return true;
        return ReadMidiList(w, ck);
    case CKID_HOVN:
        if (!(w.project->pi_Flags & 0x2000000u))
            return true;
        if (!ReadRawText(w, ck, w.project->pi_ParentVideoFilePath, MAX_PATH)) {
            w.project->pi_Flags &= ~0x2000000u;
            return false;
        }
        return true;
    case CKID_data:
        return w.project->pi_Type != PI_TYPE_WAVE || ReadSampleData(w);
    case CKID_tmpd:
        // Read at the record's size; a short read leaves the description as it was.
        ReadPictureDescription(w.path, w.file, ck, &w.project->pi_Picture);
        KeepProjectRecordsFreed();
        return true;
    case CKID_tmbi:
        w.haveThumbnailHeader = ReadThumbnailHeader(w.path, w.file, ck, &w.thumbnailHeader);
        return true;
    case CKID_tmbd:
        // A picture that cannot be read is simply missing.
        if (w.haveThumbnailHeader)
            ReadThumbnailData(w.path, w.file, ck, &w.thumbnailHeader, &w.project->pi_Picture);
        w.haveThumbnailHeader = false;
        KeepProjectRecordsFreed();
        return true;
    case CKID_ruvi:
        if (!w.engineChunks)
            return KeepUnknown(w, ck);
        w.sawBeatInfo = true;
        return true;
    case CKID_mp3t: {
        // The MP3 frame table goes to the readers, which take it while it fits the file; without
        // them it is kept as it came.
        std::vector<uint8_t> payload;
        if (!ReadPayload(w, ck, payload))
            return false;
        if (TakeMp3FrameTablePayload(w.project, payload.data(), static_cast<uint32_t>(payload.size())) == -1)
            KeepChunk(w.project, KeptChunkKey{id, 0}, payload.data(), static_cast<uint32_t>(payload.size()));
        return true;
    }
    case CKID_MAFX:
    case CKID_dspm:
        return KeepOpaque(w, ck, id);
    default:
        return KeepUnknown(w, ck);
    }
}

} // namespace

ProjektInfo* LoadRiffProjectfromFileBase(const char* path, HMMIO file, const MMCKINFO* parent, int windowFlag,
                                         ProjektInfo* parentArrangement, int32_t channel, int32_t position,
                                         int report, uint32_t openFlags, int32_t* loadCounter) {
    if (!file || !parent)
        return nullptr;
    UseProjectFileBuffer(file, win32::MmioFileSize(file));
    // No numbering batch: a new object's number is checked against the numbers the model keeps,
    // where a batch would first collect the numbers of every object of every open arrangement.
    PlaceholderIdMap placeholders; // objects of one file naming one stored id share it
    TFormWalk w;
    w.idMap = &placeholders;
    w.path = path;
    w.file = file;
    w.report = report;
    w.openFlags = openFlags;
    w.windowFlag = windowFlag;
    w.channel = channel;
    w.position = position;
    w.parentArrangement = parentArrangement;
    w.loadCounter = loadCounter;
    if (path && *path)
        SplitPathFolderFile(path, w.folder, w.name);

    const bool ok = ForEachSubChunk(file, *parent, path, report,
                                    [&](const MMCKINFO& ck) { return DispatchChunk(w, ck); });
    if (!ok || !w.project) {
        DropHalfReadProject(w);
        return nullptr;
    }
    // The texts, the beat info and the DSP markers of a hard-disk wave project, through the audio
    // engine's chunk reader (its own form only: the reader enters the form from the file's start).
    // The "dspm" bytes stay kept as well, so that an unchanged list is written back as it came.
    if (w.engineChunks && parent->ckid == FOURCC_RIFF) {
        const uint32_t parts =
            WAVE_CHUNK_INFO | WAVE_CHUNK_DSP_MARKERS | (w.sawBeatInfo ? WAVE_CHUNK_BEAT_INFO : 0u);
        ReadWaveChunkParts(w.project, file, path, parts);
    }
    if (w.project->pi_Type == PI_TYPE_ARRANGEMENT)
        w.project->pi_StateFlags &= ~PI_STATE_BEING_LOADED;
    return w.project;
}

ProjektInfo* LoadRiffProjectFromFile(const char* path, HMMIO file, int windowFlag, ProjektInfo* parent,
                                     int32_t channel, int32_t position, int report, uint32_t openFlags) {
    if (!path || !file)
        return nullptr;
    if (win32::MmioSeek64(file, 0, SEEK_SET) != 0) {
        ReportMioError(MMIOERR_CANNOTSEEK);
        return nullptr;
    }
    MMCKINFO form = {};
    form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
    const MMRESULT r = mmioDescend(file, &form, nullptr, MMIO_FINDRIFF);
    if (r != MMSYSERR_NOERROR) {
        ReportBrokenFile(path, r, report);
        return nullptr;
    }
    ProjektInfo* project = LoadRiffProjectfromFileBase(path, file, &form, windowFlag, parent, channel,
                                                       position, report, openFlags, nullptr);
    const MMRESULT a = mmioAscend(file, &form, 0);
    if (a != MMSYSERR_NOERROR && project) {
        ReportMioError(a);
        if (project->pi_View)
            CloseProjekt(project);
        else
            DeleteProjekt(project);
        return nullptr;
    }
    return project;
}

bool FindFormChunk(const uint8_t* data, size_t size, uint32_t id, TFormChunk* out) {
    bool found = false;
    ForEachFormChunk(data, size, [&](const TFormChunk& c) {
        if (c.id != id)
            return true;
        *out = c;
        found = true;
        return false;
    });
    return found;
}

bool ProjectFormContents(const uint8_t* bytes, size_t size, const uint8_t** data, size_t* contentSize) {
    if (!bytes || size < 12 || FormLe32(bytes) != FOURCC_RIFF || FormLe32(bytes + 8) != mmioFOURCC('K', 'V', 'O', 'R'))
        return false;
    const size_t declared = FormLe32(bytes + 4);
    *data = bytes + 12;
    *contentSize = std::min(declared < 4 ? 0 : declared - 4, size - 12);
    return true;
}

bool ProjectFormHasChunk(HMMIO file, const char* path, FOURCC id) {
    uint8_t head[12];
    if (!file || CoreFileSeek(file, 0, 1) != 0 || CoreFileRead(file, head, 12, path, 0) != 12 ||
        FormLe32(head) != FOURCC_RIFF || FormLe32(head + 8) != mmioFOURCC('K', 'V', 'O', 'R'))
        return false;
    const int64_t end = int64_t(FormLe32(head + 4)) + 8;
    int64_t at = 12;
    for (int i = 0; i < 64 && at + 8 <= end; ++i) {
        uint8_t ck[8];
        if (CoreFileSeek(file, static_cast<int32_t>(at), 1) != at || CoreFileRead(file, ck, 8, path, 0) != 8)
            return false;
        if (FormLe32(ck) == id)
            return true;
        const uint32_t size = FormLe32(ck + 4);
        at += 8 + int64_t(size) + (size & 1u);
        if (at > INT32_MAX)
            return false;
    }
    return false;
}
