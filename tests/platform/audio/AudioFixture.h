// Picks the audio backend for one test and runs the null devices by the virtual clock.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include "TestSupport.h"
#include "audio/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using testsupport::RunCommand;
using testsupport::ScopedTempDir;

class AudioFixture : public ::testing::Test {
protected:
    // backend: the MOVANTO_AUDIO value; virtualClock: the null devices wait for AdvanceClock.
    void Choose(const std::string& backend, bool virtualClock = true) {
        setenv("MOVANTO_AUDIO", backend.c_str(), 1);
        win32::audio::ResetBackendForTesting();
        win32::audio::UseVirtualClock(virtualClock);
    }
    void TearDown() override {
        win32::audio::UseVirtualClock(false);
        win32::audio::SetNullPositionInBytes(false);
        for (const char* v : {"MOVANTO_AUDIO", "MOVANTO_AUDIO_IN", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE",
                              "SDL_DISKAUDIOFILEIN", "MOVANTO_AUDIO_MIXER"})
            unsetenv(v);
        win32::audio::ResetBackendForTesting();
    }

    static std::vector<char> ReadBytes(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), {});
    }
    static void Sox(const std::string& args) { ASSERT_EQ(RunCommand("sox " + args), 0) << args; }
    // The system python, which has numpy from the Debian packages.
    static std::string Python(const char* script) {
        return testsupport::SystemPython() + " " + Script(script);
    }
    static std::string Script(const char* name) {
        return std::string(MOVANTO_SOURCE_DIR) + "/tests/platform/audio/" + name;
    }

    ScopedTempDir dir_;
};

// A header's flags while the device's thread may still set them: polled as a program polls
// WHDR_DONE, with an acquiring load that also makes the data the device wrote visible.
inline DWORD PolledFlags(WAVEHDR& h) {
    return std::atomic_ref<DWORD>(h.dwFlags).load(std::memory_order_acquire);
}

inline WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits, WORD tag = WAVE_FORMAT_PCM) {
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}
