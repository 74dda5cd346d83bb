/*
 * Copies the sound of a media file into a 16-bit PCM WAVE file, resampling it when another rate is
 * asked for. WriteVideoSoundWave searches the import modules for a reader that accepts the file
 * and hands it to WriteReaderSoundWave, which opens it, checks the format and lets WriteSound pump
 * the samples piece by piece through the rate converter. The samples go into a file beside the
 * target that is renamed once everything has succeeded. The reader has to be taken through
 * OpenAudio, GetAudioInfo, BeginAudioRead, the buffer reads, EndAudioRead and CloseAudio in that
 * order.
 */
#include "Formate/import/VideoSound.h"

#include "Formate/import/AudioReader.h"
#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportController.h"
#include "Formate/import/SoundWriteProgress.h"
#include "RuViCore/CoreFile.h"
#include "core/Logger.h"
#include "imaging/WaveWriter.h"

#include <dshow/PcmRateConverter.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frames per read, one frame being a sample for each channel: a stereo piece is 32768 * 2 * 2 =
// 131072 bytes, so memory use does not grow with the length of the sound.
constexpr int32_t kPieceFrames = 32768;

// The audio reader of a reader instance of its own from the first import module that takes the
// file and reads its sound (a module of pictures alone hands it on to the next one).
IWOXBasicAudioReader* SoundReaderOf(const char* path) {
    CFileImportController* controller = GetImportController();
    if (!controller)
        return nullptr;
    GUID module = {};
    uint32_t mode = 0;
    // The first search runs with mode 0; later ones go on from the module found last. The limit of
    // 64 ends the loop even if the controller never reports an end.
    for (int rows = 0; rows < 64 && controller->FindImportModule(path, &module, mode) > 0; ++rows) {
        mode = FIND_IMPORT_NEXT;
        IWOXVideoImportPlugIn* plugIn = nullptr;
        if (FAILED(controller->GetReaderForModule(module, &plugIn, IMPORT_READER_OWN)) || !plugIn)
            continue;
        void* audio = nullptr;
        if (FAILED(plugIn->QueryInterface(IID_IWOXBasicAudioReader, &audio)))
            audio = nullptr;
        // The audio interface holds a reference of its own, so the plug-in's can go here; the
        // caller releases the reader that is returned.
        plugIn->Release();
        auto* reader = static_cast<IWOXBasicAudioReader*>(audio);
        // Compared with S_OK and not through SUCCEEDED, so that S_FALSE too sends the search on to
        // the next module.
        if (reader && reader->CheckAudioFile(path) == S_OK)
            return reader;
        if (reader)
            reader->Release();
    }
    return nullptr;
}

// Relies on the caller's checks: 16-bit samples, a block align of 2 * channels and a rate and
// length above zero. On failure the unfinished file stays behind for the caller to delete.
bool WriteSound(IWOXBasicAudioReader* reader, const WOXAudioReaderInfo& info, int32_t rate,
                const char* partial, CSoundWriteProgress& progress) {
    HMMIO file = CoreFileOpen(partial, MMIO_CREATE | MMIO_WRITE, 1);
    if (!file)
        return false;
    MMCKINFO riff = {}, data = {};
    const int32_t channels = info.ari_Format.nChannels;
    const int32_t sourceRate = int32_t(info.ari_Format.nSamplesPerSec);
    // The sound enters the movie at the movie's rate.
    const bool convert = rate != sourceRate;
    dshow::PcmRateConverter converter(channels, sourceRate, rate);
    TWaveSpec spec{TWaveSpec::kPcm, uint16_t(channels), uint32_t(rate), 16, info.ari_Format.nBlockAlign};
    bool ok = MmioBeginWave(file, spec, &riff, &data) == MMSYSERR_NOERROR && (!convert || converter.Ready());
    const int32_t blockAlign = info.ari_Format.nBlockAlign;
    std::vector<int16_t> piece(size_t(kPieceFrames) * size_t(channels));
    std::vector<int16_t> converted;
    // A WAVE file cannot describe more than 4 GiB of data.
    ok = ok && info.ari_Length * blockAlign / sourceRate * rate < 0xFFFFFF00LL;
    const auto write = [&](const int16_t* samples, size_t count) {
        const LONG bytes = LONG(count * sizeof(int16_t));
        return CoreFileWrite(file, samples, bytes, partial, 1) == bytes;
    };
    // 100000 frames are read as three pieces of 32768 and a last one of 1696.
    for (int64_t done = 0; ok && done < info.ari_Length;) {
        const int32_t frames = int32_t(std::min<int64_t>(kPieceFrames, info.ari_Length - done));
        ok = SUCCEEDED(reader->GetAudioBuffer(done, piece.data(), frames * blockAlign, 0));
        if (ok && convert) {
            converted.clear();
            ok = converter.Convert(piece.data(), frames, &converted) &&
                 write(converted.data(), converted.size());
        } else if (ok) {
            ok = write(piece.data(), size_t(frames) * size_t(channels));
        }
        done += frames;
        // A false from Step ends the loop like a failed read or write does.
        ok = ok && progress.Step(done);
    }
    // A call without input fetches what the converter still holds back after the last piece;
    // without it the end of the sound would be missing.
    if (ok && convert) {
        converted.clear();
        ok = converter.Convert(nullptr, 0, &converted) && write(converted.data(), converted.size());
    }
    // The data chunk lies inside the RIFF chunk and is closed first; closing them puts the final
    // sizes into their headers.
    ok = ok && mmioAscend(file, &data, 0) == MMSYSERR_NOERROR &&
         mmioAscend(file, &riff, 0) == MMSYSERR_NOERROR;
    // The close stands left of the && so that it runs after a failure too, and its own error makes
    // the result false.
    return CoreFileClose(file) == MMSYSERR_NOERROR && ok;
}

} // namespace

bool WriteReaderSoundWave(IWOXBasicAudioReader* reader, const char* path, const char* wavePath,
                          int32_t rate) {
    if (!reader || !path || !*path || !wavePath || !*wavePath)
        return false;
    // Readers that read for a host (the JPEG-frame reader among them) are told the program is one.
    void* status = nullptr;
    if (SUCCEEDED(reader->QueryInterface(IID_IWOXStatus, &status)) && status) {
        WOXHostInfo host;
        BITMAPINFOHEADER size;
        BuildReaderHostInfo(nullptr, &host, &size);
        static_cast<IWOXStatus*>(status)->SetHostInfo(&host);
        static_cast<IWOXStatus*>(status)->Release();
    }
    bool ok = SUCCEEDED(reader->OpenAudio(path, nullptr, 0, nullptr));
    WOXAudioReaderInfo info{};
    // The size member is filled in before the call, as it tells the reader which structure it
    // gets.
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    // BeginAudioRead comes last in the chain, so reading starts only for a format WriteSound can
    // handle, and EndAudioRead below is reached only after a successful begin.
    ok = ok && SUCCEEDED(reader->GetAudioInfo(&info, 2)) && info.ari_Format.wFormatTag == WAVE_FORMAT_PCM &&
         info.ari_Format.wBitsPerSample == 16 && info.ari_Format.nChannels >= 1 &&
         info.ari_Format.nBlockAlign == 2 * info.ari_Format.nChannels && info.ari_Format.nSamplesPerSec > 0 &&
         info.ari_Length > 0 && SUCCEEDED(reader->BeginAudioRead(0, 0));
    const std::string partial = std::string(wavePath) + ".part";
    std::unique_ptr<CSoundWriteProgress> progress;
    if (ok) {
        const int32_t own = int32_t(info.ari_Format.nSamplesPerSec);
        // The last argument says whether the rate changes: true for 48000 from a 44100 file, false
        // for 0 or 44100.
        progress = std::make_unique<CSoundWriteProgress>(path, info.ari_Length, own, rate > 0 && rate != own);
        ok = WriteSound(reader, info, rate > 0 ? rate : own, partial.c_str(), *progress);
        reader->EndAudioRead();
    }
    reader->CloseAudio();
    // The rename needs the file closed, which WriteSound has done by now. If it fails, the partial
    // file is removed like after any other failure.
    ok = ok && std::rename(partial.c_str(), wavePath) == 0;
    if (!ok)
        std::remove(partial.c_str());
    // A file that gives no sound at all is no failed write.
    if (progress)
        progress->Finish(ok, wavePath);
    if (ok)
        return true;
    TraceLog("%s(%d) WriteReaderSoundWave: no sound of %s written\n", "VideoSound", __LINE__, path);
    return false;
}

bool WriteVideoSoundWave(const char* videoPath, const char* wavePath, int32_t rate) {
    if (!videoPath || !*videoPath || !wavePath || !*wavePath)
        return false;
    IWOXBasicAudioReader* reader = SoundReaderOf(videoPath);
    if (!reader)
        return false;
    const bool ok = WriteReaderSoundWave(reader, videoPath, wavePath, rate);
    // Gives back the reference SoundReaderOf handed out.
    reader->Release();
    return ok;
}
