// The RIFF chunk search, the format read and the cut of multichannel WAVE and RF64 files into
// channel-pair hard-disk wave projects.
#include "model/MultichannelWavSplit.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/SubSampleBuilder.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "imaging/WaveDecoder.h"
#include "imaging/WaveRecordLayouts.h"
#include "model/LargeFileCopy.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/ProjektDiskSpace.h"
#include "model/records/ProjektInfo.h"
#include "model/SampleFile.h"
#include "model/SampleMemory.h"
#include "model/Tracks.h"

#include "model/records/CountedList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Ties the limits in this module's header to those of the RIFF reader, so that changing one alone
// stops the build.
static_assert(RIFF_MAX_CHUNKS == TRiffForm::kMaxChunks && DS64_MIN_SIZE == ds64chunk::kSize);

constexpr uint32_t kWave = RiffId("WAVE");
constexpr uint32_t kData = RiffId("data");

// Puts the value together byte by byte, so the address needs no alignment. Each byte is widened to
// unsigned first, which keeps the shift by 24 out of the sign bit.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool SeekTo(HANDLE file, int64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    return position >= 0 && SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}

// Reads up to count bytes; the number read (short at the end of the file), -1 on error.
int64_t ReadSome(HANDLE file, void* buffer, uint32_t count) {
    DWORD read = 0;
    return ReadFile(file, buffer, count, &read, nullptr) ? static_cast<int64_t>(read) : -1;
}

void TraceRefusal(const char* reason) {
    TraceLog("%s(%d) SplitMultichannelWav WARNING: %s\n", "MultichannelWavSplit", __LINE__, reason);
}

// Closes the projects made for a split that cannot go on; their new files go with them.
void CloseMadeProjects(std::vector<ProjektInfo*>& projects) {
    // Entries may be null when creation stopped halfway. Each closed one is set to null, so a
    // second call does nothing.
    for (ProjektInfo*& p : projects)
        if (p) {
            DeleteProjekt(p);
            p = nullptr;
        }
}

// The projects of the split: name suffix, kind and where each takes its channels from.
struct TSplitTarget {
    int32_t kind;         // 1 mono, 2 stereo
    int32_t firstChannel; // index of its first channel in a frame
};

// Makes projects[first .. first + kinds.size()) named with suffixes first + 1 ...; total is the
// number of projects of the whole split (no suffix when it is 1).
int CreateProjects(const std::vector<int32_t>& kinds, int32_t first, int32_t total, const char* folder,
                   const char* sourcePath, ProjektInfo** projects, const char* baseName, int64_t length,
                   void** buffers, int32_t bits, int32_t sampleRate, int32_t formatBits) {
    // Returning 0 leaves the projects and buffers made so far in the arrays for the caller to
    // release. Returning 1 does not mean that every slot is filled: a project or buffer that could
    // not be made stays null, so the caller has to look for nulls. The length is limited because
    // sd_Length has 32 bits.
    if (!folder || !baseName || !projects || !buffers || length < 0 || length > INT32_MAX)
        return 0;
    for (size_t j = 0; j < kinds.size(); ++j) {
        const int32_t kind = kinds[j];
        if (kind != 1 && kind != 2)
            return 0;
        const int32_t i = first + static_cast<int32_t>(j);
        char base[MAX_PATH];
        // For the base name "mix", three projects become mix_01, mix_02 and mix_03, while a single
        // one stays plain "mix". snprintf returns the length it needed, so the checks that follow
        // catch a name that was cut off.
        int n = total > 1 ? std::snprintf(base, sizeof base, "%s_%02d", baseName, i + 1)
                          : std::snprintf(base, sizeof base, "%s", baseName);
        char path[MAX_PATH];
        if (n < 0 || n >= MAX_PATH)
            return 0;
        char folderWithSeparator[MAX_PATH];
        SafeStrCopy(folderWithSeparator, folder, MAX_PATH);
        if (!EnsureTrailingBackslash(folderWithSeparator, MAX_PATH))
            return 0;
        n = std::snprintf(path, sizeof path, "%s%s.WAV", folderWithSeparator, base);
        if (n < 0 || n >= MAX_PATH)
            return 0;
        // The source is still being read while the projects are written, so a target of the same
        // name gets "_import" instead of replacing it. The comparison is of the path text,
        // ignoring case.
        if (sourcePath && strcasecmp(path, sourcePath) == 0) {
            n = std::snprintf(path, sizeof path, "%s%s_import.WAV", folderWithSeparator, base);
            if (n < 0 || n >= MAX_PATH)
                return 0;
        }
        // The question is asked at most once for a split, about the first path; any answer but the
        // first button ends the creation before a project is made.
        if (i == 0 && CoreFileExists(path)) {
            const std::string text = [&] {
                char t[1024];
                std::snprintf(t, sizeof t, LoadResString(IDS_FILE_OVERWRITE_QUESTION), path);
                return std::string(t);
            }();
            if (AskQuestion(text.c_str(), IDS_BUTTON_OVERWRITE, IDS_BUTTON_CANCEL, MB_ICONWARNING) != 1)
                return 0;
        }
        char name[MAX_PATH];
        char unusedFolder[MAX_PATH];
        SplitPathFolderFile(path, unusedFolder, name);
        if (!SetExtensionHDP(name, true))
            return 0;
        ProjektDescription d;
        std::memset(&d, 0, sizeof d);
        d.pd_Sample.sd_Length = static_cast<int32_t>(length);
        d.pd_Sample.sd_Bits = bits;
        d.pd_Sample.sd_Flags =
            kind == 2 ? (SI_HARDDISK | SI_WAVE | SI_STEREO) : (SI_HARDDISK | SI_WAVE | SI_MONO);
        d.pd_TrackCount = 1;
        d.pd_FileName = name;
        d.pd_Folder = unusedFolder;
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_SampleRate = sampleRate;
        d.pd_Tempo = 120.0;
        d.pd_Reserved2 = 384;
        // Space is checked once, before the first project exists, with that project's description
        // and the number of projects of the whole split. The check uses 24 bits when the source
        // has 24, even if the projects are made with another depth.
        if (i == 0) {
            ProjektDescription check = d;
            if (formatBits == 24)
                check.pd_Sample.sd_Bits = 24;
            if (!CheckDiskSpaceForProjekt(nullptr, &check, total, 1))
                return 0;
        }
        // If the project cannot be made, its buffer is not made either and both slots stay as they
        // were.
        ProjektInfo* p = NewProjekt(&d, NP_KEEP_DISPLAY_MODE);
        if (p) {
            projects[i] = p;
            buffers[i] = new (std::nothrow) uint8_t[SPLIT_BUFFER_BYTES];
        }
    }
    return 1;
}

SampleInfo* FirstTrack(ProjektInfo* p) {
    return p ? CountedListFirst<SampleInfo>(p->pi_SampleInfoList) : nullptr;
}

// One sample of the source into the output: copied as it stands, or a 32-bit integer turned
// into the float the project's file holds.
inline void PutSample(uint8_t* out, const uint8_t* in, int32_t bytes, bool intToFloat) {
    if (intToFloat) {
        const int32_t v = static_cast<int32_t>(Le32(in));
        // Dividing by 2 to the power of 31 maps the integer range to -1.0..1.0; the bytes 00 00 00
        // 40 are 1073741824 and give 0.5. The float takes the same four bytes as the integer, so
        // offsets and frame sizes need no change.
        const float f = static_cast<float>(v) * (1.0f / 2147483648.0f);
        std::memcpy(out, &f, 4);
    } else {
        std::memcpy(out, in, static_cast<size_t>(bytes));
    }
}

} // namespace

// On success the file pointer stands at the offset of the first chunk with this id, ready for
// reading. On failure the position should not be relied on. The size is written only when the
// chunk is found, even if the seek then fails.
int FindRiffChunk(HANDLE file, uint32_t id, int64_t* size, int stopAtData) {
    if (!file || file == INVALID_HANDLE_VALUE)
        return 0;
    TRiffForm form;
    if (!WalkRiffForm(*RiffFileHandle(file), kWave, true, &form))
        return 0;
    for (const TRiffChunk& chunk : form.chunks) {
        // The id is compared before the stop at the data, so a search for "data" itself succeeds
        // with stopAtData too.
        if (chunk.id == id) {
            if (size)
                *size = chunk.size;
            return SeekTo(file, chunk.offset) ? 1 : 0;
        }
        if (chunk.id == kData && stopAtData)
            return 0;
    }
    return 0;
}

int ReadSplitFormat(HANDLE file, TSplitFormat* format) {
    if (!format)
        return 0;
    // Zeroed before any check, so a refused file leaves an empty format; the fields are filled in
    // together only after every check has passed.
    std::memset(format, 0, sizeof *format);
    if (!file || file == INVALID_HANDLE_VALUE)
        return 0;
    CWaveDecoder wave;
    if (!wave.Open(RiffFileHandle(file), true)) {
        switch (wave.LastError()) {
        case WaveError::NotWave:
        case WaveError::NoFormat:
            TraceRefusal("no \"fmt \" chunk before the data");
            break;
        case WaveError::FormatTooShort:
            TraceRefusal("\"fmt \" chunk under 16 bytes");
            break;
        case WaveError::FormatCut:
        case WaveError::CannotOpen:
            TraceRefusal("\"fmt \" chunk cut short");
            break;
        default:
            TraceRefusal("no \"data\" chunk (or an RF64 size without a valid \"ds64\")");
            break;
        }
        return 0;
    }
    if (wave.DataBeforeFormat()) {
        TraceRefusal("no \"fmt \" chunk before the data");
        return 0;
    }
    const TWaveFormat& f = wave.Format();
    uint16_t tag = f.tag;
    const uint16_t channels = f.channels;
    const uint32_t rate = f.sampleRate;
    const uint16_t blockAlign = f.blockAlign;
    const uint16_t bits = f.bitsPerSample;
    // An extensible header names the real sample type in its subformat; from here on the tag is
    // that type, so the checks below treat both header forms alike.
    if (tag == WAVE_FORMAT_EXTENSIBLE_TAG) {
        if (!f.extensible) {
            TraceRefusal("extensible format without a PCM or float subformat");
            return 0;
        }
        tag = f.sampleTag;
    }
    const bool pcm = tag == WAVE_FORMAT_TAG_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = tag == WAVE_FORMAT_TAG_FLOAT && bits == 32;
    if (!pcm && !flt) {
        TraceRefusal("not integer PCM of 8, 16, 24 or 32 bits, nor 32-bit float");
        return 0;
    }
    if (channels < 1 || channels > 99 || rate == 0) {
        TraceRefusal("channel count outside 1..99 or no sample rate");
        return 0;
    }
    // A larger alignment is accepted, since the split steps through the source by sf_BlockAlign:
    // six channels of 24 bits need 18 bytes, and frames of 20 also work. With at least one channel
    // and 8 bits, this also rules out a zero divisor for the frame count below.
    if (blockAlign < channels * (bits / 8)) {
        TraceRefusal("block alignment too small for a frame");
        return 0;
    }
    if (wave.DataCut()) {
        TraceRefusal("data beyond the end of the file");
        return 0;
    }
    const int64_t dataSize = wave.DataSize();
    format->sf_Tag = tag;
    format->sf_Channels = channels;
    format->sf_SampleRate = rate;
    format->sf_BlockAlign = blockAlign;
    format->sf_Bits = bits;
    format->sf_IntToFloat = pcm && bits == 32;
    format->sf_DataOffset = wave.DataOffset();
    format->sf_DataSize = dataSize;
    // The division drops an incomplete last frame: 1000 bytes at 18 per frame count as 55 frames.
    format->sf_Frames = dataSize / blockAlign;
    return SeekTo(file, format->sf_DataOffset) ? 1 : 0;
}

int CreateChannelProjects(int32_t n, const char* folder, const char* sourcePath, ProjektInfo** projects,
                          const char* baseName, int64_t length, void** buffers, int32_t bits,
                          int32_t sampleRate, int32_t formatBits, int32_t kind) {
    if (kind != 1 && kind != 2)
        return 0;
    // Asking for no projects succeeds without doing anything; a negative number fails.
    if (n <= 0)
        return n == 0;
    return CreateProjects(std::vector<int32_t>(static_cast<size_t>(n), kind), 0, n, folder, sourcePath,
                          projects, baseName, length, buffers, bits, sampleRate, formatBits);
}

// Matches the array allocation in CreateProjects. Null slots are harmless, and the freed ones are
// set to null, so the same array may be passed again.
void FreeChannelBuffers(int32_t n, void** buffers) {
    for (int32_t i = 0; buffers && i < n; ++i) {
        delete[] static_cast<uint8_t*>(buffers[i]);
        buffers[i] = nullptr;
    }
}

int SplitMultichannelWav(ProjektInfo** firstProject, TSplitResult* result, ProjektInfo* arrangement,
                         const char* sourcePath, const char* targetPath) {
    (void)arrangement;
    // The outputs are cleared before anything can fail, so the caller never reads old values after
    // an early return.
    if (firstProject)
        *firstProject = nullptr;
    if (result)
        *result = TSplitResult{};
    if (!sourcePath || !targetPath || std::strlen(targetPath) >= MAX_PATH)
        return 0;
    HANDLE in = CreateFileA(sourcePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return 0;
    // Closes the source on every way out of the function, including the many early returns.
    struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closer{in};

    TSplitFormat fmt;
    if (!ReadSplitFormat(in, &fmt))
        return 0;
    if (fmt.sf_Frames > INT32_MAX) {
        TraceRefusal("more frames than a project holds");
        return 0;
    }

    char folder[MAX_PATH];
    char name[MAX_PATH];
    SplitPathFolderFile(targetPath, folder, name);
    char* dot = std::strrchr(name, '.');
    // "mix.wav" becomes "mix", to which the number and new extension are added. A name that only
    // starts with a dot is kept whole, so the base name does not become empty.
    if (dot && dot != name)
        *dot = '\0';

    // Channel pairs, and the last channel of an odd count on its own.
    const int32_t bytes = fmt.sf_Bits / 8;
    std::vector<TSplitTarget> targets;
    // Five channels give stereo from 0, stereo from 2 and mono from 4; a mono source gives just
    // one mono project. The order here is the index shared by targets, kinds, projects and
    // buffers.
    for (int32_t c = 0; c + 1 < fmt.sf_Channels; c += 2)
        targets.push_back({2, c});
    if (fmt.sf_Channels % 2)
        targets.push_back({1, fmt.sf_Channels - 1});
    const int32_t count = static_cast<int32_t>(targets.size());
    std::vector<int32_t> kinds;
    for (const TSplitTarget& t : targets)
        kinds.push_back(t.kind);

    std::vector<ProjektInfo*> projects(static_cast<size_t>(count), nullptr);
    std::vector<void*> buffers(static_cast<size_t>(count), nullptr);
    const int32_t outBits = fmt.sf_Bits;
    // All or nothing: the null searches are needed because CreateProjects reports success even
    // when single projects or buffers are missing.
    if (!CreateProjects(kinds, 0, count, folder, sourcePath, projects.data(), name, fmt.sf_Frames,
                        buffers.data(), outBits, static_cast<int32_t>(fmt.sf_SampleRate), fmt.sf_Bits) ||
        std::find(projects.begin(), projects.end(), nullptr) != projects.end() ||
        std::find(buffers.begin(), buffers.end(), nullptr) != buffers.end()) {
        FreeChannelBuffers(count, buffers.data());
        CloseMadeProjects(projects);
        return 0;
    }

    // Each pass reads as many frames as the output buffer of a stereo project holds.
    const int32_t framesPerPass = SPLIT_BUFFER_BYTES / (2 * bytes);
    const size_t readBytes = static_cast<size_t>(framesPerPass) * fmt.sf_BlockAlign;
    std::vector<uint8_t> readBuffer;
    bool cutShort = false;
    int64_t written = 0;
    try {
        readBuffer.resize(readBytes);
    } catch (const std::bad_alloc&) {
        // Too little memory for reading is handled like a source that ends at once: the copy loop
        // is skipped with no frames written.
        cutShort = true;
    }
    const int64_t frames = fmt.sf_Frames;
    // Keeps the progress total within 32 bits. Given the frame limit checked above, the unit is 1,
    // or 2 when the count is exactly INT32_MAX.
    const int64_t unit = frames / INT32_MAX + 1;
    StartStatusProgress(0, static_cast<int32_t>(frames / unit), IDS_CONVERTING, 0, 0, PROGRESS_MODE_PLAIN);
    // Must be set before the loop, which runs only while the flag is on; a cancel left over from
    // earlier work would otherwise end it before the first pass.
    SetContinueFlag(true);
    ResetEscapePoll();
    bool writeFailed = false;
    if (!cutShort && SeekTo(in, fmt.sf_DataOffset)) {
        while (written < frames && GetContinueFlag()) {
            const int32_t m = static_cast<int32_t>(std::min<int64_t>(framesPerPass, frames - written));
            const int64_t got = ReadSome(in, readBuffer.data(), static_cast<uint32_t>(m) * fmt.sf_BlockAlign);
            // Only whole frames count; a source that ends early is cut there.
            const int32_t whole = got > 0 ? static_cast<int32_t>(got / fmt.sf_BlockAlign) : 0;
            if (whole < m)
                cutShort = true;
            // A single read serves all targets: each picks its channels out of the same frames,
            // starting at its own first channel and stepping by the source's alignment.
            for (int32_t p = 0; p < count && whole > 0; ++p) {
                uint8_t* out = static_cast<uint8_t*>(buffers[static_cast<size_t>(p)]);
                const int32_t channels = targets[static_cast<size_t>(p)].kind;
                const int32_t frameOut = channels * bytes;
                const uint8_t* in0 = readBuffer.data() + targets[static_cast<size_t>(p)].firstChannel * bytes;
                for (int32_t f = 0; f < whole; ++f) {
                    const uint8_t* src = in0 + static_cast<size_t>(f) * fmt.sf_BlockAlign;
                    uint8_t* dst = out + static_cast<size_t>(f) * frameOut;
                    for (int32_t c = 0; c < channels; ++c)
                        PutSample(dst + c * bytes, src + c * bytes, bytes, fmt.sf_IntToFloat != 0);
                }
                SampleInfo* track = FirstTrack(projects[static_cast<size_t>(p)]);
                const int32_t n = whole * frameOut;
                // The position is in bytes of this project's own file: after 1000 frames of 16
                // bits it is 4000 for stereo and 2000 for mono. The product is 64 bits wide
                // because written is.
                if (!track || WriteSampleFile(track, out, written * frameOut, n, 1) != n)
                    writeFailed = true;
            }
            if (writeFailed)
                break;
            // Advanced only after every project has taken the pass, so it is the number of frames
            // that all of them hold.
            written += whole;
            UpdateStatusProgress(static_cast<int32_t>(written / unit), 1);
            if (cutShort)
                break;
            // A cancel keeps what has been copied: the projects are shortened and finished below
            // like a cut source, but without the message, since cutShort stays false.
            if (IsEscapeCancelRequested())
                SetContinueFlag(false);
        }
    } else {
        cutShort = true;
    }
    EndStatusProgress();
    FreeChannelBuffers(count, buffers.data());

    if (writeFailed) {
        // The file layer has told the user; nothing half-written is handed on.
        CloseMadeProjects(projects);
        return 0;
    }
    for (ProjektInfo* p : projects) {
        SampleInfo* track = FirstTrack(p);
        // The length must be corrected before the steps below, which finish the wave file, build
        // the sub-samples up to pi_Size and save the header.
        if (written < frames)
            SetProjektSampleSize(p, written);
        SafeStrCopy(p->pi_SourceFileName, sourcePath, sizeof p->pi_SourceFileName);
        if (track && !(p->pi_Flags & 0x10u)) {
            WriteAllPagesForSI(p, track);
            FinishWaveFile(p, track, -1);
        }
        BuildSubSamplesForProjekt(p, 0, p->pi_Size);
        SaveHdpHeaderIfNeeded(p);
    }
    // Shown only after all projects have been finished, with the frames written and the frames
    // expected.
    if (cutShort) {
        char text[1024];
        std::snprintf(text, sizeof text, LoadResString(IDS_SPLIT_CUT_SHORT), sourcePath,
                      static_cast<long long>(written), static_cast<long long>(frames));
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    }
    if (firstProject)
        *firstProject = projects.front();
    if (result) {
        result->sr_Count = count;
        result->sr_FramesWritten = written;
        result->sr_CutShort = cutShort ? 1 : 0;
    }
    return 0;
}
