#include "OxuAccounts.h"

#include <dpapi.h>
#include "win32/shellfolders.h"
#include "win32/sysinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace oxu {

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool Unhex(const std::string& text, std::string* out) {
    if (text.size() % 2)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        const long v = std::strtol(pair, &end, 16);
        if (*end)
            return false;
        out->push_back(static_cast<char>(v));
    }
    return true;
}

std::string Seal(const std::string& key, const std::string& password) {
    DATA_BLOB in{static_cast<DWORD>(password.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
    DATA_BLOB entropy{static_cast<DWORD>(key.size()), reinterpret_cast<BYTE*>(const_cast<char*>(key.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    std::string sealed(reinterpret_cast<char*>(out.pbData), out.cbData);
    LocalFree(reinterpret_cast<HLOCAL>(out.pbData));
    return sealed;
}

std::string Unseal(const std::string& key, const std::string& sealed) {
    DATA_BLOB in{static_cast<DWORD>(sealed.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(sealed.data()))};
    DATA_BLOB entropy{static_cast<DWORD>(key.size()), reinterpret_cast<BYTE*>(const_cast<char*>(key.data()))};
    DATA_BLOB out{};
    if (sealed.empty() ||
        !CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    std::string password(reinterpret_cast<char*>(out.pbData), out.cbData);
    std::memset(out.pbData, 0, out.cbData);
    LocalFree(reinterpret_cast<HLOCAL>(out.pbData));
    return password;
}

} // namespace

std::string AccountsPath() {
    if (const char* named = std::getenv("MOVANTO_OXU_ACCOUNTS"); named && *named == '/')
        return named;
    return win32::ConfigFolder() + "/oxu_accounts";
}

std::map<std::string, Account> LoadAccounts() {
    std::map<std::string, Account> accounts;
    std::ifstream in(AccountsPath());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, email, nickname, sealed;
        if (!(fields >> key >> email >> nickname))
            continue;
        fields >> sealed;
        Account account;
        std::string keyText, sealedBytes;
        if (!Unhex(key, &keyText) || !Unhex(email, &account.email) || !Unhex(nickname, &account.nickname))
            continue;
        if (Unhex(sealed, &sealedBytes))
            account.password = Unseal(keyText, sealedBytes);
        accounts[keyText] = account;
    }
    return accounts;
}

bool SaveAccounts(const std::map<std::string, Account>& accounts) {
    const std::string path = AccountsPath();
    // The configuration folder and those above it, made for the user alone where missing.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    const std::string temporary = path + ".tmp";
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::string text;
    for (const auto& [key, account] : accounts) {
        text += Hex(key) + " " + Hex(account.email) + " " + Hex(account.nickname) + " ";
        const std::string sealed = account.password.empty() ? std::string() : Seal(key, account.password);
        text += sealed.empty() ? "-" : Hex(sealed);
        text += "\n";
    }
    const bool written =
        write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace oxu
