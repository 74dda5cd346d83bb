// The split of a reader's audio into wave projects and the progress callback of the import
// modules' audio operation.
#include "Formate/audioimport/AudioExtraction.h"

#include "Formate/import/AudioReader.h"
#include "Formate/import/ImportModules.h"
#include "RuViCore/CoreFile.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/SubSampleBuilder.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/MultichannelWavSplit.h"
#include "model/RequesterServices.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/SampleMemory.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// {631266BC-C6C2-4D8D-8ABB-6C79B0B0286C}, {E36E358A-8028-4B86-83C1-BF12337D57E2}
const GUID kExporterClass = {0x631266BC, 0xC6C2, 0x4D8D, {0x8A, 0xBB, 0x6C, 0x79, 0xB0, 0xB0, 0x28, 0x6C}};
const GUID kExporterInterface = {
    0xE36E358A, 0x8028, 0x4B86, {0x83, 0xC1, 0xBF, 0x12, 0x33, 0x7D, 0x57, 0xE2}};

// Escape down, or pressed since the last look.
bool EscapePressed() {
    // The high bit tells that the key is down now, the low bit that it was pressed since the
    // previous call. Asking clears the low bit, which is why a call with its result ignored
    // discards an old press.
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8001) != 0;
}

// The logged line number is the one inside this function, so the text alone tells the calling
// places apart.
void Trace(const char* what) {
    TraceLog("%s(%d) SplitReaderAudio: %s\n", "AudioExtraction", __LINE__, what);
}

SampleInfo* FirstTrackOf(ProjektInfo* p) {
    return p ? CountedListFirst<SampleInfo>(p->pi_SampleInfoList) : nullptr;
}

// The projects of a split that did not finish go, and their new files with them.
void DeleteMadeProjects(std::vector<ProjektInfo*>& projects) {
    // Slots can be null when the creation stopped half-way. The loop takes them by reference so
    // that a deleted project leaves null behind.
    for (ProjektInfo*& p : projects)
        if (p) {
            DeleteProjekt(p);
            p = nullptr;
        }
}

// The audio reader of the split, with its own reference.
IWOXBasicAudioReader* TakeAudioReader(IUnknown* readerObject, IWOXBasicAudioReader* audio) {
    // The caller owns one reference either way: a reader passed in gets an extra one, and one
    // found by QueryInterface brings its own. The reader passed in wins over readerObject.
    if (audio) {
        audio->AddRef();
        return audio;
    }
    void* found = nullptr;
    if (readerObject && SUCCEEDED(readerObject->QueryInterface(IID_IWOXBasicAudioReader, &found)) && found)
        return static_cast<IWOXBasicAudioReader*>(found);
    return nullptr;
}

// Zeroes the record and enters its size before asking. Both callers take a false answer as the
// sign that the audio still has to be opened.
bool AskAudioInfo(IWOXBasicAudioReader* reader, WOXAudioReaderInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    return SUCCEEDED(reader->GetAudioInfo(info, 2));
}

// Takes groupBytes of every frame; the usual group sizes get copies of a fixed size.
template <int G> void DeinterleaveFixed(uint8_t* out, const uint8_t* in, int32_t frames, int32_t stride) {
    // The output moves on by one group and the input by a whole frame, which skips the channels of
    // the other outputs.
    for (int32_t f = 0; f < frames; ++f, out += G, in += stride)
        std::memcpy(out, in, G);
}

// Stereo at 16, 24 and 32 bits gives groups of 4, 6 and 8 bytes, and 16-bit mono gives 2. Other
// sizes, such as 3 for 24-bit mono, take the general loop. The caller has already moved in to the
// first channel wanted.
void Deinterleave(uint8_t* out, const uint8_t* in, int32_t frames, int32_t groupBytes, int32_t stride) {
    switch (groupBytes) {
    case 2:
        return DeinterleaveFixed<2>(out, in, frames, stride);
    case 4:
        return DeinterleaveFixed<4>(out, in, frames, stride);
    case 6:
        return DeinterleaveFixed<6>(out, in, frames, stride);
    case 8:
        return DeinterleaveFixed<8>(out, in, frames, stride);
    default:
        for (int32_t f = 0; f < frames; ++f)
            std::memcpy(out + static_cast<size_t>(f) * groupBytes, in + static_cast<size_t>(f) * stride,
                        static_cast<size_t>(groupBytes));
    }
}

} // namespace

HRESULT CWorkSimple::WorkStart(int32_t, int32_t start, int32_t, int32_t end, int32_t, int32_t) {
    EscapePressed(); // an earlier press does not count
    StartStatusProgress(start, end, IDS_IMPORT_PROGRESS, 0, 0, PROGRESS_MODE_PLAIN);
    return 0;
}

HRESULT CWorkSimple::WorkStep(int32_t position, int32_t) {
    // The failure code only asks the module to stop; the display stays until WorkEnd.
    if (EscapePressed())
        return E_FAIL;
    UpdateStatusProgress(position, 1);
    return 0;
}

HRESULT CWorkSimple::WorkEnd() {
    EndStatusProgress();
    return 0;
}

// Describes the source, checks format and space, creates the projects, copies step by step and
// then completes them. Once the arguments are accepted, outputs holds nulls until the whole copy
// has succeeded, so a failed split hands out no project.
bool SplitReaderAudio(IUnknown* readerObject, IWOXBasicAudioReader* audio, const char* name,
                      ProjektInfo** outputs, int32_t count, int32_t, const char* targetPath, uint32_t) {
    // The length limit keeps targetPath within the MAX_PATH size of the folder and name buffers
    // below.
    if (!name || !*name || !targetPath || !*targetPath || !outputs || (count != 1 && count != 3) ||
        std::strlen(targetPath) >= MAX_PATH)
        return false;
    for (int32_t i = 0; i < count; ++i)
        outputs[i] = nullptr;
    IWOXBasicAudioReader* reader = TakeAudioReader(readerObject, audio);
    if (!reader)
        return false;
    bool openedHere = false;
    // From here each return releases the reader. Its audio is ended and closed only when it was
    // opened here, so a reader that came open stays open for its owner. The flag is held by
    // reference because it changes after this object is built.
    struct Closer {
        IWOXBasicAudioReader* r;
        bool& opened;
        ~Closer() {
            if (opened) {
                r->EndAudioRead();
                r->CloseAudio();
            }
            r->Release();
        }
    } closer{reader, openedHere};

    WOXAudioReaderInfo info;
    if (!AskAudioInfo(reader, &info)) {
        if (FAILED(reader->OpenAudio(name, nullptr, count == 3 ? 32 : 0, nullptr)))
            return false;
        // Set before the second query, so that a failure there still closes the audio.
        openedHere = true;
        reader->BeginAudioRead(0, 0);
        if (!AskAudioInfo(reader, &info))
            return false;
    }
    const int32_t channels = info.ari_Format.nChannels;
    const int32_t bits = info.ari_Format.wBitsPerSample;
    const int32_t blockAlign = info.ari_Format.nBlockAlign;
    const int64_t length = info.ari_Length;
    const int32_t bytes = bits / 8;
    // A frame may be wider than its samples but not narrower: 6 channels of 16 bits need a
    // blockAlign of at least 12. The length counts frames and has to fit 32 bits.
    if (channels <= 0 || bytes <= 0 || blockAlign < channels * bytes || length < 0 || length > INT32_MAX) {
        Trace("the reader describes no usable PCM");
        return false;
    }
    // Too little room is told before anything is made.
    if (GetDiskFreeBytes(targetPath) <= static_cast<int64_t>(blockAlign) * length) {
        char text[2 * MAX_PATH + 256];
        std::snprintf(text, sizeof text, LoadResString(IDS_SPLIT_DISK_FULL), targetPath);
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A source with several channels gives stereo outputs, so three outputs need six channels and
    // a source of four is refused below. A single output takes the first pair.
    const int32_t outChannels = channels > 1 ? 2 : 1;
    const int32_t groupBytes = outChannels * bytes;
    if (count * outChannels > channels) {
        Trace("fewer source channels than the outputs take");
        return false;
    }

    char folder[MAX_PATH];
    char baseName[MAX_PATH];
    SplitPathFolderFile(targetPath, folder, baseName);
    // A dot that opens the name is not taken for an extension, so ".take" stays whole.
    if (char* dot = std::strrchr(baseName, '.'); dot && dot != baseName)
        *dot = '\0';
    std::vector<ProjektInfo*> projects(static_cast<size_t>(count), nullptr);
    std::vector<void*> buffers(static_cast<size_t>(count), nullptr);
    // The result counts as success only when no project and no buffer is null; otherwise whatever
    // was made is undone.
    if (!CreateChannelProjects(count, folder, name, projects.data(), baseName, length, buffers.data(), bits,
                               static_cast<int32_t>(info.ari_Format.nSamplesPerSec), bits, outChannels) ||
        std::find(projects.begin(), projects.end(), nullptr) != projects.end() ||
        std::find(buffers.begin(), buffers.end(), nullptr) != buffers.end()) {
        FreeChannelBuffers(count, buffers.data());
        DeleteMadeProjects(projects);
        return false;
    }

    // Whole frames per step; each output's share of a step fits its sample buffer.
    const int32_t perStep = std::max(1, SPLIT_READ_BYTES / bytes / channels);
    // Six channels of 16 bits give 131072 / 2 / 6 = 10922 frames per step. The chunk holds them at
    // full blockAlign, so padding inside a frame fits too.
    std::vector<uint8_t> chunk(static_cast<size_t>(perStep) * static_cast<size_t>(blockAlign));
    // Keeps the display's positions within 32 bits: the unit is 1 for lengths below INT32_MAX and
    // 2 at exactly that value, as longer ones were refused above.
    const int64_t unit = length / INT32_MAX + 1;
    StartStatusProgress(0, static_cast<int32_t>(length / unit), IDS_CONVERSION_PROGRESS, 0, 0,
                        PROGRESS_MODE_PLAIN);
    // The loop reads a cleared flag as a stop, so it has to be set first. The Escape query after
    // it discards an earlier press.
    SetContinueFlag(true);
    EscapePressed();
    bool aborted = false;
    int64_t done = 0;
    while (done < length) {
        if (EscapePressed() || !GetContinueFlag()) {
            Trace("stopped by Escape");
            aborted = true;
            break;
        }
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(perStep, length - done));
        // The position counts frames, the size counts bytes. The last step asks for no more than
        // the frames that remain.
        if (FAILED(reader->GetAudioBuffer(done, chunk.data(), n * blockAlign, 0))) {
            Trace("the reader failed");
            aborted = true;
            break;
        }
        UpdateStatusProgress(static_cast<int32_t>((done + n) / unit), 1);
        for (int32_t o = 0; o < count && !aborted; ++o) {
            uint8_t* out = static_cast<uint8_t*>(buffers[static_cast<size_t>(o)]);
            // Output o starts o groups into the frame: in 16-bit six-channel sound, output 1
            // starts at byte 4, which is channels 3 and 4, and finds its next pair 12 bytes on.
            const uint8_t* in = chunk.data() + static_cast<size_t>(o) * groupBytes;
            Deinterleave(out, in, n, groupBytes, blockAlign);
            const int32_t size = n * groupBytes;
            SampleInfo* track = FirstTrackOf(projects[static_cast<size_t>(o)]);
            // The offset counts this output's own bytes: after 10922 frames in groups of 4 it is
            // 43688. A short write counts as a failure.
            if (!track || WriteSampleFile(track, out, done * groupBytes, size, 1) != size) {
                Trace("a wave file could not be written");
                aborted = true;
            }
        }
        done += n;
    }
    EndStatusProgress();
    // The buffers go in either outcome, the projects only after a stop or an error.
    FreeChannelBuffers(count, buffers.data());
    if (aborted) {
        DeleteMadeProjects(projects);
        return false;
    }
    // Completing starts when all outputs are fully copied, so pages, wave file and header are not
    // finished for a split that could still fail.
    for (int32_t o = 0; o < count; ++o) {
        ProjektInfo* p = projects[static_cast<size_t>(o)];
        SafeStrCopy(p->pi_SourceFileName, name, sizeof p->pi_SourceFileName);
        if (SampleInfo* track = FirstTrackOf(p)) {
            WriteAllPagesForSI(p, track);
            FinishWaveFile(p, track, -1);
        }
        BuildSubSamplesForProjekt(p, 0, p->pi_Size);
        SaveHdpHeaderIfNeeded(p);
        outputs[o] = p;
    }
    return true;
}

// A result of 1 means that nothing was extracted. It is the starting value, and only an attempted
// six-channel split changes it. out1 and out2 are set to 0 and not used further.
int32_t ImportObjectAudio(const char* mediaPath, int32_t* out1, int32_t* out2, int32_t,
                          ProjektInfo* sourceProject, ProjektInfo** projectOut, int32_t,
                          const char* targetWavePath, uint32_t flags) {
    if (projectOut)
        *projectOut = nullptr;
    if (out1)
        *out1 = 0;
    if (out2)
        *out2 = 0;
    if (!mediaPath || !sourceProject || !sourceProject->pi_VideoReader)
        return 1;
    IWOXVideoStream* reader = sourceProject->pi_VideoReader;
    char target[MAX_PATH] = {};
    if (targetWavePath && *targetWavePath)
        SafeStrCopy(target, targetWavePath, MAX_PATH);
    else if (!AudioProjectNameForMedia(target, mediaPath))
        return 1;
    if (!SetFileExtension(target, ".WAV", true))
        return 1;
    VideoStreamInfo info;
    std::memset(&info, 0, sizeof info);
    info.vsi_Size = sizeof info;
    if (FAILED(reader->GetStreamInfo(&info)))
        return 1;
    const uint32_t kind = info.vsi_FormatCode;
    // Leaves before the reader's audio is queried or opened.
    if (kind == AUDIO_KIND_NONE)
        return 1;
    // The channel count, from the reader's audio (opened here when it is not yet, and closed
    // again after the split).
    int32_t channels = 0;
    IWOXBasicAudioReader* audio = nullptr;
    bool openedHere = false;
    void* found = nullptr;
    if (SUCCEEDED(reader->QueryInterface(IID_IWOXBasicAudioReader, &found)) && found) {
        audio = static_cast<IWOXBasicAudioReader*>(found);
        WOXAudioReaderInfo audioInfo;
        // A reader that already answers is not opened, and is therefore not closed below either.
        // After an opening the information is asked for again, because the first answer failed.
        if (!AskAudioInfo(audio, &audioInfo) && SUCCEEDED(audio->OpenAudio(mediaPath, nullptr, 0, nullptr))) {
            openedHere = true;
            audio->BeginAudioRead(0, 0);
        }
        if (AskAudioInfo(audio, &audioInfo))
            channels = audioInfo.ari_Format.nChannels;
    }
    int32_t result = 1;
    // Both the kind and the channel count must fit, since three stereo outputs use up six
    // channels. A source of kind 4 with 2 channels goes on to the log line and gives 1.
    if ((kind == AUDIO_KIND_MULTICHANNEL || kind == AUDIO_KIND_MIXED || kind == AUDIO_KIND_SURROUND) &&
        channels == 6) {
        ProjektInfo* made[3] = {};
        // The audio is open by now, so the split finds its information and leaves opening and
        // closing to this function.
        result = SplitReaderAudio(nullptr, audio, mediaPath, made, 3, 0, target, flags) ? 3 : -1;
        if (result == 3) {
            sourceProject->pi_Flags |= PI_FLAG_AUDIO_IMPORTED;
            if (projectOut)
                *projectOut = made[0];
        }
    }
    if (audio) {
        if (openedHere) {
            audio->EndAudioRead();
            audio->CloseAudio();
        }
        audio->Release();
    }
    // Success (3) and a failed split (-1) leave here; the log line below is for sources that were
    // not tried.
    if (result != 1)
        return result;
    TraceLog("%s(%d) ImportObjectAudio: no extraction of kind 0x%lx with %ld channels here for %s\n",
             "AudioExtraction", __LINE__, kind, channels, mediaPath);
    return 1;
}

IUnknown* CreateDefaultExporter() {
    void* exporter = nullptr;
    if (FAILED(CreateInstanceFromModuleDll("woxexp.dll", kExporterClass, kExporterInterface, &exporter,
                                           MODULE_DLL_POOLED, nullptr)))
        return nullptr;
    return static_cast<IUnknown*>(exporter);
}
