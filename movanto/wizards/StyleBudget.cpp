// The length budget: how long the movie will get, what the delete stage keeps, and the overlap
// the transitions will take, estimated after the cut stage.
#include "wizards/StyleProduction.h"

#include "model/PlayListEntry.h"
#include "titles/Transitions.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The product is formed in double, so a long duration can't overflow 32 bits, and the result is
// rounded to the nearest sample: 2000 ms at a rate of 44100 gives 88200.
int32_t MsToSamples(int32_t rate, int32_t ms) {
    return static_cast<int32_t>(std::llround(static_cast<double>(ms) * rate / 1000.0));
}

// The [Transition] "file" value of the style's description; false when the key is absent.
bool StyleTransitionFile(const VideoStyleListEntry* style, std::string* out) {
    char file[STYLE_PATH_SIZE + 16];
    if (!style || !JoinStyleValue(file, sizeof file, style->vs_Folder, "style.ini"))
        return false;
    char value[STYLE_TEXT_SIZE];
    // The default \x01 is returned when the key is missing, which lets the test below tell an
    // absent key from one that is present without a value.
    GetPrivateProfileStringA("Transition", "file", "\x01", value, sizeof value, file);
    if (value[0] == '\x01' && !value[1])
        return false;
    *out = value;
    return true;
}

// Both names count as no overlap in the budget, in any mixture of upper and lower case.
bool IsCutOrBlack(const char* name) {
    return lstrcmpiA(name, "cut") == 0 || lstrcmpiA(name, "thrublack") == 0;
}

} // namespace

bool ReadStyleTransitionFile(const VideoStyleListEntry* style, std::string* out) {
    return StyleTransitionFile(style, out);
}

// Besides run.budget this sets STYLE_RUN_DELETE in run.runFlags when the style has a delete entry.
// Without a style, or without any video or picture, the budget stays at its reset state with
// maxMovieLength 0.
void ComputeLengthBudget(StyleRunContext& run) {
    StyleBudget& b = run.budget;
    b = StyleBudget{};
    b.maxMovieLength = 0;
    ProjektInfo* a = run.arrangement;
    VideoStyleListEntry* style = run.style;
    int32_t V = 0;
    const int32_t v = CountMaterialObjects(a, WIZ_KIND_VIDEO, &V);
    const int32_t p = CountMaterialObjects(a, WIZ_KIND_PICTURE, nullptr);
    if ((v < 1 && p < 1) || !style)
        return;
    const double factor = style->vs_EffectFactor;
    // Entries matched with 2 are scaled by the factor and truncated, those matched with 1 count
    // once each, and the intensity count caps the sum. Three scaled entries at 1.5 and one plain
    // entry give 4 + 1 = 5.
    const int32_t k =
        std::min<int32_t>(static_cast<int32_t>(CountMatchingEntries(style, STYLE_TYPE_COMBI, 2) * factor) +
                              CountMatchingEntries(style, STYLE_TYPE_COMBI, 1),
                          GetIntensityObjectCount(a, style));
    const int32_t s = run.oneSecond;
    const int32_t m = std::max(GetAverageEntryMinLength(style, STYLE_TYPE_INSERT, 0, s),
                               GetAverageEntryMinLength(style, STYLE_TYPE_PICTURE_INSERT, 0, s));
    const int32_t M = std::max(GetAverageEntryMaxLength(style, STYLE_TYPE_INSERT, 0),
                               GetAverageEntryMaxLength(style, STYLE_TYPE_PICTURE_INSERT, 0));
    const int32_t c = GetAverageEntryMinLength(style, STYLE_TYPE_COMBI, 0, s);
    b.targetMaterialLength = V;
    b.pictureMinimum = m * p;
    b.totalCombiLength = c * k;
    if (VideoStyleEffect* del = FindFirstMatchingEntry(style, STYLE_TYPE_DELETE)) {
        run.runFlags |= STYLE_RUN_DELETE;
        // Each unit of ve_MinLength takes 5 percent off the material, and zero or less counts as
        // 1. A value of 4 keeps 80 percent of V.
        const int32_t E = del->ve_MinLength <= 0 ? 1 : del->ve_MinLength;
        b.targetMaterialLength = static_cast<int32_t>((100 - 5 * E) * 0.01 * V);
    }
    const int32_t n = v + p;
    std::string file;
    const bool hasFile = StyleTransitionFile(style, &file);
    if (VideoStyleEffect* series = FindActiveEntryOfType(style, STYLE_TYPE_SERIES)) {
        const std::string path = transitions::SeriesFolder() + series->ve_Files[0];
        const int32_t D = transitions::ReadDefaultLength(path); // 3000 ms without the key
        const int32_t S = transitions::ReadStaticLength(path);  // 2000 ms without the key
        // The intensity percentage of the n clips gets the series length, the rest get t. With n =
        // 10, intensity 50, s = 44100 and the default 3000 + 2000 ms, that is 5 * 220500 + 5 *
        // 44100 = 1323000, on average 132300.
        const int32_t j = static_cast<int32_t>(n * run.intensity * 0.01);
        const int32_t t = hasFile && !IsCutOrBlack(file.c_str()) ? s : 0;
        b.totalOverlap = MsToSamples(s, D + S) * j + (n - j) * t;
        b.averageOverlap = n ? b.totalOverlap / n : 0;
    } else if (hasFile) {
        if (!IsCutOrBlack(file.c_str())) {
            b.averageOverlap = s;
            b.totalOverlap = n * s;
        }
    } else {
        int64_t sum = 0;
        int32_t counted = 0;
        for (VideoStyleEffect* e = CountedListFirst<VideoStyleEffect>(style->vs_Entries); e;
             e = CountedListNext(e)) {
            if (!IsEntryMatch(e, STYLE_TYPE_TRANSITION, -1, 0))
                continue;
            const char* first = e->ve_FileCount > 0 ? e->ve_Files[0] : "";
            if (lstrcmpiA(first, "random") == 0) {
                b.averageOverlap = (e->ve_MaxLength + e->ve_MinLength) / 2;
                b.totalOverlap = b.averageOverlap * n;
                break;
            }
            ++counted;
            // A cut still counts in the divisor but adds no length, so one cut beside one entry of
            // 88200 averages 44100.
            if (!IsCutOrBlack(first))
                sum += (e->ve_MaxLength + e->ve_MinLength) / 2;
        }
        if (counted > 0 && sum >= 1) {
            b.averageOverlap = static_cast<int32_t>(sum / counted);
            int32_t longer = 0;
            for (PlayListEntry* o = GetFirstMaterialObject(a); o; o = NextMaterialObject(o))
                if (ObjectLength(o) > b.averageOverlap)
                    ++longer;
            b.totalOverlap = b.averageOverlap * longer;
        }
    }
    // Each picture needs room for an average overlap at both of its ends.
    b.pictureMinimum = std::max(b.pictureMinimum, 2 * b.averageOverlap * p);
    // -1 means that the insert entries give no usable maximum. Otherwise ten clips of at most
    // 220500 with an overlap of 1323000 and no combis give 882000.
    b.maxMovieLength = M < 1 ? -1 : M * n + b.totalCombiLength - b.totalOverlap;
}
