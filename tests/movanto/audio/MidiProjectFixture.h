// An arrangement with MIDI projects of hand-made events and objects that play them.
#pragma once

#include "audio/MidiProjects.h"

#include "../model/ArrangementFixture.h"
#include "model/Tracks.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace midiprojecttest {

// One event at `t` seconds.
inline MidiEvent Ev(double t, int status, int d1, int d2) {
    MidiEvent e{};
    e.status = uint8_t(status);
    e.data1 = uint8_t(d1);
    e.data2 = uint8_t(d2);
    e.timeSeconds = t;
    // The time is stored a second time as whole seconds plus milliseconds: t = 2.25 gives 2 and
    // 250. Fields not set here, such as track and quarters, stay zero.
    e.seconds = uint16_t(t);
    e.milliseconds = uint16_t(std::llround(t * 1000) % 1000);
    return e;
}

class MidiProjectTest : public arrangementtest::ArrangementTest {
protected:
    // A MIDI project of `events` in the arrangement's list.
    ProjektInfo* MidiProject(ProjektInfo* owner, const std::vector<MidiEvent>& events) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_Sample.sd_Flags = SI_MIDI;
        d.pd_Sample.sd_Length = 48000;
        d.pd_TrackCount = 1;
        d.pd_FileName = "Song.MID";
        d.pd_Folder = "";
        // Created unlisted, since the function itself puts the node into the owner's MIDI list at
        // the end.
        d.pd_CreationFlags = PD_CREATE_UNLISTED;
        d.pd_Tempo = 120.0;
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER | NP_NO_SUBSAMPLES);
        EXPECT_NE(p, nullptr);
        p->pi_BPM = 120.0;
        // pi_MidiArraySize is in bytes, not events. The project gets its own copy of the events,
        // so the caller's vector may go away afterwards.
        const int32_t bytes = int32_t(events.size() * sizeof(MidiEvent));
        p->pi_MidiArray = CoreAlloc(bytes, MEMTYPE_MIDIARRAY);
        std::memcpy(p->pi_MidiArray, events.data(), size_t(bytes));
        p->pi_MidiArraySize = bytes;
        // Runs only after the array and its size are both in place.
        CountMidiEvents(p);
        MarkAsMidiProjectMember(p);
        ListAddTail(&owner->pi_MidiProjects.list, &p->pi_Node, &owner->pi_MidiProjects.count, 0);
        return p;
    }
    static std::vector<MidiEvent> Mixed() {
        // 100 events: tracks 0 and 1, channels 0..3, with system-exclusive bytes on track 1.
        std::vector<MidiEvent> v(100);
        // Event 19, for example, is on track 1 with status 0xF0, data1 59, data2 100, at 1 s 900
        // ms and 3.8 quarters. Quarters run at two per second, which fits the tempo of 120. Each
        // index ending in 9 is odd, which keeps the 0xF0 events on track 1.
        for (int i = 0; i < 100; ++i) {
            MidiEvent& e = v[size_t(i)];
            e.track = uint16_t(i % 2);
            e.status = i % 10 == 9 ? 0xF0 : uint8_t(0x90 | (i % 4));
            e.data1 = uint8_t(40 + i % 50);
            // Every third event has a zero here; on a 0x90 status MIDI reads that as a note off.
            e.data2 = i % 3 ? 100 : 0;
            e.seconds = uint16_t(i / 10);
            e.milliseconds = uint16_t((i % 10) * 100);
            e.timeSeconds = i / 10.0;
            e.quarters = i / 5.0;
        }
        return v;
    }
    PlayListEntry* MidiObject(ProjektInfo* arrangement, ProjektInfo* project, int32_t start) {
        PlayListEntry* o = AddObject(arrangement, 0, start, start + 1000);
        AssignMidiProject(arrangement, o, project);
        return o;
    }
    static void Unassign(PlayListEntry* o) {
        // The lock is released through ple_Sample, so the pointer can be cleared only after this
        // call.
        UnLockSample(o->ple_Sample);
        o->ple_Sample = nullptr;
        o->ple_PI = nullptr;
    }
};

} // namespace midiprojecttest
