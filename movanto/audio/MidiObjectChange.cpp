/*
 * Applies a tempo or transpose command to one MIDI object and answers 1 when it took effect, 0 for
 * other commands or an object without events.
 */
#include "audio/MidiObjectChange.h"

#include "audio/MidiPlayback.h"
#include "audio/MidiProjects.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"

#include <cmath>

int32_t ChangeMidiObject(ProjektInfo* arrangement, PlayListEntry* object, const ChangeObjectsParams* params) {
    if (!arrangement || !object || !params || !object->ple_PI || !MidiEventCount(object->ple_PI))
        return 0;
    switch (params->cop_Command) {
    case CHANGE_COMMAND_MIDI_TEMPO:
        return AdaptMidiObjectToTempo(object, arrangement) ? 1 : 0;
    case CHANGE_COMMAND_MIDI_TRANSPOSE: {
        // Notes struck before the change would never meet their note-offs at the new pitch.
        SilenceMidiArrangement(arrangement, 0, true, nullptr);
        // `lround` has no defined result for NaN or infinity, so these count as 0; 2.6 becomes 3
        // semitones.
        const float semitones = std::isfinite(params->cop_Factor) ? params->cop_Factor : 0.0f;
        SetTranspose(object, static_cast<int32_t>(std::lround(semitones)));
        return 1;
    }
    default:
        return 0;
    }
}
