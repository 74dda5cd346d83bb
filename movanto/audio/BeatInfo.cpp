/*
 * Picks a project's working tempo and copies a wave file's beat record into the project.
 * ApplyBeatInfo works on its own copy of the record, fills in tempo value 1 where its conditions
 * allow, stores the result, and then sets key and variant only when the key text and the file name
 * yield them. GetEffectiveTempo reads the stored record, trying value 1 first.
 */
#include "audio/BeatInfo.h"

#include "RuViCore/NumericHelpers.h"
#include "model/records/ProjektInfo.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

size_t BoundedLength(const char* text, size_t size) {
    // A text may fill its field without a terminator, so strlen could read past the end.
    const void* end = std::memchr(text, 0, size);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : size;
}

void CopyText(char* target, const char* source, size_t size) {
    const size_t n = BoundedLength(source, size);
    std::memcpy(target, source, n);
    std::memset(target + n, 0, size - n);
}

// The character before the extension of the path's file name; 0 when there is none.
char LastNameCharacter(const char* path) {
    if (!path)
        return 0;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    size_t n = std::strlen(name);
    // Only the last extension is cut: loop.2.wav gives '2', and a bare .wav gives 0.
    if (const char* dot = std::strrchr(name, '.'))
        n = static_cast<size_t>(dot - name);
    return n > 0 ? name[n - 1] : 0;
}

} // namespace

int32_t KeySemitonesOfIndex(int32_t keyIndex) {
    switch (keyIndex) {
    case 0:
        return -3; // A
    case 3:
        return 2; // D
    case 4:
        return 4; // E
    case 5:
        return 5; // F
    case 6:
        return 7; // G
    default:
        return 0; // B reads as C
    }
}

double GetEffectiveTempo(const ProjektInfo* project, double fallback) {
    if (!project)
        return fallback;
    for (int32_t kind : {1, 2, 0}) {
        const double v = GetBeatInfoRecordValue(&project->pi_BeatInfo, kind);
        if (v > 0.0)
            return v;
    }
    return fallback;
}

void ApplyBeatInfo(ProjektInfo* project, const BeatInfoRecord* record, const char* path) {
    if (!project || !record)
        return;
    BeatInfoRecord r = *record;
    CopyText(project->pi_BeatInfoTexts[0], r.bi_KeyText, BEAT_INFO_TEXT_SIZE);
    CopyText(project->pi_BeatInfoTexts[1], r.bi_SecondText, BEAT_INFO_TEXT_SIZE);
    CopyText(project->pi_BeatInfoTexts[2], r.bi_ThirdText, BEAT_INFO_TEXT_SIZE);

    const double t0 = GetBeatInfoRecordValue(&r, 0);
    const bool userEqualsMaterial =
        IsBeatInfoValueValid(&r, 2) && std::fabs(GetBeatInfoRecordValue(&r, 2) - t0) < 1e-6;
    // Values 120, none and 125 become 120, 120 and 0. If value 2 equals value 0, the record stays
    // as read.
    if (IsBeatInfoValueValid(&r, 0) && !IsBeatInfoValueValid(&r, 1) && !userEqualsMaterial) {
        r.bi_Tempo1Integer = r.bi_Tempo0Integer;
        r.bi_Tempo1Fraction = r.bi_Tempo0Fraction;
        std::memset(r.bi_Key1Text, 0, sizeof r.bi_Key1Text);
        std::memcpy(r.bi_Key1Text, r.bi_KeyText, BoundedLength(r.bi_KeyText, BEAT_INFO_TEXT_SIZE));
        if (IsBeatInfoValueValid(&r, 2))
            r.bi_Tempo2Integer = r.bi_Tempo2Fraction = 0;
    }
    project->pi_BeatInfo = r;

    // "G" gives index 6 and 7 semitones; a longer text such as "Am" leaves both fields as they
    // were.
    if (BoundedLength(r.bi_KeyText, BEAT_INFO_TEXT_SIZE) == 1) {
        project->pi_KeyIndex = static_cast<unsigned char>(r.bi_KeyText[0]) - 'A';
        project->pi_KeySemitones = KeySemitonesOfIndex(project->pi_KeyIndex);
    }
    const char last = LastNameCharacter(path);
    // Both '3' and 'c' give variant 2; a character outside the two ranges keeps the old one.
    if (last >= '0' && last <= '9')
        project->pi_KeyVariant = last - '1';
    else if (last >= 'a' && last <= 'g')
        project->pi_KeyVariant = last - 'a';
}
