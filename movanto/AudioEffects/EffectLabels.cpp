/*
 * Searches effect chains and turns what it finds into labels and window titles, and names beat
 * markers and musical keys. FindEffectOfGroup and IsEffectInChain both walk a chain depth first,
 * one looking for a matching type, the other for one particular object. AppendEffectLabels runs
 * the first over an object's chains, while FindObjectOfEffect runs the second over the objects of
 * an arrangement and supplies SetEffectWindowTitle with a quoted name. The key functions share one
 * table whose index counts semitones from C. Nothing is remembered between calls, but a title is
 * built partly from the text the window already shows.
 */
#include "AudioEffects/EffectLabels.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EffectTypeGroups.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>

namespace {

struct Label {
    int32_t code;
    const char* text;
};
// The order here is the order of the labels on an object. Codes may share a text, so an object
// with matches for both 80 and 237 shows "COMP" twice; an empty text adds just the two separating
// spaces.
constexpr Label kLabels[] = {
    {101, "EQ"},     {102, "PEQ"},    {21, "REV"},      {40, "ECHO"},      {80, "COMP"},      {237, "COMP"},
    {60, "DIST"},    {120, "FILT"},   {172, "KARAOKE"}, {171, "STEREOFX"}, {235, "STEREOFX"}, {350, "DENOIS"},
    {201, "DEHISS"}, {193, "DECLIP"}, {148, "TS"},      {149, "RES"},      {155, "VOC"},      {157, ""},
    {158, "EA"},     {241, "AMP"},    {242, "VOCO"},
};

// German notation, sharps with a leading "#".
constexpr const char* kKeys[12] = {"C", "#C", "D", "#D", "E", "F", "#F", "G", "#G", "A", "B", "H"};

constexpr uint32_t kModifiesSource = 0x80;

bool IsChainLike(IAudioEffect* e) {
    const int32_t kind = e->GetEffectKind();
    return kind == EFFECT_KIND_CHAIN || kind == EFFECT_KIND_COMPOUND || kind == 4;
}

void Append(char* text, int32_t size, const char* label) {
    const size_t used = std::strlen(text);
    // Needs room for at least one more character besides the terminator; snprintf then cuts a
    // label that does not fit.
    if (used + 1 < static_cast<size_t>(size))
        std::snprintf(text + used, static_cast<size_t>(size) - used, "  %s", label);
}

// The table index of a key name (first two characters compared), or -1.
int32_t KeyIndex(const char* key) {
    // Two characters tell "C" from "#C", and the comparison is case-sensitive. Text after a sharp
    // key is ignored, so "#Cm" is found as "#C", but "Cm" is not found.
    for (int32_t i = 0; i < 12; ++i)
        if (std::strncmp(key, kKeys[i], 2) == 0)
            return i;
    return -1;
}

// Whether a table entry stands for the upper-cased name: a sharp entry only for a name with "#",
// a natural one only for a name without.
bool EntryMatches(const char* entry, const std::string& name) {
    const bool sharp = entry[0] == '#';
    if (sharp != (name.find('#') != std::string::npos))
        return false;
    return name == entry;
}

} // namespace

IAudioEffect* FindEffectOfGroup(IAudioEffect* chain, int32_t code, bool switchedOnOnly) {
    if (!chain)
        return nullptr;
    EffectWalkGuard walk(chain);
    for (int32_t i = 0, n = chain->GetEffectCount(); i < n; ++i) {
        IAudioEffect* e = chain->GetEffectAt(i);
        if (!e)
            continue;
        // These conditions reject the effect itself, not its contents: a sub-chain that is
        // switched off or has the 0x80 bit is still searched below.
        if (MatchesEffectType(e->GetTypeId(), code) && !(e->GetCapabilities() & kModifiesSource) &&
            (!switchedOnOnly || e->IsSwitchedOn()))
            return e;
        if (IsChainLike(e))
            if (IAudioEffect* inner = FindEffectOfGroup(e, code, switchedOnOnly))
                return inner;
    }
    return nullptr;
}

void AppendEffectLabels(char* text, int32_t size, const PlayListEntry* o) {
    if (!text || size < 1 || !o)
        return;
    for (int32_t c = 0, n = GetObjectChainCount(o); c < n; ++c) {
        IAudioEffect* chain = GetObjectChain(o, c);
        if (!chain)
            continue;
        // The search runs once per table entry and chain, so a label appears once for a chain
        // however many matching effects it holds, and again for the next chain.
        for (const Label& l : kLabels)
            if (FindEffectOfGroup(chain, l.code, true))
                Append(text, size, l.text);
    }
    if (o->ple_DxPlugins)
        Append(text, size, "DirectX");
}

bool IsEffectInChain(IAudioEffect* c, IAudioEffect* e, uint32_t flags) {
    if (!c || !e)
        return false;
    if (c == e)
        return true;
    // A container (kind 4) is compared with `e` but entered only with flag 0x100. The capability
    // of the outer chain switches that on, unless the effect sought is itself a container.
    if ((c->GetCapabilities() & 0x20000u) && e->GetEffectKind() != 4)
        flags |= 0x100u; // descend into containers
    const int32_t type = e->GetTypeId();
    // A search by exact type that never creates; the walk goes on until e itself is met.
    std::function<bool(IAudioEffect*)> walk = [&](IAudioEffect* chain) {
        EffectWalkGuard guard(chain);
        for (int32_t i = 0, n = chain->GetEffectCount(); i < n; ++i) {
            IAudioEffect* x = chain->GetEffectAt(i);
            if (!x)
                continue;
            if (x == e)
                return true;
            const bool container = x->GetEffectKind() == 4;
            if (IsChainLike(x) && (!container || (flags & 0x100u)) && walk(x))
                return true;
        }
        return false;
    };
    // Effects are compared by address; the type serves only to turn away a type of 0, and this
    // happens after the test for the chain itself.
    return type != 0 && walk(c);
}

PlayListEntry* FindObjectOfEffect(IAudioEffect* e, ProjektInfo* a, uint32_t flags, char* name, int32_t size) {
    if (!a)
        a = GetCurrentArrangement();
    if (!a || !e)
        return nullptr;
    // The first object in track order that holds the effect wins. `name` is written only on a
    // match, so callers should clear it beforehand.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            for (int32_t c = 0, n = GetObjectChainCount(o); c < n; ++c)
                if (IsEffectInChain(GetObjectChain(o, c), e, flags)) {
                    if (name && size > 0)
                        std::snprintf(name, static_cast<size_t>(size), "\"%s\"", o->ple_Name);
                    return o;
                }
    return nullptr;
}

void SetEffectWindowTitle(HWND w, int32_t kind, int32_t track, IAudioEffect* e, const char* base) {
    char name[64] = {};
    if (kind == 2 && e)
        FindObjectOfEffect(e, nullptr, 0, name, sizeof name);
    std::string extra;
    if ((kind == 3 || kind == 10) && track >= 0) {
        // Tracks are counted from 0 but shown from 1: track 3 gives " 4", and kind 10 makes it " 4
        // Side Chain".
        extra = " " + std::to_string(track + 1);
        if (kind == 10)
            extra += "  Side Chain";
    }
    if (!base || !*base || !w)
        return;
    if (kind == 6) {
        SetWindowTextA(w, base);
        return;
    }
    char current[512] = {};
    GetWindowTextA(w, current, sizeof current);
    const std::string separator = std::string(" - ") + base;
    std::string text = current;
    // What stands before the separator is kept and the rest rebuilt, so repeated calls do not pile
    // up suffixes: with base "EQ" and track 3, "Foo - EQ 3" becomes "Foo - EQ 4". Without the
    // separator the old title is dropped.
    const size_t at = text.find(separator);
    text = at == std::string::npos ? std::string() : text.substr(0, at);
    text += separator + extra;
    if (name[0])
        text += std::string(" ") + name;
    SetWindowTextA(w, text.c_str());
}

int32_t BeatMarkerKindOf(const MarkerListEntry* m) {
    if (!m)
        return 0;
    // The flag outranks the name, so a special marker called "Beat" is still special.
    if (m->mle_Flags & MLE_SPECIAL_BEAT_MARKER)
        return BEAT_MARKER_SPECIAL;
    const char* n = m->mle_Name;
    if (!n[0])
        return BEAT_MARKER_OTHER;
    if (strcasecmp(n, "Data end") == 0)
        return BEAT_MARKER_DATA_END;
    if (strcasecmp(n, "Loop end") == 0)
        return BEAT_MARKER_LOOP_END;
    if (strcasecmp(n, "Beat") == 0)
        return BEAT_MARKER_BEAT;
    if (strcasecmp(n, "Quar") == 0)
        return BEAT_MARKER_QUARTER;
    // "bar" alone matches in any case, but inside a longer name the spelling has to be "Bar": "Bar
    // 12" is a bar, "bar 12" falls under other.
    if (strcasecmp(n, "Bar") == 0 || std::strstr(n, "Bar"))
        return BEAT_MARKER_BAR;
    return BEAT_MARKER_OTHER;
}

const char* BeatMarkerKindName(int32_t kind, const MarkerListEntry* marker) {
    switch (kind) {
    case BEAT_MARKER_BEAT:
        return "Beat";
    case BEAT_MARKER_DATA_END:
        return "Data end";
    case BEAT_MARKER_LOOP_END:
        return "Loop end";
    case BEAT_MARKER_BAR:
        return "Bar";
    case BEAT_MARKER_QUARTER:
        return "Quar";
    case BEAT_MARKER_SPECIAL:
        return marker ? marker->mle_Name : nullptr;
    default:
        return nullptr;
    }
}

void TransposeKeyName(char* k, double x) {
    if (!k || x == 0.0 || x < -12.0 || x > 12.0)
        return;
    const double whole = std::trunc(x);
    // Compared by tenths, so that 2.00001 still counts as 2.
    if (std::lround(x * 10.0) != std::lround(whole * 10.0)) {
        k[0] = '\0';
        return;
    }
    const int32_t i = KeyIndex(k);
    if (i < 0)
        return;
    // The second +12 and % bring a negative remainder back into the table: "C" moved by -1 gives
    // -1, then 11, which is "H".
    const int32_t to = ((i + static_cast<int32_t>(whole)) % 12 + 12) % 12;
    // Three bytes hold the longest name, such as "#C", with its terminator.
    std::snprintf(k, 3, "%s", kKeys[to]);
}

bool KeyDistance(const char* a, const char* b, int32_t* s) {
    if (!a || !b || !*a || !*b)
        return false;
    if (strncasecmp(a, b, 3) == 0) {
        if (s)
            *s = 0;
        return true;
    }
    auto upper = [](const char* t) {
        std::string u(t, strnlen(t, 3));
        for (char& c : u)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return u;
    };
    // Both names are cut to three characters and upper-cased, because EntryMatches compares
    // exactly.
    const std::string ua = upper(a), ub = upper(b);
    int32_t ia = -1;
    for (int32_t i = 0; i < 12 && ia < 0; ++i)
        if (EntryMatches(kKeys[i], ua))
            ia = i + 12; // the middle of the table repeated three times
    if (ia < 0)
        return false;
    int32_t down = -1, up = -1;
    for (int32_t d = 0; d < 12 && (down < 0 || up < 0); ++d) {
        if (down < 0 && EntryMatches(kKeys[(ia - d) % 12], ub))
            down = d;
        if (up < 0 && EntryMatches(kKeys[(ia + d) % 12], ub))
            up = d;
    }
    if (down < 0 || up < 0)
        return false;
    // From "C" to "A" the search finds 3 steps down and 9 up, giving -3; from "C" to "#F" both are
    // 6, giving +6.
    if (s)
        *s = up <= down ? up : -down;
    return true;
}

int32_t ScaleBlockLength(int32_t* length, int32_t minimum, double factor, bool noLimit) {
    if (!length)
        return 0;
    if (std::fabs(factor) < 1e-6)
        return *length;
    // The minimum is applied before the upper limit, so the limit wins if they conflict. A length
    // of 1024 with factor 2 and minimum 256 gives 512; 100000 with factor 1 gives 32768.
    double l = std::max(*length / factor, static_cast<double>(minimum));
    if (!noLimit)
        l = std::min(l, 32768.0);
    *length = static_cast<int32_t>(l);
    return *length;
}

bool EffectExists(IAudioEffect* e) {
    if (!e)
        return false;
    e->GetTypeId();
    return true;
}
