// Capability records of the output devices: wave-out from SDL's device list (names cut to the
// record on a character boundary), DirectSound's list in the same order, and the MIDI outputs:
// the synthesizer, then the sequencer's ports.
#include "AudioFixture.h"

#include "mmmidi.h"
#include <dsound.h>

#include <cstring>

using DeviceCaps = AudioFixture;

namespace {

// Drops the line end that a command's output carries. Text of nothing but line ends becomes empty,
// and the empty check comes first because back() needs at least one character.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The macro has to be a string literal, since it is joined to the next one at compile time.
std::string SourceDir() {
    return MOVANTO_SOURCE_DIR "/tests/platform/audio";
}

} // namespace

// The names, order, version and support bits equal what SDL itself tells a Python reader over
// ctypes under the same driver; DirectSound lists the same devices after its primary entry.
TEST_F(DeviceCaps, WaveOutMatchesSdlsOwnList) {
    for (const char* driver : {"dummy", "disk"}) {
        SCOPED_TRACE(driver);
        // SDL picks its driver from this variable when its audio starts, so it has to be set
        // before the devices are asked for. The Python reader gets the same value on its command
        // line.
        setenv("SDL_AUDIODRIVER", driver, 1);
        Choose("sdl", false);
        std::string names;
        ASSERT_EQ(RunCommand("SDL_AUDIODRIVER=" + std::string(driver) + " /usr/bin/python3 " + SourceDir() +
                                 "/sdl_device_names.py",
                             &names),
                  0);
        // Joined one name to a line, as the script prints them, so that a single comparison checks
        // the count, the order and the text.
        std::string ours;
        for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
            WAVEOUTCAPSA caps{};
            ASSERT_EQ(waveOutGetDevCapsA(i, &caps, sizeof caps), MMSYSERR_NOERROR);
            ours += caps.szPname;
            ours += '\n';
            EXPECT_EQ(caps.dwSupport, DWORD(WAVECAPS_VOLUME | WAVECAPS_LRVOLUME));
        }
        // Two empty lists would compare equal, and the version check below needs a device 0.
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours, names);

        std::string version;
        ASSERT_EQ(RunCommand("sdl2-config --version", &version), 0);
        WAVEOUTCAPSA caps{};
        ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
        int major = 0, minor = 0;
        // Only major and minor count; a patch number after them is not read. Major 2 and minor 5,
        // for instance, would pack to 0x0205.
        ASSERT_EQ(sscanf(Trimmed(version).c_str(), "%d.%d", &major, &minor), 2);
        EXPECT_EQ(caps.vDriverVersion, MMVERSION((major << 8) | minor));

        // The callback is a lambda without captures, as it has to convert to a plain function
        // pointer, so its results travel through the context pointer.
        struct Seen {
            std::vector<std::string> names;
        } seen;
        ASSERT_EQ(DirectSoundEnumerateA(
                      [](LPGUID, LPCSTR description, LPCSTR, LPVOID context) -> BOOL {
                          static_cast<Seen*>(context)->names.emplace_back(description);
                          return TRUE;
                      },
                      &seen),
                  DS_OK);
        std::string listed;
        // Entry 0 is the primary one, which wave-out does not list.
        for (size_t i = 1; i < seen.names.size(); ++i)
            listed += seen.names[i] + "\n";
        EXPECT_EQ(listed, names);
    }
}

// MIDI outputs: the ports "aconnect -o" would list (writable with subscription, exported, not
// the system client), by name, after the synthesizer.
TEST_F(DeviceCaps, MidiOutputsAreTheSynthesizerThenTheSequencerPorts) {
    // Only three ports qualify. Timer is writable but belongs to the system client, Announce and
    // Keyboard MIDI 1 cannot be written, Hidden lacks the export mark, and the lower-case w of the
    // last port means writing without subscription.
    const char* table = "Client info\n"
                        "  cur  clients : 4\n"
                        "Client   0 : \"System\" [Kernel]\n"
                        "  Port   0 : \"Timer\" (Rwe-)\n"
                        "  Port   1 : \"Announce\" (R-e-)\n"
                        "Client  14 : \"Midi Through\" [Kernel]\n"
                        "  Port   0 : \"Midi Through Port-0\" (RWe-)\n"
                        "Client  20 : \"Keyboard\" [User Legacy]\n"
                        "  Port   0 : \"Keyboard MIDI 1\" (R-e-)\n"
                        "  Port   1 : \"Hidden\" (RW--)\n"
                        "  Port   2 : \"Sortie synthétiseur numéros éé\" (-We-)\n"
                        "Client 128 : \"TiMidity\" [User]\n"
                        "  Port   0 : \"TiMidity port 0\" (-We-)\n"
                        "  Port   1 : \"write only, no subscription\" (-we-)\n";
    // The record holds 31 bytes and a terminator. The second name takes 30 bytes up to and
    // including its last space, and the two-byte é after it would need bytes 31 and 32, so it is
    // dropped whole and the space stays.
    const std::vector<std::string> expected = {"Midi Through Port-0", "Sortie synthétiseur numéros ",
                                               "TiMidity port 0"};
    win32::audio::SetSequencerClientsForTesting(table);
    ScopedTempDir dir;
    const std::string font = dir.file("font.sf2");
    // One byte is enough, as the device is listed without a usable font in the file. The temporary
    // stream closes at the end of the statement, so the file is written before the first query.
    std::ofstream(font) << "x";
    for (bool synthesizer : {true, false}) {
        SCOPED_TRACE(synthesizer);
        setenv("MOVANTO_MIDI_SOUNDFONT", synthesizer ? font.c_str() : "/nonexistent.sf2", 1);
        // The ports move down to id 0 when there is no synthesizer, giving 4 devices in the first
        // round and 3 in the second.
        const UINT first = synthesizer ? 1 : 0;
        ASSERT_EQ(midiOutGetNumDevs(), first + expected.size());
        MIDIOUTCAPSA caps{};
        if (synthesizer) {
            ASSERT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
            EXPECT_STREQ(caps.szPname, "FluidSynth (font.sf2)");
            EXPECT_EQ(caps.wTechnology, MOD_SWSYNTH);
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(midiOutGetDevCapsA(first + i, &caps, sizeof caps), MMSYSERR_NOERROR);
            EXPECT_EQ(caps.szPname, expected[i]);
            EXPECT_EQ(caps.wTechnology, MOD_MIDIPORT);
        }
        EXPECT_EQ(midiOutGetDevCapsA(first + expected.size(), &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    }
    // The variable and the table both outlast a test within the process, so they are put back for
    // the tests that follow.
    unsetenv("MOVANTO_MIDI_SOUNDFONT");
    win32::audio::SetSequencerClientsForTesting(nullptr);
}

// Where the machine has a sequencer, the list after the synthesizer is aconnect's own.
TEST_F(DeviceCaps, MidiPortsEqualAconnectWhereThereIsASequencer) {
    if (access("/dev/snd/seq", F_OK) != 0)
        GTEST_SKIP() << "no sequencer device";
    std::string listed;
    // The sed pattern keeps lines that start with a number and a quoted name, which are the ports;
    // client lines start with a word and fall out. The run of quotes puts a single quote inside
    // the single-quoted script. The cut matches the 31 characters a record can hold.
    ASSERT_EQ(RunCommand("aconnect -o | sed -n 's/^ *[0-9][0-9]* '\"'\"'\\(.*\\)'\"'\"' *$/\\1/p' | "
                         "cut -c1-31",
                         &listed),
              0);
    std::string ours;
    for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
        MIDIOUTCAPSA caps{};
        ASSERT_EQ(midiOutGetDevCapsA(i, &caps, sizeof caps), MMSYSERR_NOERROR);
        // Leaves out the synthesizer, which aconnect does not know as one of these devices.
        if (caps.wTechnology == MOD_MIDIPORT)
            ours += std::string(caps.szPname) + "\n";
    }
    EXPECT_EQ(ours, listed);
}
