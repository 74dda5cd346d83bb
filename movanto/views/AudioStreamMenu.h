// The object menu's choice of the audio stream of a medium with several: a submenu with one item
// per stream and the command that makes a stream the medium's current one. Its command ids are
// taken by no other command of the program, so a choice never reaches another handler.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

namespace views {

#define ID_AUDIO_STREAM_FIRST 52700u
#define AUDIO_STREAM_MENU_MAX 8
#define ID_AUDIO_STREAM_LAST (ID_AUDIO_STREAM_FIRST + AUDIO_STREAM_MENU_MAX - 1)
#define IDS_SET_CURRENT_AUDIO_TRACK 9020
#define IDS_AUDIO_TRACK_FORMAT 9021

// The stream a command chooses, -1 for other commands.
int32_t AudioStreamOfCommand(UINT id);
// With more than one stream, a submenu at the top of the menu: at most eight items, the current
// stream checked (stream 0 while none is set). The number of items, 0 when none was added.
int32_t AddAudioStreamSubmenu(HMENU menu, int32_t streamCount, int32_t currentStream);
// The object's own form: its medium's stream count and current stream.
int32_t AddAudioStreamSubmenu(HMENU menu, PlayListEntry* object);
// A stream command on the arrangement's current object: the medium plays that stream. False for
// other commands; true (and nothing done) for a stream the medium lacks.
bool RunAudioStreamCommand(ProjektInfo* arrangement, UINT id);

} // namespace views
