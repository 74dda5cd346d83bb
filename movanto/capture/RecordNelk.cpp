/*
 * Records sound from a Windows wave-in device into a wave file with a peak file beside it, then
 * places the result in an arrangement as a numbered take. One RecordUnit carries all state: it is
 * opened, given its targets, preloaded with buffers and started, in that order. From then on each
 * full buffer arrives as a window message, is written, and goes back to the device. Stopping marks
 * the unit as reset so that returning buffers are only counted off, and closing waits for them
 * before freeing memory. Finishing the take works from the counters and writers that closing
 * leaves alone, but must come before the unit is opened again. The remaining functions are rules
 * for rates, names, texts and making room on a track.
 */
#include "capture/RecordNelk.h"

#include "Formate/ExportInterfaces.h"
#include "Formate/WAVExport.h"
#include "RuViCore/CoreFile.h"
#include "capture/SubFileWriter.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/RangeListEntry.h"
#include "model/Ranges.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace {

std::string Text(UINT id) {
    return LoadResStringDefault(id, "");
}

// The string resource serves as the format and may use up to two %s, filled with device and then
// reason. The text is logged in any case; report only decides about the message box.
void ShowUnitMessage(UINT textId, const char* device, const char* reason, int report) {
    char text[1024];
    snprintf(text, sizeof text, Text(textId).c_str(), device ? device : "", reason ? reason : "");
    GlobalLogPrintfOwnLevel("%s", text);
    if (report)
        RequesterMessage(text);
}

int16_t AbsPeak(int16_t v) {
    // 32768 does not fit an int16_t, so the lowest sample value is answered as 32767.
    return v == -32768 ? 32767 : static_cast<int16_t>(v < 0 ? -v : v);
}

} // namespace

RecordUnit& GlobalRecordUnit() {
    static RecordUnit unit; // GUI thread only
    return unit;
}

// Takes a closed unit to kUnitOpened: format checked, device open, buffers allocated but none
// queued. Any device error ends in CloseRecordUnit, so a failed call leaves the unit closed and it
// can be opened again. Counters and unitFlags are cleared here, which is why a pending take has to
// be finished before and new targets prepared after.
int OpenRecordUnit(RecordUnit* unit, int32_t sampleRate, int32_t bits, uint32_t recordFlags,
                   int32_t targetCount, int32_t deviceId, HWND callbackWindow, int32_t framesPerBuffer,
                   int32_t bufferCount, int reportErrors) {
    if (!unit || unit->state != kUnitClosed || bufferCount < 1 || bufferCount > kRecordSlots ||
        framesPerBuffer < 1)
        return 0;
    unit->bits = 16;
    (void)bits;
    unit->bytesPerSample = 2;
    unit->deviceId = deviceId;
    unit->targetCount = targetCount;
    unit->recordFlags = recordFlags;
    // Two channels are used for more than one target even without the stereo flag.
    unit->channels = (targetCount > 1 || (recordFlags & kRecordStereo)) ? 2 : 1;
    unit->sampleRate = sampleRate;
    unit->window = callbackWindow;
    unit->bytesWritten = unit->samplesWritten = 0;
    unit->framesWritten = unit->peaksWritten = 0;
    unit->levelLeft = unit->levelRight = 0;
    unit->highestLevel = 0;
    unit->framesRecorded = 0;
    unit->outstanding = 0;
    unit->lastDone = unit->highestDone = -1;
    unit->overruns = 0;
    unit->unitFlags = 0;
    GlobalLogPrintfOwnLevel("16 Bit Recording!");

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(unit->channels);
    format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(unit->channels * unit->bytesPerSample);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    WAVEINCAPSA caps{};
    const auto fail = [&](UINT text, MMRESULT error) {
        waveInGetDevCapsA(static_cast<UINT_PTR>(deviceId), &caps, sizeof caps);
        char reason[300] = {};
        waveInGetErrorTextA(error, reason, sizeof reason);
        ShowUnitMessage(text, caps.szPname, reason, reportErrors);
        CloseRecordUnit(unit);
        return 0;
    };
    // The query opens nothing; it only asks whether the device takes the format, so an unsupported
    // format gets its own message, apart from a device that cannot be opened.
    MMRESULT r = waveInOpen(nullptr, static_cast<UINT>(deviceId), &format, 0, 0, WAVE_FORMAT_QUERY);
    if (r != MMSYSERR_NOERROR)
        return fail(1569, r);
    // With CALLBACK_WINDOW the device posts MM_WIM_DATA to callbackWindow for each returned
    // buffer; that window has to pass it on to OnWaveInData.
    r = waveInOpen(&unit->wave, static_cast<UINT>(deviceId), &format,
                   reinterpret_cast<DWORD_PTR>(callbackWindow), 0, CALLBACK_WINDOW);
    if (r != MMSYSERR_NOERROR) {
        // CloseRecordUnit resets and closes whatever handle it finds, so a failed open must leave
        // null here.
        unit->wave = nullptr;
        return fail(1492, r);
    }
    // For stereo and 4096 frames this is 16 / 8 * 2 * 4096 = 16384 bytes.
    unit->bufferBytes = unit->bits / 8 * unit->channels * framesPerBuffer;
    unit->bufferCount = bufferCount;
    // The device is told only bufferBytes as the length, so the 1000 extra bytes stay outside what
    // it fills.
    for (int i = 0; i < bufferCount; ++i)
        unit->buffers[i].assign(static_cast<size_t>(unit->bufferBytes) + 1000, 0);
    unit->peaks.assign(static_cast<size_t>(unit->bufferBytes) * 2 / 128 + 1000, 0);
    unit->state = kUnitOpened;
    return 1;
}

// Gives one buffer to the device, both for the first fill and each time it comes back.
// header->dwUser must already point to its slot, which supplies the data, the device handle and
// the unit. Returns 1 only if the device accepted the buffer.
int QueueRecordBuffer(WAVEHDR* header, int32_t bytes, int kind) {
    if (!header)
        return 0;
    auto* slot = reinterpret_cast<WaveInBufferSlot*>(header->dwUser);
    if (!slot || !slot->unit)
        return 0;
    header->lpData = reinterpret_cast<LPSTR>(slot->data);
    header->dwBufferLength = static_cast<DWORD>(bytes);
    header->dwBytesRecorded = 0;
    // The header is prepared anew on each round, and waveInPrepareHeader wants the flags at 0;
    // this also wipes the done mark of the previous round.
    header->dwFlags = 0;
    header->dwLoops = 0;
    slot->kind = kind;
    MMRESULT r = waveInPrepareHeader(slot->wave, header, sizeof *header);
    if (r != MMSYSERR_NOERROR) {
        char text[200];
        snprintf(text, sizeof text, "Cannot DLLwaveInPrepareHeader Error #: %ld DeviceNumber #%ld \n",
                 long(r), long(slot->unit->deviceId));
        RequesterMessage(text);
        RequesterMessage(Text(1494).c_str());
        return 0;
    }
    r = waveInAddBuffer(slot->wave, header, sizeof *header);
    if (r != MMSYSERR_NOERROR) {
        // The device refused the buffer, so the preparation is undone here; no message will come
        // back for it.
        waveInUnprepareHeader(slot->wave, header, sizeof *header);
        RequesterMessage(Text(1596).c_str());
        return 0;
    }
    // Counted only once the device holds the buffer. OnWaveInData takes one off per returned
    // buffer, and CloseRecordUnit waits for 0, so a count without a matching buffer would run into
    // its timeout.
    ++slot->unit->outstanding;
    return 1;
}

// Ties each header to its slot and queues all buffers before recording starts. The headers keep
// pointers into the unit, so the unit must not be moved or copied while it is open.
int PreloadRecordUnit(RecordUnit* unit, int kind) {
    if (!unit || unit->state != kUnitOpened)
        return 0;
    for (int i = 0; i < unit->bufferCount; ++i) {
        WaveInBufferSlot& slot = unit->slots[i];
        slot.header = &unit->headers[i];
        slot.wave = unit->wave;
        slot.data = unit->buffers[i].data();
        slot.unit = unit;
        slot.index = static_cast<int16_t>(i);
        unit->headers[i].dwUser = reinterpret_cast<DWORD_PTR>(&slot);
        if (!QueueRecordBuffer(&unit->headers[i], unit->bufferBytes, kind)) {
            // Some buffers may already be at the device, so the unit is stopped and closed
            // completely; the caller has to open it again.
            StopRecordUnit(unit);
            CloseRecordUnit(unit);
            return 0;
        }
    }
    unit->state = kUnitPreloaded;
    return 1;
}

// The second parameter is ignored. If waveInStart fails, the state stays kUnitPreloaded with the
// buffers queued, so the call can be repeated.
int StartAIU(RecordUnit* unit, int) {
    if (!unit || unit->state != kUnitPreloaded) {
        GlobalLogPrintfOwnLevel("StartAIU: Unit is not PreLoaded");
        return 0;
    }
    unit->framesRecorded = 0;
    if (waveInStart(unit->wave) != MMSYSERR_NOERROR)
        return 0;
    unit->state = kUnitStarted;
    return 1;
}

void StopRecordUnit(RecordUnit* unit) {
    if (!unit || !unit->wave)
        return;
    waveInStop(unit->wave);
    // Set before waveInReset, which returns all buffers: OnWaveInData then sees the reset state
    // and neither writes them nor queues them again. The device stays open until CloseRecordUnit.
    unit->state = kUnitReset;
    waveInReset(unit->wave);
}

// Can be called in any state, also on a unit that never got a device. The writers, the frame
// counters and unitFlags are left alone, so FinishRecordTake can still complete the take
// afterwards.
void CloseRecordUnit(RecordUnit* unit) {
    if (!unit)
        return;
    if (unit->wave) {
        unit->state = kUnitReset;
        waveInReset(unit->wave);
        // Every buffer comes back after the reset: they are freed only once none is at the device.
        MSG msg;
        const DWORD started = GetTickCount();
        while (unit->outstanding > 0) {
            // The window's own message loop does not run while this waits, so the buffer messages
            // are fetched here. PeekMessage sees only the calling thread's messages, so this must
            // run on the thread that owns the callback window.
            if (PeekMessageA(&msg, nullptr, MM_WIM_DATA, MM_WIM_DATA, PM_REMOVE)) {
                // PeekMessage also returns WM_QUIT whatever the filter says, and its parameters
                // are no wave header.
                if (msg.message == MM_WIM_DATA)
                    OnWaveInData(reinterpret_cast<HWAVEIN>(msg.wParam),
                                 reinterpret_cast<WAVEHDR*>(msg.lParam));
                continue;
            }
            // The unsigned difference stays right when the tick count wraps; a driver that never
            // returns a buffer holds the program up for about two seconds.
            if (GetTickCount() - started > 2000) {
                GlobalLogPrintfOwnLevel("TimeOut\nCode C");
                // Still at the device: the buffers stay until the device is closed.
                break;
            }
            Sleep(1);
        }
        const MMRESULT r = waveInClose(unit->wave);
        if (r != MMSYSERR_NOERROR) {
            char reason[300] = {};
            waveInGetErrorTextA(r, reason, sizeof reason);
            ShowUnitMessage(1577, reason, "", 1);
        }
        unit->wave = nullptr;
    }
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    for (auto& b : unit->buffers)
        std::vector<uint8_t>().swap(b);
    std::vector<int16_t>().swap(unit->peaks);
    for (auto& h : unit->headers)
        h = WAVEHDR{};
    for (auto& s : unit->slots)
        s = WaveInBufferSlot{};
    unit->outstanding = 0;
    unit->bufferCount = 0;
    unit->state = kUnitClosed;
}

// Measures the levels, then writes the buffer to the wave file and the peak file. Returns 0 when
// the size limit has been passed or the wave writer fails. Without a writer it still measures and
// counts, and returns 1.
int WriteRecordBuffer(RecordUnit* unit, WaveInBufferSlot* slot) {
    if (!unit || !slot || !slot->header)
        return 0;
    // Tested before writing, so the last accepted buffer may carry the file past the limit by up
    // to its own size. OnWaveInData repeats the comparison to tell this case from a write error.
    if (unit->bytesWritten > kRecordFileLimit)
        return 0;
    const int32_t bytes = static_cast<int32_t>(slot->header->dwBytesRecorded);
    // 16384 bytes in stereo give 4096 frames. A partial frame at the end is dropped, and the byte
    // counts below are computed from whole frames.
    const int32_t frames = bytes / (2 * unit->channels);
    const auto* samples = reinterpret_cast<const int16_t*>(slot->data);
    int16_t left = 0, right = 0;
    for (int32_t i = 0; i < frames; ++i) {
        // In mono only left is measured and right stays 0.
        left = std::max(left, AbsPeak(samples[i * unit->channels]));
        if (unit->channels == 2)
            right = std::max(right, AbsPeak(samples[i * 2 + 1]));
    }
    unit->levelLeft = left;
    unit->levelRight = right;
    unit->highestLevel = std::max<int32_t>(unit->highestLevel, std::max(left, right));
    if (unit->writer && frames > 0) {
        // framesWritten is the position of this buffer in the file, so it may advance only after
        // the write; a failed buffer leaves all counters as they were.
        uint32_t written = 0;
        if (FAILED(unit->writer->WriteAudioBuffer(0, static_cast<uint64_t>(unit->framesWritten), samples,
                                                  static_cast<uint32_t>(frames), &written, 0)))
            return 0;
    }
    if (unit->peakWriter)
        unit->peakWriter->ProcessBuffer(slot->data, int64_t(frames) * 2 * unit->channels);
    // One buffer of 4096 stereo frames adds 16384 bytes, 8192 samples and 4096 frames; only the
    // frame count is independent of the channels.
    unit->bytesWritten += int64_t(frames) * 2 * unit->channels;
    unit->samplesWritten += int64_t(frames) * unit->channels;
    unit->framesWritten += frames;
    // Derived from the total, so only complete peak blocks count and a remainder carries over to
    // the next buffer.
    unit->peaksWritten = unit->framesWritten / kPeakBlockFrames;
    return 1;
}

// Handles one returned buffer: take it off the count, write or measure it, queue it again and tell
// the listener. The window's message handler calls it, and so does the wait loop in
// CloseRecordUnit.
void OnWaveInData(HWAVEIN wave, WAVEHDR* header) {
    if (!wave || !header)
        return;
    auto* slot = reinterpret_cast<WaveInBufferSlot*>(header->dwUser);
    if (!slot || !slot->unit) {
        GlobalLogPrintfOwnLevel("No WaveInstance while WimData");
        return;
    }
    RecordUnit* unit = slot->unit;
    waveInUnprepareHeader(wave, header, sizeof *header);
    // Must happen before the reset test, because CloseRecordUnit waits for this count to reach 0
    // while the unit is in the reset state.
    --unit->outstanding;
    if (unit->state == kUnitReset) {
        GlobalLogPrintfOwnLevel("Unit Reseted %x BlockNumber %d OutBlocks %d \n", unit->state,
                                int32_t(slot->index), unit->outstanding);
        return;
    }
    if (slot->kind == kRecordBuffer) {
        if (!WriteRecordBuffer(unit, slot)) {
            if (unit->bytesWritten > kRecordFileLimit)
                RequesterMessage(Text(690).c_str());
            // The listener is called before the stop, so it does not yet see kUnitReset. The
            // buffer is not queued again.
            if (unit->onBuffer)
                unit->onBuffer(*unit);
            StopRecordUnit(unit);
            return;
        }
    } else {
        // Buffers of another kind only feed the level display; nothing is written and
        // framesRecorded does not move.
        const int32_t frames = static_cast<int32_t>(header->dwBytesRecorded) / (2 * unit->channels);
        const auto* samples = reinterpret_cast<const int16_t*>(slot->data);
        int16_t left = 0, right = 0;
        for (int32_t i = 0; i < frames; ++i) {
            left = std::max(left, AbsPeak(samples[i * unit->channels]));
            if (unit->channels == 2)
                right = std::max(right, AbsPeak(samples[i * 2 + 1]));
        }
        unit->levelLeft = left;
        unit->levelRight = right;
    }
    // Counted before the buffer is queued again, since QueueRecordBuffer sets this header's flags
    // to 0.
    int done = 0;
    for (int i = 0; i < unit->bufferCount; ++i)
        if (win32::IsWaveHeaderDone(unit->headers[i]))
            ++done;
    QueueRecordBuffer(header, unit->bufferBytes, slot->kind);
    // Adds a full buffer whatever dwBytesRecorded says: 16384 * 8 / (2 * 16) = 4096 frames. The
    // length of the file comes from framesWritten instead.
    if (slot->kind == kRecordBuffer)
        unit->framesRecorded += unit->bufferBytes * 8 / (unit->channels * unit->bits);
    // At most the buffer just queued is left at the device, so the others are still waiting to be
    // handled and sound may be lost. With a single buffer this would be true every time, hence the
    // second test.
    if (unit->outstanding <= 1 && unit->bufferCount > 1) {
        ++unit->overruns;
        GlobalLogPrintfOwnLevel("%s", Text(404).c_str());
    }
    unit->lastDone = done;
    unit->highestDone = std::max(unit->highestDone, done);
    if (unit->onBuffer)
        unit->onBuffer(*unit);
}

// Creates the wave writer and the peak writer for a take. OpenRecordUnit must have run before,
// because the format uses its channels and sample rate and it clears the flag set here. On failure
// the unit is left unchanged.
int PrepareRecordTargets(RecordUnit* unit, ProjektInfo* arrangement, const std::string& wavePath,
                         int32_t position, int32_t track) {
    if (!unit || wavePath.empty())
        return 0;
    // With an error code create_directories does not throw; a folder that could not be made shows
    // up when InitWriter fails.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(wavePath).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (GetDriveTypeA(folder.string().c_str()) == DRIVE_CDROM) {
        char text[600];
        snprintf(text, sizeof text, Text(1036).c_str(), folder.string().c_str());
        RequesterMessage(text);
        return 0;
    }
    IWOXVideoExport* writer = CreateWAVExport();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(unit->channels);
    format.nSamplesPerSec = static_cast<DWORD>(unit->sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(2 * unit->channels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (!writer || FAILED(writer->InitWriter(wavePath.c_str(), nullptr, 0, &format, 0))) {
        if (writer)
            writer->Release();
        RequesterMessage(Text(416).c_str());
        return 0;
    }
    auto* peaks = new CSubFileWriter;
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Audio;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof format;
    // Points at the local format, so type must not be released with FreeMediaType.
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    peaks->SetMediaType(&type);
    peaks->OpenSubFile(wavePath.c_str());
    unit->writer = writer;
    unit->peakWriter = peaks;
    unit->wavePath = wavePath;
    unit->arrangement = arrangement;
    unit->takeStart = position;
    unit->takeTrack = track;
    // Marks a take as pending. Set last, so that FinishRecordTake does nothing after a failed
    // preparation.
    unit->unitFlags |= 0x2u;
    return 1;
}

// Closes the files and turns them into an object with a marker and a range. Returns null if no
// take is pending, it was discarded or empty, there is no arrangement, or loading failed. The flag
// is cleared first, so a second call does nothing.
PlayListEntry* FinishRecordTake(RecordUnit* unit, bool keep, bool withUndo) {
    if (!unit || !(unit->unitFlags & 0x2u))
        return nullptr;
    unit->unitFlags &= ~0x2u;
    // Both writers are closed before anything else because the files are deleted or loaded further
    // down.
    if (unit->writer) {
        unit->writer->Finish();
        unit->writer->Release();
        unit->writer = nullptr;
    }
    if (unit->peakWriter) {
        unit->peakWriter->CloseSubFile(unit->framesWritten);
        delete unit->peakWriter;
        unit->peakWriter = nullptr;
    }
    // The wave path with its extension exchanged: take.wav gives take.H0.
    const std::string peakPath = std::filesystem::path(unit->wavePath).replace_extension(".H0").string();
    ProjektInfo* a = unit->arrangement;
    if (!keep || unit->framesWritten == 0 || !a) {
        // A kept take that has sound but no arrangement leaves its files on disk.
        if (!keep || unit->framesWritten == 0) {
            CoreFileDelete(unit->wavePath.c_str(), 0);
            CoreFileDelete(peakPath.c_str(), 0);
        }
        return nullptr;
    }
    // Taken before the object, marker and range exist, so the number depends only on names already
    // there.
    const int32_t number = NextTakeNumber(TakeNamesOf(a));
    // What lies on the track under the take goes or gives way to it.
    const int32_t length = static_cast<int32_t>(
        VipMsToSamples(a, double(unit->framesWritten) * 1000.0 / std::max(1, unit->sampleRate)));
    // Must come before loading; afterwards the new object would lie in the cleared span itself and
    // be deleted.
    ReplaceObjectsUnderTake(a, unit->takeTrack, unit->takeStart, length, 0);
    PlayListEntry* object = LoadFileIntoArrangement(unit->wavePath.c_str(), nullptr, unit->takeTrack,
                                                    unit->takeStart, a, 2, 0, 0, 0x2004u, -1);
    if (!object)
        return nullptr;
    char name[32];
    snprintf(name, sizeof name, "Take%ld", long(number));
    snprintf(object->ple_Name, sizeof object->ple_Name, "%s", name);
    unit->takeEnd = object->ple_EndZeit;
    GlobalLogPrintfOwnLevel("recorded take %s: %s", name, unit->wavePath.c_str());
    MarkerDescriptor marker{object->ple_StartZeit, 0, 0x7FFF, -0x8000, name};
    NewCursorEntry(a, MT_POSITION, &marker, nullptr);
    // The range takes the first key the movie has not given to another range.
    for (int32_t key = 1; key < RANGE_KEY_COUNT; ++key)
        if (!FindRangeByKey(a, RangeKeyText(key))) {
            RangeDescriptor range{object->ple_StartZeit, object->ple_EndZeit, name, RangeKeyText(key)};
            SetRange(a, &range);
            break;
        }
    if (withUndo)
        PushUndoProjekt(a);
    RedrawArrangement(a, 0);
    return object;
}

// --- Rules ---

int SampleRateIndexFor(int v) {
    // A negative value is a rate in Hz, rounded up to the next known rate: -44100 gives 2, -12000
    // gives 7 (16000). Anything above 88200 gives 5.
    if (v < 0) {
        const int r = -v;
        if (r <= 11025)
            return 6;
        if (r <= 16000)
            return 7;
        if (r <= 22050)
            return 0;
        if (r <= 32000)
            return 1;
        if (r <= 44100)
            return 2;
        if (r <= 48000)
            return 3;
        if (r <= 88200)
            return 4;
        return 5;
    }
    // Values from 0 to 7 are already an index; larger ones fall back to 2, which is 44100 Hz.
    return v <= 7 ? v : 2;
}

int32_t RateOfIndex(int index) {
    // The order must match SampleRateIndexFor; 11025 and 16000 stand at the end, so the table is
    // not sorted.
    static const int32_t kRates[] = {22050, 32000, 44100, 48000, 88200, 96000, 11025, 16000};
    return index >= 0 && index < 8 ? kRates[index] : 44100;
}

// One more than the highest number in use, so gaps are not filled: "Take3", "take12" and
// "Takeover" give 13, and no match gives 1.
int32_t NextTakeNumber(const std::vector<std::string>& names) {
    int32_t highest = 0;
    for (const std::string& n : names) {
        // The length test comes first so that n[4] exists. "Take 5" does not count, as the digit
        // must follow directly.
        if (n.size() < 5 || strncasecmp(n.c_str(), "Take", 4) != 0 ||
            !isdigit(static_cast<unsigned char>(n[4])))
            continue;
        highest = std::max<int32_t>(highest, static_cast<int32_t>(strtol(n.c_str() + 4, nullptr, 10)));
    }
    return highest + 1;
}

// Collects marker, range and object names of all tracks, because FinishRecordTake gives the same
// take name to all three kinds.
std::vector<std::string> TakeNamesOf(ProjektInfo* a) {
    std::vector<std::string> names;
    if (!a)
        return names;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        names.emplace_back(m->mle_Name);
    for (RangeListEntry* r = CountedListFirst<RangeListEntry>(a->pi_RangeList); r; r = CountedListNext(r))
        names.emplace_back(r->ble_Name);
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
             o = CountedListNext(o))
            names.emplace_back(o->ple_Name);
    return names;
}

// Builds the name from a stem ending in one digit plus a three-digit counter. "Clip" gives
// "Clip1000", "Clip25" gives "Clip2000", and "Clip1000" goes on with "Clip1001".
std::string MakeRecordFileName(const std::string& given,
                               const std::function<bool(const std::string&)>& taken) {
    std::string stem = given;
    // The trailing number (spaces and '-' between it and the name are passed over).
    size_t end = stem.size();
    while (end > 0 && (stem[end - 1] == ' ' || stem[end - 1] == '-'))
        --end;
    size_t begin = end;
    while (begin > 0 && isdigit(static_cast<unsigned char>(stem[begin - 1])))
        --begin;
    int32_t counter = 0;
    if (begin < end) {
        // At most nine digits are read, which fit a 32-bit long.
        const long n = strtol(stem.substr(begin, std::min<size_t>(end - begin, 9)).c_str(), nullptr, 10);
        long digit = n;
        if (n >= 1000) {
            // From 1000 up, the last three digits are the old counter and the search starts one
            // above: 12345 gives counter 346 and digit 12, of which only the 1 is kept.
            counter = static_cast<int32_t>(n % 1000 + 1);
            digit = n / 1000;
        }
        std::string digits = std::to_string(digit);
        stem = stem.substr(0, begin) + digits.substr(0, 1);
    } else {
        stem += "1";
    }
    for (; counter <= 999; ++counter) {
        char candidate[300];
        snprintf(candidate, sizeof candidate, "%s%03ld", stem.c_str(), long(counter));
        // Without a callback the first candidate is accepted.
        if (!taken || !taken(candidate))
            return candidate;
    }
    return stem + "999";
}

std::string FormatRecordCapacity(int64_t freeBytes, bool stereo, int32_t rate, double frameRate) {
    if (rate <= 0)
        return "00:00:00:00";
    // Two bytes per sample, halved again for stereo. 17728200 bytes in stereo at 44100 Hz are
    // 4432050 frames or 100500 ms; at 25 frames per second the remaining 500 ms are 12 frames, so
    // the text is 00:01:40:12.
    int64_t samples = freeBytes / 2;
    if (stereo)
        samples /= 2;
    const int64_t ms = samples * 1000 / rate;
    const long frames =
        static_cast<long>(static_cast<int64_t>(static_cast<double>(ms % 1000) * frameRate) / 1000);
    char text[64];
    snprintf(text, sizeof text, "%02ld:%02ld:%02ld:%02ld", long(ms / 3600000), long(ms / 60000 % 60),
             long(ms / 1000 % 60), frames);
    return text;
}

// The results are entries of the table in QualityRate: 11025 and 22050 Hz only if the device
// reports 16-bit stereo at that rate, 44100 and 48000 Hz in any case.
std::vector<int> OfferedQualities(DWORD formats) {
    std::vector<int> entries;
    if (formats & WAVE_FORMAT_1S16)
        entries.push_back(0);
    if (formats & WAVE_FORMAT_2S16)
        entries.push_back(1);
    entries.push_back(3);
    entries.push_back(4);
    return entries;
}

int32_t QualityRate(int entry) {
    static const int32_t kRates[] = {11025, 22050, 32000, 44100, 48000, 96000, 48000};
    return entry >= 0 && entry < 7 ? kRates[entry] : 44100;
}

std::string FormatQualityText(int32_t rate, bool mono) {
    if (rate == 0)
        return std::string();
    char text[100];
    // The last figure is the data rate of 16-bit stereo in units of 1024 bytes: 44100 * 4 / 1024
    // gives 172.3. The unit text comes from the string resource.
    snprintf(text, sizeof text, "%.1f kHz, %s,  %.1f", rate / 1000.0, mono ? "Mono" : "Stereo",
             rate * 4 / 1024.0);
    return text + Text(3260);
}

// Only decides; ReplaceObjectsUnderTake acts on it. With d = 0 and a take from 1000 to 1500, an
// object at 1100-1400 is deleted, 1200-2000 starts at 1500 instead, and 500-2000 is split at 1000
// with the second part starting at 1500. An object at 500-1200 matches no case and stays as it is.
TakeCover ReplaceObjectUnderTake(int32_t start, int32_t end, int32_t position, int32_t length, int32_t d) {
    const int32_t A = position + d / 2;
    const int32_t F = position + length - d / 2;
    TakeCover c;
    if (start >= A - d && start < F + d) {
        if (end <= F + d) {
            c.kind = TakeCover::Delete;
        } else {
            c.kind = TakeCover::CutFront;
            c.newStart = d ? F - d / 2 : F;
        }
    } else if (start < A - d && end > F) {
        // d is the overlap left at both ends: with d = 100 and the same take, A is 1050 and F is
        // 1450, so the first part runs to 1100 and the second starts at 1400.
        c.kind = TakeCover::Split;
        c.splitAt = d ? A + d / 2 : A;
        c.newStart = d ? F - d / 2 : F;
    }
    return c;
}

namespace {

// The object starts later, its source offset moving by the same amount.
void CutObjectFront(PlayListEntry* o, int32_t start) {
    const int32_t cut = start - o->ple_StartZeit;
    // A start at or before the present one would lengthen the object, and one at or past its end
    // would leave nothing of it.
    if (cut <= 0 || start >= o->ple_EndZeit)
        return;
    o->ple_StartZeit = start;
    o->ple_StartSample += cut;
    o->ple_OrigStartSample += cut;
}

} // namespace

void ReplaceObjectsUnderTake(ProjektInfo* a, int32_t track, int32_t position, int32_t length, int32_t d) {
    if (!a)
        return;
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    // Tracks count from 0; a number past the last track ends with null and changes nothing.
    for (int32_t i = 0; t && i < track; ++i)
        t = CountedListNext(t);
    if (!t)
        return;
    // The list is copied first because deleting and splitting change it during the walk; parts
    // created by a split are therefore not examined again.
    std::vector<PlayListEntry*> objects;
    for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
         o = CountedListNext(o))
        objects.push_back(o);
    for (PlayListEntry* o : objects) {
        const TakeCover c = ReplaceObjectUnderTake(o->ple_StartZeit, o->ple_EndZeit, position, length, d);
        switch (c.kind) {
        case TakeCover::Delete:
            DeleteObjectFromProject(a, o);
            break;
        case TakeCover::CutFront:
            CutObjectFront(o, c.newStart);
            break;
        case TakeCover::Split:
            // The part after the take's start gives way up to the take's end.
            if (PlayListEntry* second = SplitObject(a, o, c.splitAt))
                CutObjectFront(second, c.newStart);
            break;
        default:
            break;
        }
    }
}
