// The notes of a MIDI object on the timeline: bars from note-on to note-off at the key's height,
// in the velocity's colour or the muted colour, clipped to the object's visible part.
#include "audio/MidiDrawing.h"

#include "MidiProjectFixture.h"
#include "core/SkinColors.h"
#include "model/ObjectsOnTracks.h"
#include "model/records/MidiObjectSettings.h"

#include "../../platform/win32/test_gdi_support.h"

#include <windows.h>

#include <cmath>
#include <vector>

namespace {

using midiprojecttest::Ev;

// The colour of a pixel as a COLORREF.
COLORREF At(const gditest::Canvas& c, int x, int y) {
    GdiFlush();
    const uint32_t p = c.at(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The columns of row y that are not white, as [first, last] runs.
std::vector<std::pair<int, int>> Runs(const gditest::Canvas& c, int y) {
    GdiFlush();
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < c.width(); ++x)
        if (c.at(x, y) != 0xFFFFFF) {
            if (!runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.push_back({x, x});
        }
    return runs;
}

class MidiDrawingTest : public midiprojecttest::MidiProjectTest {
protected:
    // An object showing one second of its song at 48 kHz (from `offset` seconds) over 100 pixels.
    PlayListEntry* Object(const std::vector<MidiEvent>& events, double offset = 0) {
        a = NewArrangement(1);
        a->pi_Periods = 48000;
        a->pi_BPM = 120.0;
        ProjektInfo* song = MidiProject(a, events);
        song->pi_Periods = 48000;
        PlayListEntry* o = MidiObject(a, song, 0);
        o->ple_StartSample = int32_t(offset * 48000);
        o->ple_EndZeit = 48000;
        return o;
    }
    ProjektInfo* a = nullptr;
};

TEST(MidiDrawingRange, TallerRectanglesShowMoreKeys) {
    const struct {
        int32_t height, lowest, count;
    } cases[] = {{121, 0, 120}, {120, 12, 108}, {109, 12, 108}, {108, 24, 96}, {97, 24, 96},
                 {96, 24, 84},  {85, 24, 84},   {84, 36, 72},   {73, 36, 72},  {72, 36, 60}, {1, 36, 60}};
    for (const auto& c : cases) {
        const MidiNoteRange r = MidiVisibleNoteRange(c.height);
        EXPECT_EQ(r.lowest, c.lowest) << c.height;
        EXPECT_EQ(r.count, c.count) << c.height;
    }
}

// Rectangle 100x60: keys 36..95, one pixel per key; row of key k: 58 - (k - 36).
TEST_F(MidiDrawingTest, NotesBecomeBarsAtTheirKeys) {
    PlayListEntry* o = Object({
        Ev(0.10, 0x90, 60, 127), Ev(0.50, 0x80, 60, 0),  // a plain bar
        Ev(0.20, 0x91, 40, 100), Ev(0.30, 0x81, 40, 0),  // channel 1: not shown
        Ev(0.40, 0x90, 10, 100), Ev(0.405, 0x90, 10, 0), // below the range, shorter than 2 pixels
        Ev(0.60, 0x90, 90, 64), Ev(0.70, 0x90, 90, 64), Ev(0.80, 0x80, 90, 0), // held twice
        Ev(0.95, 0x90, 80, 30),                          // never ended: reaches the right edge
        Ev(1.50, 0x90, 70, 30), Ev(1.60, 0x80, 70, 0),   // after the visible end: at the edge
    });
    gditest::Canvas c(100, 60);
    DrawMidiObject(c.dc, a, o, RECT{0, 0, 100, 60}, 0x0001, false);
    const int y60 = 58 - (60 - 36);
    EXPECT_EQ(Runs(c, y60), (std::vector<std::pair<int, int>>{{10, 49}}));
    EXPECT_EQ(Runs(c, y60 + 1), (std::vector<std::pair<int, int>>{{10, 49}}));
    EXPECT_EQ(At(c, 10, y60), MidiVelocityColor(127));
    EXPECT_TRUE(Runs(c, 58 - (40 - 36)).empty());
    EXPECT_EQ(Runs(c, 58), (std::vector<std::pair<int, int>>{{40, 41}}));
    // The second note-on opens a bar of its own; its end draws it with a black mark at its start,
    // and the first bar, open again, reaches the right edge.
    const int y90 = 58 - (90 - 36);
    EXPECT_EQ(Runs(c, y90), (std::vector<std::pair<int, int>>{{60, 99}}));
    EXPECT_EQ(Runs(c, 58 - (80 - 36)), (std::vector<std::pair<int, int>>{{95, 99}}));
    EXPECT_EQ(Runs(c, 58 - (70 - 36)), (std::vector<std::pair<int, int>>{{99, 99}}));
    EXPECT_EQ(At(c, 60, y90), MidiVelocityColor(64));
}

TEST_F(MidiDrawingTest, MutedObjectsTakeTheSkinsColourAndQuantisedOnesTheGrid) {
    PlayListEntry* o = Object({Ev(0.11, 0x90, 60, 127), Ev(0.37, 0x80, 60, 0)});
    const int y = 58 - (60 - 36);
    {
        gditest::Canvas c(100, 60);
        DrawMidiObject(c.dc, a, o, RECT{0, 0, 100, 60}, 0xFFFF, true);
        EXPECT_EQ(At(c, 11, y), RGB(128, 128, 128)); // the skin defines no colour
    }
    std::vector<int32_t> table(51, -1);
    table[50] = int32_t(RGB(10, 200, 30));
    SetCommonSkinColors(table.data(), table.size());
    {
        gditest::Canvas c(100, 60);
        DrawMidiObject(c.dc, a, o, RECT{0, 0, 100, 60}, 0xFFFF, true);
        EXPECT_EQ(At(c, 11, y), RGB(10, 200, 30));
    }
    SetCommonSkinColors(nullptr, 0);
    // Sixteenths at 120 BPM: a grid of 125 ms; 0.11 s -> 0.125 s, 0.37 s -> 0.375 s.
    MidiObjectSettings* set = GetMidiSettings(o, 1);
    ASSERT_NE(set, nullptr);
    set->mos_Quantise = 16;
    gditest::Canvas c(100, 60);
    DrawMidiObject(c.dc, a, o, RECT{0, 0, 100, 60}, 0xFFFF, false);
    EXPECT_EQ(Runs(c, y), (std::vector<std::pair<int, int>>{{12, 36}}));
    Unassign(o);
}

TEST_F(MidiDrawingTest, EventsBeforeTheVisibleStartBeginAtTheLeftEdge) {
    PlayListEntry* o = Object({Ev(0.20, 0x90, 60, 100), Ev(0.80, 0x80, 60, 0)}, 0.5);
    gditest::Canvas c(100, 60);
    DrawMidiObject(c.dc, a, o, RECT{0, 0, 100, 60}, 0xFFFF, false);
    EXPECT_EQ(Runs(c, 58 - 24), (std::vector<std::pair<int, int>>{{0, 29}}));
    DrawMidiObject(nullptr, a, o, RECT{0, 0, 100, 60}, 0xFFFF, false); // nothing, no crash
    DrawMidiObject(c.dc, a, o, RECT{0, 0, 0, 60}, 0xFFFF, false);
    Unassign(o);
}

} // namespace
