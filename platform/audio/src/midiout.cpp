/*
 * Lists the machine's MIDI devices through the Windows multimedia calls. Outputs form one
 * numbering: a software synthesizer is device 0 when its sound font file exists, and the ALSA
 * sequencer's ports follow. The ports come from parsing the kernel's client table, or a text set
 * for tests under a mutex. Nothing is cached, so each query looks again and the numbers can shift
 * between calls. MIDI input reports no devices.
 */
#include "mmmidi.h"

#include "audio/testing.h"
#include "wave_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char kDefaultFont[] = "/usr/share/sounds/sf2/default-GM.sf2";
const char kSequencerDevice[] = "/dev/snd/seq";
const char kSequencerClients[] = "/proc/asound/seq/clients";

// An unset variable and an empty one both give the default path. The pointer may refer to the
// environment itself, so callers use it at once and do not keep it.
const char* SoundFont() {
    const char* font = std::getenv("MOVANTO_MIDI_SOUNDFONT");
    return font && *font ? font : kDefaultFont;
}

bool HaveSynthesizer() {
    struct stat st {};
    return stat(SoundFont(), &st) == 0 && S_ISREG(st.st_mode);
}

std::mutex g_testMutex;
std::optional<std::string> g_testClients;

// The sequencer's client list, from the kernel's table while a sequencer device exists.
std::string SequencerClients() {
    {
        // The lock covers just the test text, which is copied out while held; the files below are
        // read without it.
        std::lock_guard<std::mutex> lock(g_testMutex);
        if (g_testClients)
            return *g_testClients;
    }
    struct stat st {};
    if (stat(kSequencerDevice, &st) != 0)
        return {};
    std::ifstream f(kSequencerClients);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace

namespace win32::audio {

void SetSequencerClientsForTesting(const char* text) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    // A null text goes back to the real table, while an empty text stays in force and means no
    // ports.
    if (text)
        g_testClients = text;
    else
        g_testClients.reset();
}

// The ports others may write to and subscribe to, in client and port order: in the kernel's
// table a port line reads  Port   0 : "name" (RWe-)  where 'W' is writable with subscription and
// 'e' exported. The system client 0 (timer, announcements) is left out.
std::vector<std::string> SequencerOutputPorts(const std::string& table) {
    std::vector<std::string> ports;
    std::istringstream in(table);
    std::string line;
    long client = -1;
    while (std::getline(in, line)) {
        size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos)
            continue;
        if (line.compare(at, 7, "Client ") == 0) {
            char* end = nullptr;
            client = std::strtol(line.c_str() + at + 7, &end, 10);
            // A heading such as "Client info" has no number, so port lines after it are skipped
            // until a numbered client comes.
            if (end == line.c_str() + at + 7)
                client = -1;
            continue;
        }
        if (line.compare(at, 5, "Port ") != 0 || client <= 0)
            continue;
        const size_t open = line.find('"', at);
        // Searching from the end keeps quotes inside a name. A line with a single quote gives
        // close == open and is skipped.
        const size_t close = line.rfind('"');
        const size_t flags = line.rfind('(');
        if (open == std::string::npos || close <= open || flags == std::string::npos || flags < close ||
            line.size() < flags + 5)
            continue;
        // In (RWe-) the bracket is at flags, so 'W' is at flags + 2 and 'e' at flags + 3; the
        // length check above keeps both in range.
        if (line[flags + 2] == 'W' && line[flags + 3] == 'e')
            ports.push_back(line.substr(open + 1, close - open - 1));
    }
    return ports;
}

} // namespace win32::audio

UINT midiOutGetNumDevs() {
    return (HaveSynthesizer() ? 1u : 0u) +
           static_cast<UINT>(win32::audio::SequencerOutputPorts(SequencerClients()).size());
}

// The synthesizer first (when its sound font is there), then the sequencer's output ports.
MMRESULT midiOutGetDevCapsA(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size) {
    if (!caps || size < sizeof(MIDIOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    const bool synthesizer = HaveSynthesizer();
    if (synthesizer && device == 0) {
        std::memset(caps, 0, sizeof(MIDIOUTCAPSA));
        caps->wMid = 1;
        caps->wPid = 1;
        caps->vDriverVersion = 0x0203;
        // "FluidSynth (default-GM.sf2)", cut to the record's 31 characters.
        const char* font = SoundFont();
        const char* base = std::strrchr(font, '/');
        char name[256];
        std::snprintf(name, sizeof name, "FluidSynth (%s)", base ? base + 1 : font);
        win32::audio::FillCapsName(caps->szPname, name);
        caps->wTechnology = MOD_SWSYNTH;
        caps->wVoices = 256;
        caps->wNotes = 256;
        caps->wChannelMask = 0xFFFF;
        caps->dwSupport = MIDICAPS_VOLUME | MIDICAPS_LRVOLUME;
        return MMSYSERR_NOERROR;
    }
    const std::vector<std::string> ports = win32::audio::SequencerOutputPorts(SequencerClients());
    // With the synthesizer present device 2 is port 1; without it device 2 is port 2.
    const UINT_PTR port = device - (synthesizer ? 1u : 0u);
    if (device < (synthesizer ? 1u : 0u) || port >= ports.size())
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof(MIDIOUTCAPSA));
    caps->wMid = 1;
    caps->wPid = 2;
    caps->vDriverVersion = 0x0100;
    win32::audio::FillCapsName(caps->szPname, ports[port]);
    caps->wTechnology = MOD_MIDIPORT;
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}

UINT midiInGetNumDevs() {
    return 0;
}

// The record is checked first, so a bad one gives MMSYSERR_INVALPARAM even though no device number
// is valid here.
MMRESULT midiInGetDevCapsA(UINT_PTR device, LPMIDIINCAPSA caps, UINT size) {
    if (!caps || size < sizeof(MIDIINCAPSA))
        return MMSYSERR_INVALPARAM;
    if (device >= midiInGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    return MMSYSERR_NOERROR;
}
