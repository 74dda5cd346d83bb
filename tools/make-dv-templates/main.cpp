// make-dv-templates FOLDER: writes the DV templates "default.avi" (PAL, 720x576 at 25 frames/s)
// and "defNTSC.avi" (NTSC, 720x480 at 29.97 frames/s) into FOLDER through the program's DV
// writer: type-2 DV AVIs of two black 4:3 frames with silent 48 kHz stereo sound. The DV copier
// takes its frame buffer from the template's video stream; the play-out to a DV device shows its
// second frame where a stretch has no picture.
#include "Formate/DVExport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 2;

bool WriteTemplate(const std::string& path, bool ntsc) {
    IWOXVideoExport* writer = CreateC1394Export();
    if (!writer)
        return false;
    HRESULT hr = writer->PrepareSettings(nullptr, EXPORT_PREPARE_NORMAL, 1, 0, nullptr);
    IWOXStatus* status = nullptr;
    if (SUCCEEDED(hr))
        hr = writer->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
    if (SUCCEEDED(hr)) {
        const DvExportStatus s{8, 12, ntsc ? DVX_NTSC : 0u};
        hr = status->SetStatus(&s, sizeof s, 0);
        status->Release();
    }
    const int32_t rows = ntsc ? 480 : 576;
    const double rate = ntsc ? 30000.0 / 1001.0 : 25.0;
    std::vector<uint8_t> frame(sizeof(BITMAPINFOHEADER) + size_t(720) * 3 * size_t(rows), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 720;
    header.biHeight = rows;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = DWORD(720 * 3 * rows);
    std::memcpy(frame.data(), &header, sizeof header);
    WAVEFORMATEX sound{};
    sound.wFormatTag = WAVE_FORMAT_PCM;
    sound.nChannels = 2;
    sound.nSamplesPerSec = 48000;
    sound.wBitsPerSample = 16;
    sound.nBlockAlign = 4;
    sound.nAvgBytesPerSec = 192000;
    if (SUCCEEDED(hr))
        hr = writer->InitWriter(path.c_str(), reinterpret_cast<BITMAPINFOHEADER*>(frame.data()), kFrames,
                                &sound, 0x1);
    // A frame's sound: 1920 stereo sample frames for PAL, at most 1602 for NTSC.
    std::vector<short> silence(2 * 1920, 0);
    for (int n = 0; n < kFrames && SUCCEEDED(hr); ++n) {
        uint32_t written = 0;
        hr = writer->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(n),
                                     reinterpret_cast<BITMAPINFOHEADER*>(frame.data()), &written, 0);
        // Each frame's share of the sound, the NTSC frames alternating between 1601 and 1602
        // sample frames.
        const auto at = [rate](int k) { return int64_t(std::llround(k * 48000.0 / rate)); };
        const int64_t first = at(n), count = at(n + 1) - first;
        if (SUCCEEDED(hr))
            hr = writer->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, uint64_t(first), silence.data(),
                                          uint32_t(count), &written, 0);
    }
    const HRESULT finished = writer->Finish();
    writer->Release();
    return SUCCEEDED(hr) && SUCCEEDED(finished);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-dv-templates FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const auto& [name, ntsc] : {std::pair{"default.avi", false}, std::pair{"defNTSC.avi", true}}) {
        const std::string path = folder + "/" + name;
        if (!WriteTemplate(path, ntsc)) {
            std::fprintf(stderr, "make-dv-templates: %s could not be written\n", path.c_str());
            std::remove(path.c_str());
            return 1;
        }
    }
    return 0;
}
