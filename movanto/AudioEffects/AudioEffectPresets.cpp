// The two preset banks of CAudioEffect, preset matching and translated preset names.
#include "AudioEffects/AudioEffect.h"

#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// The place in this table selects the text: entry i belongs to resource 2997 + i, so "Recorder" at
// place 9 gives 3006. The order is therefore fixed by the resources, and "None" must stay last
// because the search loop stops on it instead of counting entries.
const char* const kNoiseNames[] = {
    "TapeNoise_Weak",     "TapeNoise_Strong",   "Buzz_Hiss_1",        "Buzz_Hiss_2",
    "Buzz_50Hz_Deep_1",   "Buzz_50Hz_Deep_2",   "Buzz_50Hz_Bright_1", "Buzz_50Hz_Bright_2",
    "Mains_Humm_50Hz",    "Recorder",           "Buzz_60Hz_Deep_1",   "Buzz_60Hz_Deep_2",
    "Buzz_60Hz_Bright_1", "Buzz_60Hz_Bright_2", "Mains_Humm_60Hz",    "None"};

// The resource base of a type's preset texts; 0 for the noise-name rows, -1 for none.
int32_t TranslationBase(int32_t t) {
    // Both ends belong to a range, so in(24, 30) covers 24 and 30. Types in a gap, such as 42 or
    // 52, fall through to -1.
    auto in = [t](int32_t a, int32_t b) { return t >= a && t <= b; };
    if (in(24, 30))
        return 3113;
    if (t == 41 || in(43, 51) || t == 53 || t == 55)
        return 3098;
    if (in(62, 67))
        return 6707;
    if (t == 81 || t == 84 || t == 85 || t == 236)
        return 3047;
    if (t == 101)
        return 2947;
    if (t == 102)
        return 5600;
    if (in(122, 127))
        return 6732;
    if (t == 171)
        return 2972;
    if (t == 193)
        return 6150;
    if (t == 201 || t == 351 || t == 361)
        return 3022;
    if (t == 241)
        return 3138;
    // 0 is a marker here and not a resource number: the caller then looks the name up in
    // kNoiseNames instead of adding the preset number to a base.
    if (in(86, 88) || t == 200 || t == 350 || t == 360)
        return 0;
    return -1;
}

// Copies at most size - 1 bytes and sets the last byte itself, since strncpy writes no zero when
// the text fills its limit. A null text is copied as an empty one. The size must be at least 1,
// because size - 1 is unsigned and would wrap.
void CopyText(char* destination, const char* text, size_t size) {
    std::strncpy(destination, text ? text : "", size - 1);
    destination[size - 1] = 0;
}

// The display name of a preset file: its file title; "User" when that is empty.
void PresetFileDisplayName(const char* name, char* destination) {
    const char* title = name ? name : "";
    // Moves title behind the last separator, so "C:\sets\Warm.fx" leaves "Warm.fx" and then "Warm"
    // once the dot is cut.
    for (const char* p = title; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            title = p + 1;
    // The local buffer lets name and destination be the same memory. The title is cut to 63 bytes
    // before the dot is looked for.
    char buffer[64];
    CopyText(buffer, title, sizeof buffer);
    // Just the last dot counts: "a.b.c" becomes "a.b", while ".fx" becomes empty and so leads to
    // the "User" text.
    if (char* dot = std::strrchr(buffer, '.'))
        *dot = 0;
    if (!buffer[0])
        CopyText(buffer, LoadResString(2945), sizeof buffer);
    CopyText(destination, buffer, 64);
}

} // namespace

// Fills destination, which must hold 64 bytes, with the translated text or, failing that, with the
// name itself. The result is -1 just for a type without a table; whether a text was really found
// is told by outFound alone. Type 24 with number 2 reads resource 3113 + 2 = 3115.
int32_t CAudioEffect::GetPresetTranslationFromResourceStringID(int32_t type, int32_t number, const char* name,
                                                               char* destination, int32_t* outFound,
                                                               int32_t) {
    if (outFound)
        *outFound = 0;
    int32_t base = TranslationBase(type);
    int32_t resource = -1;
    if (base < 0) {
        TraceLog("CAudioEffect::GetPresetTranslationFromResourceStringID called for effect without preset "
                 "translations\n");
    } else if (base == 0) {
        // The noise rows are matched by name without regard to case, and just for a negative
        // number. With a number of 0 or more resource stays -1 and the name is copied unchanged.
        if (number < 0 && name && name[0])
            for (int32_t i = 0; std::strcmp(kNoiseNames[i], "None") != 0; ++i)
                if (strcasecmp(kNoiseNames[i], name) == 0) {
                    resource = 2997 + i;
                    break;
                }
    } else if (number >= 0) {
        resource = base + number;
    }
    const char* text = resource >= 0 ? LoadResString(static_cast<UINT>(resource)) : nullptr;
    // Unused resources of this edition hold a placeholder; it and an empty text are no translation.
    if (text && text[0] && std::strcmp(text, "Reserved") != 0 && std::strcmp(text, "Réservé") != 0) {
        size_t n = std::strlen(text);
        // 63 bytes and the zero still fit. A longer text keeps 60 bytes, and the 4 bytes copied
        // behind them are three dots and the terminating zero, which makes exactly 64.
        if (n >= 64) {
            char cut[64];
            std::memcpy(cut, text, 60);
            std::memcpy(cut + 60, "...", 4);
            CopyText(destination, cut, 64);
        } else {
            CopyText(destination, text, 64);
        }
        if (outFound)
            *outFound = 1;
    } else {
        CopyText(destination, name, 64);
    }
    return base < 0 ? -1 : 0;
}

// The returned pointer is the effect's own buffer for that bank, overwritten by the next call with
// the same bank. The bank does nothing but choose this buffer; the display-name methods below all
// pass 0 and so share one, which means a caller must copy a name it wants to keep.
const char* CAudioEffect::TranslatePresetName(int32_t number, const char* name, int32_t* outFound,
                                              int32_t bank) {
    if (bank < 0 || bank > 1)
        return "";
    int32_t r =
        GetPresetTranslationFromResourceStringID(GetTypeId(), number, name, presetName[bank], outFound, bank);
    // A type without translations may carry file names as preset names, so an unchanged name is
    // reduced to its file title. A name that had to be cut to 63 bytes no longer compares equal
    // and stays in its cut form.
    if (r == -1 && std::strcmp(presetName[bank], name ? name : "") == 0)
        PresetFileDisplayName(name, presetName[bank]);
    return presetName[bank];
}

// The text lives in translatedName and lasts until the next call. When no resource text is found
// it is GetName(), cut to 63 bytes.
const char* CAudioEffect::GetTranslatedName() {
    GetPresetTranslationFromResourceStringID(GetTypeId(), 0, GetName(), translatedName, nullptr, 0);
    return translatedName;
}

// Builds the key under which LoadFromProfile and SaveToProfile keep the parameters, so a change
// here loses the link to profiles already written. A negative group adds no suffix.
bool CAudioEffect::GetStorageName(char* buffer, int32_t size, int32_t group) {
    if (!buffer || size <= 0)
        return false;
    CopyText(buffer, GetName(), size);
    size_t n = std::strlen(buffer);
    // For kind 1 a space followed by one last character is dropped: "Echo 2" with group 3 is
    // stored as "Echo_G03". The test n > 2 makes sure at least one character remains.
    if (GetEffectKind() == 1 && n > 2 && buffer[n - 2] == ' ')
        buffer[n - 2] = 0;
    if (group >= 0) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_G%02d", static_cast<int>(group));
        // The limit is the room left after the text and its zero, so in a small buffer the suffix
        // is cut and the buffer is not overrun.
        std::strncat(buffer, suffix, size - 1 - std::strlen(buffer));
    }
    return buffer[0] != 0;
}

int32_t CAudioEffect::LoadFromProfile(const char* profile, int32_t group, int32_t) {
    char name[MAX_PATH];
    if (!GetStorageName(name, sizeof name, group))
        return 0;
    // The flag is raised just while the parameters are read, so code reached from
    // LoadProfileParameters can tell a profile load from an ordinary change. The early return
    // above happens before it is set.
    SetStateFlags(EFFECT_LOADING_PROFILE);
    int32_t r = LoadProfileParameters(profile, name);
    ClearStateFlags(EFFECT_LOADING_PROFILE);
    return r;
}

int32_t CAudioEffect::SaveToProfile(const char* profile, int32_t group, int32_t) {
    char name[MAX_PATH];
    if (!GetStorageName(name, sizeof name, group))
        return 0;
    return SaveProfileParameters(profile, name);
}

// Makes a record that owns copies of the values and ids; the caller's arrays may go away
// afterwards. All values lie in one block and pointers[i] points at its element i, so values[0] is
// also the address FreePreset needs to free the block. The marks are written here just when found,
// so the code relies on EffectAlloc returning zeroed memory.
AudioEffectPreset* CAudioEffect::NewPresetRecord(const char* name, const float* values, const int32_t* ids,
                                                 int32_t count) {
    if (!name || !values || !ids || count <= 0)
        return nullptr;
    auto* p = static_cast<AudioEffectPreset*>(EffectAlloc(sizeof(AudioEffectPreset)));
    auto* block = p ? static_cast<float*>(EffectAlloc(count * static_cast<int32_t>(sizeof(float)))) : nullptr;
    auto** pointers =
        block ? static_cast<float**>(EffectAlloc(count * static_cast<int32_t>(sizeof(void*)))) : nullptr;
    auto* idCopy = pointers
                       ? static_cast<int32_t*>(EffectAlloc(count * static_cast<int32_t>(sizeof(int32_t))))
                       : nullptr;
    // Each allocation is tried only if the one before it succeeded, so a null idCopy stands for a
    // failure at any step. Some of the pointers freed here can then be null.
    if (!idCopy) {
        EffectFree(pointers, count * static_cast<int32_t>(sizeof(void*)));
        EffectFree(block, count * static_cast<int32_t>(sizeof(float)));
        EffectFree(p, sizeof(AudioEffectPreset));
        return nullptr;
    }
    const char* n = name;
    bool changed = true;
    // The loop repeats until neither prefix is left, so their order does not matter: "--__Warm"
    // gives "Warm" with both marks set, and "---Soft" gives "-Soft".
    while (changed) {
        changed = false;
        if (std::strncmp(n, "__", 2) == 0) {
            p->underscoreMark = 1;
            n += 2;
            changed = true;
        }
        if (std::strncmp(n, "--", 2) == 0) {
            p->dashMark = 1;
            n += 2;
            changed = true;
        }
    }
    if (std::strlen(name) > 64) {
        // 61 characters and three dots make 64, so the record's name field needs 65 bytes with the
        // zero.
        std::strncpy(p->name, n, 61);
        p->name[61] = 0;
        std::strcat(p->name, "...");
    } else {
        CopyText(p->name, n, sizeof p->name);
    }
    for (int32_t i = 0; i < count; ++i) {
        block[i] = values[i];
        pointers[i] = &block[i];
        idCopy[i] = ids[i];
    }
    p->values = pointers;
    p->ids = idCopy;
    p->count = count;
    return p;
}

namespace {
// The counterpart of NewPresetRecord: the sizes must be computed as they were there, and count
// must not change in between. values[0] is read first because it is the start of the value block
// and the pointer array goes next.
void FreePreset(AudioEffectPreset* p) {
    if (!p)
        return;
    if (p->count > 0) {
        EffectFree(p->values[0], p->count * static_cast<int32_t>(sizeof(float)));
        EffectFree(p->values, p->count * static_cast<int32_t>(sizeof(void*)));
        EffectFree(p->ids, p->count * static_cast<int32_t>(sizeof(int32_t)));
    }
    EffectFree(p, sizeof(AudioEffectPreset));
}
} // namespace

// A negative bank deletes both banks, 0 or 1 just that one, and a larger number neither.
void CAudioEffect::DeletePresetBanks(int32_t bank) {
    for (int32_t b = 0; b < 2; ++b) {
        if (bank >= 0 && bank != b)
            continue;
        if (presetBanks[b]) {
            // The records come from EffectAlloc, so each is taken off the list and given back
            // through FreePreset before the list object itself is deleted.
            while (AudioEffectPreset* p = presetBanks[b]->RemoveHead())
                FreePreset(p);
            delete presetBanks[b];
            presetBanks[b] = nullptr;
        }
        presetIndex[b] = 0;
    }
}

// Position is the number the preset will have; a negative one, or one at or past the end, appends.
// The arguments are checked in the order name, values, bank, so the first missing one decides the
// error code.
int32_t CAudioEffect::InsertPreset(int32_t position, const char* name, const float* values,
                                   const int32_t* ids, int32_t count, int32_t bank) {
    if (!name)
        return AE_ERR_NO_NAME;
    if (!values || !ids || count <= 0)
        return AE_ERR_NO_VALUES;
    if (bank < 0 || bank > 1)
        return AE_ERR_FAILED;
    bool created = false;
    if (!presetBanks[bank]) {
        presetBanks[bank] = new (std::nothrow) CMRList<AudioEffectPreset>(true);
        if (!presetBanks[bank])
            return AE_ERR_FAILED;
        // Remembers that the list was made by this call: if the record then fails, the list goes
        // too, and HasPresetBank does not report a bank that holds nothing.
        created = true;
    }
    AudioEffectPreset* p = NewPresetRecord(name, values, ids, count);
    if (!p) {
        if (created) {
            delete presetBanks[bank];
            presetBanks[bank] = nullptr;
        }
        return AE_ERR_FAILED;
    }
    CMRList<AudioEffectPreset>* list = presetBanks[bank];
    int32_t before = list->Count();
    // Inserting moves the list's current place. Saving and restoring it keeps a caller's
    // GetFirstPresetName and GetNextPresetName walk intact.
    list->PushPosition();
    if (position < 0 || position >= list->Count()) {
        list->AddTail(p);
    } else if (position == 0) {
        list->AddHead(p);
    } else {
        list->GetFirst();
        // The walk stops one element before the wanted place. In a list A B C with position 2 it
        // takes one step to B, and the new preset lands between B and C as number 2.
        for (int32_t i = 1; i < position; ++i)
            list->GetNext();
        list->InsertAfterCurrent(p);
    }
    list->PopPosition();
    // An unchanged count is the sign that the list did not take the record, which then still
    // belongs to this method.
    if (list->Count() == before) {
        FreePreset(p);
        return AE_ERR_FAILED;
    }
    return 0;
}

int32_t CAudioEffect::AddPreset(const char* name, const float* values, const int32_t* ids, int32_t count,
                                int32_t bank) {
    return InsertPreset(-1, name, values, ids, count, bank);
}

namespace {
// Supplies the ids 0 to count - 1 for presets that cover every parameter in order. If the
// allocation fails ids stays null, and InsertPreset answers with AE_ERR_NO_VALUES. InsertPreset
// copies the ids, so the array may die with this object.
struct AllIds {
    explicit AllIds(int32_t count) : ids(count > 0 ? new (std::nothrow) int32_t[count] : nullptr) {
        for (int32_t i = 0; ids && i < count; ++i)
            ids[i] = i;
    }
    ~AllIds() { delete[] ids; }
    int32_t* ids;
};
} // namespace

int32_t CAudioEffect::AddPresetAllParameters(const char* name, const float* values, int32_t count,
                                             int32_t bank) {
    AllIds a(count);
    return InsertPreset(-1, name, values, count > 0 ? a.ids : nullptr, count, bank);
}

int32_t CAudioEffect::InsertPresetAllParameters(int32_t position, const char* name, const float* values,
                                                int32_t count, int32_t bank) {
    AllIds a(count);
    return InsertPreset(position, name, values, count > 0 ? a.ids : nullptr, count, bank);
}

// Numbers count from 0, and one past the end gives null because GetNext runs out. The list keeps
// ownership of the record, and its current place is restored.
AudioEffectPreset* CAudioEffect::GetPresetRecord(int32_t number, int32_t bank) {
    if (bank < 0 || bank > 1 || !presetBanks[bank] || number < 0)
        return nullptr;
    CMRList<AudioEffectPreset>* list = presetBanks[bank];
    list->PushPosition();
    AudioEffectPreset* p = list->GetFirst();
    for (int32_t i = 0; i < number && p; ++i)
        p = list->GetNext();
    list->PopPosition();
    return p;
}

bool CAudioEffect::HasPresetBank(int32_t bank) {
    return bank >= 0 && bank <= 1 && presetBanks[bank];
}
bool CAudioEffect::HasPreset(int32_t number, int32_t bank) {
    return GetPresetRecord(number, bank) != nullptr;
}

intptr_t CAudioEffect::GetPresetBankTag(int32_t bank) {
    return HasPresetBank(bank) ? reinterpret_cast<intptr_t>(presetBanks[bank]) : 0;
}

// Takes values strictly between 0 and 1. Any other value, such as 0, changes nothing and so serves
// to read the current tolerance.
float CAudioEffect::SetPresetTolerance(float tolerance) {
    if (tolerance > 0.0f && tolerance < 1.0f)
        presetTolerance = tolerance;
    return presetTolerance;
}

void CAudioEffect::ApplyPreset(int32_t number, int32_t, int32_t bank) {
    AudioEffectPreset* p = GetPresetRecord(number, bank);
    if (!p || !p->values || !p->ids || p->count <= 0)
        return;
    // Parameters the preset does not name keep their values. UpdateParameter follows once after
    // the loop, when all the values are in place.
    for (int32_t i = 0; i < p->count; ++i)
        if (p->values[i])
            SetParameterValueById(p->ids[i], *p->values[i], false, false);
    int32_t t = GetTypeId();
    UpdateParameter((t == 235 || t == 237 || t == 239 || t == 400 || t == 401) ? -3 : -1);
    if (number == 1)
        SetStateFlags(EFFECT_DEFAULT);
    // Cleared last, so that preset 0 leaves the effect unmodified even if writing the parameters
    // raised the flag.
    if (number == 0) {
        SetStateFlags(EFFECT_WAS_RESETED);
        ClearStateFlags(EFFECT_MODIFIED);
    }
}

// Returns the first preset whose compared values all agree with the current parameters. With
// ignoreListed the ids are left out of the comparison, without it they alone take part. An empty
// id list therefore compares everything in the first case and nothing in the second, where the
// first preset matches.
AudioEffectPreset* CAudioEffect::FindPresetRecord(int32_t* outNumber, const int32_t* ids, int32_t idCount,
                                                  bool ignoreListed, int32_t bank) {
    if (outNumber)
        *outNumber = -1;
    if (bank < 0 || bank > 1 || !presetBanks[bank])
        return nullptr;
    auto listed = [&](int32_t id) {
        if (!ids || idCount <= 0)
            return false;
        for (int32_t i = 0; i < idCount; ++i)
            if (ids[i] == id)
                return true;
        return false;
    };
    const double tol = presetTolerance;
    CMRList<AudioEffectPreset>* list = presetBanks[bank];
    AudioEffectPreset* found = nullptr;
    int32_t number = 0;
    list->PushPosition();
    // The loop step still runs after a hit and raises number once more, which is why outNumber is
    // written inside the body.
    for (AudioEffectPreset* p = list->GetFirst(); p && !found; p = list->GetNext(), ++number) {
        bool all = true;
        for (int32_t i = 0; i < p->count && all; ++i) {
            bool takesPart = ignoreListed ? !listed(p->ids[i]) : listed(p->ids[i]);
            if (!takesPart || !p->values[i])
                continue;
            double v = *p->values[i];
            double c = GetParameterValueById(p->ids[i]);
            // Larger current values are compared relatively and small ones absolutely, which
            // avoids dividing by something near 0. With a tolerance of 0.01, a current 200 matches
            // a preset value of 201 (0.005 off).
            if (std::fabs(c) > tol)
                all = std::fabs(1.0 - v / c) <= tol;
            else if (std::fabs(c) < tol)
                all = std::fabs(v - c) <= tol;
        }
        if (all) {
            found = p;
            if (outNumber)
                *outNumber = number;
        }
    }
    list->PopPosition();
    return found;
}

int32_t CAudioEffect::FindPreset(int32_t bank) {
    int32_t n = -1;
    FindPresetRecord(&n, nullptr, 0, true, bank);
    return n;
}

const char* CAudioEffect::FindPresetName(int32_t bank) {
    AudioEffectPreset* p = FindPresetRecord(nullptr, nullptr, 0, true, bank);
    return p ? p->name : "";
}

const char* CAudioEffect::FindPresetDisplayName(int32_t* outNumber, int32_t bank) {
    int32_t n = -1;
    AudioEffectPreset* p = FindPresetRecord(&n, nullptr, 0, true, bank);
    if (outNumber)
        *outNumber = n;
    return p ? TranslatePresetName(n, p->name, nullptr, 0) : "";
}

int32_t CAudioEffect::FindPresetMatchingExcept(const int32_t* ids, int32_t idCount, int32_t bank) {
    int32_t n = -1;
    FindPresetRecord(&n, ids, idCount, true, bank);
    return n;
}

int32_t CAudioEffect::FindPresetMatchingSubset(const int32_t* ids, int32_t idCount, int32_t bank) {
    int32_t n = -1;
    FindPresetRecord(&n, ids, idCount, false, bank);
    return n;
}

// Starts a walk whose place is kept in the list itself, so each bank supports one walk at a time.
// The returned name points into the record and ends with it.
const char* CAudioEffect::GetFirstPresetName(bool* outDash, int32_t bank) {
    if (!HasPresetBank(bank))
        return "";
    AudioEffectPreset* p = presetBanks[bank]->GetFirst();
    if (outDash)
        *outDash = p && p->dashMark;
    return p ? p->name : "";
}

const char* CAudioEffect::GetNextPresetName(bool* outUnderscore, bool* outDash, int32_t bank) {
    if (!HasPresetBank(bank))
        return "";
    AudioEffectPreset* p = presetBanks[bank]->GetNext();
    if (outUnderscore)
        *outUnderscore = p && p->underscoreMark;
    if (outDash)
        *outDash = p && p->dashMark;
    return p ? p->name : "";
}

const char* CAudioEffect::GetPresetName(int32_t number, int32_t bank) {
    AudioEffectPreset* p = GetPresetRecord(number, bank);
    return p ? p->name : "";
}

const char* CAudioEffect::GetFirstPresetDisplayName(bool* outDash, int32_t bank) {
    const char* name = GetFirstPresetName(outDash, bank);
    // Restarts the count that runs beside the list's place, since a translation needs the preset's
    // number and GetNext does not give one.
    if (bank >= 0 && bank <= 1)
        presetIndex[bank] = 0;
    return name[0] ? TranslatePresetName(0, name, nullptr, 0) : "";
}

const char* CAudioEffect::GetNextPresetDisplayName(bool* outUnderscore, bool* outDash, int32_t bank) {
    const char* name = GetNextPresetName(outUnderscore, outDash, bank);
    if (bank < 0 || bank > 1 || !name[0])
        return "";
    // The number is raised just when another preset was found. Stepping with GetNextPresetName in
    // between would move the list but not this count, and later presets would get the wrong text.
    return TranslatePresetName(++presetIndex[bank], name, nullptr, 0);
}

const char* CAudioEffect::GetPresetDisplayName(int32_t number, int32_t bank) {
    AudioEffectPreset* p = GetPresetRecord(number, bank);
    return p ? TranslatePresetName(number, p->name, nullptr, 0) : "";
}
