// Effect names for summaries, and the video mix mode of an object.
#include "model/EffectPointsText.h"

#include "core/Logger.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/RubberCurves.h"

#include <atomic>
#include <bit>

namespace {

// Turns effect sets and an object's switches into readable text, and reads and writes the video
// mix mode held in an object's flag words. DescribeEffectSet works on a bare set with
// caller-chosen prefix and suffix, while DescribeObjectEffects asks the object itself and also
// counts rubber curves. The mix mode queries share one priority table through FindMixMode.
// SetVideoMixFlag has CheckVideoMixFlag reduce the request to a single mode bit before it writes
// the words.
const char kUnit[] = "PointList";

// Put before the blur and sharpen names when the selective blur is on too; no text in this
// edition, so nothing goes in front.
constexpr int32_t kSelectiveTextId = 5488;
constexpr int32_t kInactiveNoteTextId = 5423;
const char kInactiveNoteFallback[] = "inactive for current movie effect settings";

// The gamma mode by (gamma bits & 0x70).
int32_t GammaModeTextId(uint32_t gammaBits) {
    // Bits outside 0x70 do not matter: 0x1F gives 0x10 and so text 3275. Values from 0x40 up have
    // no text and give -1.
    switch (gammaBits & 0x70u) {
    case 0x00:
        return 3272;
    case 0x10:
        return 3275;
    case 0x20:
        return 3274;
    case 0x30:
        return 3273;
    default:
        return -1;
    }
}

struct MixMode {
    int32_t word; // 0 or 2
    uint32_t bit;
    const char* name;
    int32_t textId;
};

// Priority order of the name queries: the first set bit wins.
const MixMode kMixModes[] = {
    {0, GRAPHIC_ALPHA_KEYING, "GRAPHIC_ALPHA_KEYING", 3350},
    {2, GRAPHIC2_GHOST, "GRAPHIC2_GHOST", 3342},
    {2, GRAPHIC2_WATER, "GRAPHIC2_WATER", 3343},
    {0, GRAPHIC_RELIEF, "GRAPHIC_RELIEF", 3344},
    {0, GRAPHIC_BLUE_BOX, "GRAPHIC_BLUE_BOX", 3345},
    {0, GRAPHIC_GREEN_BOX, "GRAPHIC_GREEN_BOX", 3346},
    {0, GRAPHIC_WHITE_KEYING, "GRAPHIC_WHITE_KEYING", 3347},
    {0, GRAPHIC_BLACK_KEYING, "GRAPHIC_BLACK_KEYING", 3348},
    {0, GRAPHIC_COLOR_KEYING, "GRAPHIC_COLOR_KEYING", 3349},
    {0, GRAPHIC_SOLID, "GRAPHIC_SOLID", 3351},
    {0, GRAPHIC_ADD_MIX, "GRAPHIC_ADD_MIX", 3352},
};

// The table order decides across both words: with GRAPHIC_SOLID in word 0 and GRAPHIC2_GHOST in
// word 2, the ghost entry is found first. Null means no mode bit is set.
const MixMode* FindMixMode(uint32_t word0, uint32_t word2) {
    for (const MixMode& m : kMixModes)
        if ((m.word == 0 ? word0 : word2) & m.bit)
            return &m;
    return nullptr;
}

} // namespace

std::string DescribeEffectSet(const CEffFlags& set, uint32_t gammaBits, uint32_t colourFlags, bool noNote,
                              const char* prefix, const char* suffix) {
    std::string result;
    bool gammaNamed = false;
    // Names come out in ascending id order, whatever order the set was built in.
    for (EffectParamId id = 0; id < EFFECT_PARAM_COUNT; ++id) {
        if (!set.IsSet(id))
            continue;
        std::string name = GetSFXDisplayName(id);
        switch (id) {
        case RFX_BLUR:
        case RFX_SHARPEN:
            if (set.IsSet(FX_SEL_BLUR)) {
                const std::string selective = LoadEffectText(kSelectiveTextId);
                if (!selective.empty())
                    name = selective + " " + name;
            }
            break;
        case RFX_RED:
        case RFX_GREEN:
        case RFX_BLUE:
            if (colourFlags & SFX_DESCRIBE_COLOUR_BRIGHT)
                name += "_bright";
            break;
        case FX_GAMMA_TYPE:
        case FX_BRIGHT_GAMMA:
            // The two ids are one effect: named once, by its mode.
            name = gammaNamed ? std::string() : LoadEffectText(GammaModeTextId(gammaBits));
            gammaNamed = true;
            break;
        case RFX_ANTI_CROPPING:
            if (!noNote) {
                std::string note = LoadEffectText(kInactiveNoteTextId);
                // The fallback keeps the brackets below from standing empty when the text cannot
                // be loaded.
                if (note.empty()) {
                    TraceLog("%s(%ld) FAILED to LoadString IDS_INACTIVE_MOVIE_SETTING\n", kUnit, __LINE__);
                    note = kInactiveNoteFallback;
                }
                name += " (" + note + ")";
            }
            break;
        case FX_COLOR_RED_AUTO_EXPOSURE:
            // The automatic colours entry already covers this one, so its name is emptied;
            // DescribeObjectEffects skips it for the same reason.
            if (set.IsSet(FX_COLOR_GREEN_AUTO_COLOR))
                name.clear();
            break;
        default:
            break;
        }
        // An empty name is how the cases above drop an entry; without this test its prefix and
        // suffix would still be written.
        if (!name.empty()) {
            // Null is allowed for both; appending a null pointer to a std::string would be
            // undefined behaviour. Prefix "- " and suffix ";" turn a name X into "- X;".
            result += prefix ? prefix : "";
            result += name;
            result += suffix ? suffix : "";
        }
    }
    return result;
}

std::string DescribeObjectEffects(const PlayListEntry* object) {
    std::string result;
    if (!object)
        return result;
    const bool autoColour = IsObjectEffectActive(object, FX_COLOR_GREEN_AUTO_COLOR, 0);
    for (EffectParamId id = 0; id < EFFECT_PARAM_COUNT; ++id) {
        if (id == FX_GENERAL_VFX_PLUGIN_EFFECT)
            continue;
        if (id == FX_COLOR_RED_AUTO_EXPOSURE && autoColour)
            continue; // named with the automatic colours
        // An effect whose switch is off is still listed while its rubber curve is active. Mode 0
        // is passed, so bypassed effects are listed too.
        const bool counts = IsObjectEffectActive(object, id, 0) || IsRubberCurveActive(object, id, 0);
        if (!counts || GetSFXNameTextId(id) < 1 || !GetSFXListedFlag(id))
            continue;
        // Two spaces go before each name, the first included, so a result that is not empty starts
        // with them.
        result += "  ";
        result += GetSFXDisplayName(id);
    }
    return result;
}

const char* GetVideoMixModeName(uint32_t word0, uint32_t word1, uint32_t word2) {
    (void)word1;
    const MixMode* m = FindMixMode(word0, word2);
    return m ? m->name : "";
}

int32_t GetVideoMixModeTextId(uint32_t word0, uint32_t word1, uint32_t word2) {
    (void)word1;
    const MixMode* m = FindMixMode(word0, word2);
    return m ? m->textId : -1;
}

bool CheckVideoMixFlag(int32_t index, uint32_t& flag) {
    // flag is both input and output; the value as given is kept for the trace.
    const uint32_t given = flag;
    uint32_t masked = 0;
    bool valid = false;
    if (index == 0) {
        masked = given & VIDEO_MIX_MASK_WORD0;
        // Exactly one mode bit may remain after masking: none or two are refused. Bits outside the
        // mask are dropped without an error.
        valid = std::popcount(masked) == 1;
    } else if (index == 2) {
        masked = given & VIDEO_MIX_MASK_WORD2;
        valid = masked == GRAPHIC2_GHOST || masked == GRAPHIC2_WATER;
    }
    if (!valid) {
        TraceLog("%s(%ld) CheckVideoMixFlag ERROR: invalid mix effect ( nIndex = %ld, lFlag = 0x%08lXL )\n",
                 kUnit, __LINE__, index, given);
        // Zeroed so that a caller who ignores the result and ORs the flag in adds nothing.
        flag = 0;
        return false;
    }
    flag = masked;
    return true;
}

bool SetVideoMixFlag(uint32_t& word0, uint32_t& word1, uint32_t& word2, int32_t index, uint32_t flag) {
    (void)word1; // no mix mode lives in word 1
    // A refused flag leaves both words untouched. After success the local flag holds just the mode
    // bit.
    if (!CheckVideoMixFlag(index, flag))
        return false;
    // The render code reads the words while the user edits: each word is written once.
    std::atomic_ref<uint32_t> w0(word0), w2(word2);
    // Both words lose their mix bits, whichever one gets the new mode, so modes replace each other
    // across words: setting GRAPHIC_SOLID in word 0 also removes GRAPHIC2_GHOST from word 2. Load
    // and store are separate steps, so no other thread may write these words meanwhile.
    uint32_t v0 = w0.load(std::memory_order_acquire) & ~VIDEO_MIX_MASK_WORD0;
    uint32_t v2 = w2.load(std::memory_order_acquire) & ~VIDEO_MIX_MASK_WORD2;
    if (index == 0)
        v0 |= flag;
    else
        v2 |= flag;
    w0.store(v0, std::memory_order_release);
    w2.store(v2, std::memory_order_release);
    return true;
}
