/*
 * Picks a reader by a file's extension and serves compressed samples through a table of open, read
 * and close functions. Beside this it keeps a map of MP3 frame tables by path, shared under one
 * lock, so that a file scanned once need not be scanned again. A table enters the map from a
 * project's chunk or from a reader's own scan, and leaves it towards the next reader or the chunk
 * being saved. Each lookup compares the file's size and write time with those of the entry.
 * RegisterAudioReaderSelection has to run before samples are opened or chunks handled this way.
 */
#include "DspNew/AudioFileKinds.h"

#include "Formate/import/AudioReader.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/audr_mp3.h"
#include "audio/samples/SampleFileIO.h"
#include "core/Logger.h"
#include "model/WaveChunkHooks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace audiokinds {

namespace {

struct KindRow {
    int32_t kind;
    const char* name;
    const char* extension;
};
// The numbers have gaps (5 and 7), so a row is found by its kind and not by its index. Kinds 2, 3,
// 4 and 8 have a name here but no reader in CreateAudioReaderForFile.
constexpr KindRow kKinds[] = {{0, "Wave Audio", ".WAV"}, {1, "MP3", ".MP3"},
                              {2, "MPEG Audio", ".MPG"}, {3, "Windows Media", ".WMA"},
                              {4, "Real Audio", ".RA"},  {6, "Ogg Vorbis", ".OGG"},
                              {8, "AIFF Audio", ".AIF"}};

const KindRow* RowOf(int32_t kind) {
    for (const KindRow& r : kKinds)
        if (r.kind == kind)
            return &r;
    return nullptr;
}

// A dot counts only after the last slash: "/a.b/file" has no extension. The result points into the
// path itself, or to a constant empty string that must not be written to.
const char* ExtensionOf(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : "";
}

// Put together byte by byte, so neither the alignment of p nor the byte order of the machine
// matters: 10 27 00 00 (hex) reads as 10000.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// The vector must already hold at + 4 bytes; nothing is appended.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// The MP3 frame tables known by file: taken from a loaded project's "mp3t" or published by a
// reader's scan, handed to the next reader of the file and saved with its project. Opening and
// saving are file work, never on the processing path.
std::mutex g_tablesLock;
// Made on first use. The callers hold g_tablesLock for as long as they use the map. The key is the
// path as spelled, so two spellings of one file have two entries.
std::map<std::string, Mp3FrameTable>& Tables() {
    static std::map<std::string, Mp3FrameTable> tables;
    return tables;
}

// The size and last-write time (FILETIME units) of the file; false when it cannot be read.
bool FileStamp(const char* path, uint32_t* size, uint64_t* writeTime) {
    struct stat st {};
    // The chunk keeps the size in 32 bits, so a larger file gets no stamp and thereby no table.
    // The time is moved from 1970 to the FILETIME start of 1601 and counted in steps of 100 ns: 1
    // s and 500 ns becomes 116444736010000005.
    if (!path || stat(path, &st) != 0 || st.st_size < 0 || st.st_size > 0xFFFFFFFFll)
        return false;
    *size = static_cast<uint32_t>(st.st_size);
    *writeTime = (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                 static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
    return true;
}

// The file name of the project's first sample, or null when a link on the way is missing or the
// name is empty. The text still belongs to the sample's record and is not a copy.
const char* MediaPathOf(const ProjektInfo* project) {
    const SampleInfo* s = project ? CountedListFirst<SampleInfo>(project->pi_SampleInfoList) : nullptr;
    return s && s->si_Extension && s->si_Extension->fsi_Name[0] ? s->si_Extension->fsi_Name : nullptr;
}

bool IsMp3Path(const char* path) {
    return path && strncasecmp(ExtensionOf(path), ".MP3", 4) == 0;
}

// The known table of the file while the file is as it was when the table was made.
bool KnownTableOf(const char* path, Mp3FrameTable* out) {
    uint32_t size = 0;
    uint64_t time = 0;
    // The file is asked before the lock is taken, so a slow disk does not hold up other threads at
    // the map.
    if (!path || !FileStamp(path, &size, &time))
        return false;
    std::lock_guard<std::mutex> hold(g_tablesLock);
    auto it = Tables().find(path);
    if (it == Tables().end())
        return false;
    // Both have to match exactly. TakeMp3FrameTable relies on this when it replaces the stored
    // time.
    if (it->second.fileSize != size || it->second.writeTime != time) {
        TraceLog("%s: the MP3 file changed; its frame table is made again\n", path);
        Tables().erase(it);
        return false;
    }
    *out = it->second;
    // The caller gets a copy, which stays valid when another thread replaces or erases the entry
    // after the lock is released.
    return true;
}

void RememberTable(const char* path, const void* offsets, int32_t bytes) {
    uint32_t size = 0;
    uint64_t time = 0;
    if (!path || !offsets || bytes < 4 || !FileStamp(path, &size, &time))
        return;
    Mp3FrameTable t;
    // The number of 4-byte entries: 4000 bytes give 1000. Fewer than 4 bytes hold no entry and
    // were turned away above.
    t.parameter = bytes / 4;
    t.fileSize = size;
    t.writeTime = time;
    // Copied, because the bytes belong to the reader and the entry outlives it.
    t.table.assign(static_cast<const uint8_t*>(offsets), static_cast<const uint8_t*>(offsets) + bytes);
    std::lock_guard<std::mutex> hold(g_tablesLock);
    Tables()[path] = std::move(t);
}

int32_t TakeMp3FrameTable(ProjektInfo* project, const void* payload, uint32_t size) {
    const char* path = MediaPathOf(project);
    uint32_t fileSize = 0;
    uint64_t time = 0;
    Mp3FrameTable t;
    // The order matters: the path is known to be non-null before the stamp is taken, and the stamp
    // before the payload is compared with it. The parser lets a stored size of 0 pass as unknown;
    // the last test refuses it here.
    if (!IsMp3Path(path) || !FileStamp(path, &fileSize, &time) ||
        !ParseMp3FrameTableChunk(static_cast<const uint8_t*>(payload), size, fileSize, time, &t) ||
        t.fileSize != fileSize) {
        TraceLog("%s: the stored MP3 frame table does not fit the file; the file is scanned again\n",
                 path ? path : "?");
        return 0;
    }
    // The parser compares only the upper half of the time, so the stored one may differ slightly
    // from the file's. With the current time in its place the exact test in KnownTableOf succeeds.
    t.writeTime = time;
    std::lock_guard<std::mutex> hold(g_tablesLock);
    Tables()[path] = std::move(t);
    return 1;
}

uint32_t BuildMp3FrameTable(const ProjektInfo* project, void* buffer, uint32_t room) {
    Mp3FrameTable t;
    if (!KnownTableOf(MediaPathOf(project), &t))
        return 0;
    const std::vector<uint8_t> payload = BuildMp3FrameTableChunk(t);
    // The size is returned even when nothing was copied, so a call without a buffer tells the room
    // needed. A caller with a buffer must compare the result with its room.
    if (buffer && room >= payload.size())
        std::memcpy(buffer, payload.data(), payload.size());
    return static_cast<uint32_t>(payload.size());
}

// The compressed sample reader: the sample's file read through the reader its extension chooses.
struct SampleReader {
    IWOXBasicAudioReader* reader;
    int32_t frameBytes;
};

void* OpenSampleReader(SampleInfo* sample) {
    if (!sample || !sample->si_Extension)
        return nullptr;
    // A writable copy, as CreateAudioReaderForFile takes a path it may change. strncpy leaves a
    // name that fills the space without an end, hence the terminator set after it.
    char path[MAX_PATH + 8];
    std::strncpy(path, sample->si_Extension->fsi_Name, MAX_PATH);
    path[MAX_PATH] = '\0';
    int32_t kind = 0;
    // The mask allows all three readers but leaves out kLoadAsOgg, so the name is not changed.
    IWOXBasicAudioReader* r = CreateAudioReaderForFile(path, &kind, kLoadAcm | kLoadMp3 | 0x4);
    if (!r)
        return nullptr;
    WOXAudioReaderInfo info{};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    // An MP3 file's known frame table spares the reader its scan.
    Mp3FrameTable known;
    // The state only points into known, which therefore has to stay alive and unchanged while the
    // reader is opened.
    WOXAudioReaderState state{};
    const bool haveTable = kind == 1 && KnownTableOf(path, &known);
    if (haveTable) {
        state.ars_Type = ARS_TYPE_MP3_FRAME_TABLE;
        state.ars_Size = static_cast<int32_t>(known.table.size());
        state.ars_Data = known.table.data();
    }
    // The format is asked only after a successful open. A failure closes and releases the reader
    // without EndAudioRead, since no read was begun.
    if (FAILED(r->OpenAudio(path, haveTable ? &state : nullptr, 0, nullptr)) ||
        FAILED(r->GetAudioInfo(&info, 0)) || info.ari_Format.nChannels < 1 ||
        info.ari_Format.nBlockAlign < 1) {
        TraceLog("%s: no audio reader opens the file\n", path);
        r->CloseAudio();
        r->Release();
        return nullptr;
    }
    // Only a table the reader made itself is kept; one handed in is in the map already.
    if (kind == 1 && !haveTable && info.ari_State.ars_Type == ARS_TYPE_MP3_FRAME_TABLE)
        RememberTable(path, info.ari_State.ars_Data, info.ari_State.ars_Size);
    // The counterpart of EndAudioRead in ReleaseAudioReader.
    r->BeginAudioRead(0, 0);
    return new SampleReader{r, static_cast<int32_t>(info.ari_Format.nBlockAlign)};
}

// The position is in frames, the length in bytes. Any success code counts here, while
// ReadReaderFrames accepts S_OK alone.
bool ReadSampleReader(void* reader, int64_t frame, void* buffer, int32_t bytes) {
    auto* s = static_cast<SampleReader*>(reader);
    return s && s->reader && bytes >= 0 && SUCCEEDED(s->reader->GetAudioBuffer(frame, buffer, bytes, 0));
}

void CloseSampleReader(void* reader) {
    auto* s = static_cast<SampleReader*>(reader);
    if (!s)
        return;
    ReleaseAudioReader(s->reader);
    delete s;
}

// Registered by its address, so it has to last as long as the program.
const CompressedSampleReaderOps kSampleReader = {OpenSampleReader, ReadSampleReader, CloseSampleReader};

} // namespace

const char* GetAudioKindName(int32_t kind) {
    const KindRow* r = RowOf(kind);
    return r ? r->name : "Wave";
}

const char* GetAudioKindExtension(int32_t kind) {
    const KindRow* r = RowOf(kind);
    return r ? r->extension : ".WAV";
}

IWOXBasicAudioReader* CreateAudioReaderForFile(char* path, int32_t* kind, uint32_t mode) {
    // Kind 0 also stands for WAVE, so only the returned pointer tells whether a reader was made.
    if (kind)
        *kind = 0;
    if (!path || !path[0])
        return nullptr;
    // "a.mp3" becomes "a.OGG" in the caller's buffer. A name without an extension gets one only
    // where it fits; otherwise it stays as it is and no reader is found.
    if (mode & kLoadAsOgg) {
        char* dot = const_cast<char*>(ExtensionOf(path));
        if (*dot)
            std::strcpy(dot, ".OGG");
        else if (std::strlen(path) + 4 < MAX_PATH)
            std::strcat(path, ".OGG");
    }
    // Looked up after the renaming, so that the Ogg branch sees the new extension.
    const char* ext = ExtensionOf(path);
    IWOXBasicAudioReader* r = nullptr;
    int32_t k = 0;
    if (strncasecmp(ext, ".OGG", 4) == 0 && (mode & kLoadAny)) {
        r = CreateOGGReader();
        k = 6;
    } else if (strncasecmp(ext, ".WAV", 4) == 0 && (mode & kLoadAcm)) {
        r = CreateACMReader();
        k = 0;
    } else if (strncasecmp(ext, ".MP3", 4) == 0 && (mode & (kLoadAcm | kLoadMp3))) {
        r = CreateMP3Reader();
        k = 1;
    }
    if (r && kind)
        *kind = k;
    return r;
}

bool IsAudioFileReadable(const char* path, uint32_t mode) {
    if (!path)
        return false;
    // The probe works on a copy, so a renaming under kLoadAsOgg does not reach the caller's path;
    // the renamed file is the one tested.
    char copy[MAX_PATH + 8];
    std::strncpy(copy, path, MAX_PATH);
    copy[MAX_PATH] = '\0';
    int32_t kind = 0;
    IWOXBasicAudioReader* r = CreateAudioReaderForFile(copy, &kind, mode);
    if (!r)
        return false;
    bool ok = r->CheckAudioFile(copy) == S_OK;
    WOXAudioReaderInfo info{};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    // The WAVE reader tells its format once open; the others may tell it from the probe.
    if (ok && (kind == 0 || FAILED(r->GetAudioInfo(&info, 0)) || info.ari_Format.nChannels < 1))
        ok = SUCCEEDED(r->OpenAudio(copy, nullptr, 0, nullptr));
    // Asked again, because the reader may have been opened only just now.
    ok = ok && SUCCEEDED(r->GetAudioInfo(&info, 0)) && info.ari_Format.nChannels >= 1;
    r->CloseAudio();
    r->Release();
    return ok;
}

bool ReadReaderFrames(IWOXBasicAudioReader* r, void* buffer, int64_t frame, int32_t frames,
                      int32_t frameBytes) {
    if (!r || !buffer || frames < 0 || frameBytes <= 0 || frame < 0)
        return false;
    // The byte count is formed in 32 bits, so frames times frameBytes must stay below 2^31; 1000
    // frames of 4 bytes ask for 4000.
    return r->GetAudioBuffer(frame, buffer, frames * frameBytes, 0) == S_OK;
}

void ReleaseAudioReader(IWOXBasicAudioReader* r) {
    if (!r)
        return;
    r->EndAudioRead();
    r->CloseAudio();
    r->Release();
}

std::vector<uint8_t> BuildMp3FrameTableChunk(const Mp3FrameTable& t) {
    // The fields not written below stay 0 from here. A table of 4000 bytes makes a payload of
    // 4032.
    std::vector<uint8_t> v(32 + t.table.size(), 0);
    Put32(v, 0, static_cast<uint32_t>(t.parameter));
    Put32(v, 4, static_cast<uint32_t>(t.table.size()));
    Put32(v, 8, t.fileSize);
    Put32(v, 16, static_cast<uint32_t>(t.writeTime));
    Put32(v, 20, static_cast<uint32_t>(t.writeTime >> 32));
    std::memcpy(v.data() + 32, t.table.data(), t.table.size());
    return v;
}

bool ParseMp3FrameTableChunk(const uint8_t* p, uint32_t size, uint32_t fileSize, uint64_t writeTime,
                             Mp3FrameTable* out) {
    if (!p || size < 32 || !out)
        return false;
    const uint32_t n = Le32(p + 4), stored = Le32(p + 8), high = Le32(p + 12);
    // Subtracting from size, already known to be at least 32, cannot wrap. The sum 32 + n could: n
    // = 0xFFFFFFF0 would give 16 and pass.
    if (n == 0 || size - 32 < n)
        return false;
    // A size of 0 on either side means unknown and skips the comparison.
    if (fileSize != 0 && stored != 0 && (stored != fileSize || high != 0))
        return false;
    const uint64_t time = static_cast<uint64_t>(Le32(p + 20)) << 32 | Le32(p + 16);
    // One step of the upper half is about 429 seconds, so small differences in the time pass
    // unless they cross such a step.
    if (writeTime != 0 && (time >> 32) != 0 && (time >> 32) != (writeTime >> 32))
        return false;
    if (fileSize != 0 && n > fileSize)
        return false;
    // Written only after every test has passed; a refused payload leaves out untouched.
    out->parameter = static_cast<int32_t>(Le32(p));
    out->fileSize = stored;
    out->writeTime = time;
    out->table.assign(p + 32, p + 32 + n);
    return true;
}

void RegisterAudioReaderSelection() {
    SetCompressedSampleReader(&kSampleReader);
    // The hard-disk projects' "mp3t" chunk is read and written by these readers' side.
    TWaveChunkHooks hooks = *GetWaveChunkHooks();
    hooks.takeMp3FrameTable = TakeMp3FrameTable;
    hooks.buildMp3FrameTable = BuildMp3FrameTable;
    SetWaveChunkHooks(&hooks);
}

} // namespace audiokinds
