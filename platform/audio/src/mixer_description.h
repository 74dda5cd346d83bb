// The mixer description file: lines that the mixer model adds to every mixer (a TV tuner input,
// say) or a mixer without the built-in lines. MOVANTO_AUDIO_MIXER names the file.
//
// One directive per line; '#' begins a comment, blank lines are skipped, numbers are decimal
// or 0x-hexadecimal, names run to the end of the line and may hold spaces:
//   bare                                 no built-in lines (speakers 0, recording 1); first only
//   destination <component type> <name>  a destination line, numbered after those before it
//   source <destination> <component type> <name>
//                                        a source line under that destination
//   control <kind> [<name>]              a control on the line above: volume, fader (0..65535),
//                                        mute, onoff, mux, select (the items: the sources of a
//                                        destination, in reverse order)
//   device <input device>                the input device a recording source records from
//                                        (default 0)
// A faulty directive is reported on stderr with its line number and left out; the rest stands.
#pragma once

#include "win32/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace win32::audio {

struct DescribedControl {
    DWORD type; // MIXERCONTROL_CONTROLTYPE_*
    std::string name;
};

struct DescribedLine {
    bool source = false;
    DWORD destination = 0; // of a source: its destination's number
    DWORD type = 0;        // MIXERLINE_COMPONENTTYPE_*
    std::string name;
    DWORD device = 0;
    std::vector<DescribedControl> controls;
};

struct MixerDescription {
    bool bare = false;
    std::vector<DescribedLine> lines;
    std::vector<std::string> errors; // "line <n>: <what>"
};

MixerDescription ParseMixerDescription(std::string_view text);

// The description of MOVANTO_AUDIO_MIXER, read again when the file changes; empty when unset.
// An unreadable file is reported once and describes nothing.
MixerDescription CurrentMixerDescription();

} // namespace win32::audio
