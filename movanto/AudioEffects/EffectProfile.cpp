// The text form of an effect's settings: one ini section, "P%04d" per scalar parameter and
// "B%04d" per data parameter with its bytes as hex lines (plain, zlib-compressed or as text).
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectProfile.h"
#include "core/TextHelpers.h"

#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t LINE_BYTES = 32;
// Inflating never grows the scratch area past this.
constexpr uLongf MAX_INFLATED_BYTES = 256u << 20;

std::string LineKey(const char* key, int32_t state, int32_t line) {
    char name[64];
    if (state == 0)
        std::snprintf(name, sizeof name, "%s_%d", key, line);
    else
        std::snprintf(name, sizeof name, "%s_%d_%d", key, state, line);
    return name;
}

} // namespace

// Flag 0x8 alone decides for text, before the data is looked at. Otherwise the answer is 2
// whenever compress gives Z_OK and at least one byte, and 0 for empty data; packed is left empty
// unless the answer is 2.
int32_t EffectProfileStorageState(const CAudioParameterBuffer* p, std::vector<unsigned char>* packed) {
    packed->clear();
    if (p->flags & 0x8)
        return 1;
    const uLong size = static_cast<uLong>(p->dataBytes > 0 ? p->dataBytes : 0);
    if (size == 0 || !p->data)
        return 0;
    // Data that does not compress grows a little under zlib, hence the slack: 1000 bytes get room
    // for 1112. compress takes room as the space available and returns the packed length in it, to
    // which the vector is then cut.
    uLongf room = static_cast<uLongf>(size * 1.1) + 12;
    packed->resize(room);
    if (compress(packed->data(), &room, static_cast<const Bytef*>(p->data), size) != Z_OK || room == 0) {
        packed->clear();
        return 0;
    }
    packed->resize(room);
    return 2;
}

bool InflateEffectProfileData(const std::vector<unsigned char>& packed, uLongf firstGuess,
                              std::vector<unsigned char>* out) {
    out->clear();
    if (packed.empty())
        return false;
    uLongf room = firstGuess > 0 ? firstGuess : 64;
    // A scratch area that is too small gives Z_BUF_ERROR and is doubled: a first guess of 100
    // tries 100, 200, 400 and so on. Other errors end the loop at once, and so does Z_BUF_ERROR
    // once the limit is reached.
    for (;;) {
        out->resize(room);
        uLongf got = room;
        const int r = uncompress(out->data(), &got, packed.data(), static_cast<uLong>(packed.size()));
        // The upper bound keeps the length within int32_t, to which the loader casts it.
        if (r == Z_OK && got > 0 && got <= 0x7FFFFFFF) {
            out->resize(got);
            return true;
        }
        if (r != Z_BUF_ERROR || room >= MAX_INFLATED_BYTES) {
            out->clear();
            return false;
        }
        room = room * 2 > MAX_INFLATED_BYTES ? MAX_INFLATED_BYTES : room * 2;
    }
}

// Bytes decoded before a bad digit stay in out, so a caller has to drop the vector on false. An
// empty line is valid and appends nothing.
bool ParseEffectProfileHexLine(const char* line, std::vector<unsigned char>* out) {
    const size_t n = std::strlen(line);
    if (n % 2 != 0)
        return false;
    for (size_t i = 0; i < n; i += 2) {
        const int hi = HexDigitValue(line[i]), lo = HexDigitValue(line[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// Scalar parameters stop at the first failure, while the data parameters are still walked to the
// end. The settings are passed on through ExchangeSettings(0) only when every step succeeded.
int32_t CAudioEffect::LoadProfileParameters(const char* profile, const char* section) {
    bool result = true;
    for (int32_t i = 0; i < GetParameterCount() && result; ++i)
        result = LoadProfileParameter(profile, section, i);
    LockDataParameters();
    // The call stands before `&& result` on purpose: the other way round, one failure would keep
    // the remaining data parameters from being read.
    for (CAudioParameterBuffer* p = GetFirstDataParameter(); p; p = GetFollowingDataParameter())
        result = LoadProfileDataParameter(profile, section, p) && result;
    UnlockDataParameters();
    return result ? ExchangeSettings(0) : 0;
}

bool CAudioEffect::LoadProfileParameter(const char* profile, const char* section, int32_t position) {
    if (position < 0 || position >= parameterCount)
        return false;
    // Parameters with flag 0x1 are left out of the profile in both directions and count as
    // success.
    if (TestParameterFlagsByIndex(position, 0x1))
        return true;
    const int32_t id = GetParameterIdByIndex(position);
    float minimum = 0, maximum = 0, def = 0;
    if (GetParameterRangeById(id, &minimum, &maximum, &def) == 0)
        return false;
    char key[16];
    std::snprintf(key, sizeof key, "P%04d", id);
    char text[201] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, profile);
    // A missing key leaves text empty and so yields the default with attachment 0. "0.5,2,Gain"
    // gives 0.5 and 2, "0.5" alone gives 0.5 and 0, and text without a leading number falls back
    // to the default.
    float value = def;
    int attachment = 0;
    if (text[0] && std::sscanf(text, "%f,%d", &value, &attachment) < 1) {
        value = def;
        attachment = 0;
    }
    SetParameterValueById(id, value, true, true);
    SetParameterAttachment(id, attachment);
    return true;
}

bool CAudioEffect::LoadProfileDataParameter(const char* profile, const char* section,
                                            CAudioParameterBuffer* p) {
    if (p && (p->flags & 0x1))
        return true;
    if (!profile || !section || !p)
        return false;
    char key[16];
    std::snprintf(key, sizeof key, "B%04d", p->id);
    char head[256] = {};
    // A profile without this key is no error: the parameter goes back to its initial data.
    if (GetPrivateProfileStringA(section, key, "", head, sizeof head, profile) == 0 || !head[0]) {
        p->ResetToInitData();
        return true;
    }
    int size = 0, state = -1;
    // The head reads like "70, 2, name". The length set later comes from the decoded bytes, not
    // from the size given here.
    if (std::sscanf(head, "%d, %d", &size, &state) != 2 || state < 0 || state > 2)
        return false;
    char line[261];
    if (state == 1) {
        if (GetPrivateProfileStringA(section, LineKey(key, 1, 1).c_str(), "", line, sizeof line, profile) ==
            0)
            return false;
        // The length includes the terminating zero, so "abc" is handed over as 4 bytes.
        const int32_t n = static_cast<int32_t>(std::strlen(line)) + 1;
        return p->SetBufferData(line, n, 0, 1, n > p->dataBytes) > 0;
    }
    std::vector<unsigned char> bytes;
    int32_t lines = 0;
    for (int32_t i = 1;; ++i) {
        const std::string name = LineKey(key, state, i);
        line[0] = 0;
        // The default "\x01" tells a missing key from an empty line: it comes back only when the
        // key does not exist, which ends the numbered lines. An empty line returns length 0 and is
        // parsed as no bytes.
        if (GetPrivateProfileStringA(section, name.c_str(), "\x01", line, sizeof line, profile) == 1 &&
            line[0] == '\x01')
            break; // no such line
        if (!ParseEffectProfileHexLine(line, &bytes)) {
            p->ResetToInitData();
            return false;
        }
        ++lines;
    }
    if (lines == 0)
        return false;
    if (state == 2) {
        std::vector<unsigned char> inflated;
        // Twice the present size is the first guess; for an empty parameter it is 0 and the
        // inflater starts with 64 bytes.
        const uLongf guess = static_cast<uLongf>(p->dataBytes > 0 ? p->dataBytes : 0) * 2;
        if (!InflateEffectProfileData(bytes, guess, &inflated)) {
            // Compressed bytes that do not inflate are no settings: back to the start.
            p->ResetToInitData();
            return false;
        }
        bytes.swap(inflated);
    }
    const int32_t n = static_cast<int32_t>(bytes.size());
    return p->SetBufferData(bytes.data(), n, 0, 1, n != p->dataBytes) > 0;
}

// The settings are fetched with ExchangeSettings(1) before anything is written. If that fails, the
// scalars are skipped, but the data parameters are still written and the result stays 0.
int32_t CAudioEffect::SaveProfileParameters(const char* profile, const char* section) {
    bool result = ExchangeSettings(1) != 0;
    for (int32_t i = 0; i < GetParameterCount() && result; ++i)
        result = SaveProfileParameter(profile, section, i);
    LockDataParameters();
    for (CAudioParameterBuffer* p = GetFirstDataParameter(); p; p = GetFollowingDataParameter())
        result = SaveProfileDataParameter(profile, section, p) && result;
    UnlockDataParameters();
    return result ? 1 : 0;
}

bool CAudioEffect::SaveProfileParameter(const char* profile, const char* section, int32_t position) {
    if (!profile || !section || position < 0 || position >= parameterCount)
        return false;
    if (TestParameterFlagsByIndex(position, 0x1))
        return true;
    const int32_t id = GetParameterIdByIndex(position);
    char key[16];
    std::snprintf(key, sizeof key, "P%04d", id);
    const char* name = GetParameterNameById(id);
    // Written as "0.500000,0,Gain": the name, cut to 20 characters, is there for a human reader,
    // as loading scans only the two numbers.
    char value[128];
    std::snprintf(value, sizeof value, "%lf,%d,%.20s", static_cast<double>(GetParameterValueById(id)),
                  GetParameterAttachment(id), name ? name : "");
    return WritePrivateProfileStringA(section, key, value, profile) != FALSE;
}

bool CAudioEffect::SaveProfileDataParameter(const char* profile, const char* section,
                                            CAudioParameterBuffer* p) {
    if (p && (p->flags & 0x1))
        return true;
    if (!profile || !section || !p)
        return false;
    std::vector<unsigned char> packed;
    const int32_t state = EffectProfileStorageState(p, &packed);
    char key[16];
    std::snprintf(key, sizeof key, "B%04d", p->id);
    char head[160];
    std::snprintf(head, sizeof head, "%d, %d, %.100s", p->dataBytes, state, p->name);
    if (!WritePrivateProfileStringA(section, key, head, profile))
        return false;
    if (state == 1) {
        std::string text;
        // The data need not end in a zero, so the search for the end is bounded by dataBytes.
        if (p->data && p->dataBytes > 0)
            text.assign(static_cast<const char*>(p->data),
                        strnlen(static_cast<const char*>(p->data), static_cast<size_t>(p->dataBytes)));
        return WritePrivateProfileStringA(section, LineKey(key, 1, 1).c_str(), text.c_str(), profile) !=
               FALSE;
    }
    const unsigned char* data = state == 2 ? packed.data() : static_cast<const unsigned char*>(p->data);
    const int32_t size = state == 2 ? static_cast<int32_t>(packed.size()) : p->dataBytes;
    // Lines count from 1, as the loader expects: 70 bytes give lines of 32, 32 and 6 bytes.
    for (int32_t at = 0, i = 1; at < size; at += LINE_BYTES, ++i) {
        // Two digits a byte and one final zero; each snprintf puts its zero where the next pair
        // begins.
        char hex[2 * LINE_BYTES + 1];
        const int32_t n = size - at < LINE_BYTES ? size - at : LINE_BYTES;
        for (int32_t k = 0; k < n; ++k)
            std::snprintf(hex + 2 * k, 3, "%02x", data[at + k]);
        if (!WritePrivateProfileStringA(section, LineKey(key, state, i).c_str(), hex, profile))
            return false;
    }
    return true;
}
