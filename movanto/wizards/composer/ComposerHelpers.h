// The composer's text and number helpers: the descriptors of the style arrangement's marker
// names, the kind prefixes of its track names, its random numbers and its progress report.
#pragma once

#include "wizards/composer/ComposerRecords.h"

// Reads a marker name of the form e{name, sequence, minimum, maximum} word. False only for a
// descriptor without any token. The name and sequence go into the emotion, the word (29
// characters at most) into word.
bool ParseTagDescriptor(const char* text, SECAEmotion* emotion, bool& hasDetails, bool& nameOnly, char* word,
                        const char* separators);
// Finds first+suffix, second+suffix or third+suffix in the track's name (in that order): the
// text behind it goes to value (31 characters at most) and the track's kind becomes 1, 2 or 3;
// kind 0 and false when none occurs.
bool FindPrefixedValue(SECATrack* track, char* value, const char* first, const char* second,
                       const char* third, const char* suffix);
int AbsDifference(int a, int b);
// An integer between the two bounds, both included, from the composer's own generator.
int RandomBetween(int a, int b);
// The generator gives 0..32767; it is seeded with the time at its first use unless seeded here.
void SeedComposerRandom(unsigned seed);
int ComposerRandom();

// The engine's progress report, handed to the open composer dialog; 0 without one.
int UpdateComposerProgress(int step, int steps, int subStep, int subSteps);
typedef int (*ComposerProgressSink)(int step, int steps, int subStep, int subSteps);
void SetComposerProgressSink(ComposerProgressSink sink);

// The dialog's progress display of the engine's reports: the level in percent after each.
class CComposerProgress {
public:
    double Update(int step, int steps, int subStep, int subSteps);

private:
    int m_steps = 0, m_step = 0, m_subSteps = 0, m_subStep = 0;
};

// The separators the engine reads descriptors with.
inline constexpr const char kDescriptorSeparators[] = "{},; ";
