// The composer's style library: style folders holding "style.inf" below the style root, read
// into SStyleInfo records in the order the folders list them.
#pragma once

#include <vector>

struct SStyleInfo {
    float tempo = 0;
    char name[30] = {};
    struct Emotion {
        char base[30] = {};
        char local[30] = {};
    } emotions[6];
    char vipPath[260] = {};
    char previews[6][260] = {};
    struct Limits {
        int minBeats = -1;
        int maxBeats = -1;
    } limits[6];
    int EmotionCount() const;
};

// 1 "Names_D", 2 "Names_F", 3 "Names_NL", 4 "Names_ES", 5 "Names_I", 0 "Names".
int StyleLanguageIndexOf(unsigned languageId);
const char* StyleLanguageSection(int languageIndex);
// One description file of folder; null when the style is rejected (no tempo, no name or no
// "VIPFile").
SStyleInfo* ReadStyleInf(const char* folder, const char* path, int languageIndex);
// Appends every style found at any depth below folder (links are not followed).
void ScanStyleFolder(const char* folder, int languageIndex, std::vector<SStyleInfo*>& styles);
void FreeStyles(std::vector<SStyleInfo*>& styles);
// The style root: "Paths"/"CadenZorStyles", by default "Cadenzo Styles/" of the shared content.
void GetComposerStyleRoot(char* buffer, int size);
