// The notes of a MIDI object drawn inside its rectangle on the timeline: one bar two pixels high
// per note, from its note-on to its note-off, higher notes nearer the top.
#pragma once

#include "audio/Forward.h"

#include <windows.h>

#include <cstdint>

// Entry of the common colour table a muted MIDI object's notes take.
#define COMMON_COLOR_MUTED_MIDI_NOTES 50

// The notes of the lowest key and the number of keys shown for a rectangle `height` pixels high.
struct MidiNoteRange {
    int32_t lowest;
    int32_t count;
};
MidiNoteRange MidiVisibleNoteRange(int32_t height);

// The colour of a note of `velocity` (1..127): from a dark blue for soft notes to a red for loud.
COLORREF MidiVelocityColor(int32_t velocity);

// Draws the notes of `object`'s MIDI project of the channels in `channels` (bit n: channel n; all
// channels when the object plays its project unmapped) into `rect`. The arrangement gives the
// grid when the object quantises its notes; a muted object draws every note in the common colour
// COMMON_COLOR_MUTED_MIDI_NOTES (grey when the skin defines none).
void DrawMidiObject(HDC dc, const ProjektInfo* arrangement, PlayListEntry* object, const RECT& rect,
                    uint16_t channels, bool muted);
