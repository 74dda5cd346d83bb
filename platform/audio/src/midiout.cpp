#include "mmmidi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

const char kDefaultFont[] = "/usr/share/sounds/sf2/default-GM.sf2";

const char* SoundFont() {
    const char* font = std::getenv("MOVANTO_MIDI_SOUNDFONT");
    return font && *font ? font : kDefaultFont;
}

bool HaveSynthesizer() {
    struct stat st {};
    return stat(SoundFont(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

UINT midiOutGetNumDevs() {
    return HaveSynthesizer() ? 1u : 0u;
}

MMRESULT midiOutGetDevCapsA(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size) {
    if (!caps || size < sizeof(MIDIOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    if (device >= midiOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof(MIDIOUTCAPSA));
    caps->wMid = 1;
    caps->wPid = 1;
    caps->vDriverVersion = 0x0203;
    // "FluidSynth (default-GM.sf2)", cut to the record's 31 characters.
    const char* font = SoundFont();
    const char* base = std::strrchr(font, '/');
    std::snprintf(caps->szPname, sizeof caps->szPname, "FluidSynth (%s)", base ? base + 1 : font);
    caps->wTechnology = MOD_SWSYNTH;
    caps->wVoices = 256;
    caps->wNotes = 256;
    caps->wChannelMask = 0xFFFF;
    caps->dwSupport = MIDICAPS_VOLUME | MIDICAPS_LRVOLUME;
    return MMSYSERR_NOERROR;
}

UINT midiInGetNumDevs() {
    return 0;
}

MMRESULT midiInGetDevCapsA(UINT_PTR device, LPMIDIINCAPSA caps, UINT size) {
    if (!caps || size < sizeof(MIDIINCAPSA))
        return MMSYSERR_INVALPARAM;
    if (device >= midiInGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    return MMSYSERR_NOERROR;
}
