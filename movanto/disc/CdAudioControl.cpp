// The drive's own playback of audio-CD tracks over the media control interface's CD audio device.
#include "disc/CdAudioControl.h"

#include "disc/CdTrackPreview.h"

#include "core/AppServices.h"

#include <windows.h>
#include <mci.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

std::string g_lastPath; // at most 259 characters; GUI thread only
bool g_playing = false; // GUI thread only

// Error 291 (another program plays the CD) is told; the others are silent.
void ReportMciError(MCIERROR error) {
    if (error == MCIERR_MUST_USE_SHAREABLE)
        ShowMessageByID(1777, MB_OK | MB_ICONEXCLAMATION);
}

// Opens the drive under an alias made from the tick count; 0 on success.
MCIERROR OpenCdAudioDevice(const std::string& device, std::string& alias) {
    char name[32];
    std::snprintf(name, sizeof name, "cd%lu", static_cast<unsigned long>(GetTickCount()));
    alias = name;
    return mciSendStringA(("open \"" + device + "\" type cdaudio alias " + alias + " shareable").c_str(), nullptr,
                          0, nullptr);
}

void CloseCdAudioDevice(const std::string& alias) {
    mciSendStringA(("close " + alias).c_str(), nullptr, 0, nullptr);
}

// From the track whose number the path names to the next track.
MCIERROR PlayCdTrack(const std::string& alias, int32_t track) {
    MCIERROR e = mciSendStringA(("set " + alias + " time format tmsf").c_str(), nullptr, 0, nullptr);
    if (e)
        return e;
    char numbers[16] = "";
    e = mciSendStringA(("status " + alias + " number of tracks").c_str(), numbers, sizeof numbers, nullptr);
    if (e)
        return e;
    std::string command = "play " + alias + " from " + std::to_string(track);
    if (track < std::atoi(numbers))
        command += " to " + std::to_string(track + 1);
    return mciSendStringA(command.c_str(), nullptr, 0, nullptr);
}

} // namespace

std::string CdDeviceOfTrackPath(const char* trackPath) {
    if (!trackPath || !*trackPath)
        return {};
    CMapDrive table(1);
    for (int32_t i = 0; i < table.GetMaxDrives(); ++i) {
        TDriveInfo d{};
        if (!table.GetInfo(i, d) || !*d.di_Device)
            continue;
        const size_t n = std::strlen(d.di_Device);
        if (std::strncmp(trackPath, d.di_Device, n) == 0 && trackPath[n] == '/')
            return d.di_Device;
    }
    return {};
}

namespace MCI {

bool Play(const char* trackPath) {
    std::string path = trackPath && *trackPath ? std::string(trackPath) : g_lastPath;
    if (path.size() > 259)
        path.resize(259);
    if (path.empty())
        return g_playing;
    const std::string device = CdDeviceOfTrackPath(path.c_str());
    const int32_t track = GetCdTrackNumber(path.c_str());
    if (device.empty() || track <= 0)
        return g_playing;
    std::string alias;
    MCIERROR e = OpenCdAudioDevice(device, alias);
    if (e == 0) {
        e = PlayCdTrack(alias, track);
        if (e == 0) {
            g_lastPath = path;
            g_playing = true;
        }
        CloseCdAudioDevice(alias); // the drive plays on
    }
    ReportMciError(e);
    return g_playing;
}

bool Stop() {
    if (g_playing) {
        std::string alias;
        MCIERROR e = OpenCdAudioDevice(CdDeviceOfTrackPath(g_lastPath.c_str()), alias);
        if (e == 0) {
            e = mciSendStringA(("stop " + alias).c_str(), nullptr, 0, nullptr);
            if (e == 0)
                g_playing = false;
            CloseCdAudioDevice(alias);
        }
        ReportMciError(e);
    }
    return !g_playing;
}

bool IsPlaying() {
    return g_playing;
}

} // namespace MCI

bool ToggleCdTrackPlay(const char* trackPath) {
    if (MCI::IsPlaying() && trackPath && strcasecmp(g_lastPath.c_str(), trackPath) == 0) {
        MCI::Stop();
        return MCI::IsPlaying();
    }
    return MCI::Play(trackPath);
}
