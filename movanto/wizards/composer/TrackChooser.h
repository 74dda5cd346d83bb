// The instrument variant chooser: for each instrument of a pattern, which of its variant tracks
// plays (the others are muted for the rendering), and now and then an equivalent loop of another
// variant in place of one of the chosen variant's loops.
#pragma once

#include "wizards/composer/ComposerHistory.h"
#include "wizards/composer/ComposerRecords.h"

#include <vector>

class CECATrackChooser {
public:
    explicit CECATrackChooser(SECAStyle* style);

    void RequestReset() { m_resetRequested = true; }
    void ChooseTracks(SECAPattern* pattern);

    CECATrackHistory& Variants() { return m_variants; }
    CECATrackHistory& Substitutions() { return m_substitutions; }

private:
    std::vector<SECATrack*> Candidates(SECAInstrument* instrument, SECAPattern* pattern) const;
    SECATrack* ChooseTrack(SECAInstrument* instrument, const std::vector<SECATrack*>& candidates);
    void SubstituteLoops(SECATrack* chosen, const std::vector<SECATrack*>& candidates, SECAPattern* pattern);

    CECATrackHistory m_variants{40};
    CECATrackHistory m_substitutions{40};
    SECAStyle* m_style;
    bool m_resetRequested = true;
};

CECATrackChooser* GetTrackChooser();
void DestroyTrackChooser();
