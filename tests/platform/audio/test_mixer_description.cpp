/*
 * Parses mixer descriptions directly and then checks the same format through the mixer API of the
 * null device. The direct tests hand strings to ParseMixerDescription and compare the lines,
 * controls and errors it returns. The API tests write the text to a file, name that file in
 * MOVANTO_AUDIO_MIXER and query mixer 0. There, line queries by destination and source index yield
 * line IDs, which lead to controls, and a control's ID leads to its items and values.
 */
#include "AudioFixture.h"
#include "mixer_description.h"

#include <cstring>

namespace {

using win32::audio::ParseMixerDescription;

// Faulty directives are left out, each with its line number; the others stand.
TEST(MixerDescription, FaultyDirectivesAreLeftOutAlone) {
    // firstError is a prefix of the first message, so a case may give just the part that matters;
    // it goes unread when errors is 0.
    struct Case {
        const char* text;
        size_t lines, errors;
        const char* firstError;
    };
    // Without "bare" there are already destinations 0 and 1, so "source 1" stands while "source 2"
    // has nothing to attach to. Component types must fit the kind of line: 4 is a destination type
    // and 0x1002 a source type, and both are refused on the other kind.
    const Case cases[] = {
        {"source 1 0x1009 TV Tuner  # comment\ncontrol volume\ndevice 0\n", 1, 0, ""},
        {"\n\n  # only comments\n", 0, 0, ""},
        {"source 2 0x1009 TV\n", 0, 1, "line 1: a source names a destination before it"},
        {"source 1 4 Speakers too\n", 0, 1, "line 1: no component type of that kind of line"},
        {"destination 0x1002 Line\n", 0, 1, "line 1: no component type of that kind of line"},
        {"source 1 0x1009\n", 0, 1, "line 1: a line needs a name of 1 to 63 characters"},
        {"control volume\n", 0, 1,
         "line 1: a control needs a known kind, a line above it and a name under 64 characters"},
        {"source 0 0x1009 Aux\ncontrol knob\ncontrol mute\n", 1, 1, "line 2: a control needs"},
        {"destination 4 Out\ndevice 1\n", 1, 1, "line 2: a device number belongs to a source line"},
        {"source 1 0x1009 Aux\ndevice -1\n", 1, 1, "line 2: a device number"},
        {"source 1 0x1009 Aux\nbare\n", 1, 1, "line 2: \"bare\" stands alone on the first line"},
        {"wobble\n", 0, 1, "line 1: unknown directive"},
        {"source 1 99999999999999 x\n", 0, 1, "line 1: no component type"},
    };
    for (const Case& c : cases) {
        const auto d = ParseMixerDescription(c.text);
        EXPECT_EQ(d.lines.size(), c.lines) << c.text;
        // Stops the test on a wrong count, so errors[0] below exists whenever a case expects
        // errors.
        ASSERT_EQ(d.errors.size(), c.errors) << c.text;
        if (c.errors) {
            // Searching backwards from position 0 can match only at the start, so the result is 0
            // exactly when the message begins with the prefix.
            EXPECT_EQ(d.errors[0].rfind(c.firstError, 0), 0u) << d.errors[0];
        }
    }
    // A bare mixer numbers its own destinations from 0.
    const auto bare = ParseMixerDescription("bare\ndestination 7 In\nsource 0 0x100A Analog\ncontrol mux\n");
    EXPECT_TRUE(bare.bare);
    EXPECT_TRUE(bare.errors.empty());
    ASSERT_EQ(bare.lines.size(), 2u);
    // The control follows the source line in the text, so it belongs to "Analog" and the
    // destination above stays without controls.
    EXPECT_EQ(bare.lines[0].controls.size(), 0u);
    EXPECT_EQ(bare.lines[1].name, "Analog");
    EXPECT_EQ(bare.lines[1].controls[0].type, MIXERCONTROL_CONTROLTYPE_MUX);
    // The directive gave no name of its own, so the control gets one from its kind.
    EXPECT_EQ(bare.lines[1].controls[0].name, "Mux");
}

class MixerDescriptionFile : public AudioFixture {
protected:
    // Every call writes a new file, mixer1.txt first. The temporary stream is closed at the end of
    // its statement, so the text is complete on disk before the variable names it.
    void Describe(const std::string& text) {
        const std::string path = dir_.file("mixer" + std::to_string(++files_) + ".txt");
        std::ofstream(path) << text;
        setenv("MOVANTO_AUDIO_MIXER", path.c_str(), 1);
    }
    // Without r a failed query fails the test; with r the result goes to the caller, for queries
    // that are meant to fail.
    MIXERLINEA Line(HMIXER m, DWORD destination, DWORD source, DWORD query, MMRESULT* r = nullptr) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwDestination = destination;
        line.dwSource = source;
        const MMRESULT got =
            mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(m), &line, MIXER_OBJECTF_HMIXER | query);
        if (r)
            *r = got;
        else
            EXPECT_EQ(got, MMSYSERR_NOERROR);
        return line;
    }
    int files_ = 0;
};

// A tuner added under the recording destination becomes an item of its multiplexer (items in
// reverse order of the sources) and records from the input device it names.
TEST_F(MixerDescriptionFile, AddedLinesJoinTheModel) {
    Choose("null");
    Describe("source 0 0x1009 TV Tuner\ncontrol volume\ncontrol mute\n"
             "source 1 0x1009 TV Tuner\ncontrol volume Tuner level\ndevice 0\n"
             "destination 5 Phones\n");
    HMIXER m = nullptr;
    ASSERT_EQ(mixerOpen(&m, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    // The two destinations present without a description, plus "Phones", which gets index 2.
    EXPECT_EQ(caps.cDestinations, 3u);
    EXPECT_EQ(Line(m, 0, 0, MIXER_GETLINEINFOF_DESTINATION).cConnections, 2u);
    // The added source follows the one already under destination 1, hence source index 1.
    const MIXERLINEA tuner = Line(m, 1, 1, MIXER_GETLINEINFOF_SOURCE);
    EXPECT_STREQ(tuner.szShortName, "TV Tuner");
    EXPECT_EQ(tuner.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY);
    EXPECT_EQ(tuner.Target.dwType, MIXERLINE_TARGETTYPE_WAVEIN);
    EXPECT_EQ(tuner.cControls, 1u);
    const MIXERLINEA phones = Line(m, 2, 0, MIXER_GETLINEINFOF_DESTINATION);
    EXPECT_EQ(phones.cControls, 0u);
    EXPECT_EQ(phones.cConnections, 0u);

    MIXERCONTROLA c[1]{};
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = tuner.dwLineID;
    lc.cControls = 1;
    lc.cbmxctrl = sizeof c[0];
    lc.pamxctrl = c;
    ASSERT_EQ(mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(m), &lc, MIXER_OBJECTF_HMIXER),
              MMSYSERR_NOERROR);
    EXPECT_STREQ(c[0].szShortName, "Tuner level");

    // lc is reused: this line also has its controls fetched as one MIXERCONTROLA, so just the line
    // ID and the target pointer change.
    const MIXERLINEA recording = Line(m, 1, 0, MIXER_GETLINEINFOF_DESTINATION);
    MIXERCONTROLA mux{};
    lc.dwLineID = recording.dwLineID;
    lc.pamxctrl = &mux;
    ASSERT_EQ(mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(m), &lc, MIXER_OBJECTF_HMIXER),
              MMSYSERR_NOERROR);
    ASSERT_EQ(mux.cMultipleItems, 2u);
    MIXERCONTROLDETAILS_LISTTEXTA texts[2]{};
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = mux.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = 2;
    // cbDetails is the size of one item; the array behind paDetails holds cChannels *
    // cMultipleItems of them, here 1 * 2.
    d.cbDetails = sizeof texts[0];
    d.paDetails = texts;
    ASSERT_EQ(mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(m), &d,
                                      MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_NOERROR);
    EXPECT_STREQ(texts[0].szName, "TV Tuner");
    EXPECT_EQ(texts[0].dwParam1, tuner.dwLineID);
    EXPECT_STREQ(texts[1].szName, "Movanto null input");
    // Selecting the tuner (item 0) and back.
    MIXERCONTROLDETAILS_BOOLEAN pick[2] = {{1}, {0}};
    // The same control and item count now carry booleans instead of texts, so the item size must
    // change together with the pointer.
    d.cbDetails = sizeof pick[0];
    d.paDetails = pick;
    EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m), &d, MIXER_OBJECTF_HMIXER),
              MMSYSERR_NOERROR);
    // A separate zeroed array, so the 1 found in it must come from the mixer and not from pick.
    MIXERCONTROLDETAILS_BOOLEAN read[2]{};
    d.paDetails = read;
    ASSERT_EQ(mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(m), &d, MIXER_OBJECTF_HMIXER),
              MMSYSERR_NOERROR);
    EXPECT_EQ(read[0].fValue, 1);
    EXPECT_EQ(read[1].fValue, 0);
    pick[0].fValue = 0;
    pick[1].fValue = 1;
    d.paDetails = pick;
    EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m), &d, MIXER_OBJECTF_HMIXER),
              MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(m), MMSYSERR_NOERROR);
}

// A bare mixer has no lines at all; a file that cannot be read describes nothing.
TEST_F(MixerDescriptionFile, BareAndMissingFiles) {
    Choose("null");
    Describe("bare\n");
    HMIXER m = nullptr;
    ASSERT_EQ(mixerOpen(&m, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.cDestinations, 0u);
    MMRESULT r = 0;
    // Passing r keeps the expected failure from failing the test inside Line.
    Line(m, 0, 0, MIXER_GETLINEINFOF_DESTINATION, &r);
    EXPECT_EQ(r, MIXERR_INVALLINE);
    setenv("MOVANTO_AUDIO_MIXER", dir_.file("absent.txt").c_str(), 1);
    // The mixer is still open from the bare description, yet the new path already counts: the two
    // usual destinations are back.
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.cDestinations, 2u);
    EXPECT_EQ(mixerClose(m), MMSYSERR_NOERROR);
}

} // namespace
