/*
 * Runs a chain of four filter bands over 16-bit or float audio, with filter records made outside
 * the calculation. Design turns changed parameters into records under designLock and Publish hands
 * over a complete copy through the atomic readySet. At the start of a block the calculation takes
 * the newest copy without that lock and works on it alone. Play start refreshes the records or
 * clears their memories, and Command uses the design copy to compute a response curve.
 */
#include "AudioEffects/FxFourBandEq.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "RuViCore/CoreMemory.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Marks a set in readySet that the calculation has not taken yet; it lies above the low byte,
// which holds the set's index.
constexpr uint32_t kFresh = 0x100;

// The band slots Low, Mid1, Mid2, High and their parameter ids (gain, frequency, quality, function).
constexpr int32_t kSlotIds[CParamEQ::kBands][4] = {
    {10, 11, 12, 13}, {30, 31, 32, 33}, {40, 41, 42, 43}, {20, 21, 22, 23}};

struct ParameterRow {
    int32_t id;
    const char* name;
    float minimum, maximum, def;
    uint32_t flags;
};

constexpr ParameterRow kParameters[] = {
    {0, "Volume", -20, 20, 0, 0},          {5, "VolMeterIn", -100, 10, -100, 1},
    {6, "VolMeterOut", -100, 10, -100, 1}, {10, "GainLow", -20, 20, 0, 0},
    {11, "FreqLow", 10, 22000, 100, 0},    {12, "QualLow", 0.1f, 10, 1, 0},
    {13, "FuncLow", 0, 10, 1, 0},          {20, "GainHigh", -20, 20, 0, 0},
    {21, "FreqHigh", 10, 22000, 10000, 0}, {22, "QualHigh", 0.1f, 10, 1, 0},
    {23, "FuncHigh", 0, 10, 2, 0},         {30, "GainMid1", -20, 20, 0, 0},
    {31, "FreqMid1", 10, 22000, 1000, 0},  {32, "QualMid1", 0.1f, 10, 1, 0},
    {33, "FuncMid1", 0, 10, 0, 0},         {40, "GainMid2", -20, 20, 0, 0},
    {41, "FreqMid2", 10, 22000, 5000, 0},  {42, "QualMid2", 0.1f, 10, 1, 0},
    {43, "FuncMid2", 0, 10, 0, 0},
};

// The preset columns run in id order, so the High band (20 to 23) comes before the two mid bands,
// unlike in the slot table. In "Phone", -12 and 3000 belong to High.
constexpr int32_t kPresetIds[17] = {0, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43};
constexpr float D = NAN; // a cell that takes the parameter's value at construction

struct FourBandPreset {
    const char* name;
    float values[17];
};

constexpr FourBandPreset kPresets[] = {
    {"None", {D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D}},
    {"Bass Killer", {0, -15, 200, 1, 5, 0, 10000, 1, 2, 0, 300, 1, D, 0, 2000, 1, D}},
    {"Loudness", {0, 6, 100, 0.6f, 1, 4, 16000, 1, 2, 0, 1000, 1, D, 0, 5000, 1, D}},
    {"Phone", {2, -20, 800, 0.6f, 5, -12, 3000, 0.1f, 4, 0, 1000, 1, D, 0, 2000, 1, D}},
    {"__Super Woofer", {0, 10, 30, 1, 1, 0, 10000, 1, 0, 0, 1000, 1, D, 0, 5000, 1, D}},
    {"Bass Boost", {-3, 10, 100, 1, 0, 0, 10000, 1, 0, 0, 1000, 1, D, 0, 5000, 1, D}},
    {"Mid Boost", {0, 0, 100, 1, 0, 0, 10000, 1, 0, 6, 1000, 0.7f, D, 0, 5000, 1, D}},
    {"Treble Boost", {0, 0, 100, 1, 0, 10, 16000, 1, 2, 0, 1000, 1, D, 0, 5000, 1, D}},
};

// A band with one of these functions counts as active even at 0 dB gain.
bool IsPass(int32_t function) {
    return function == EQ_TYPE_BIQUAD || function == EQ_TYPE_BIQUAD2;
}

} // namespace

CParamEQ::CParamEQ(const TAudioEffectSettings* settings) : CAudioEffect(PLAYMODE_OFF, 0x30003, settings) {
    FastZeroMemory(&design, sizeof design);
    FastZeroMemory(sets, sizeof sets);
    // The parameters must exist before the presets, because a NaN cell reads its parameter's value
    // here; the first design reads them too.
    for (const ParameterRow& p : kParameters)
        AddParameter(p.id, p.name, p.minimum, p.maximum, p.def, p.flags);
    for (const FourBandPreset& p : kPresets) {
        float values[17];
        for (int i = 0; i < 17; ++i)
            values[i] = std::isnan(p.values[i]) ? GetParameterValueById(kPresetIds[i]) : p.values[i];
        AddPreset(p.name, values, kPresetIds, 17, 0);
    }
    Reset();
    // Any channel count exceeds -1, so the first design makes every record.
    recordCount = -1;
    Design(true);
}

CParamEQ::~CParamEQ() = default;

const char* CParamEQ::GetName() {
    return GetEffectTypeName(102, false);
}

// A count of 0 means all channels if zeroIsAll is set and otherwise stays 0. The clamp keeps the
// result within the record array.
int32_t CParamEQ::ChannelCount(bool zeroIsAll) {
    int32_t n = 0;
    GetProperty(12, &n);
    if (n == 0 && zeroIsAll)
        n = kChannels;
    return std::clamp(n, 0, int32_t(kChannels));
}

bool CParamEQ::IsSwitchedOn() {
    if (playMode & (PLAYMODE_BYPASSED | PLAYMODE_OFF))
        return false;
    if (std::fabs(GetParameterValueById(0)) > 1e-6f)
        return true;
    for (const auto& ids : kSlotIds) {
        if (std::fabs(GetParameterValueById(ids[0])) > 1e-6f)
            return true;
        if (IsPass(int32_t(std::trunc(GetParameterValueById(ids[3])))))
            return true;
    }
    return false;
}

// Needs a single writer at a time, which designLock ensures. The exchange gives away the filled
// set and returns the index of the one to fill next, so a set in use by the calculation is never
// written. If an earlier set was not taken, it is simply reused.
void CParamEQ::Publish() {
    RecordSet& mine = sets[writerSet];
    std::memcpy(&mine, &design, sizeof mine);
    const uint32_t previous = readySet.exchange(uint32_t(writerSet) | kFresh, std::memory_order_acq_rel);
    writerSet = int32_t(previous & 0xFF);
}

void CParamEQ::TakeOver() {
    if (!(readySet.load(std::memory_order_acquire) & kFresh))
        return;
    // Trades the set just used for the fresh one. The index goes in without kFresh, so the same
    // records are not taken twice.
    const uint32_t taken = readySet.exchange(uint32_t(readerSet), std::memory_order_acq_rel);
    readerSet = int32_t(taken & 0xFF);
    working = &sets[readerSet];
    const int32_t records = std::clamp(working->count, 0, int32_t(kChannels)) * kBands;
    for (int32_t i = 0; i < records; ++i)
        if (SectionRecordsInvalid(&working->sections[i], 1))
            ClearSectionMemory(&working->sections[i], 1);
}

int32_t CParamEQ::Design(bool force) {
    std::lock_guard<std::mutex> guard(designLock);
    const int32_t n = ChannelCount(true);
    if (n != recordCount) {
        // Added channels have no records yet, and unchanged bands would be skipped below, so
        // growth forces a full design. Fewer channels need no new records.
        if (n > recordCount)
            force = true;
        recordCount = n;
    }
    const int32_t fs = sampleRate > 0 ? sampleRate : 44100;
    // records made for another rate are made again for this one
    if (fs != designRate)
        force = true;
    designRate = fs;
    bool changed = force;
    for (int32_t slot = 0; slot < kBands; ++slot) {
        EQBandParams b;
        b.eb_GainDb = GetParameterValueById(kSlotIds[slot][0]);
        b.eb_Frequency = GetParameterValueById(kSlotIds[slot][1]);
        b.eb_Q = GetParameterValueById(kSlotIds[slot][2]);
        b.eb_Type = int32_t(std::trunc(GetParameterValueById(kSlotIds[slot][3])));
        EQBandParams& old = design.bands[slot];
        const bool differs = b.eb_GainDb != old.eb_GainDb || b.eb_Frequency != old.eb_Frequency ||
                             b.eb_Q != old.eb_Q || b.eb_Type != old.eb_Type;
        if (!differs && !force)
            continue;
        // Works on a copy, so a failed design leaves the stored section as it was.
        FilterCoeffState section = design.sections[slot];
        if (DesignEqualiserBands(&b, &section, 1, fs) != 1)
            continue; // kept on the old record; tried again at the next design
        old = b;
        for (int32_t c = 0; c < n; ++c)
            design.sections[c * kBands + slot] = section;
        changed = true;
    }
    design.count = n;
    if (changed)
        Publish();
    return 1;
}

int32_t CParamEQ::Command(int32_t code, void* value) {
    if (code != 1)
        return -10;
    if (!value)
        return -1;
    // Has to run before the lock below is taken: Design locks the same mutex, and std::mutex
    // cannot be locked twice by one thread.
    Design(false);
    int32_t fs = 0;
    GetProperty(1, &fs);
    EqualiserResponse response{};
    {
        std::lock_guard<std::mutex> guard(designLock);
        for (int32_t slot = 0; slot < kBands; ++slot) {
            const EQBandParams& b = design.bands[slot];
            const float q = b.eb_Q > 0 ? b.eb_Q : 0.1f;
            // The second value is frequency over quality, doubled unless the gain is positive:
            // 1000 Hz at quality 2 gives 500 for +6 dB and 1000 for -6 dB. The section pointers
            // lead into design, so the lock is held until the curve is done.
            response.bands[slot] = {b.eb_Frequency,
                                    b.eb_GainDb > 0 ? b.eb_Frequency / q : 2 * b.eb_Frequency / q,
                                    b.eb_GainDb, b.eb_Type, &design.sections[slot]};
        }
        response.bandCount = kBands;
        response.volumeDb = GetParameterValueById(0);
        DesignEqualiserResponse(&response, 0, fs, 0, static_cast<EqualiserCurve*>(value));
    }
    return 0;
}

int32_t CParamEQ::UserGlobalPlayStart() {
    Design(false);
    return 0;
}

// Clears the memories in the design copy and publishes it, because the working set belongs to the
// calculation and must not be touched from here.
int32_t CParamEQ::UserLocalPlayStart() {
    std::lock_guard<std::mutex> guard(designLock);
    const int32_t n = ChannelCount(false);
    for (int32_t slot = 0; slot < kBands; ++slot) {
        ClearSectionMemory(&design.sections[slot], 1);
        for (int32_t c = 1; c < n; ++c)
            design.sections[c * kBands + slot] = design.sections[slot];
    }
    Publish();
    return 0;
}

int32_t CParamEQ::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) {
    const int32_t checked = CheckCalcArguments(buffer, bytes, set);
    if (checked < 0)
        return checked;
    int32_t format = 1, c = 2;
    GetProperty(3, &format);
    GetProperty(2, &c);
    const bool isFloat = format == 2;
    // Comes before working is read, since it may move that pointer; the block then keeps one set
    // to its end.
    TakeOver();
    const float volume = GetParameterValueById(0);
    const EQBandParams* bands = working->bands;
    if (set) {
        // Length ends up in frames: 4096 bytes of float are 1024 samples, or 512 frames if the
        // buffer interleaves two channels.
        int32_t length = set->channelBytes / (isFloat ? 4 : 2);
        if (c == 2)
            length /= 2;
        else if (c > 2)
            return AE_ERR_FAILED; // one or two interleaved channels a buffer
        // Buffers beyond the designed count have no records and stay unprocessed, as do null ones.
        const int32_t present =
            std::clamp(set->channelCount, 0, std::min(int32_t(kChannels), working->count));
        for (int32_t i = 0; i < present; ++i) {
            void* p = set->channels[i];
            if (!p || length <= 0)
                continue;
            FilterCoeffState* sections = &working->sections[i * kBands];
            if (isFloat)
                EQChainFloat(sections, bands, kBands, static_cast<float*>(p), length, c, volume, 1);
            else
                EQChain16(sections, bands, kBands, static_cast<int16_t*>(p), length, c, volume);
        }
        return 0;
    }
    if (!buffer || bytes < 4)
        return AE_ERR_FORMAT;
    if (c != 2)
        return AE_ERR_FAILED; // a single buffer is interleaved stereo
    // Without records the block passes unchanged.
    if (working->count < 1)
        return 0;
    if (isFloat)
        EQChainFloat(working->sections, bands, kBands, static_cast<float*>(buffer), bytes / 8, 2, volume, 1);
    else
        EQChain16(working->sections, bands, kBands, static_cast<int16_t*>(buffer), bytes / 4, 2, volume);
    return 0;
}

namespace {

// Yields null if the allocation fails.
IAudioEffect* BuildFourBand(int32_t, const TAudioEffectSettings* settings) {
    return new (std::nothrow) CParamEQ(settings);
}

} // namespace

void RegisterFourBandEqClass() {
    RegisterAudioEffectClassIfAbsent(102, BuildFourBand);
}
