// Placeholder descriptions: one registry owns every description made, so that a stray pointer is
// never counted and numbers stay clear of every description alive.
#include "model/PlaceholderDescription.h"

#include "core/IniFileReader.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

namespace {

const char kUnit[] = "Intern_PLE";

// Keyed by the plain address, so a pointer of unknown origin can be looked up without being read;
// the unique_ptr in the value owns the record, and erasing the entry frees it.
std::unordered_map<PlaceholderInfo*, std::unique_ptr<PlaceholderInfo>>& Live() {
    static std::unordered_map<PlaceholderInfo*, std::unique_ptr<PlaceholderInfo>> live;
    return live;
}

// GUI thread only.
int32_t NumberCounter = 0;

// Copies and frees of objects must count their description.
void RegisterCounting() {
    // Runs before a description is made or attached, so the services are in place before an object
    // can carry one; once both are registered it returns early.
    const ObjectPartServices& current = GetObjectPartServices();
    if (current.addPlaceholderRef == AddPlaceholderRef &&
        current.releasePlaceholderRef == ReleasePlaceholderRef)
        return;
    // Starting from the current set passes the members of the other subsystems on unchanged.
    ObjectPartServices services = current;
    services.addPlaceholderRef = AddPlaceholderRef;
    services.releasePlaceholderRef = ReleasePlaceholderRef;
    SetObjectPartServices(&services);
}

// The ratio as a fraction with a denominator of at most 1,000,000 (continued fractions); the
// fraction's value lies within 1e-9 of the ratio's for every ratio 0.1..10.
void RatioToFraction(double ratio, int32_t* numerator, int32_t* denominator) {
    // p1/q1 is the newest convergent and p0/q0 the one before it. For 1.5 the first round has a =
    // 1 and gives 1/1, leaving 0.5, so x becomes 2; the second has a = 2 and gives (2*1+1)/(2*1+0)
    // = 3/2, which matches and ends the loop.
    int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double x = ratio;
    for (int i = 0; i < 40; ++i) {
        const double whole = std::floor(x);
        const int64_t a = static_cast<int64_t>(whole);
        const int64_t p2 = a * p1 + p0, q2 = a * q1 + q0;
        // Tested before the new pair is taken over, so the last convergent within the limits stays
        // the result.
        if (q2 > 1000000 || p2 > INT32_MAX)
            break;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        const double rest = x - whole;
        // A rest of zero must end the loop here, as the next step divides by it.
        if (rest < 1e-12 || std::fabs(static_cast<double>(p1) / q1 - ratio) <= 1e-12 * ratio)
            break;
        x = 1.0 / rest;
    }
    *numerator = static_cast<int32_t>(p1);
    *denominator = static_cast<int32_t>(q1 ? q1 : 1);
}

HRESULT SetText(char* field, size_t size, const char* text) {
    // The size counts the terminating zero: a field of 1024 takes 1023 characters and refuses
    // 1024.
    if (!field || !text || std::strlen(text) >= size)
        return E_INVALIDARG;
    std::memcpy(field, text, std::strlen(text) + 1);
    return S_OK;
}

} // namespace

PlaceholderInfo* NewPlaceholderInfo() {
    RegisterCounting();
    // The braces zero every field, so only the defaults that differ from zero are set below.
    std::unique_ptr<PlaceholderInfo> owned(new (std::nothrow) PlaceholderInfo{});
    PlaceholderInfo* p = owned.get();
    if (!p)
        return nullptr;
    try {
        // p was taken beforehand because the move empties owned; it is also the key.
        Live().emplace(p, std::move(owned));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    p->ph_RefCount = 1;
    p->ph_Id = -1;
    p->ph_StartTime = -1;
    p->ph_EndTime = -1;
    p->ph_AspectDenominator = 1;
    return p;
}

void AddPlaceholderRef(void* placeholder) {
    auto* p = static_cast<PlaceholderInfo*>(placeholder);
    if (p && Live().count(p))
        __atomic_add_fetch(&p->ph_RefCount, 1, __ATOMIC_ACQ_REL);
}

void ReleasePlaceholderRef(void* placeholder) {
    auto* p = static_cast<PlaceholderInfo*>(placeholder);
    auto& live = Live();
    // The registry lookup comes first, so the count of an unknown pointer is never read. After the
    // erase p is dangling.
    if (p && live.count(p) && p->ph_RefCount > 0 &&
        __atomic_sub_fetch(&p->ph_RefCount, 1, __ATOMIC_ACQ_REL) == 0)
        live.erase(p);
}

void SetObjectPlaceholder(PlayListEntry* object, PlaceholderInfo* placeholder) {
    if (!object || object->ple_Placeholder == placeholder)
        return;
    RegisterCounting();
    // The object takes a reference of its own and the caller keeps his: a new description goes
    // from 1 to 2 here, and its maker still has to release one.
    AddPlaceholderRef(placeholder);
    ReleasePlaceholderRef(object->ple_Placeholder);
    object->ple_Placeholder = placeholder;
}

int32_t PlaceholderFitKind(const char* text) {
    if (!text)
        return 0;
    if (strcasecmp(text, "MATERIAL_TO_PLACE_HOLDER") == 0)
        return PH_FIT_MATERIAL_TO_PLACEHOLDER;
    if (strcasecmp(text, "PLACE_HOLDER_TO_MATERIAL") == 0)
        return PH_FIT_PLACEHOLDER_TO_MATERIAL;
    return 0;
}

int32_t NextPlaceholderNumber() {
    std::unordered_set<int32_t> taken;
    for (const auto& entry : Live())
        taken.insert(entry.first->ph_Id);
    // 64 bits wide, so counting past INT32_MAX does not overflow; 2147483648 is wrapped below to
    // -2147483648.
    int64_t n = NumberCounter;
    // Every live description carries at most one number: a free one lies within their count.
    for (size_t tried = 0; tried <= taken.size() + 1; ++tried, ++n) {
        const int32_t candidate = static_cast<int32_t>(n > INT32_MAX ? n - (int64_t{1} << 32) : n);
        if (candidate != -1 && !taken.count(candidate)) {
            // The next call tries this same number first, so the caller must store it in ph_Id
            // before asking again, or it is handed out twice.
            NumberCounter = candidate;
            return candidate;
        }
    }
    return NumberCounter; // unreachable: more numbers than descriptions
}

PlaceholderInfo* ReadPlaceholderDescription(CWOXIniFileReader& ini, const char* iniFile,
                                            const char* section) {
    if (!section || !section[0])
        return nullptr;
    // One byte more than a description takes: a longer text is refused, not cut.
    char description[PH_DESCRIPTION_SIZE + 1];
    char fit[PH_FIT_CHARS + 1];
    const int length = ini.GetString(section, "Description", "", description, sizeof description);
    ini.GetString(section, "Fit", "", fit, sizeof fit);
    // An unknown or missing fit gives 0, and all refusals come before the record is made, so none
    // has to release one.
    const int32_t kind = PlaceholderFitKind(fit);
    if (length <= 0 || !description[0] || !kind)
        return nullptr;
    if (length > PH_DESCRIPTION_CHARS) {
        TraceLog("%s(%ld) ERROR description of place holder \"%s\" in %s is longer than %d characters\n",
                 kUnit, __LINE__, section, iniFile ? iniFile : "", PH_DESCRIPTION_CHARS);
        return nullptr;
    }
    PlaceholderInfo* p = NewPlaceholderInfo();
    if (!p)
        return nullptr;
    // The new record is already registered, but with -1, which is never a candidate.
    p->ph_Id = NextPlaceholderNumber();
    p->ph_FitMode = kind;
    SetPlaceholderDescription(p, description);

    char text[PH_AUDIO_SIZE + 1];
    if (ini.GetString(section, "AspectRatio", "", text, PH_FIT_CHARS + 1) > 0) {
        const double ratio = ParseRatioText(text);
        // A NaN fails both comparisons and so ends in the trace as well.
        if (ratio >= 0.1 && ratio <= 10.0)
            RatioToFraction(ratio, &p->ph_AspectNumerator, &p->ph_AspectDenominator);
        else
            TraceLog("%s(%ld) ERROR reading aspect ratio for place holder \"%s\" from %s\n", kUnit, __LINE__,
                     section, iniFile ? iniFile : "");
    }
    // Unlike a description that is too long, an audio text that is too long does not reject the
    // section: it is traced and ph_Audio stays empty.
    const int audio = ini.GetString(section, "AUDIO", "", text, sizeof text);
    if (audio > PH_AUDIO_CHARS)
        TraceLog("%s(%ld) ERROR audio text of place holder \"%s\" in %s is longer than %d characters\n",
                 kUnit, __LINE__, section, iniFile ? iniFile : "", PH_AUDIO_CHARS);
    else if (audio > 0 && text[0])
        SetPlaceholderAudio(p, text);
    return p;
}

PlaceholderInfo* ReadPlaceholderDescription(const char* iniFile, const char* section) {
    if (!iniFile || !section)
        return nullptr;
    // The reader can be local because the description keeps copies of its texts.
    CWOXIniFileReader ini;
    if (!ini.Load(iniFile))
        return nullptr;
    return ReadPlaceholderDescription(ini, iniFile, section);
}

HRESULT SetPlaceholderDescription(PlaceholderInfo* p, const char* text) {
    return p ? SetText(p->ph_Description, sizeof p->ph_Description, text) : E_INVALIDARG;
}

HRESULT SetPlaceholderAudio(PlaceholderInfo* p, const char* text) {
    return p ? SetText(p->ph_Audio, sizeof p->ph_Audio, text) : E_INVALIDARG;
}
