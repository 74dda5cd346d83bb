/*
 * Fills the level meter's template record from an ini section and registers that reader with the
 * template cache. Bitmaps come through the cache entry, then the base template is applied, then
 * the section's own keys are read over the inherited values. The option bits decide which groups
 * of keys are read at all, so a key whose group bit is clear has no effect. An unresolved base
 * does not stop the reading; it shows in the result.
 */
#include "WOXMeterTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

namespace {

constexpr char kClassName[] = "CWOX_PeakMeterCtrl";

// Ties a key to a field through a member pointer, so that one loop can fill any 32-bit integer of
// the record.
struct IntKey {
    const char* key;
    int32_t WOXPeakMeterTemplate::*member;
};

// Passes each field's present value as the fallback, which keeps what the base template supplied.
void ReadInts(CWOXIniFileReader* reader, const char* section, WOXPeakMeterTemplate* r,
              std::initializer_list<IntKey> keys) {
    for (const IntKey& k : keys)
        r->*k.member = ReadIntFromIni(reader, section, k.key, r->*k.member);
}

} // namespace

bool RegisterPeakMeterTemplateClass() {
    return RegisterControlTemplateClass(kClassName,
                                        MakeTemplateClassOps<WOXPeakMeterTemplate, &ReadPeakMeterTemplate>());
}

bool ReadPeakMeterTemplate(CWOXIniFileReader* reader, const char* section, WOXPeakMeterTemplate* record,
                           CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXPeakMeterTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundPeakmeterDib", "dibStandard");
    r.pLedDIB = entry->GetTemplateDIB(section, "ledPeakmeterDib", "dibPressed");
    // Must come before the keys below: they use the record's content as fallback and override what
    // the base set.
    bool resolved = entry->ApplyBaseTemplate(section, kClassName, record);

    // The mask gates the groups below; flags, placement and range are read whatever it holds.
    const DWORD o = ReadTemplateOptions(reader, section, &r);
    r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    ReadTemplateRect(reader, section, "placement", &r.rcPlacement);
    // 0 means "keep the range".
    if (int range = ReadIntFromIni(reader, section, "range", 0); range != 0)
        r.fRange = static_cast<float>(range);
    if (o & WOXPM_OPT_PREGENERIC) {
        ReadTemplateGenericKeys(reader, section, &r);
    }
    if (o & WOXPM_OPT_PREGENERICSTRUCT)
        ReadBitmapPaintInfoFromIni(&r.genericStruct, reader, section, "genericStruct");
    if (o & WOXPM_OPT_MAXCOLOR) {
        r.crMax = ReadColorFromIni(reader, section, "maxColor", r.crMax);
        // Thickness and gap are stored in 16 bits, so the ini values have to lie within -32768 to
        // 32767.
        r.nMaxThickness =
            static_cast<int16_t>(ReadIntFromIni(reader, section, "maxThickness", r.nMaxThickness));
        r.nMaxGap = static_cast<int16_t>(ReadIntFromIni(reader, section, "maxGap", r.nMaxGap));
    }
    if (o & WOXPM_OPT_MAXGAPS)
        ReadTemplateRect(reader, section, "maxDeflate", &r.rcMaxDeflate);
    using T = WOXPeakMeterTemplate;
    if (o & WOXPM_OPT_SETBARS) {
        ReadInts(reader, section, &r,
                 {{"barCount", &T::nBarCount},
                  {"barThickness", &T::nBarThickness},
                  {"barDistance", &T::nBarDistance},
                  {"barOffset", &T::nBarOffset}});
        r.crBarSeparation = ReadColorFromIni(reader, section, "barSeparationColor", r.crBarSeparation);
    }
    if (o & WOXPM_OPT_HIGHLOWPOS)
        ReadInts(reader, section, &r,
                 {{"headBuffer", &T::nHeadBuffer},
                  {"highPos", &T::nHighPos},
                  {"lowPos", &T::nLowPos},
                  {"highLevel", &T::nHighLevel},
                  {"lowLevel", &T::nLowLevel}});
    if (o & WOXPM_OPT_RECOILPARAMETERS)
        ReadInts(reader, section, &r,
                 {{"recoilDelayLevel", &T::nRecoilDelayLevel},
                  {"recoilAccelerationLevel", &T::nRecoilAccelerationLevel},
                  {"recoilDelayPeak", &T::nRecoilDelayPeak},
                  {"recoilAccelerationPeak", &T::nRecoilAccelerationPeak}});
    // Reports the outcome of the base lookup alone; the groups above have been read either way.
    return resolved;
}
