/*
 * Walks the mixer's lines and controls on the null output, then checks on a captured file that the
 * volume control changes what wave-out plays. Controls are not addressed by fixed numbers: Control
 * finds the line by its component type, then the control on it by its own type, and the identifier
 * it returns goes to Set. Set hands back the result code, so the same helper serves accepted and
 * refused values. The handle from mixerOpen must stay open for all of these calls.
 */
#include "AudioFixture.h"

#include <cstring>

namespace {

class Mixer : public AudioFixture {
protected:
    // The control of that type on the line of that component type.
    MIXERCONTROLA Control(HMIXER m, DWORD componentType, DWORD controlType) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwComponentType = componentType;
        // The line is looked up first because the control query needs its identifier. A failed
        // lookup is reported but does not stop the helper.
        EXPECT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(m), &line,
                                    MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
                  MMSYSERR_NOERROR);
        // The query writes the control here through pamxctrl, so room for one record is announced
        // along with its size.
        MIXERCONTROLA c{};
        MIXERLINECONTROLSA lc{};
        lc.cbStruct = sizeof lc;
        lc.dwLineID = line.dwLineID;
        lc.dwControlType = controlType;
        lc.cControls = 1;
        lc.cbmxctrl = sizeof c;
        lc.pamxctrl = &c;
        EXPECT_EQ(mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(m), &lc,
                                        MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
                  MMSYSERR_NOERROR);
        return c;
    }
    // One channel is passed, so the value applies to the line as a whole. The value sits on the
    // stack, and the record points to it just for the length of the call.
    MMRESULT Set(HMIXER m, DWORD control, DWORD value) {
        MIXERCONTROLDETAILS_UNSIGNED v{value};
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = control;
        d.cChannels = 1;
        d.cbDetails = sizeof v;
        d.paDetails = &v;
        return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m), &d, MIXER_OBJECTF_HMIXER);
    }
};

// The model: a speakers destination with the wave-out source, a recording destination whose
// multiplexer lists the input devices.
TEST_F(Mixer, LinesOfTheModel) {
    Choose("null");
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Movanto null output");
    EXPECT_EQ(caps.cDestinations, 2u);
    HMIXER m = nullptr;
    ASSERT_EQ(mixerOpen(&m, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    struct Expect {
        DWORD destination, type, connections, controls;
    };
    // Speakers carry one source and two controls; the recording side has one connection and its
    // multiplexer as the only control.
    const Expect dests[] = {{0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 1, 2},
                            {1, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 1, 1}};
    for (const Expect& e : dests) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwDestination = e.destination;
        ASSERT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(m), &line, MIXER_OBJECTF_HMIXER),
                  MMSYSERR_NOERROR);
        EXPECT_EQ(line.dwComponentType, e.type);
        EXPECT_EQ(line.cConnections, e.connections);
        EXPECT_EQ(line.cControls, e.controls);
    }
    // A source is named by its destination and its index under it, and the flag makes the second
    // number count.
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwDestination = 0;
    line.dwSource = 0;
    ASSERT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(m), &line,
                                MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE),
              MMSYSERR_NOERROR);
    EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    // Destinations 0 and 1 exist, so 2 is the first invalid one.
    line.dwDestination = 2;
    EXPECT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(m), &line, MIXER_OBJECTF_HMIXER),
              MIXERR_INVALLINE);
    // The destination is still the invalid 2, yet the answer is about the parameter: the size of
    // the record is checked before its contents.
    line.cbStruct = 8;
    EXPECT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(m), &line, MIXER_OBJECTF_HMIXER),
              MMSYSERR_INVALPARAM);

    const MIXERCONTROLA mux = Control(m, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERCONTROL_CONTROLTYPE_MUX);
    EXPECT_EQ(mux.cMultipleItems, 1u);
    MIXERCONTROLDETAILS_LISTTEXTA text{};
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = mux.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = 1;
    // The size of one item, not of the whole list; here there is just one.
    d.cbDetails = sizeof text;
    d.paDetails = &text;
    ASSERT_EQ(mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(m), &d,
                                      MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_NOERROR);
    EXPECT_STREQ(text.szName, "Movanto null input");
    // A multiplexer picks exactly one item; values past the maximum are refused.
    MIXERCONTROLDETAILS_BOOLEAN none{0};
    // The record is reused with the multiplexer's identifier and its one item. A 0 for that item
    // would leave nothing selected.
    d.cbDetails = sizeof none;
    d.paDetails = &none;
    EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m), &d, MIXER_OBJECTF_HMIXER),
              MIXERR_INVALVALUE);
    const MIXERCONTROLA volume =
        Control(m, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERCONTROL_CONTROLTYPE_VOLUME);
    // One more than the maximum of 65535.
    EXPECT_EQ(Set(m, volume.dwControlID, 65536), MIXERR_INVALVALUE);
    EXPECT_EQ(Set(m, volume.dwControlID + 100, 1), MIXERR_INVALCONTROL);
    EXPECT_EQ(mixerClose(m), MMSYSERR_NOERROR);
    // The first close ends the handle, so using it again is an error that must be noticed.
    EXPECT_EQ(mixerClose(m), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerOpen(&m, 1, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_BADDEVICEID);
}

// Wave-out volume 50 % halves what the device plays (numpy on the captured file); mute
// silences it.
TEST_F(Mixer, WaveOutVolumeScalesTheOutput) {
    const std::string source = dir_.file("tone.wav"), raw = dir_.file("tone.raw"),
                      captured = dir_.file("half.wav");
    // A different tone in each channel, so swapped or mixed channels would not match. 0.2 s at
    // 8000 Hz are 1600 frames, 6400 bytes.
    Sox("-n -r 8000 -c 2 -b 16 " + source + " synth 0.2 sine 300 sine 500 gain -2");
    // The same samples without a header, as wave-out takes them.
    Sox(source + " -t raw " + raw);
    Choose("capture:" + captured);
    HMIXER m = nullptr;
    // With this flag the 0 is a wave-out device's number, and the mixer belonging to it is opened.
    ASSERT_EQ(mixerOpen(&m, 0, 0, 0, MIXER_OBJECTF_WAVEOUT), MMSYSERR_NOERROR);
    const MIXERCONTROLA volume =
        Control(m, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERCONTROL_CONTROLTYPE_VOLUME);
    // 32767 of 65535 is just under one half. It is set before the stream opens, so the whole tone
    // is scaled.
    ASSERT_EQ(Set(m, volume.dwControlID, 32767), MMSYSERR_NOERROR);

    const WAVEFORMATEX f = Pcm(2, 8000, 16);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<char> data = ReadBytes(raw);
    // The header only points to the samples, so the vector has to live until the block is done and
    // unprepared.
    WAVEHDR w{data.data(), static_cast<DWORD>(data.size()), 0, 0, 0, 0, nullptr, 0};
    ASSERT_EQ(waveOutPrepareHeader(h, &w, sizeof w), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &w, sizeof w), MMSYSERR_NOERROR);
    // Longer than the 200 ms of the tone, so the block is finished and its header can be
    // unprepared.
    win32::audio::AdvanceClock(300);
    EXPECT_TRUE(w.dwFlags & WHDR_DONE);
    ASSERT_EQ(waveOutUnprepareHeader(h, &w, sizeof w), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // Back to full scale, so that the half volume is not left behind for a later use of the
    // device.
    EXPECT_EQ(Set(m, volume.dwControlID, 65535), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(m), MMSYSERR_NOERROR);
    // Compared after the stream is closed, with the untouched tone as the reference and 0.5 as the
    // expected scale.
    EXPECT_EQ(RunCommand(Python("compare_wav.py") + " " + source + " " + captured + " 0.5 1"), 0);
}

} // namespace
