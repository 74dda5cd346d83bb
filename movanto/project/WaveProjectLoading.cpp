/*
 * Turns sound files into wave projects, either over a WAVE file whose audio stays in place or by
 * copying the audio into a new sample, and also writes, exports and deletes such projects. An
 * import settles the type with ImportTypeOf, gets length and format from GetSmartPreviewInfo and
 * hands a description to NewProjekt. Compressed, 32-bit integer and wrong-rate sources are first
 * decoded into a WAVE file in the HD folder. The copying import ends in AdaptWaveProjektTempo,
 * which reads the shared g_TempoOptions and may return a different project.
 */
#include "project/WaveProjectLoading.h"

#include "project/MediaTypeDetection.h"
#include "project/MovieReader.h"
#include "project/OggImport.h"
#include "project/ProjectFileName.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLookup.h"
#include "project/ProjectWriter.h"
#include "project/SaveLinks.h"
#include "project/WaveDataConversion.h"
#include "project/WaveFileCheck.h"
#include "project/WaveTempoHooks.h"

#include "Formate/import/AudioReader.h"
#include "Formate/import/SoundWriteProgress.h"
#include "Formate/import/VideoSound.h"
#include "Formate/import/audr_mp3.h"
#include "RuViCore/CoreFile.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SubSampleBuilder.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "imaging/WaveDecoder.h"
#include "imaging/WaveWriter.h"
#include "model/ObjectSearch.h"
#include "model/ModelMessages.h"
#include "model/SampleFileNames.h"
#include "model/ProjectFinding.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/WaveChunkHooks.h"
#include "model/Tracks.h"
#include "model/RequesterServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/ModelWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

#define IDS_NOISE_SAMPLE_STILL_OPEN 1606
#define IDS_EXPORT_ONLY_8_16_BITS 1483

namespace {

// Size of the path buffers, terminator included: a path of 259 characters still fits, one of 260
// is refused.
constexpr size_t kMax = 260;
constexpr uint16_t kFloatTag = 3; // WAVE_FORMAT_IEEE_FLOAT
// Tempos closer together than this count as equal, so no adaption is started for a rounding
// difference.
constexpr double kEpsilon = 0.000001;

// Shared by all tempo adaptions; SetTempoAdaptionOptions replaces it whole, and
// AdaptWaveProjektTempo reads it on each call.
TTempoAdaptionOptions g_TempoOptions{};

// The file name of the last reader-backed project made by LoadHDProjektBody.
char g_TemporaryImportName[kMax] = {};

#define LOG_IFI_FAILURE(operation, path)                                                                     \
    TraceLog("%s(%ld) " operation " - ERROR failed to get IFI for %s\n", __FILE__,                           \
             static_cast<int32_t>(__LINE__), path)

// The slash stays on the result, so folder and name can be joined directly: "/a/b.wav" gives
// "/a/". A path without a slash gives an empty string.
std::string FolderOf(const char* path) {
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

std::string NameOf(const char* path) {
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

// A dot counts as the start of an extension only after the last slash: "/a.b/song" becomes
// "/a.b/song.HDP", not "/a.HDP". An empty ext strips the extension.
std::string WithExtension(const std::string& name, const char* ext) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasDot ? name.substr(0, dot) : name) + ext;
}

// Text that does not fit becomes an empty string instead of a cut one, because a shortened path
// could name another file. The text arrives as its own string, so a field may be rebuilt from
// itself, as with WithExtension(p->pi_FileName, ".PRV").
void CopyText(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.size() < size ? text.c_str() : "");
}

// The import type: the import controller's answer, else the file's own content.
int32_t ImportTypeOf(const char* path) {
    const int32_t type = GetIFITypeOfFile(path, __FILE__, __LINE__);
    if (type > 0)
        return type;
    WaveFileInfo wave;
    // The content checks run only when the controller gave no positive type. This one can show the
    // user a message, since GetWaveFileInfo reports the defects of a WAVE form.
    if (GetWaveFileInfo(path, &wave) == S_OK)
        return IFI_TYPE_WAVE;
    if (IsOggVorbisFile(path))
        return 124;
    if (HMMIO file = CoreFileOpen(path, MMIO_READ, 0)) {
        const int32_t own = GetIFITypeOfRiff(file, path);
        CoreFileClose(file);
        if (own > 0)
            return own;
    }
    // Nothing matched: the controller's own zero or negative answer goes back, so callers test for
    // the types they want or for a value above 0.
    return type;
}

SampleInfo* FirstTrack(ProjektInfo* p) {
    return p ? modelwalk::FirstTrack(p) : nullptr;
}

int32_t TrackCount(ProjektInfo* p) {
    int32_t n = 0;
    for (SampleInfo* t = FirstTrack(p); t; t = modelwalk::NextTrack(t))
        ++n;
    return n;
}

void DropProject(ProjektInfo* p) {
    if (!p)
        return;
    // A project with a view has to go through CloseProjekt; one without is deleted directly. The
    // pointer must not be used afterwards.
    if (p->pi_View)
        CloseProjekt(p);
    else
        DeleteProjekt(p);
}

// The HD folder, made with its parents when missing: the folders audio is written to are made
// on first use. False when there is none or it cannot be made.
bool MakeHdFolder() {
    char folder[kMax] = {};
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, static_cast<int>(sizeof folder), 0) !=
            S_OK ||
        !folder[0])
        return false;
    std::error_code ec;
    // The error code is not examined here because the folder may already exist; whether a
    // directory is there afterwards is what counts.
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

// The free ".WAV" name in the HD folder that a decoded compressed file gets (with a rate, one
// converted to that rate: "#48kHz" after the name, never the source's own name), taken by
// creating the file empty: another program instance decoding a file of the same name at the same
// moment takes the next name instead of writing into this one. Empty when none was taken.
bool DecodedWaveName(char* out, const char* sourcePath, int32_t rate = 0) {
    // The returns before the loop leave out as it came, so both callers of TakeDecodedWaveName
    // clear their buffer first.
    if (!MakeHdFolder())
        return false;
    CProjectFileName source;
    char inHd[kMax];
    if (!source.SetPath(sourcePath) ||
        !source.BuildPath(inHd, nullptr, PFN_LOC_HD, PFN_NAME_WITH_EXT, PFN_EXT_WAV, nullptr))
        return false;
    std::string named = inHd;
    if (rate > 0) {
        char variant[32];
        // The rate is cut to whole kHz: "song.WAV" at 44100 becomes "song#44kHz.WAV".
        // WithExtension with an empty extension removes the old ".WAV" first.
        std::snprintf(variant, sizeof variant, "#%02dkHz", static_cast<int>(rate / 1000));
        named = WithExtension(named, "") + variant + ".WAV";
    }
    CProjectFileName target;
    if (named.size() >= kMax || !target.SetPath(named.c_str()))
        return false;
    // Finding a free name and creating it are two steps, so another process can take the name in
    // between. Each lost race asks for the next free name, up to 64 times.
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (!target.FindFreeNumberedName(out, 1))
            break;
        // CREATE_NEW fails when the file exists, which makes the creation itself the claim on the
        // name. The empty file stays as a placeholder until the finished audio is renamed over it.
        HANDLE file = CreateFileA(out, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        // Any other error, such as a folder without write access, would come back for the next
        // name too, so the search ends.
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    out[0] = '\0'; // no name was taken
    return false;
}

// DecodedWaveName, telling the person when the HD folder takes no file.
bool TakeDecodedWaveName(char* out, const char* sourcePath, int32_t rate = 0) {
    if (DecodedWaveName(out, sourcePath, rate))
        return true;
    // The folder is looked up again just for the message; if that fails, the zeroed buffer gives
    // an empty text.
    char folder[kMax] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, static_cast<int>(sizeof folder), 0);
    ShowSoundWriteFailure(sourcePath, folder);
    return false;
}

// Opens the RIFF "WAVE" form, writes its 16-byte "fmt " chunk (integer PCM, or float with
// WAVE_FORMAT_IEEE_FLOAT) and opens "data"; false after a failed step.
bool BeginPcmWave(HMMIO file, uint16_t channels, uint32_t rate, uint16_t bits, MMCKINFO* riff, MMCKINFO* data,
                  uint16_t tag = WAVE_FORMAT_TAG_PCM) {
    // The spec leaves the block size to MmioBeginWave; recordSize asks for the short PCM form of
    // the format record, also when the tag is float.
    TWaveSpec spec{tag, channels, rate, bits};
    spec.recordSize = wavefmtex::kSizePcm;
    return MmioBeginWave(file, spec, riff, data) == MMSYSERR_NOERROR;
}

// A RIFF WAVE file written from a source of interleaved frames (read gives the frames it put in
// the buffer, 0 at the end, -1 on an error); the file exists only when complete. The source's
// frames (its length) drive the status line's bar.
bool WriteWaveFrom(const char* target, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                   const char* source, int64_t frames, const std::function<int32_t(void*, int32_t)>& read) {
    // The audio grows under a ".part" name in the target's folder, so the final rename stays
    // within one folder and the target's name never shows half a file.
    const std::string partial = std::string(target) + ".part";
    CSoundWriteProgress progress(source, frames, static_cast<int32_t>(rate), false);
    HMMIO file = CoreFileOpen(partial.c_str(), MMIO_CREATE | MMIO_WRITE, 1);
    if (!file) {
        progress.Finish(false, target);
        return false;
    }
    constexpr int32_t kFrames = 4096;
    // Bits round up to whole bytes per value: 16-bit stereo gives 2 * 2 = 4 bytes a frame, 24-bit
    // stereo 2 * 3 = 6.
    const int32_t blockAlign = channels * ((bits + 7) / 8);
    MMCKINFO riff, data;
    bool ok = BeginPcmWave(file, channels, rate, bits, &riff, &data, tag);
    // The buffer holds 4096 frames, for 16-bit stereo 16384 bytes. The read function must not put
    // in more frames than it is asked for.
    std::vector<uint8_t> buffer(static_cast<size_t>(kFrames) * blockAlign);
    int64_t total = 0;
    while (ok) {
        // This count is the number of frames just read and hides the parameter of the same name,
        // which is the whole length and serves the progress display.
        const int32_t frames = read(buffer.data(), kFrames);
        if (frames < 0)
            ok = false;
        if (frames <= 0)
            break;
        const int32_t bytes = frames * blockAlign;
        // A WAVE file cannot describe more than 4 GiB of data.
        total += bytes;
        // The size is tested before the write. The limit lies a little under 4 GiB because the
        // RIFF size field is 32 bits wide and must also cover the headers.
        ok = total < 0xFFFFFF00LL && CoreFileWrite(file, buffer.data(), bytes, partial.c_str(), 1) == bytes;
        // Step gets the frames written so far, not bytes; when it returns false the loop ends and
        // the partial file is removed below.
        ok = ok && progress.Step(total / blockAlign);
    }
    // Ascending writes the final chunk sizes into the headers. "data" is the inner chunk and must
    // be closed before the RIFF form around it.
    ok = ok && mmioAscend(file, &data, 0) == MMSYSERR_NOERROR &&
         mmioAscend(file, &riff, 0) == MMSYSERR_NOERROR;
    CoreFileClose(file);
    // The file is closed before it is renamed. A source that gave no frames fails here too, so no
    // WAVE file without audio is left behind.
    ok = ok && total > 0 && std::rename(partial.c_str(), target) == 0;
    if (!ok)
        std::remove(partial.c_str());
    progress.Finish(ok, target);
    return ok;
}

bool WriteDecodedWave(COggVorbisReader& reader, const char* path, const char* target) {
    const TOggStreamInfo& info = reader.Info();
    // The reader delivers 16-bit values, hence the fixed 16 bits and the integer tag.
    return WriteWaveFrom(
        target, WAVE_FORMAT_TAG_PCM, static_cast<uint16_t>(info.channels),
        static_cast<uint32_t>(info.sampleRate), 16, path, info.frames,
        [&](void* buffer, int32_t frames) { return reader.Read(static_cast<int16_t*>(buffer), frames); });
}

// The sample rate of a sound file of the import type; 0 when it cannot be told.
int32_t SoundFileRate(const char* path, int32_t type) {
    if (type == IFI_TYPE_WAVE) {
        WaveFileInfo wave{};
        return GetWaveFileInfo(path, &wave) == S_OK ? wave.wfi_SampleRate : 0;
    }
    if (type == 124) {
        TOggStreamInfo ogg{};
        return GetOggStreamInfo(path, &ogg) == S_OK ? ogg.sampleRate : 0;
    }
    int32_t rate = 0;
    // Other types give 0, which LoadHDProjektBody takes as "do not convert".
    return type == 105 && GetMP3LengthAndRate(path, &rate) ? rate : 0;
}

// A sound file decoded through the import layer's reader of its kind (MP3, Ogg Vorbis, else the
// wave-file reader) into a 16-bit PCM WAVE file at the rate (0 keeps the file's); false when the
// reader does not take the file.
bool WriteSoundAtRate(const char* source, int32_t type, const char* target, int32_t rate) {
    IWOXBasicAudioReader* reader = type == 105   ? CreateMP3Reader()
                                   : type == 124 ? CreateOGGReader()
                                                 : CreateACMReader();
    if (!reader)
        return false;
    // The check comes first and a refused file is not written at all. The reader is released on
    // both outcomes.
    const bool ok = reader->CheckAudioFile(source) == 0 && WriteReaderSoundWave(reader, source, target, rate);
    reader->Release();
    return ok;
}

// The format tag of a WAVE file, an extensible format by its sub-format; 0 when not found.
uint16_t WaveFormatTag(const char* path) {
    CWaveDecoder wave;
    return wave.Open(path, false) ? wave.Format().sampleTag : 0;
}

// A WAVE file of 32-bit integer values rewritten as 32-bit float, the form the sample reader
// takes 32-bit values in (exact to 24 bits, beyond what the output carries).
bool WriteFloatFromInt32Wave(const char* source, const char* target, const WaveFileInfo& wave) {
    HMMIO in = CoreFileOpen(source, MMIO_READ, 0);
    if (!in)
        return false;
    // This puts the file at the first sample; the mmioRead calls below go on from there without
    // seeking.
    bool ok = FindWaveData(in) == S_OK;
    const int64_t frames = wave.wfi_DataSize / static_cast<uint32_t>(wave.wfi_BlockAlign);
    int64_t done = 0;
    const int32_t channels = wave.wfi_Channels;
    ok = ok && WriteWaveFrom(target, kFloatTag, static_cast<uint16_t>(channels),
                             static_cast<uint32_t>(wave.wfi_SampleRate), 32, source, frames,
                             [&](void* buffer, int32_t n) -> int32_t {
                                 // The count is held to the frames of the data chunk, so chunks
                                 // after the audio are not read as sound. With 10000 frames the
                                 // calls deliver 4096, 4096 and 1808, then 0 as the end.
                                 n = static_cast<int32_t>(std::min<int64_t>(n, frames - done));
                                 if (n <= 0)
                                     return 0;
                                 const LONG bytes = n * channels * 4;
                                 // A short read is an error rather than an end, because the data
                                 // size already covers only bytes the file holds.
                                 if (mmioRead(in, static_cast<HPSTR>(buffer), bytes) != bytes)
                                     return -1;
                                 auto* v = static_cast<uint8_t*>(buffer);
                                 for (int32_t i = 0; i < n * channels; ++i) {
                                     int32_t x;
                                     std::memcpy(&x, v + 4 * i, 4);
                                     // Scales by 2^-31: -2147483648 becomes -1.0 and 1073741824
                                     // becomes 0.5. Both forms take 4 bytes, so the buffer is
                                     // converted in place, with memcpy avoiding any alignment
                                     // demand.
                                     const float f = static_cast<float>(x) * (1.0f / 2147483648.0f);
                                     std::memcpy(v + 4 * i, &f, 4);
                                 }
                                 done += n;
                                 return n;
                             });
    CoreFileClose(in);
    return ok;
}

// The wave project over an existing WAVE file whose audio stays in the file.
ProjektInfo* NewProjectOverWaveFile(const char* wavePath, const TImportFileInfo& info, const char* name,
                                    const char* folder) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    d.pd_SampleRate = info.ifi_SampleRate;
    d.pd_FileName = name;
    d.pd_Folder = folder;
    // ifi_Bytes carries bits per sample, not bytes: GetSmartPreviewInfo puts 16 there for 16-bit
    // audio.
    d.pd_Sample.sd_Bits = info.ifi_Bytes;
    d.pd_Sample.sd_Length = info.ifi_SampleCount;
    // ifi_Mode is the channel count. Any count other than 1 is marked stereo, so the length checks
    // alone are not enough: GetSmartPreviewInfo refuses WAVE files with more than two channels.
    d.pd_Sample.sd_Flags = SI_KIND_WAVEFILE | SI_WAVE | (info.ifi_Mode == 1 ? SI_MONO : SI_STEREO);
    CopyText(d.pd_Sample.sd_Path, sizeof d.pd_Sample.sd_Path, wavePath);
    // CopyText leaves the path empty when it is too long; without a path there is no file for the
    // project to stand on.
    if (!d.pd_Sample.sd_Path[0])
        return nullptr;
    // d points into name and folder, which belong to the caller, so both must stay alive until
    // NewProjekt returns.
    return NewProjekt(&d, NP_EXISTING_FILES | NP_NO_SUBSAMPLES);
}

// The sample kind of the format (0: none the sample reader knows).
int32_t SampleKindOf(int32_t bits, int32_t mode) {
    // The kinds are those ReadSampleInFormat takes. 32-bit values and more than two channels have
    // none here, so CreatePIForWaveOnly refuses them.
    if (mode == 1)
        return bits == 16 ? 11 : bits == 8 ? 17 : bits == 24 ? 28 : 0;
    if (mode == 2)
        return bits == 16 ? 10 : bits == 8 ? 16 : bits == 24 ? 27 : 0;
    return 0;
}

bool IsValidTempo(double t) {
    return t >= 2.0 && t <= 480.0;
}

// Part of the arrangement that asks for tempo adaption: objects with a tempo, or its flag 0x20.
bool ArrangementTakesTempo(ProjektInfo* a) {
    return (a->pi_Flags & 0x20u) || CountObjectsWithTempo(a) > 0;
}

// The factor that brings the tempo to the target, when it lies within [0.5, 2.0].
bool FindTempoMultiple(double t, double target, double* factor) {
    // On false the factor is left as it was. Examples: 100 to 120 gives 1.2; 60 to 150 would need
    // 2.5 and is refused.
    if (!IsValidTempo(t) || target <= 0.0)
        return false;
    const double f = target / t;
    if (f < 0.5 || f > 2.0)
        return false;
    *factor = f;
    return true;
}

// An empty wave project shaped like the source, for a processed copy.
ProjektInfo* NewCopyShapedLike(ProjektInfo* source) {
    SampleInfo* first = FirstTrack(source);
    if (!first)
        return nullptr;
    char hdFolder[kMax] = {};
    // The extension is replaced together with the suffix: "song.HDP" gives "song_adapted.HDP".
    const std::string name = WithExtension(NameOf(source->pi_FileName), "_adapted.HDP");
    if (!MakeHdFolder() ||
        GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hdFolder, static_cast<int>(sizeof hdFolder), 0) !=
            S_OK ||
        !hdFolder[0])
        return nullptr;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = TrackCount(source);
    // pi_Periods holds the project's sample rate, here as in the other builders.
    d.pd_SampleRate = source->pi_Periods;
    d.pd_FileName = name.c_str();
    d.pd_Folder = hdFolder;
    d.pd_Sample.sd_Bits = first->si_Bits;
    // The copy starts without any audio; filling it is left to RenderTempoPitchEffect.
    d.pd_Sample.sd_Length = 0;
    d.pd_Sample.sd_Flags = SI_KIND_HARDDISK | (first->si_Flags & (SI_MONO | SI_STEREO));
    return NewProjekt(&d, NP_NO_SUBSAMPLES);
}

} // namespace

bool ConvertSoundFileToRate(const char* path, int32_t rate, char* out) {
    if (!out)
        return false;
    // The buffer is cleared before any check, so an empty text reliably means that no file was
    // made. It must hold 260 characters.
    out[0] = '\0';
    if (!path || !*path || rate <= 0 || std::strlen(path) >= kMax)
        return false;
    // From here on an empty file with this name exists in the HD folder, and every failure below
    // has to remove it.
    if (!TakeDecodedWaveName(out, path, rate))
        return false;
    if (WriteSoundAtRate(path, ImportTypeOf(path), out, rate))
        return true;
    TraceLog("%s(%ld) ConvertSoundFileToRate - ERROR could not convert %s to %ld Hz\n", __FILE__,
             static_cast<int32_t>(__LINE__), path, rate);
    std::remove(out); // the name taken, and what was written of it
    out[0] = '\0';
    return false;
}

// ---- Import information -------------------------------------------------------------------------

HRESULT GetSmartPreviewInfo(const char* path, TImportFileInfo* info) {
    if (!path || !info)
        return E_POINTER;
    *info = TImportFileInfo{};
    WaveFileInfo wave;
    if (GetWaveFileInfo(path, &wave) == S_OK) {
        // The block size is a divisor below, so a zero or negative one is refused first, along
        // with files of more than two channels.
        if (wave.wfi_BlockAlign <= 0 || wave.wfi_Channels < 1 || wave.wfi_Channels > 2 ||
            wave.wfi_SampleRate <= 0)
            return E_FAIL;
        // Whole frames only, a cut last frame is dropped: 1764003 bytes at 4 bytes a frame give
        // 441000 frames, ten seconds at 44100 Hz.
        const uint32_t frames = wave.wfi_DataSize / static_cast<uint32_t>(wave.wfi_BlockAlign);
        // The limit is 1073741823 frames, which keeps the count positive in the signed field and
        // leaves room to double it.
        if (frames > static_cast<uint32_t>(INT32_MAX / 2))
            return E_FAIL;
        info->ifi_SampleCount = static_cast<int32_t>(frames);
        info->ifi_Bytes = wave.wfi_BitsPerSample;
        info->ifi_Mode = wave.wfi_Channels;
        info->ifi_SampleRate = wave.wfi_SampleRate;
        return S_OK;
    }
    TOggStreamInfo ogg;
    if (GetOggStreamInfo(path, &ogg) == S_OK) {
        if (ogg.frames > INT32_MAX / 2)
            return E_FAIL;
        info->ifi_SampleCount = static_cast<int32_t>(ogg.frames);
        // Ogg audio is decoded to 16-bit values, so that is the depth reported.
        info->ifi_Bytes = 16;
        info->ifi_Mode = ogg.channels;
        info->ifi_SampleRate = ogg.sampleRate;
        // This flag marks that the audio must come through a reader; the WAVE branch leaves the
        // flags at their default.
        info->ifi_Flags = WPL_FORMAT_READER;
        return S_OK;
    }
    return E_FAIL;
}

const char* GetTemporaryImportName() {
    // Points at the shared buffer itself: the next load with WPL_FORMAT_READER overwrites the
    // text, so a caller that needs it longer must copy it.
    return g_TemporaryImportName;
}

// ---- Builders -----------------------------------------------------------------------------------

ProjektInfo* LoadHDProjektBody(HMMIO file, ProjektInfo* parent, DWORD kind, const char* path,
                               ProjektInfo* related, DWORD loadFlags) {
    (void)file;
    (void)parent;
    (void)related;
    (void)loadFlags;
    if (!path || !*path || std::strlen(path) >= kMax)
        return nullptr;
    const int32_t type = ImportTypeOf(path);
    // The audio the project reads: the WAVE file itself, or the decoding of a compressed file (or
    // of 32-bit integer values) into a WAVE file of its own in the HD folder (never over an
    // existing file).
    std::string wavePath = path;
    // Tells whether wavePath is a file made by this call. The failure paths below delete it only
    // then; otherwise it is the user's own file.
    bool decodedHere = false;
    WaveFileInfo wave{};
    const bool int32Wave = type == IFI_TYPE_WAVE && GetWaveFileInfo(path, &wave) == S_OK &&
                           wave.wfi_BitsPerSample == 32 && wave.wfi_BlockAlign == 4 * wave.wfi_Channels &&
                           WaveFormatTag(path) == WAVE_FORMAT_TAG_PCM;
    // Sound enters a movie at the movie's rate: a file of another rate is converted, one at the
    // movie's rate is read as it is.
    const int32_t movieRate =
        parent && parent->pi_Type == PI_TYPE_ARRANGEMENT && parent->pi_Periods > 0 ? parent->pi_Periods : 0;
    // The rate is looked up only when a movie sets one and the caller does not ask for the reader
    // form; fileRate 0 switches the conversion off.
    const int32_t fileRate = movieRate > 0 && !(kind & WPL_FORMAT_READER) ? SoundFileRate(path, type) : 0;
    // A file of unknown rate is taken as it is. Example: a 44100 Hz file in a 48000 Hz movie is
    // converted, a 48000 Hz one is not.
    const bool convert = fileRate > 0 && fileRate != movieRate;
    // Conversion comes before the other cases, because it decodes and changes the rate in one
    // pass; the branches after it all keep the file's own rate.
    if (convert || type == 124 || type == 105 || int32Wave) {
        char decoded[kMax] = {};
        bool ok =
            convert ? ConvertSoundFileToRate(path, movieRate, decoded) : TakeDecodedWaveName(decoded, path);
        // The COggVorbisReader lives in this branch alone and is gone before the new WAVE file is
        // opened.
        if (ok && !convert && type == 124) {
            COggVorbisReader reader;
            ok = reader.Open(path) == S_OK && WriteDecodedWave(reader, path, decoded);
        } else if (ok && !convert && type == 105) {
            // Audio read through a reader of the import layer: MP3 files.
            ok = WriteSoundAtRate(path, type, decoded, 0);
        } else if (ok && !convert) {
            ok = WriteFloatFromInt32Wave(path, decoded, wave);
        }
        if (!ok) {
            TraceLog("%s(%ld) LoadHDProjektBody - ERROR could not decode %s\n", __FILE__,
                     static_cast<int32_t>(__LINE__), path);
            // After a failed conversion the name is already empty and its file removed, so there
            // is nothing left to delete.
            if (decoded[0])
                std::remove(decoded); // the name taken, and what was written of it
            return nullptr;
        }
        wavePath = decoded;
        decodedHere = true;
    } else if (type != IFI_TYPE_WAVE && type != 53) {
        // Other kinds need a media reader of the import layer, which this build lacks.
        return nullptr;
    }
    // From here on the decoded file is treated like any WAVE file: length and format are read from
    // it, not from the source, whose rate or depth may differ.
    TImportFileInfo info;
    if (GetSmartPreviewInfo(wavePath.c_str(), &info) != S_OK) {
        LOG_IFI_FAILURE("LoadHDProjektBody", path);
        if (decodedHere)
            std::remove(wavePath.c_str());
        return nullptr;
    }
    if (info.ifi_Bytes < 1 || info.ifi_Bytes > 32) {
        TraceLog("%s(%ld) LoadHDProjektBody - ERROR Bad bit resolution %d in %s\n", __FILE__,
                 static_cast<int32_t>(__LINE__), info.ifi_Bytes, path);
        if (decodedHere)
            std::remove(wavePath.c_str());
        return nullptr;
    }
    // Refused without a log entry: a project over a file needs at least one frame.
    if (info.ifi_SampleCount <= 0) {
        if (decodedHere)
            std::remove(wavePath.c_str());
        return nullptr;
    }
    // Folder and name come from the file that is really read, so the project of a decoded sound
    // belongs to the HD folder, not to the folder of the source.
    const std::string folder = FolderOf(wavePath.c_str());
    std::string name = NameOf(wavePath.c_str());
    if (kind & WPL_FORMAT_READER) {
        // The name is made from the source path, not the decoded file. It goes through the global
        // buffer so GetTemporaryImportName can report it after the load.
        CopyText(g_TemporaryImportName, sizeof g_TemporaryImportName, WithExtension(NameOf(path), ".HDP"));
        name = g_TemporaryImportName;
    }
    ProjektInfo* p = NewProjectOverWaveFile(wavePath.c_str(), info, name.c_str(), folder.c_str());
    // The last failure point: once the project exists it refers to the decoded file, which must
    // then stay.
    if (!p) {
        if (decodedHere)
            std::remove(wavePath.c_str());
        return nullptr;
    }
    p->pi_Periods = info.ifi_SampleRate;
    // The media is the user's file (or ours, decoded from it): opened as it is, never rewritten.
    p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
    if (kind & WPL_FORMAT_READER)
        p->pi_Flags |= 0x30u;
    SetVIPHasDiscProject(p);
    // The two names differ for decoded sound: the source name keeps the file the user chose, the
    // other the WAVE file that holds the audio.
    CopyText(p->pi_SourceFileName, sizeof p->pi_SourceFileName, path);
    CopyText(p->pi_OriginalFileNameForHDP, sizeof p->pi_OriginalFileNameForHDP, wavePath);
    // The file's texts, cue points with their labels, loop and beat info come with it.
    ReadWaveFileChunks(p, wavePath.c_str());
    return p;
}

ProjektInfo* LoadWaveProjectQuick(const char* path, BOOL reuse, BOOL useReader, ProjektInfo* parent) {
    (void)parent;
    if (!path || !*path || std::strlen(path) >= kMax)
        return nullptr;
    // The search relies on the flags and source name set at the end of this function. Paths are
    // compared without regard to case, and the open project itself is returned, not a copy.
    if (reuse && SampleBase) {
        // An open preview made from this very file reads it in place already.
        for (ProjektInfo* open = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); open;
             open = CountedListNext(open))
            if (open->pi_Type == PI_TYPE_WAVE && (open->pi_Flags & 0x1030u) == 0x1030u &&
                strcasecmp(open->pi_SourceFileName, path) == 0)
                return open;
    }
    if (useReader) // no media reader in this build
        return nullptr;
    // Compressed sounds are refused: a preview reads its file in place and no decoded file is
    // written for it.
    if (ImportTypeOf(path) != IFI_TYPE_WAVE)
        return nullptr;
    TImportFileInfo info;
    if (GetSmartPreviewInfo(path, &info) != S_OK) {
        LOG_IFI_FAILURE("LoadWaveProjectQuick", path);
        return nullptr;
    }
    // 24-bit and 32-bit files pass here, unlike in CreatePIForWaveOnly, since nothing is converted
    // by kind.
    if (info.ifi_Bytes < 1 || info.ifi_Bytes > 32 || info.ifi_SampleCount <= 0)
        return nullptr;
    const std::string folder = FolderOf(path);
    const std::string name = WithExtension(NameOf(path), ".PRV");
    ProjektInfo* p = NewProjectOverWaveFile(path, info, name.c_str(), folder.c_str());
    if (!p)
        return nullptr;
    // These bits are the mark the reuse search tests, all three together; dropping one would make
    // each call build a new preview.
    p->pi_Flags |= 0x1030u;
    p->pi_Periods = info.ifi_SampleRate;
    SetVIPHasDiscProject(p);
    CopyText(p->pi_SourceFileName, sizeof p->pi_SourceFileName, path);
    // The full path with ".PRV" in place of the extension, while pi_SourceFileName keeps the real
    // file.
    CopyText(p->pi_OriginalFileNameForHDP, sizeof p->pi_OriginalFileNameForHDP, WithExtension(path, ".PRV"));
    ReadWaveFileChunks(p, path);
    return p;
}

ProjektInfo* LoadWaveProjectQuickWithTempo(const char* path, BOOL readTempo) {
    // The tempo tags of wave files are read by the RIFF tag reader, which this build lacks: the
    // project keeps the tempo it was made with.
    (void)readTempo;
    // Reuse is on, so a second call for the same file can return the project already open.
    return LoadWaveProjectQuick(path, TRUE, FALSE, nullptr);
}

ProjektInfo* LoadProjektByType(const char* path, ProjektInfo* parent, DWORD kind, DWORD loadFlags,
                               const char* sourceName) {
    if (!path || !*path || std::strlen(path) >= kMax)
        return nullptr;
    // The type is settled before the file is opened here, because the check opens and closes the
    // file itself.
    const int32_t type = ImportTypeOf(path);
    HMMIO file = CoreFileOpen(path, MMIO_READ, (loadFlags & 0x20) ? 0 : 1);
    if (!file)
        return nullptr;
    ProjektInfo* p = nullptr;
    // Separates a type nobody takes, which gets a message below, from a load that failed, which
    // returns null without one here.
    bool known = true;
    if ((type == IFI_TYPE_WAVE || type == 53 || type == 105 || type == 124) && (kind & WPL_KIND_MEDIA)) {
        p = LoadHDProjektBody(file, parent, type == 53 ? WPL_KIND_READER_MEDIA : WPL_KIND_MEDIA, path,
                              nullptr, loadFlags);
    } else if ((type == IFI_TYPE_HD_WAVE_PROJECT && (kind & 2)) ||
               (type == IFI_TYPE_RAM_WAVE_PROJECT && (kind & 1))) {
        p = LoadRiffProjectFromFile(path, file, 0, parent, 0, 0, 0, PRF_DIRECT_CREATE);
        // The RIFF loader can return any kind of project; one that is no wave project is freed
        // rather than handed to callers that expect audio.
        if (p && p->pi_Type != PI_TYPE_WAVE) {
            DropProject(p);
            p = nullptr;
        }
    } else {
        known = false;
    }
    // The handle is closed on all branches, so a loaded project must not depend on it.
    CoreFileClose(file);
    if (!known) {
        char text[389];
        std::snprintf(text, sizeof text, "Le format du fichier\n'%s'\n ne peut pas être lu !", path);
        RequesterMessageBox(text, MB_OK, 0);
        return nullptr;
    }
    if (!p)
        return nullptr;
    if (sourceName && *sourceName)
        CopyText(p->pi_SourceFileName, sizeof p->pi_SourceFileName, sourceName);
    // Only the names in memory change, "song.HDP" to "song.PRV"; no file is renamed.
    if (loadFlags & 0x1) {
        CopyText(p->pi_FileName, sizeof p->pi_FileName, WithExtension(p->pi_FileName, ".PRV"));
        CopyText(p->pi_OriginalFileNameForHDP, sizeof p->pi_OriginalFileNameForHDP,
                 WithExtension(p->pi_OriginalFileNameForHDP, ".PRV"));
    }
    return p;
}

ProjektInfo* CreatePIForWaveOnly(const ProjektDescription* description, const TImportFileInfo* given,
                                 const char* path, ProjektInfo* parent, double targetTempo, const char* name,
                                 const char* folder) {
    if (!path || !*path || std::strlen(path) >= kMax)
        return nullptr;
    TImportFileInfo info;
    if (given) {
        // Information the caller already has saves a second look at the file; it must describe
        // this very path, since the sample is sized from it.
        info = *given;
    } else if (GetSmartPreviewInfo(path, &info) != S_OK) {
        LOG_IFI_FAILURE("CreatePIForWaveOnly", path);
        return nullptr;
    }
    const int32_t sampleKind = SampleKindOf(info.ifi_Bytes, info.ifi_Mode);
    if (!sampleKind || info.ifi_SampleCount <= 0 || info.ifi_SampleRate <= 0)
        return nullptr;
    ProjektDescription d;
    if (description)
        d = *description;
    else
        InitNewProjektDescription(&d);
    // These fields are set after the caller's description is copied in: the file decides the
    // audio's shape, the description only what is left.
    d.pd_TrackCount = 1;
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_Sample.sd_Length = info.ifi_SampleCount;
    d.pd_Sample.sd_Bits = info.ifi_Bytes;
    d.pd_SampleRate = info.ifi_SampleRate;
    // Unlike in NewProjectOverWaveFile, the project gets a sample of its own, so no file path may
    // come over from the copied description.
    d.pd_Sample.sd_Path[0] = '\0';

    const int64_t bytesPerValue = info.ifi_Bytes <= 8 ? 1 : info.ifi_Bytes <= 16 ? 2 : 4;
    // The size in sample memory, in 64 bits so long files cannot overflow. 24-bit values count 4
    // bytes: 300000 stereo frames take 2400000 bytes, at 16 bits 1200000.
    const int64_t dataBytes = static_cast<int64_t>(info.ifi_SampleCount) * bytesPerValue * info.ifi_Mode;
    const int64_t limit = SaveSampleBase.ssb_MaxWaveLen > 0 ? SaveSampleBase.ssb_MaxWaveLen : 2097152;
    std::string projectName = name && *name ? name : NameOf(path);
    std::string projectFolder = folder && *folder ? folder : FolderOf(path);
    uint32_t kindFlags = SI_KIND_MEMORY;
    // With the default limit of 2097152 bytes, the 1200000 bytes stay in memory and the 2400000 go
    // to a hard-disk project. Only that case needs a writable folder and a free file name.
    if (dataBytes > limit) {
        char hd[kMax] = {};
        if (GetConfiguredDirectory(CONFIGURED_DIR_HD, parent, hd, static_cast<int>(sizeof hd), 0) != S_OK ||
            !hd[0])
            return nullptr;
        // Nothing can be written to a CD-ROM, so the folder derived from the program's own takes
        // its place.
        if (IsCdRomPath(hd))
            CopyText(hd, sizeof hd, FolderOf(GetProgramFolder()));
        else if (!MakeHdFolder())
            return nullptr;
        const std::string hdpName = WithExtension(NameOf(projectName.c_str()), ".HDP");
        std::string target = std::string(hd) + (hd[std::strlen(hd) - 1] == '/' ? "" : "/") + hdpName;
        TraceLog("Load: %s as %s\n", path, target.c_str());
        if (target.size() >= kMax)
            return nullptr;
        if (CoreFileExists(target.c_str())) {
            // Another name rather than over the existing project.
            CProjectFileName taken(target.c_str());
            char free[kMax];
            if (!taken.FindFreeNumberedName(free, 1))
                return nullptr;
            // The name and folder below are both taken from this final target, so a numbered name
            // is carried through to the project.
            target = free;
        }
        projectName = NameOf(target.c_str());
        projectFolder = FolderOf(target.c_str());
        kindFlags = SI_KIND_HARDDISK;
    }
    // The description borrows these strings; they must not change between here and the NewProjekt
    // call.
    d.pd_FileName = projectName.c_str();
    d.pd_Folder = projectFolder.c_str();
    d.pd_Sample.sd_Flags = kindFlags | (info.ifi_Mode == 2 ? SI_STEREO : SI_MONO);

    ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
    if (!p)
        return nullptr;
    bool read = false;
    if (HMMIO file = CoreFileOpen(path, MMIO_READ, 1)) {
        // FindWaveData leaves the file at the first sample, where ReadSampleInFormat has to start;
        // the order matters.
        read = FindWaveData(file) == S_OK && ReadSampleInFormat(p, file, sampleKind, path);
        CoreFileClose(file);
    }
    // A stopped or short read leaves the sample partly filled, so the whole project is thrown away
    // with its files.
    if (!read) {
        CloseAndDeleteWaveProjekt(p);
        return nullptr;
    }
    CopyText(p->pi_OriginalFileNameForHDP, sizeof p->pi_OriginalFileNameForHDP, path);
    p->pi_Periods = info.ifi_SampleRate;
    // Built after the samples are in, because the overview is computed from the audio.
    BuildSubSamplesForProjekt(p, 0, -1);
    // The result may be a rendered copy instead of p, so callers must go on with the returned
    // pointer.
    return AdaptWaveProjektTempo(parent, p, targetTempo);
}

ProjektInfo* ImportFileNameOldStyle(const char* path, DWORD loadFlags, ProjektInfo* parent,
                                    double targetTempo) {
    if (!path || !*path)
        return nullptr;
    int32_t type = ImportTypeOf(path);
    DWORD info[4] = {};
    while (type > 0) {
        // The file is opened just to see that it can be; it is closed at once, and a failure ends
        // the import without the message below.
        HMMIO file = CoreFileOpen(path, MMIO_READ, (loadFlags & 0x20000) ? 0 : 1);
        if (!file)
            return nullptr;
        CoreFileClose(file);
        if (type == IFI_TYPE_WAVE) {
            TImportFileInfo wave;
            // Either failure for a WAVE file, no information or no project, falls through to the
            // next filter instead of giving up.
            if (GetSmartPreviewInfo(path, &wave) != S_OK) {
                LOG_IFI_FAILURE("ImportFileNameOldStyle", path);
            } else if (ProjektInfo* p =
                           CreatePIForWaveOnly(nullptr, &wave, path, parent, targetTempo, nullptr, nullptr)) {
                CopyText(p->pi_SourceFileName, sizeof p->pi_SourceFileName, path);
                return p;
            }
        }
        // The next import filter that takes the file.
        const int32_t next = GetIFIType(path, __FILE__, __LINE__, info, IFI_FLAG_NO_MEMORY);
        // The same type again would repeat the same attempt without end, so it ends the search
        // like no type at all.
        if (next <= 0 || next == type)
            break;
        type = next;
    }
    char text[600];
    std::snprintf(text, sizeof text, "Le format de fichier de \n%s\nne peut être lu.", path);
    RequesterMessageBox(text, MB_OK, 0);
    return nullptr;
}

// ---- Tempo ----------------------------------------------------------------------------------------

void SetTempoAdaptionOptions(const TTempoAdaptionOptions& options) {
    g_TempoOptions = options;
}

TTempoAdaptionOptions GetTempoAdaptionOptions() {
    return g_TempoOptions;
}

PlayListEntry* FindKeyedObjectAt(ProjektInfo* arrangement, int32_t position) {
    if (!arrangement || arrangement->pi_Type != PI_TYPE_ARRANGEMENT)
        return nullptr;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            const int64_t start = o->ple_StartZeit, end = o->ple_EndZeit;
            // Start and end both count as inside. Where objects overlap, the first track with a
            // match wins, and a key variant of -1 means the object's project has no key.
            if (position >= start && position <= end && o->ple_PI && o->ple_PI->pi_KeyVariant != -1)
                return o;
        }
    return nullptr;
}

ProjektInfo* AdaptAudioToArrangement(ProjektInfo* project, ProjektInfo* arrangement, double targetTempo) {
    SampleInfo* first = FirstTrack(project);
    if (!first)
        return project;
    ProjektInfo* result = project;
    // Other than audio tracks pass through unchanged.
    if (first->si_Flags & SI_AUDIO_MASK)
        result = AdaptWaveProjektTempo(arrangement, project, targetTempo);
    // The count goes up only when no copy was made, since a copy leaves the original's samples out
    // of use here.
    if (result == project && (first->si_Flags & SI_MEMORY))
        ++project->pi_ChangeCount;
    return result;
}

ProjektInfo* AdaptWaveProjektTempo(ProjektInfo* arrangement, ProjektInfo* p, double target) {
    if (!p)
        return nullptr;
    // The values of an earlier adaption are cleared first, so a project that ends up needing none
    // plays at its own tempo and pitch.
    p->pi_PendingTempoFactor = 1.0;
    p->pi_BPMAdaptRealtime = 0.0;
    p->pi_BPMMultipleToVIP = 1.0;
    p->pi_PendingKeyShift = 0.0;
    p->pi_KeyShift = 0;
    // The rate is the divisor of the length calculation below, so it must be positive.
    if (!arrangement || p->pi_Periods <= 0)
        return p;
    const TTempoAdaptionOptions& o = g_TempoOptions;
    // Frames divided by rate: 661500 frames at 44100 Hz are exactly 15 seconds and still count as
    // short.
    const double seconds = static_cast<double>(p->pi_Size) / p->pi_Periods;
    const double storedTempo = p->pi_BPMInitial;
    bool automatic, longSwitch;
    // Short sounds are adapted by default, except with a stored tempo below 2 while bit 0x40 is
    // set. Longer ones need bit 0x80.
    if (seconds <= 15.0) {
        // The beat analysis belongs to the tempo tools, which this build lacks: the stored tempo
        // stands.
        automatic = !(storedTempo < 2.0 && (o.adaptionOptions & 0x40u));
        longSwitch = false;
    } else {
        automatic = false;
        longSwitch = (o.adaptionOptions & 0x80u) != 0;
    }
    const double t = p->pi_BPMInitial;
    // All conditions must hold: adaption not switched off, a tempo from 2 to 480 that differs from
    // the target, an arrangement that takes tempo, and a length rule that allows it.
    const bool tempoUsable = !(o.secondOptions & 0x8000u) && IsValidTempo(t) &&
                             std::fabs(t - target) >= kEpsilon && ArrangementTakesTempo(arrangement) &&
                             (automatic || longSwitch);
    bool keyDiffers = false;
    int32_t keyDifference = 0;
    PlayListEntry* keyed = nullptr;
    if (!(o.keyOptions & 0x1000000u)) {
        // The key to match is taken from the object lying 1000 units after the left edge of the
        // arrangement's range.
        keyed = FindKeyedObjectAt(arrangement, arrangement->RangeInfo.ri_Left + 1000);
        // An index of -1 means no key is known; without a key on both sides there is nothing to
        // compare.
        if (keyed && p->pi_KeyIndex != -1 && keyed->ple_PI->pi_KeyIndex != -1 &&
            p->pi_KeyIndex != keyed->ple_PI->pi_KeyIndex) {
            keyDiffers = true;
            // Counted from the project towards the arrangement: 5 there and 3 here give +2, a
            // shift upwards.
            keyDifference = keyed->ple_PI->pi_KeySemitones - p->pi_KeySemitones;
        }
    }

    double f = 1.0;
    // This way leaves the audio untouched and returns p itself. Longer sounds, or bit 0x100, go on
    // to the rendering below.
    if (automatic && !(o.adaptionOptions & 0x100u)) {
        // In real time: the object plays the factor and the key offset the loader leaves pending.
        if (tempoUsable && FindTempoMultiple(t, target, &f)) {
            // With 100 and a target of 120, the factor is 1.2, the real-time tempo 120 and the
            // remaining multiple 120 / 120 = 1.
            p->pi_PendingTempoFactor = f;
            p->pi_BPMAdaptRealtime = t * f;
            if (IsValidTempo(p->pi_BPMAdaptRealtime))
                p->pi_BPMMultipleToVIP = target / p->pi_BPMAdaptRealtime;
        }
        if (keyDiffers)
            p->pi_PendingKeyShift = keyDifference;
        return p;
    }

    if (!tempoUsable && !keyDiffers)
        return p;
    // Two key indexes can differ with a distance of 0 semitones; rendering would then change
    // nothing.
    if (!tempoUsable && keyDifference == 0)
        return p;
    // The renderer gets old tempo over new tempo, the inverse of the real-time factor: 100 to 120
    // gives about 0.833. Outside the factor's range the plain quotient is used.
    const double ratio = tempoUsable ? (FindTempoMultiple(t, target, &f) ? 1.0 / f : t / target) : 1.0;
    const double pitch = keyDiffers ? keyDifference : 0.0;
    ProjektInfo* copy = NewCopyShapedLike(p);
    // Without a copy to render into, the import still succeeds with its own tempo.
    if (!copy)
        return p;
    // A copy that did not render is freed; the imported audio stays.
    if (!RenderTempoPitchEffect(p, copy, ratio, pitch, 1.0)) {
        TraceLog("%s(%ld) AdaptWaveProjektTempo ERROR no tempo rendering: %s keeps its tempo\n", __FILE__,
                 static_cast<int32_t>(__LINE__), p->pi_FileName);
        CloseAndDeleteWaveProjekt(copy);
        return p;
    }
    if (tempoUsable) {
        // Dividing by the ratio gives the tempo reached: 100 / 0.833 is 120 again. It becomes the
        // initial tempo too, so a later adaption starts from the rendered audio.
        copy->pi_BPMInitial = copy->pi_BPM = t / ratio;
        if (IsValidTempo(t / ratio))
            p->pi_BPMMultipleToVIP = target / (t / ratio);
    } else {
        copy->pi_BPMInitial = p->pi_BPMInitial;
        copy->pi_BPM = p->pi_BPM;
    }
    // keyDiffers implies that keyed was found, so the pointer is valid here.
    if (keyDiffers) {
        copy->pi_KeyIndex = keyed->ple_PI->pi_KeyIndex;
        copy->pi_KeyVariant = keyed->ple_PI->pi_KeyVariant;
        copy->pi_KeySemitones = keyed->ple_PI->pi_KeySemitones;
    }
    CopyText(copy->pi_SourceFileName, sizeof copy->pi_SourceFileName, p->pi_SourceFileName);
    // p is not freed here. A caller learns from the changed pointer that a second project now
    // exists.
    return copy;
}

// ---- The noise sample ---------------------------------------------------------------------------

ProjektInfo* CreateNoiseSampleProjekt(ProjektInfo* model, int32_t sampleCount, DWORD external) {
    // FirstTrack accepts null, so the model may be looked up before it is checked.
    SampleInfo* modelTrack = FirstTrack(model);
    if (!model || !modelTrack || sampleCount <= 0)
        return nullptr;
    // Only the lowest bit of external selects the sample, both for the search and for the name, so
    // the two variants do not replace each other.
    if (ProjektInfo* old = FindNoiseSampleProjekt(external & 1)) {
        CloseWaveProjekt(old);
        // Closing does not have to succeed. Asking again keeps a second project from being made
        // over files that are still in use.
        if (FindNoiseSampleProjekt(external & 1)) {
            RequesterMessage(LoadResStringDefault(IDS_NOISE_SAMPLE_STILL_OPEN,
                                                  "L'échantillon de bruit précédent est encore ouvert."));
            return nullptr;
        }
    }
    const std::string name = NoiseSampleName(external & 1);
    // The scratch audio lives in the HD folder, made with its parents when missing.
    char folder[kMax] = {};
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, static_cast<int>(sizeof folder), 0) !=
            S_OK ||
        !folder[0])
        return nullptr;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!IsDirectory(folder)) {
        RequesterMessage("Couldn't create necessary directory.");
        return nullptr;
    }
    const std::string fileName = name + ".HDP";
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = TrackCount(model);
    d.pd_SampleRate = model->pi_Periods;
    d.pd_Tempo = model->pi_BPM;
    d.pd_FileName = fileName.c_str();
    d.pd_Folder = folder;
    d.pd_Sample.sd_Length = sampleCount;
    d.pd_Sample.sd_Bits = modelTrack->si_Bits;
    // The model's flags carry over its mono or stereo form, but the sample is forced onto the hard
    // disk even when the model lives in memory.
    d.pd_Sample.sd_Flags = ((modelTrack->si_Flags & ~SI_NOFILE) | SI_HARDDISK | SI_WAVE) & ~SI_MEMORY;
    ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
    if (!p)
        return nullptr;
    const std::string wave =
        std::string(folder) + (folder[std::strlen(folder) - 1] == '/' ? "" : "/") + name + ".WAV";
    CopyText(p->pi_OriginalFileNameForHDP, sizeof p->pi_OriginalFileNameForHDP, wave);
    CopyText(p->pi_SourceFileName, sizeof p->pi_SourceFileName, wave);
    p->pi_DrawMode = model->pi_DrawMode;
    p->pi_Periods = model->pi_Periods;
    // The new audio has not been written, so the full length is marked empty.
    MarkProjektBlocksEmpty(p, 0, sampleCount);
    LockSample(FirstTrack(p));
    return p;
}

// ---- Hard-disk wave project files -------------------------------------------------------------------

int DeleteHDProjektFiles(const char* path, int deleteSamples, const char* sampleName) {
    if (!path || !*path || std::strlen(path) >= kMax)
        return 0;
    if (ImportTypeOf(path) != IFI_TYPE_HD_WAVE_PROJECT) {
        // A missing file gives 0 without a message; an existing one of another type is named as no
        // hard-disk project.
        if (CoreFileExists(path))
            ShowMessageByID(IDS_NOT_HD_PROJECT, MB_OK);
        return 0;
    }
    int32_t samples = 0;
    if (HMMIO file = CoreFileOpen(path, MMIO_READ, 0)) {
        // The count must be read before anything is deleted, as it stands in the project file
        // itself.
        samples = ReadProjectHeaderValue(path, file, PHV_CHANNELS);
        CoreFileClose(file);
    }
    // An unreadable count of 0 still handles one sample, and a damaged large one stops at 16.
    samples = std::clamp<int32_t>(samples, 1, 16);
    const std::string folder = FolderOf(path), name = NameOf(path);
    // A file present that cannot be deleted fails; one that is missing is gone already.
    auto remove = [](const char* file) { return !CoreFileExists(file) || CoreFileDelete(file, 0); };
    for (int32_t index = 0; index < samples; ++index) {
        char sample[MAX_PATH] = {};
        if (deleteSamples) {
            // Only the sample files the program names after the project: the user's own media
            // that a project reads in place is never among them.
            if (sampleName && *sampleName) {
                CopyText(sample, sizeof sample, sampleName);
                // The given name is the same in each round; after the first it is missing, which
                // counts as done.
                if (!remove(sample))
                    return 0;
            } else {
                // Sample files exist under two naming forms, so both are tried for each index.
                for (bool wave : {false, true}) {
                    MakeSampleFileName(sample, folder.c_str(), name.c_str(), index, wave, samples);
                    if (!remove(sample))
                        return 0;
                }
            }
        }
        char header[2][MAX_PATH];
        MakeSampleHeaderFileName(header[0], path, index);
        MakeSubSampleFileName(header[1], folder.c_str(), name.c_str(), index);
        bool deleted = false;
        // The two names are alternatives: the first that exists is deleted and ends the search,
        // the other is left alone.
        for (const char* h : header) {
            if (!CoreFileExists(h))
                continue;
            if (!CoreFileDelete(h, 0))
                return 0;
            deleted = true;
            break;
        }
        if (!deleted)
            return 1; // no header file of this index: the project's later files stay
    }
    // The project file goes last, so after a failed sample or header deletion it is still there
    // for another attempt.
    return CoreFileDelete(path, 0) ? 1 : 0;
}

int CloseAndDeleteWaveProjekt(ProjektInfo* project) {
    if (!project)
        return 0;
    // Freeing a hard-disk wave project deletes its files, unless they are kept on disk: the
    // user's own media that a project reads in place always is.
    DropProject(project);
    return 1;
}

// ---- Names ------------------------------------------------------------------------------------------

void MakeHdProjectName(char* out, const char* mediaPath, BOOL inHdFolder, BOOL surround) {
    if (!out)
        return;
    out[0] = '\0';
    CProjectFileName media;
    char built[kMax];
    // The own extension stays in the name before ".HDP" is added, so projects of "a.wav" and
    // "a.mp3" do not collide.
    if (!media.SetPath(mediaPath) || !media.BuildPath(built, nullptr, inHdFolder ? PFN_LOC_HD : PFN_LOC_OWN,
                                                      PFN_NAME_WITH_EXT, PFN_EXT_HDP, nullptr))
        return;
    CProjectFileName candidate(built);
    // The text is cleared again on failure, so callers need only test for an empty name.
    if (!candidate.FindFreeNumberedName(out, surround ? 3 : 1))
        out[0] = '\0';
}

int MakeWaveNameForSource(char* out, const char* sourcePath) {
    if (!out)
        return 0;
    CProjectFileName source;
    // Only builds the name beside the source; it neither looks for an existing file nor creates
    // one, unlike DecodedWaveName.
    return source.SetPath(sourcePath) &&
                   source.BuildPath(out, nullptr, PFN_LOC_OWN, PFN_NAME_WITH_EXT, PFN_EXT_WAV, nullptr)
               ? 1
               : 0;
}

// ---- Writing ----------------------------------------------------------------------------------------

int WriteProjektWaveFile(ProjektInfo* project, HMMIO file, const char* path) {
    SampleInfo* first = FirstTrack(project);
    const int32_t tracks = TrackCount(project);
    const bool monoOrStereo = first && (first->si_Flags & (SI_MONO | SI_STEREO));
    // The null checks come after FirstTrack and TrackCount on purpose, both accept a null project.
    // The test of first through monoOrStereo also protects the read of si_Bits.
    if (!project || !file || project->pi_Type != PI_TYPE_WAVE || tracks < 1 || tracks > 2 || !monoOrStereo ||
        (first->si_Bits != 8 && first->si_Bits != 16)) {
        RequesterMessage(LoadResStringDefault(
            IDS_EXPORT_ONLY_8_16_BITS, "Seuls les projets wave mono ou stéréo de 8 ou 16 bits peuvent être "
                                       "écrits dans un fichier wave."));
        return 0;
    }
    // Two tracks make a stereo file, and so does one track flagged stereo.
    const uint16_t channels = (tracks == 2 || (first->si_Flags & SI_STEREO)) ? 2 : 1;
    const uint16_t bits = static_cast<uint16_t>(first->si_Bits);
    // The kind follows the number of tracks: two 16-bit tracks give 10, a single one 11; for 8
    // bits these are 16 and 17.
    const int32_t mode = tracks == 2 ? (bits == 16 ? 10 : 16) : (bits == 16 ? 11 : 17);
    MMCKINFO riff, data;
    if (!BeginPcmWave(file, channels, static_cast<uint32_t>(project->pi_Periods), bits, &riff, &data))
        return ReportMioError(MMIOERR_CANNOTWRITE);
    if (!WriteSampleInFormat(project, file, mode, path))
        return 0;
    // The inner chunk is closed first, as in WriteWaveFrom; the sizes in the headers are final
    // only after both steps.
    if (mmioAscend(file, &data, 0) != MMSYSERR_NOERROR || mmioAscend(file, &riff, 0) != MMSYSERR_NOERROR)
        return ReportMioError(MMIOERR_CANNOTWRITE);
    return 1;
}

int SaveProjektAsWaveFile(const char* path, ProjektInfo* project) {
    if (!path || !*path || std::strlen(path) >= kMax || !project)
        return 0;
    // Changed pages have to be written out before the copy starts, so the export holds the current
    // audio.
    WriteAllPagesForProjekt(project);
    // Written beside the target and put in its place when complete: a failed write leaves no
    // half-written file, and the project's own file stays readable while its audio is copied.
    const std::string partial = std::string(path) + ".part";
    if (partial.size() >= kMax)
        return 0;
    HMMIO file = CoreFileOpen(partial.c_str(), MMIO_CREATE | MMIO_WRITE, 1);
    if (!file)
        return 0;
    const int written = WriteProjektWaveFile(project, file, partial.c_str());
    // Closing can still fail while buffered data is written, so its result is checked before the
    // old file is replaced.
    const bool closed = CoreFileClose(file) == 0;
    if (written && closed && std::rename(partial.c_str(), path) == 0) {
        // The path may now hold another kind of file than before, so a remembered type for it
        // would be out of date.
        ForgetRememberedIFIType();
        return 1;
    }
    std::remove(partial.c_str());
    return 0;
}

int ExportWaveProjektDialog(ProjektInfo* project, char* outPath, const char* path) {
    SampleInfo* first = FirstTrack(project);
    if (!first || (first->si_Bits != 8 && first->si_Bits != 16)) {
        RequesterMessage(LoadResStringDefault(
            IDS_EXPORT_ONLY_8_16_BITS, "Seuls les projets wave de 8 ou 16 bits peuvent être exportés."));
        return 0;
    }
    char target[kMax] = {};
    if (path && *path) {
        // A path that is too long becomes empty here and ends in the 0 below, before anything is
        // written.
        CopyText(target, sizeof target, path);
    } else {
        char folder[kMax] = {}, name[kMax] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, project, folder, static_cast<int>(sizeof folder), 0);
        CopyText(name, sizeof name, WithExtension(project->pi_FileName, ".WAV"));
        // Cancelling returns 1 like a success and leaves outPath untouched; callers cannot tell
        // the two apart by the result.
        if (!RunFileDialogID(target, IDS_WAVE_FILE_NAME_TITLE, folder, name, IDS_WAVE_FILE_FILTER, 0))
            return 1; // cancelled: nothing to write
        SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, project, FolderOf(target).c_str(), 0);
        // Names from the dialog always end in ".WAV", so "mix.txt" becomes "mix.WAV"; a path
        // passed in keeps its own extension.
        CopyText(target, sizeof target, WithExtension(target, ".WAV"));
    }
    if (!target[0])
        return 0;
    // Copied without a length, so the caller's buffer must hold 260 characters. It is filled
    // before the save and keeps the name even when that fails.
    if (outPath)
        std::strcpy(outPath, target);
    return SaveProjektAsWaveFile(target, project);
}

int SaveWaveProjektHeader(ProjektInfo* project) {
    if (!project)
        return 0;
    char path[kMax];
    std::snprintf(path, sizeof path, "%s", "");
    CombinePath(path, project->pi_DirName, project->pi_FileName);
    // A project named after the media file it plays (a WAV laid into a movie) keeps its header in
    // the ".HDP" beside it: written over the media, the file would be no WAV any more.
    const size_t n = std::strlen(path);
    // The comparison ignores case, so ".hdp" is left as it is. "/movie/voice.wav" is saved as
    // "/movie/voice.HDP", and a name under 4 characters gets the extension as well.
    if (n < 4 || strcasecmp(path + n - 4, EXT_HDP) != 0) {
        const std::string header = WithExtension(path, EXT_HDP);
        // Adding the extension can make the path too long; it is then refused rather than cut to
        // another name.
        if (header.size() >= sizeof path)
            return 0;
        std::snprintf(path, sizeof path, "%s", header.c_str());
    }
    return SaveProjektFile(project, path, 0, 0);
}
