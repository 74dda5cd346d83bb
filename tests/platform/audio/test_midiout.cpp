// MIDI output devices: the synthesizer is device 0 while its sound font is there.
#include "mmmidi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(MidiOut, TheSynthesizerIsDeviceZeroWithItsFont) {
    MIDIOUTCAPSA caps;
    unsetenv("MOVANTO_MIDI_SOUNDFONT");
    if (midiOutGetNumDevs() == 0)
        GTEST_SKIP() << "no GM sound font installed";
    ASSERT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "FluidSynth (default-GM.sf2)");
    EXPECT_EQ(caps.wTechnology, MOD_SWSYNTH);
    EXPECT_EQ(caps.wChannelMask, 0xFFFF);
    EXPECT_EQ(midiOutGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiOutGetDevCapsA(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiOutGetDevCapsA(0, &caps, 8), MMSYSERR_INVALPARAM);
    // A long font name is cut to the record; a missing font leaves no device.
    setenv("MOVANTO_MIDI_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2", 1);
    ASSERT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname), "FluidSynth (TimGM6mb.sf2)");
    setenv("MOVANTO_MIDI_SOUNDFONT", "/nonexistent/x.sf2", 1);
    EXPECT_EQ(midiOutGetNumDevs(), 0u);
    EXPECT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    unsetenv("MOVANTO_MIDI_SOUNDFONT");
}
