#include "Credentials.h"

#include "DBAccess.h"

#include <cstring>
#include <sys/random.h>

namespace woxdba {

namespace {
// The key material, held masked: the cipher only obscures the stored values, which stay readable
// by their owner alone through the settings store's own rights.
const uint8_t kMask = 0xA7;
const uint8_t kKeyPlain[40] = {0x4d, 0x61, 0x72, 0x6b, 0x21, 0x5f, 0x33, 0x7a, 0x51, 0x2e, 0x6e, 0x44, 0x40, 0x77,
                               0x38, 0x26, 0x4b, 0x74, 0x2c, 0x65, 0x59, 0x31, 0x7c, 0x48, 0x6a, 0x3d, 0x52, 0x28,
                               0x66, 0x56, 0x35, 0x7e, 0x43, 0x2a, 0x70, 0x4f, 0x24, 0x69, 0x5a, 0x3b};
} // namespace

PasswordKey::PasswordKey() {
    for (int i = 0; i < 40; ++i)
        key[i] = static_cast<uint8_t>(kKeyPlain[i] ^ kMask);
    key[40] = 0;
    for (int i = 0; i < 10; ++i)
        a[i] = static_cast<uint8_t>((0x30 + i) ^ kMask);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>((0x61 + i) ^ kMask);
    k.key = key;
    k.bufferA = a;
    k.bufferB = b;
    k.lengthA = 10;
    k.lengthB = 4;
    k.keyLength = 40;
    k.mask = kMask;
    k.masked = 1;
    k.ready = 1;
}

std::string MakePassword() {
    std::string password(31, '\0');
    bool used[128] = {};
    for (int position = 30; position >= 0;) {
        uint8_t r = 0;
        if (getrandom(&r, 1, 0) != 1)
            return {};
        if (r >= 3 * 94) // an even spread over the 94 printable characters
            continue;
        const char c = static_cast<char>(33 + r % 94);
        if (c == '"' || c == '\'' || c == '-' || c == '?' || used[static_cast<int>(c)])
            continue;
        used[static_cast<int>(c)] = true;
        password[static_cast<size_t>(position--)] = c;
    }
    return password;
}

std::string InitialAdministratorPassword() {
    char buffer[64] = {};
    DWORD size = sizeof buffer - 1;
    if (CDBAccess::RegQueryValueDB("AdministratorInitialPassword", buffer, &size, nullptr, HKEY_LOCAL_MACHINE) != 0)
        return {};
    return buffer;
}

bool EncipherPassword(const std::string& password, uint8_t stored[32]) {
    std::memset(stored, 0, 32);
    std::memcpy(stored, password.data(), std::min<size_t>(password.size(), 31));
    PasswordKey key;
    return EncipherBuffer(stored, 32, &key.k);
}

bool DecipherPassword(const uint8_t stored[32], std::string& password) {
    uint8_t plain[32];
    std::memcpy(plain, stored, 32);
    PasswordKey key;
    if (!DecipherBuffer(plain, 32, &key.k))
        return false;
    plain[31] = 0;
    password = reinterpret_cast<const char*>(plain);
    return true;
}

} // namespace woxdba
