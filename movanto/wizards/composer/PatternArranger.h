// The pattern arranger: which patterns of an emotion, in which order and how often, make up
// the music of one segment (free mode in timeline order, or sequence mode over the emotion's
// class letters), and their rendering through the bridge.
#pragma once

#include "wizards/composer/ComposerHistory.h"
#include "wizards/composer/ComposerRecords.h"

class CECAPatternArranger {
public:
    CECAPatternArranger();
    ~CECAPatternArranger();

    void RequestReset() { m_resetRequested = true; }
    bool Arrange(SECAMarkedEmotion* segment, int lengthInBeats);
    bool Render(SECARenderRecord* record);
    void ClearResult();

    CECAPatternList& Result() { return m_result; }
    CECAPatternHistory& History() { return m_history; }

private:
    bool FreeMode(SECAMarkedEmotion* segment, int length);
    bool SequenceMode(SECAMarkedEmotion* segment, int length);
    void FindIntroOutro(SECAEmotion* e, SECAPattern*& intro, SECAPattern*& outro) const;
    SECAPattern* ChooseNext(SECAPattern* p);
    SECAPattern* PickPattern(SECAEmotion* e, float length, char letter, int group, double ratio);
    void AddIntroOutro(SECAMarkedEmotion* segment, SECAPattern* intro, SECAPattern* outro);

    CECAPatternHistory m_history;
    CECAPatternList m_result;
    bool m_resetRequested = false;
};

CECAPatternArranger* GetPatternArranger();
void DestroyPatternArranger();
