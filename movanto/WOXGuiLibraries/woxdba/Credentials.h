// The credentials of a database server: the database user's and the administrator's passwords,
// made once per machine from the system's random source and kept enciphered in the settings.
// The embedded engine checks none; only a connection to a server uses them.
#pragma once

#include "Cipher.h"

#include <string>

namespace woxdba {

// A key object freshly filled for one cipher call.
struct PasswordKey {
    uint8_t key[41];
    uint8_t a[10];
    uint8_t b[4];
    CipherKey k;
    PasswordKey();
};

// 31 different characters from '!' to '~' without '"', '\'', '-' and '?'; empty when the
// system's random source fails.
std::string MakePassword();
// The administrator's password of a fresh server: the Config value "AdministratorInitialPassword"
// (no built-in value).
std::string InitialAdministratorPassword();
// Enciphers or deciphers a password into or from its 32 stored bytes.
bool EncipherPassword(const std::string& password, uint8_t stored[32]);
bool DecipherPassword(const uint8_t stored[32], std::string& password);

} // namespace woxdba
