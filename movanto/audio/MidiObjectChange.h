// The MIDI side of the arranger's object-processing commands: a MIDI object is not rendered into a
// new wave project like an audio object; its transposition or tempo is changed in place.
#pragma once

#include "audio/Forward.h"
#include "model/records/Forward.h"

#include <cstdint>

#define CHANGE_COMMAND_MIDI_TRANSPOSE 33153 // "Transposition MIDI": the factor holds the semitones
#define CHANGE_COMMAND_MIDI_TEMPO 33155     // "Modification du tempo MIDI"

// The parameters the object-processing commands hand on, one record for the whole run.
struct ChangeObjectsParams {
    ProjektInfo* cop_Arrangement; // whose selected objects change
    int32_t cop_Command;          // the command id
    float cop_Factor;             // the processing factor; the semitones of a transposition
    int32_t cop_SampleRate;       // the sample rate of a new project
};

// The change of one MIDI object: the tempo command adapts it to the arrangement's tempo; the
// transposition first ends the arrangement's sounding notes while MIDI plays (at the start of each
// track's next buffer) and then gives the object the command's semitones. 1 when the object
// changed; 0 for a missing argument, an object without a MIDI project, another command, or an
// object already at the arrangement's tempo.
int32_t ChangeMidiObject(ProjektInfo* arrangement, PlayListEntry* object, const ChangeObjectsParams* params);
