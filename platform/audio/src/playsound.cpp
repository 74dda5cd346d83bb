// PlaySoundA: a PCM wave file on the default wave output, waited for or played on a thread of
// its own that closes the device when the sound is done.
#include "win32/mmsystem.h"
#include "win32/synch.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

struct WaveSound {
    WAVEFORMATEX format{};
    std::vector<char> data;
};

uint32_t Le32(const char* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// The format and data chunks of a RIFF WAVE file of PCM; false for anything else.
bool ReadWave(const char* path, WaveSound* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    bool format = false, data = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Le32(b.data() + at + 4);
        const size_t body = at + 8;
        if (size > b.size() - body)
            return false;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            std::memcpy(&out->format, b.data() + body, 16);
            out->format.cbSize = 0;
            format = out->format.wFormatTag == WAVE_FORMAT_PCM && out->format.nChannels > 0 &&
                     out->format.nBlockAlign > 0;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            out->data.assign(b.begin() + static_cast<long>(body), b.begin() + static_cast<long>(body + size));
            data = true;
        }
        at = body + size + (size & 1);
    }
    return format && data;
}

void Play(WaveSound sound) {
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &sound.format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return;
    WAVEHDR header{};
    header.lpData = sound.data.data();
    header.dwBufferLength = static_cast<DWORD>(sound.data.size());
    if (waveOutPrepareHeader(device, &header, sizeof header) == MMSYSERR_NOERROR &&
        waveOutWrite(device, &header, sizeof header) == MMSYSERR_NOERROR) {
        // The sound lasts its length; a device that stops answering is given up after it.
        const DWORD length = static_cast<DWORD>(1000.0 * sound.data.size() / sound.format.nAvgBytesPerSec) + 2000;
        for (DWORD waited = 0; !win32::IsWaveHeaderDone(header) && waited < length; waited += 5)
            Sleep(5);
        waveOutReset(device);
        waveOutUnprepareHeader(device, &header, sizeof header);
    }
    waveOutClose(device);
}

} // namespace

BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
    if (!sound || !(flags & SND_FILENAME))
        return FALSE;
    WaveSound wave;
    if (!ReadWave(sound, &wave) || wave.format.nAvgBytesPerSec == 0)
        return FALSE;
    if (flags & SND_ASYNC)
        std::thread(Play, std::move(wave)).detach();
    else
        Play(std::move(wave));
    return TRUE;
}
