// movanto-play: plays a sound file (WAVE, MP3, Ogg Vorbis) as a wave project, or a movie file's
// arrangement, through the playback engine and waits until it has played. Files are opened as the
// program opens them: WAVE files in place, compressed ones decoded by the program's readers. With the capture
// device (MOVANTO_AUDIO= capture:<file>) or the null device the engine runs by the virtual clock, as fast as
// it mixes.
#include "DspNew/StretchEngine.h"
#include "audio/Playback.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"

#include "audio/testing.h"

#include "dshow/MediaProbe.h"

#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr int kUsageExit = 2;

void Usage() {
    std::fprintf(stderr, "usage: movanto-play [--start POS] [--end POS] [--loop [COUNT]] [--backwards] FILE\n"
                         "  FILE       a sound file (WAVE, MP3, Ogg Vorbis) or a movie file (.OVQ)\n"
                         "  POS        a position in samples, or in seconds with the suffix s (1.5s)\n"
                         "  --loop     repeats the range COUNT times (without COUNT until interrupted)\n"
                         "  --backwards plays the range from its end to its start\n");
}

// A position as written: samples, or seconds ("1.5s"). -1 when it is not a position.
struct Position {
    double value = 0;
    bool seconds = false;
    bool given = false;
};

bool ParsePosition(const char* text, Position* out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno != 0 || !std::isfinite(v) || v < 0)
        return false;
    out->seconds = *end == 's';
    if (out->seconds)
        ++end;
    if (*end != 0 || (!out->seconds && v != std::floor(v)))
        return false;
    out->value = v;
    out->given = true;
    return true;
}

int64_t ToSamples(const Position& p, int32_t rate) {
    return p.seconds ? static_cast<int64_t>(std::llround(p.value * rate)) : static_cast<int64_t>(p.value);
}

bool HasExtension(const char* path, const char* ext) {
    const size_t n = std::strlen(path), e = std::strlen(ext);
    return n > e && strcasecmp(path + n - e, ext) == 0;
}

// The project the file opens as, or null with the reason printed.
ProjektInfo* OpenFile(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) {
        std::fprintf(stderr, "movanto-play: %s: %s\n", path, std::strerror(errno));
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "movanto-play: %s: not a file\n", path);
        return nullptr;
    }
    if (HasExtension(path, ".ovq")) {
        ProjektInfo* p = LoadProjektFileByType(path, 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
        if (!p || p->pi_Type != PI_TYPE_ARRANGEMENT)
            std::fprintf(stderr, "movanto-play: %s: not a movie file that can be read\n", path);
        return p && p->pi_Type == PI_TYPE_ARRANGEMENT ? p : nullptr;
    }
    // The engine plays mono and stereo; the program splits a file of more channels into stereo
    // pairs, which this player does not mix.
    dshow::MediaProbe probe;
    const int channels = dshow::ProbeMediaFile(path, &probe) && probe.hasAudio ? probe.channels : 0;
    if (channels > 2) {
        std::fprintf(stderr, "movanto-play: %s: %d channels; only mono and stereo files play\n", path,
                     channels);
        return nullptr;
    }
    CProjectLoader loader(path, nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* p = nullptr;
    const HRESULT hr = loader.Load(&p, 5, nullptr, 0, 0, -1, 120.0f);
    if (hr != S_OK || !p || p->pi_Type != PI_TYPE_WAVE) {
        std::fprintf(stderr, "movanto-play: %s: not a sound file that can be read (0x%08x)\n", path,
                     static_cast<unsigned>(hr));
        return nullptr;
    }
    return p;
}

// The WAVE file the load decoded a compressed file into (in the HD folder), or empty when the
// project reads the file itself.
std::string DecodedFileOf(const ProjektInfo* p, const char* path) {
    const char* wave = p->pi_OriginalFileNameForHDP;
    struct stat a {
    }, b{};
    if (!wave[0] || ::stat(wave, &a) != 0 || ::stat(path, &b) != 0 ||
        (a.st_dev == b.st_dev && a.st_ino == b.st_ino))
        return std::string();
    return wave;
}

// Frees every project the file opened: the arrangements, then the wave projects (the file's own
// and those of the arrangement's objects).
void FreeProjects() {
    while (ProjektInfo* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
        DeleteProjekt(a);
    while (ProjektInfo* w = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
        DeleteProjekt(w);
}

// Delivers the engine's messages (buffer returns, the play step, the end message).
void PumpMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

} // namespace

int main(int argc, char** argv) {
    Position start, end;
    bool backwards = false, loop = false;
    long loops = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--start" || a == "--end") && i + 1 < argc) {
            if (!ParsePosition(argv[++i], a == "--start" ? &start : &end)) {
                std::fprintf(stderr, "movanto-play: %s: not a position: %s\n", a.c_str(), argv[i]);
                return kUsageExit;
            }
        } else if (a == "--loop") {
            loop = true;
            if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
                char* e = nullptr;
                loops = std::strtol(argv[++i], &e, 10);
                if (*e != 0 || loops < 1) {
                    std::fprintf(stderr, "movanto-play: --loop: not a count: %s\n", argv[i]);
                    return kUsageExit;
                }
            }
        } else if (a == "--backwards") {
            backwards = true;
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (a.starts_with("-") || path) {
            Usage();
            return kUsageExit;
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        Usage();
        return kUsageExit;
    }

    if (!InitSampleBase()) {
        std::fprintf(stderr, "movanto-play: the sample memory could not be set up\n");
        return 1;
    }
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    CountWaveDevices();
    RegisterProjectLoaderServices();
    // Objects with a tempo or pitch play through the grain engine, as in the program.
    stretch::RegisterStretchEngineServices();
    const std::string backend = win32::audio::BackendName();
    const bool virtualClock = backend != "sdl";
    int status = 1;
    std::string decoded;
    if (ProjektInfo* p = OpenFile(path)) {
        if (p->pi_Type == PI_TYPE_WAVE)
            decoded = DecodedFileOf(p, path);
        const int32_t rate = GetVIPSampleRate(p);
        const int64_t left = start.given ? ToSamples(start, rate) : 0;
        const int64_t right = end.given ? ToSamples(end, rate) : p->pi_Size;
        if (rate <= 0 || left >= right || right > p->pi_Size) {
            std::fprintf(stderr, "movanto-play: %s: the range %lld to %lld is not within the %d samples\n",
                         path, static_cast<long long>(left), static_cast<long long>(right), p->pi_Size);
        } else {
            p->RangeInfo.ri_Left = static_cast<int32_t>(left);
            p->RangeInfo.ri_Right = static_cast<int32_t>(right);
            SetPlayModeWord(p, (loop ? 0u : PLAYMODE_STOP_AT_END) | (backwards ? PLAYMODE_BACKWARDS : 0u));
            if (virtualClock)
                win32::audio::UseVirtualClock(true);
            if (StartPlayback(p, 0, 0, static_cast<int32_t>(left)) != 1) {
                std::fprintf(stderr, "movanto-play: %s: the output device refused to play %d Hz (%s)\n", path,
                             rate, backend.c_str());
            } else {
                // A loop of COUNT rounds ends after COUNT times the range's length has played.
                const double roundMs = 1000.0 * static_cast<double>(right - left) / rate;
                const DWORD began = timeGetTime();
                while (IsPlayingFlagSet()) {
                    if (loop && loops > 0 && timeGetTime() - began >= roundMs * static_cast<double>(loops)) {
                        StopPlaybackNow();
                        break;
                    }
                    if (virtualClock)
                        win32::audio::AdvanceClock(20);
                    else
                        Sleep(5);
                    PumpMessages();
                }
                status = 0;
            }
        }
    }
    // Closing the device completes the capture file.
    ReleaseAllPlayUnits();
    for (int i = 0; i < 10; ++i) {
        if (virtualClock)
            win32::audio::AdvanceClock(20);
        PumpMessages();
    }
    if (virtualClock)
        win32::audio::UseVirtualClock(false);
    FreeProjects();
    // The decoding made for this run goes with it.
    if (!decoded.empty())
        std::remove(decoded.c_str());
    FreeSampleBase();
    return status;
}
