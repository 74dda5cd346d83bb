/*
 * Keeps the level of one stereo pair in three forms that must agree: dB, linear gain, and balance
 * with master. Storing a value with notify set leads to UpdateParameter, which converts through
 * the dB pair and writes the other forms back with notify off, so the chain ends after one pass.
 * The dB pair lives in the base class's parameter list, the other four values in members here.
 */
#include "AudioEffects/FxVolume.h"

#include "AudioEffects/AudioEffectFactory.h"

#include <cmath>
#include <new>

namespace {
struct LinkedRange {
    float minimum, maximum, def;
};
// Indexed by id minus VOL_LEFT_GAIN, so the rows must follow the enum order. The master's top,
// 262140, is 4 * 65535 and so matches a gain of 4.
constexpr LinkedRange kLinked[4] = {{0, 4, 1}, {0, 4, 1}, {-1, 1, 0}, {0, 262140, 65535}};

// The factor 0.05 is 1/20, the amplitude rule: 0 dB gives 1, -50 dB gives about 0.00316.
float FromDb(float db) {
    return std::pow(10.0f, db * 0.05f);
}
} // namespace

CVolume::CVolume(float leftGain, float rightGain) : CAudioEffect(0, CAP_ASYNCH | CAP_SYNCH, nullptr) {
    // The dB parameters must exist before the gains are set below, because the notification writes
    // the derived levels into them.
    AddParameter(VOL_LEFT_DB, "vol left dB", -50, 12, 0, 0);
    AddParameter(VOL_RIGHT_DB, "vol right dB", -50, 12, 0, 0);
    SetParameterValueById(VOL_LEFT_GAIN, leftGain, true, false);
    SetParameterValueById(VOL_RIGHT_GAIN, rightGain, true, false);
}

const char* CVolume::GetName() {
    return GetEffectTypeName(GetTypeId(), false);
}

int32_t CVolume::GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) {
    if (id < VOL_LEFT_GAIN || id > VOL_MASTER)
        return CAudioEffect::GetParameterRangeById(id, minimum, maximum, def);
    // All three pointers are required; with one missing, nothing is written.
    if (!minimum || !maximum || !def)
        return 0;
    const LinkedRange& r = kLinked[id - VOL_LEFT_GAIN];
    *minimum = r.minimum;
    *maximum = r.maximum;
    *def = r.def;
    return 1;
}

float CVolume::GetParameterValueById(int32_t id) {
    switch (id) {
    case VOL_LEFT_GAIN:
        return m_leftGain;
    case VOL_RIGHT_GAIN:
        return m_rightGain;
    case VOL_BALANCE:
        return m_balance;
    case VOL_MASTER:
        return static_cast<float>(m_master);
    default:
        return CAudioEffect::GetParameterValueById(id);
    }
}

// The clamp flag is ignored: a value whose range is known is limited in every case.
void CVolume::SetParameterValueById(int32_t id, float value, bool notify, bool) {
    float lo = 0, hi = 0, def = 0;
    if (GetParameterRangeById(id, &lo, &hi, &def)) {
        // A level of -inf dB (a gain of 0) is the bottom of the range; NaN is the default.
        if (std::isnan(value))
            value = def;
        value = value < lo ? lo : (value > hi ? hi : value);
    }
    switch (id) {
    case VOL_LEFT_GAIN:
        m_leftGain = value;
        break;
    case VOL_RIGHT_GAIN:
        m_rightGain = value;
        break;
    case VOL_BALANCE:
        m_balance = value;
        break;
    case VOL_MASTER:
        // The fraction is cut off: a master of 32845.3, from -6 dB, is stored as 32845.
        m_master = static_cast<int32_t>(value);
        break;
    default:
        // Notify is held back here so that UpdateParameter runs once, below, after the value is
        // stored.
        CAudioEffect::SetParameterValueById(id, value, false, false);
        break;
    }
    if (notify)
        UpdateParameter(id);
}

void CVolume::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) {
    // For the linked values the index is the id itself.
    if (index >= VOL_LEFT_GAIN && index <= VOL_MASTER) {
        SetParameterValueById(index, value, notify, clamp);
        return;
    }
    CAudioEffect::SetParameterValueByIndex(index, value, false, clamp);
    if (notify && index >= 0 && index < GetParameterCount())
        UpdateParameter(GetParameterIdByIndex(index));
}

// Takes the louder side as master. Left 0 dB and right -6 dB give a = 1, b = 0.501, so balance is
// -0.499 and master 65535.
void CVolume::DeriveBalanceAndMaster() {
    const float a = FromDb(CAudioEffect::GetParameterValueById(VOL_LEFT_DB));
    const float b = FromDb(CAudioEffect::GetParameterValueById(VOL_RIGHT_DB));
    const float m = a > b ? a : b;
    SetParameterValueById(VOL_BALANCE, (b - a) / m, false, false);
    SetParameterValueById(VOL_MASTER, m * 65535.0f, false, false);
}

// The inverse: balance lowers one side and leaves the other at the master. Balance -0.25 at unity
// gives right 0.75, about -2.5 dB.
void CVolume::DeriveLevelsFromBalance() {
    const float m = m_master / 65535.0f;
    float left = m, right = m;
    if (m_balance > 0)
        left = m * (1.0f - m_balance);
    if (m_balance < 0)
        right = m * (1.0f + m_balance);
    SetParameterValueById(VOL_LEFT_DB, 20.0f * std::log10(left), false, false);
    SetParameterValueById(VOL_RIGHT_DB, 20.0f * std::log10(right), false, false);
}

int32_t CVolume::UpdateParameter(int32_t id) {
    switch (id) {
    case VOL_LEFT_DB:
        SetParameterValueById(VOL_LEFT_GAIN, FromDb(CAudioEffect::GetParameterValueById(VOL_LEFT_DB)), false,
                              false);
        DeriveBalanceAndMaster();
        return 1;
    case VOL_RIGHT_DB:
        SetParameterValueById(VOL_RIGHT_GAIN, FromDb(CAudioEffect::GetParameterValueById(VOL_RIGHT_DB)),
                              false, false);
        DeriveBalanceAndMaster();
        return 1;
    case VOL_LEFT_GAIN:
        SetParameterValueById(VOL_LEFT_DB, 20.0f * std::log10(m_leftGain), false, false);
        // Reads the dB pair, so the new level has to be written first.
        DeriveBalanceAndMaster();
        return 1;
    case VOL_RIGHT_GAIN:
        SetParameterValueById(VOL_RIGHT_DB, 20.0f * std::log10(m_rightGain), false, false);
        DeriveBalanceAndMaster();
        return 1;
    case VOL_BALANCE:
    case VOL_MASTER:
        // Balance and master are not derived again here, so they keep the values just set.
        DeriveLevelsFromBalance();
        SetParameterValueById(VOL_LEFT_GAIN, FromDb(CAudioEffect::GetParameterValueById(VOL_LEFT_DB)), false,
                              false);
        SetParameterValueById(VOL_RIGHT_GAIN, FromDb(CAudioEffect::GetParameterValueById(VOL_RIGHT_DB)),
                              false, false);
        return 1;
    default:
        return 0;
    }
}

namespace {
IAudioEffect* BuildVolume(int32_t, const TAudioEffectSettings*) {
    // Gives null when memory runs out.
    return new (std::nothrow) CVolume(1.0f, 1.0f);
}
} // namespace

void RegisterVolumeEffectClasses() {
    // The number must equal CVolume::GetTypeId(), which GetName uses for its lookup.
    RegisterAudioEffectClassIfAbsent(192, BuildVolume);
}
