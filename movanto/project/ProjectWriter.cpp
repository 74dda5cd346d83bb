/*
 * Writes a project to disk so that the target changes only after the new content is complete.
 * SaveProjektFile chooses a writer by project type and runs it against the temporary file of a
 * CProjectSaveFile, whose Commit puts that file in place and whose Abort drops it. An arrangement
 * goes through SaveVIPInFile, which emits its chunks in a set order inside one RIFF form using the
 * small chunk routines at the top. SaveArrangementWithMedia first saves the media the arrangement
 * refers to and then the arrangement itself. The rest supplies version and time stamps.
 */
#include "project/ProjectWriter.h"
#include "project/MixerChunk.h"

#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ModelMessages.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "project/KeptChunks.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectLookup.h"
#include "project/ProjectTrackChunks.h"
#include "project/SaveLinks.h"
#include "project/WaveProjectFiles.h"
#include "RuViCore/CoreFile.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// ---- Chunk routines -------------------------------------------------------------------------

static int MioResult(MMRESULT result) {
    return result == MMSYSERR_NOERROR ? 1 : ReportMioError(result);
}

// The size given here may be an estimate, because mmioAscend in CloseChunk compares it with what
// was written and corrects the header. The caller must keep the MMCKINFO unchanged until then,
// since it holds the data offset.
int OpenChunk(HMMIO file, MMCKINFO* chunk, FOURCC id, DWORD expectedSize) {
    std::memset(chunk, 0, sizeof(*chunk));
    chunk->ckid = id;
    chunk->cksize = expectedSize;
    return MioResult(mmioCreateChunk(file, chunk, 0));
}

// mmioCreateChunk fills in the id "LIST" itself, so only the list type is set. The size stays 0
// until CloseChunk patches it.
int OpenListChunk(HMMIO file, MMCKINFO* chunk, FOURCC listType) {
    std::memset(chunk, 0, sizeof(*chunk));
    chunk->fccType = listType;
    return MioResult(mmioCreateChunk(file, chunk, MMIO_CREATELIST));
}

int OpenRiffForm(HMMIO file, MMCKINFO* chunk, FOURCC formType) {
    std::memset(chunk, 0, sizeof(*chunk));
    chunk->fccType = formType;
    return MioResult(mmioCreateChunk(file, chunk, MMIO_CREATERIFF));
}

// Ascending pads an odd chunk, patches a wrong size and leaves the position at the chunk's end.
// Nested chunks have to be closed from the inside out.
int CloseChunk(HMMIO file, MMCKINFO* chunk) {
    return MioResult(mmioAscend(file, chunk, 0));
}

// A count of 0 succeeds before data is looked at, so data may then be null. A short write counts
// as failure.
int WriteChunkData(HMMIO file, const void* data, int32_t count, const char* fileName) {
    if (count == 0)
        return 1;
    return CoreFileWrite(file, data, count, fileName, 1) == count ? 1 : 0;
}

int WriteWholeChunk(HMMIO file, FOURCC id, const void* data, int32_t count, const char* fileName) {
    // A small chunk (every record of an object) goes out as one write of its header, payload and
    // pad byte: the same bytes the open, write and close steps give, without their seeks.
    unsigned char bytes[1024];
    // The 9 covers the 8 header bytes and one possible pad byte: a count of 1015 just fits into
    // 1024, while 1016 takes the slower path below.
    if (count >= 0 && static_cast<size_t>(count) + 9 <= sizeof bytes && (data || count == 0)) {
        const int64_t at = win32::MmioSeek64(file, 0, SEEK_CUR);
        if (at < 0)
            return ReportMioError(MMIOERR_CANNOTSEEK);
        if (at + 8 + count > 0xFFFFFFFFll)
            return ReportMioError(MMIOERR_CANNOTWRITE); // a RIFF offset has 32 bits
        const uint32_t size = static_cast<uint32_t>(count);
        // RIFF ids and sizes are stored low byte first; a size of 300 (0x12C) becomes 2C 01 00 00.
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<unsigned char>(id >> (8 * i));
            bytes[4 + i] = static_cast<unsigned char>(size >> (8 * i));
        }
        if (count)
            std::memcpy(bytes + 8, data, size);
        // The pad byte is written but not counted in the size field: 5 data bytes give a size of 5
        // and a total of 8 + 5 + 1 = 14.
        const int32_t total = 8 + count + (count & 1);
        if (count & 1)
            bytes[8 + count] = 0;
        return CoreFileWrite(file, bytes, total, fileName, 1) == total ? 1 : 0;
    }
    // A failure from here on can leave the chunk open with an unpatched size, so the caller has to
    // give up the whole file after a 0.
    MMCKINFO chunk;
    if (!OpenChunk(file, &chunk, id, static_cast<DWORD>(count)))
        return 0;
    if (!WriteChunkData(file, data, count, fileName))
        return 0;
    return CloseChunk(file, &chunk);
}

// A null or empty text writes no chunk and still succeeds, so a reader sees an absent chunk rather
// than an empty one. The terminator is stored too: "abc" takes 4 bytes.
int WriteStringChunk(HMMIO file, FOURCC id, const char* text, const char* fileName) {
    if (!text || !*text)
        return 1;
    return WriteWholeChunk(file, id, text, static_cast<int32_t>(std::strlen(text) + 1), fileName);
}

// The wanted size is held between the mmio default and kProjectFileBlock, and a buffer already
// that large is kept. The result of mmioSetBuffer is ignored because the buffer size affects
// speed, not content.
void UseProjectFileBuffer(HMMIO file, int64_t size) {
    if (!file)
        return;
    const LONG want = static_cast<LONG>(std::clamp<int64_t>(size, MMIO_DEFAULTBUFFER, kProjectFileBlock));
    MMIOINFO info = {};
    if (mmioGetInfo(file, &info, 0) == MMSYSERR_NOERROR && info.pchBuffer && info.cchBuffer >= want)
        return;
    mmioSetBuffer(file, nullptr, want, 0);
}

// ---- Safe save ------------------------------------------------------------------------------

CProjectSaveFile::CProjectSaveFile(const char* targetPath)
    : m_TargetPath(targetPath ? targetPath : ""), m_Replacement(m_TargetPath) {}

// A save that goes out of scope without Commit is dropped here, which is what lets callers simply
// return on an error.
CProjectSaveFile::~CProjectSaveFile() {
    Abort();
}

// Starting with Abort lets the object be opened again, discarding any unfinished attempt. The
// handle returned belongs to this object and refers to TempPath(), not to the target.
HMMIO CProjectSaveFile::Open() {
    Abort();
    if (!m_Replacement.Open())
        return nullptr;
    // Buffered: a project is written as thousands of small fields.
    m_File = CoreFileOpen(TempPath(), MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF, 0);
    if (!m_File)
        m_Replacement.Abandon();
    else
        UseProjectFileBuffer(m_File, kProjectFileBlock);
    return m_File;
}

// With no handle left this still succeeds while the replacement is open, so a caller may close
// early, let another writer fill the temporary path and call Commit afterwards. The handle is
// cleared even when closing fails, which prevents a second close.
int CProjectSaveFile::CloseFile() {
    if (!m_File)
        return m_Replacement.IsOpen() ? 1 : 0;
    MMRESULT closed = CoreFileClose(m_File);
    m_File = nullptr;
    return closed == MMSYSERR_NOERROR ? 1 : 0;
}

// Closing comes first because buffered data may reach the disk only then. If that fails, the new
// content is incomplete and must not replace the target.
int CProjectSaveFile::Commit() {
    if (!m_Replacement.IsOpen())
        return 0;
    if (!CloseFile()) {
        m_Replacement.Abandon();
        return 0;
    }
    return m_Replacement.Commit() ? 1 : 0;
}

void CProjectSaveFile::Abort() {
    if (m_File) {
        CoreFileClose(m_File);
        m_File = nullptr;
    }
    m_Replacement.Abandon();
}

// ---- Saving ---------------------------------------------------------------------------------

static void ShowPathMessage(UINT id, const char* path) {
    // The resource text serves as the format and must expect the path as its single %s. Text
    // beyond 1023 characters is cut off.
    char text[1024];
    std::snprintf(text, sizeof(text), LoadResString(id), path);
    RequesterMessage(text);
}

static int WriteWaveProjectFile(ProjektInfo* project, const char* fileName, HMMIO file, int force) {
    if (project->pi_SampleFlags & PI_SAMPLE_HARDDISK) {
        WriteAllPagesForProjekt(project); // dirty sample pages reach the media file first
        return WriteHdpFile(project, fileName, file, force);
    }
    return WriteRapFile(project, fileName, file);
}

// Returns 1 both for a written file and for cases that need no writing. If a writer succeeds but
// leaves the file empty, the temporary file is dropped and the result stays 1, so the project is
// still marked as being on disc.
int SaveProjektFile(ProjektInfo* project, const char* fileName, int force, uint32_t flags) {
    if (!project || !fileName || !*fileName)
        return 0;
    // This path counts as saved without anything being written, and the project is not marked as
    // being on disc.
    if (HasExtension(fileName, ".PRV"))
        return 1;
    const bool onCdRom = IsCdRomPath(fileName);
    if ((project->pi_Flags & PI_FLAG_FORCE_SAVE) && !onCdRom)
        force = 1;
    // This test precedes the CD-ROM refusal, so an unchanged hard-disk project on a CD counts as
    // saved instead of failing. That is also why the force flag above is not honoured for a CD
    // path.
    if (!force && (project->pi_SampleFlags & PI_SAMPLE_HARDDISK) &&
        (project->pi_Flags & PI_FLAG_HEADER_UNCHANGED))
        return 1;
    if (onCdRom) {
        ShowPathMessage(IDS_PATH_IS_CDROM, fileName);
        return 0;
    }

    // Stays 0 when the file cannot be opened or the project type has no writer here, and both
    // cases end in the failure message below.
    int result = 0;
    if (project->pi_Type == PI_TYPE_WAVE && (project->pi_SampleFlags & PI_SAMPLE_MIDI)) {
        // The MIDI file writer opens its own file; it writes beside the target as well.
        if (project->pi_BPM == 0.0)
            project->pi_BPM = 120.0;
        CProjectSaveFile save(fileName);
        // CloseFile releases the temporary file so that the MIDI writer can open it by path, while
        // the replacement stays pending for Commit.
        if (save.Open() && save.CloseFile())
            result = WriteStandardMidiFile(project, save.TempPath(), project->pi_BPM) && save.Commit();
    } else {
        CProjectSaveFile save(fileName);
        HMMIO file = save.Open();
        if (file) {
            if (project->pi_Type == PI_TYPE_ARRANGEMENT) {
                result = WriteArrangementFile(project, fileName, file, flags);
            } else if (project->pi_Type == PI_TYPE_WAVE) {
                result = WriteWaveProjectFile(project, fileName, file, force);
            }
            // A writer that found nothing to write leaves the old file alone.
            if (result && win32::MmioFileSize(file) == 0)
                save.Abort();
            else
                result = result ? save.Commit() : 0;
        }
    }
    if (!result) {
        ShowPathMessage(IDS_SAVE_FAILED_KEPT_OLD, fileName);
        return 0;
    }
    SetVIPHasDiscProject(project);
    return 1;
}

// The form is closed last, which patches its size over everything written inside. On failure it
// stays open, and SaveProjektFile discards the temporary file.
int WriteArrangementFile(ProjektInfo* arrangement, const char* fileName, HMMIO file, uint32_t flags) {
    MMCKINFO form;
    if (!OpenRiffForm(file, &form, CKID_KVOR))
        return 0;
    if (!SaveVIPInFile(arrangement, fileName, file, flags, nullptr))
        return 0;
    return CloseChunk(file, &form);
}

// Numbers follow the list order from 1, so three projects get 1, 2 and 3. They are assigned afresh
// at each save and change when the list order does.
void NumberMidiProjekts(ProjektInfo* arrangement) {
    // The number the MIDI header stores first and objects refer to.
    int32_t n = 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(arrangement->pi_MidiProjects); p;
         p = CountedListNext(p))
        p->pi_MidiNumber = ++n;
}

int SaveVIPInFile(ProjektInfo* arrangement, const char* fileName, HMMIO file, uint32_t flags,
                  int32_t* physCounter) {
    if (!arrangement || !fileName || !file)
        return 0;
    if (!WriteSvipChunk(arrangement, fileName, file))
        return 0;
    // Has to run before the MIDI project list and the track list are written, as both use these
    // numbers.
    NumberMidiProjekts(arrangement);
    if (!(flags & SAVE_FLAG_STRUCTURE_ONLY) &&
        !WritePhysList(arrangement, fileName, file, flags, physCounter))
        return 0;
    // The chain stops at the first part that fails, and the order of the calls is the order of the
    // chunks in the file.
    if (!WriteMidiProjectList(arrangement, fileName, file, 0) ||
        !WriteTrackList(arrangement, fileName, file, flags) || !WriteRangeList(arrangement, fileName, file) ||
        !WriteMarkerList(arrangement, fileName, file) || !WritePlaceholderList(arrangement, fileName, file) ||
        !WriteProjectInfoChunks(arrangement, file, fileName) ||
        !WriteTrackProcessingChunks(arrangement, file, fileName) ||
        !WriteMixerChunk(arrangement, file, fileName))
        return 0;
    // A chain that cannot be written fails the save: the old file stays, and the user hears of it
    // from the save.
    if (!WriteMasterEffectChain(arrangement, fileName, file)) {
        TraceLog("SaveVIPInFile: error while writing audio fx chunk\n");
        return 0;
    }
    // Chunks of later versions that were read with the file: written back whole, unchanged.
    if (const std::vector<uint8_t>* unknown =
            FindKeptChunk(arrangement, KeptChunkKey{KEPT_UNKNOWN_CHUNKS, 0}))
        if (!unknown->empty() &&
            !WriteChunkData(file, unknown->data(), static_cast<int32_t>(unknown->size()), fileName))
            return 0;
    return 1;
}

// Stops at the first object whose source is not on disc, names that source to the user and returns
// 0. Objects without a source pass, and so does a track without objects.
int CheckTrackSourcesSaved(SampleInfo* track) {
    if (!track)
        return 0;
    for (PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
         o = CountedListNext(o)) {
        const ProjektInfo* source = o->ple_PI;
        if (!source)
            continue;
        // Both flags are required: a MIDI source that is not a sub-project still has to exist on
        // disc.
        if ((source->pi_SampleFlags & PI_SAMPLE_MIDI) && (source->pi_Flags2 & PI2_MIDI_SUBPROJECT))
            continue;
        if (VIPHasDiscProject(source))
            continue;
        ShowPathMessage(IDS_CANNOT_SAVE_FILE, source->pi_FileName);
        return 0;
    }
    return 1;
}

// Media come before the arrangement, so the file never names a sound whose save failed. A failure
// halfway leaves the media already written as they are.
int SaveArrangementWithMedia(ProjektInfo* arrangement, uint32_t flags) {
    if (!arrangement)
        return 0;
    char path[MAX_PATH];
    CombinePath(path, arrangement->pi_DirName, arrangement->pi_FileName);
    if (IsCdRomPath(path)) {
        ShowPathMessage(IDS_PATH_IS_CDROM, path);
        return 0;
    }
    if (arrangement->pi_Type != PI_TYPE_ARRANGEMENT) {
        ShowMessageByID(IDS_ONLY_WITH_REAL_PROJECT, MB_OK);
        return 0;
    }
    // A structure-only save writes no media, but the check of the track sources further down still
    // applies to it.
    if (!(flags & SAVE_FLAG_STRUCTURE_ONLY) && SampleBase) {
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
             p = CountedListNext(p)) {
            if (!IsProjectReferencedByVIP(arrangement, p) || p->pi_ChangeCount == 0 ||
                !(p->pi_SampleFlags & 1u))
                continue;
            if (!SaveProjektAsWaveFile(p))
                return 0;
            SetVIPHasDiscProject(p);
        }
        // A hard-disk project the program made and never wrote (a processed copy of a sound): its
        // pages and its header go to its own file, which the movie then names.
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
             p = CountedListNext(p)) {
            // Runs after the first loop, so projects marked as being on disc there are passed over
            // here.
            if (!(p->pi_SampleFlags & PI_SAMPLE_HARDDISK) || (p->pi_SampleFlags & PI_SAMPLE_MIDI) ||
                VIPHasDiscProject(p) || !IsProjectReferencedByVIP(arrangement, p))
                continue;
            char own[MAX_PATH];
            CombinePath(own, p->pi_DirName, p->pi_FileName);
            if (!SaveProjektFile(p, own, 1, 0))
                return 0;
            // SaveProjektFile can succeed early without setting the mark, so it is set here in
            // either case.
            SetVIPHasDiscProject(p);
        }
    }
    for (SampleInfo* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t;
         t = CountedListNext(t))
        if (!CheckTrackSourcesSaved(t))
            return 0;
    return SaveProjektFile(arrangement, path, 0, flags);
}

// ---- Stamps ---------------------------------------------------------------------------------

int32_t BuildDateStampFromText(const char* dateText) {
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (!dateText || std::strlen(dateText) < 3)
        return 0;
    char month[4] = {dateText[0], dateText[1], dateText[2], 0};
    const char* at = std::strstr(months, month);
    // A match must begin on a multiple of 3; "anF" is found at offset 1, across two months, and is
    // refused.
    if (!at || (at - months) % 3)
        return 0;
    int day = 0, year = 0;
    if (std::sscanf(dateText + 3, "%d %d", &day, &year) != 2)
        return 0;
    return year * 10000 + static_cast<int32_t>((at - months) / 3 + 1) * 100 + day;
}

// __DATE__ is fixed when this source file is compiled, so the stamp does not move when only other
// files are rebuilt.
int32_t GetBuildDateStamp() {
    return BuildDateStampFromText(__DATE__);
}

int GetFileFixedVersionInfo(const char* fileName, uint8_t* buffer52) {
    if (!fileName || !buffer52)
        return 0;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(fileName, &handle);
    if (!size)
        return 0;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoA(fileName, handle, size, block.data()))
        return 0;
    void* info = nullptr;
    UINT length = 0;
    // The root block "\" is the VS_FIXEDFILEINFO record. The pointer returned leads into block, so
    // the bytes are copied out before block is freed.
    if (!VerQueryValueA(block.data(), "\\", &info, &length) || !info || !length)
        return 0;
    // A shorter record fills only the front of the buffer and leaves the rest untouched, so the
    // caller should clear the buffer beforehand.
    std::memcpy(buffer52, info, length < 52 ? length : 52);
    return 1;
}

int GetProgramVersionInfo(uint8_t* buffer52) {
    // The running program's record stays what it was at start even if its file is replaced: read
    // once, not at every header written or read.
    struct Record {
        uint8_t bytes[52] = {};
        int filled = 0;
        Record() {
            char path[MAX_PATH];
            if (GetModuleFileNameA(nullptr, path, MAX_PATH))
                filled = GetFileFixedVersionInfo(path, bytes);
        }
    };
    // Built on the first call, and a failed read is remembered as well: later calls then keep
    // returning 0 and leave the caller's buffer alone.
    static const Record record;
    if (record.filled && buffer52)
        std::memcpy(buffer52, record.bytes, sizeof record.bytes);
    return buffer52 ? record.filled : 0;
}

// Replacement clock for GetProjectWriteTime; null means the system time.
static int32_t (*g_WriteTimeSource)() = nullptr;

int32_t GetProjectWriteTime() {
    return g_WriteTimeSource ? g_WriteTimeSource() : static_cast<int32_t>(std::time(nullptr));
}

// Passing null restores the system clock. The function given must stay callable for as long as it
// is set.
void SetProjectWriteTimeSource(int32_t (*source)()) {
    NoteServiceSeam("SetProjectWriteTimeSource", source != nullptr);
    g_WriteTimeSource = source;
}
