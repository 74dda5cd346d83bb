#include "Formate/import/VideoSound.h"

#include "Formate/import/AudioReader.h"
#include "Formate/import/ImportController.h"
#include "RuViCore/CoreFile.h"
#include "core/Logger.h"
#include "imaging/WaveRecordLayouts.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPieceFrames = 32768;

// The audio reader of a reader instance of its own from the first import module that takes the
// file and reads its sound (a module of pictures alone hands it on to the next one).
IWOXBasicAudioReader* SoundReaderOf(const char* path) {
    CFileImportController* controller = GetImportController();
    if (!controller)
        return nullptr;
    GUID module = {};
    uint32_t mode = 0;
    for (int rows = 0; rows < 64 && controller->FindImportModule(path, &module, mode) > 0; ++rows) {
        mode = FIND_IMPORT_NEXT;
        IWOXVideoImportPlugIn* plugIn = nullptr;
        if (FAILED(controller->GetReaderForModule(module, &plugIn, IMPORT_READER_OWN)) || !plugIn)
            continue;
        void* audio = nullptr;
        if (FAILED(plugIn->QueryInterface(IID_IWOXBasicAudioReader, &audio)))
            audio = nullptr;
        plugIn->Release();
        auto* reader = static_cast<IWOXBasicAudioReader*>(audio);
        if (reader && reader->CheckAudioFile(path) == S_OK)
            return reader;
        if (reader)
            reader->Release();
    }
    return nullptr;
}

bool WriteFormatChunk(HMMIO file, const char* path, const WAVEFORMATEX& f) {
    MMCKINFO fmt = {};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    uint8_t record[wavefmtex::kSizePcm] = {};
    wavefmtex::FormatTag.Write(record, uint16_t(WAVE_FORMAT_PCM));
    wavefmtex::Channels.Write(record, uint16_t(f.nChannels));
    wavefmtex::SamplesPerSec.Write(record, uint32_t(f.nSamplesPerSec));
    wavefmtex::AvgBytesPerSec.Write(record, uint32_t(f.nSamplesPerSec) * f.nBlockAlign);
    wavefmtex::BlockAlign.Write(record, uint16_t(f.nBlockAlign));
    wavefmtex::BitsPerSample.Write(record, uint16_t(16));
    return mmioCreateChunk(file, &fmt, 0) == MMSYSERR_NOERROR &&
           CoreFileWrite(file, record, sizeof record, path, 1) == LONG(sizeof record) &&
           mmioAscend(file, &fmt, 0) == MMSYSERR_NOERROR;
}

bool WriteSound(IWOXBasicAudioReader* reader, const WOXAudioReaderInfo& info, const char* partial) {
    HMMIO file = CoreFileOpen(partial, MMIO_CREATE | MMIO_WRITE, 1);
    if (!file)
        return false;
    MMCKINFO riff = {}, data = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    bool ok = mmioCreateChunk(file, &riff, MMIO_CREATERIFF) == MMSYSERR_NOERROR &&
              WriteFormatChunk(file, partial, info.ari_Format) &&
              mmioCreateChunk(file, &data, 0) == MMSYSERR_NOERROR;
    const int32_t blockAlign = info.ari_Format.nBlockAlign;
    std::vector<uint8_t> piece(size_t(kPieceFrames) * size_t(blockAlign));
    // A WAVE file cannot describe more than 4 GiB of data.
    ok = ok && info.ari_Length * blockAlign < 0xFFFFFF00LL;
    for (int64_t done = 0; ok && done < info.ari_Length;) {
        const int32_t frames = int32_t(std::min<int64_t>(kPieceFrames, info.ari_Length - done));
        const LONG bytes = frames * blockAlign;
        ok = SUCCEEDED(reader->GetAudioBuffer(done, piece.data(), bytes, 0)) &&
             CoreFileWrite(file, piece.data(), bytes, partial, 1) == bytes;
        done += frames;
    }
    ok = ok && mmioAscend(file, &data, 0) == MMSYSERR_NOERROR &&
         mmioAscend(file, &riff, 0) == MMSYSERR_NOERROR;
    return CoreFileClose(file) == MMSYSERR_NOERROR && ok;
}

} // namespace

bool WriteVideoSoundWave(const char* videoPath, const char* wavePath) {
    if (!videoPath || !*videoPath || !wavePath || !*wavePath)
        return false;
    IWOXBasicAudioReader* reader = SoundReaderOf(videoPath);
    if (!reader)
        return false;
    bool ok = SUCCEEDED(reader->OpenAudio(videoPath, nullptr, 0, nullptr));
    WOXAudioReaderInfo info{};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    ok = ok && SUCCEEDED(reader->GetAudioInfo(&info, 2)) && info.ari_Format.wFormatTag == WAVE_FORMAT_PCM &&
         info.ari_Format.wBitsPerSample == 16 && info.ari_Format.nChannels >= 1 &&
         info.ari_Format.nBlockAlign == 2 * info.ari_Format.nChannels && info.ari_Format.nSamplesPerSec > 0 &&
         info.ari_Length > 0 && SUCCEEDED(reader->BeginAudioRead(0, 0));
    const std::string partial = std::string(wavePath) + ".part";
    if (ok) {
        ok = WriteSound(reader, info, partial.c_str());
        reader->EndAudioRead();
    }
    reader->CloseAudio();
    reader->Release();
    if (ok && std::rename(partial.c_str(), wavePath) == 0)
        return true;
    std::remove(partial.c_str());
    TraceLog("%s(%d) WriteVideoSoundWave: no sound of %s written\n", "VideoSound", __LINE__, videoPath);
    return false;
}
