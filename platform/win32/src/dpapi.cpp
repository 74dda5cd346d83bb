// CryptProtectData over libsodium's secretbox (XSalsa20-Poly1305). A sealed blob is a version
// byte, the nonce and the box; entropy is folded into the key through a keyed hash, so a blob
// only opens with the same entropy.
#include <dpapi.h>

#include "win32/shellfolders.h"
#include "win32/sysinfo.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// First byte of a sealed blob; CryptUnprotectData refuses another value, so a changed layout needs
// a new number.
constexpr BYTE kVersion = 1;

// One read may return fewer bytes than asked for, so it is repeated until the buffer is full. An
// early end of file counts as failure.
bool ReadAll(int fd, unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, buffer + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, buffer + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void MakeParent(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string parent = path.substr(0, slash);
    // Outer folders come first: for "/a/b/keyring" the recursion makes "/a", then "/a/b". The
    // result of mkdir is ignored because the folder often exists; a real failure shows when the
    // file is opened.
    MakeParent(parent);
    mkdir(parent.c_str(), 0700);
}

// The user's key: read from the keyring (refused when others may reach it), or made once.
DWORD LoadKey(unsigned char key[crypto_secretbox_KEYBYTES]) {
    const std::string path = win32::KeyringPath();
    // O_NOFOLLOW refuses a symbolic link in place of the keyring file itself.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        MakeParent(path);
        // O_EXCL keeps an existing key from being overwritten: if another process creates the file
        // first, this call fails with access denied.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return ERROR_ACCESS_DENIED;
        crypto_secretbox_keygen(key);
        // The key must reach the disk before it is used, since data sealed with a lost key could
        // not be opened again.
        const bool written = WriteAll(fd, key, crypto_secretbox_KEYBYTES) && fsync(fd) == 0;
        close(fd);
        return written ? 0 : ERROR_ACCESS_DENIED;
    }
    if (fd < 0)
        return ERROR_ACCESS_DENIED;
    struct stat st {};
    // The checks look at the open descriptor, so they concern the same file that is read
    // afterwards. Mode 0600 passes because 0600 & 077 is 0, while 0640 leaves 040 and is refused.
    // The owner and the exact size must fit as well.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != geteuid() ||
        st.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES) ||
        !ReadAll(fd, key, crypto_secretbox_KEYBYTES)) {
        close(fd);
        sodium_memzero(key, crypto_secretbox_KEYBYTES);
        return ERROR_ACCESS_DENIED;
    }
    close(fd);
    return 0;
}

DWORD SealingKey(unsigned char key[crypto_secretbox_KEYBYTES], const DATA_BLOB* entropy) {
    // A negative value is failure; a library that is already initialised returns 1 and passes.
    if (sodium_init() < 0)
        return ERROR_INVALID_DATA;
    unsigned char userKey[crypto_secretbox_KEYBYTES];
    if (const DWORD error = LoadKey(userKey))
        return error;
    // The user's key is the hash key and the entropy is the message. Null entropy and empty
    // entropy give the same result, so blobs sealed with one open with the other.
    crypto_generichash(key, crypto_secretbox_KEYBYTES, entropy && entropy->pbData ? entropy->pbData : nullptr,
                       entropy && entropy->pbData ? entropy->cbData : 0, userKey, sizeof userKey);
    sodium_memzero(userKey, sizeof userKey);
    return 0;
}

} // namespace

namespace win32 {
std::string KeyringPath() {
    // A relative or empty name is ignored. Pointing to a different keyring changes the key, so
    // blobs sealed before no longer open.
    if (const char* named = std::getenv("MOVANTO_KEYRING"); named && *named == '/')
        return named;
    return ConfigFolder() + "/keyring";
}
} // namespace win32

// The description, prompt and flags are accepted but not used. Empty data may come with a null
// pointer.
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                      DWORD, DATA_BLOB* dataOut) {
    if (!dataIn || !dataOut || (!dataIn->pbData && dataIn->cbData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (const DWORD error = SealingKey(key, entropy)) {
        SetLastError(error);
        return FALSE;
    }
    // Version, nonce, tag and data add up to 1 + 24 + 16 + n bytes, so 10 bytes of data give a
    // blob of 51.
    const size_t total = 1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + dataIn->cbData;
    auto* out = reinterpret_cast<BYTE*>(LocalAlloc(0, total));
    if (!out) {
        sodium_memzero(key, sizeof key);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    out[0] = kVersion;
    unsigned char* nonce = out + 1;
    // A fresh random nonce for each blob matters because the key stays the same; equal data also
    // gives different blobs.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, dataIn->pbData ? dataIn->pbData : out,
                          dataIn->cbData, nonce, key);
    sodium_memzero(key, sizeof key);
    // The block passes to the caller, who releases it with LocalFree.
    dataOut->pbData = out;
    dataOut->cbData = static_cast<DWORD>(total);
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID,
                        CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* dataOut) {
    // Blobs carry no description, so null is reported, also when the call fails.
    if (description)
        *description = nullptr;
    if (!dataIn || !dataOut || !dataIn->pbData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    constexpr size_t head = 1 + crypto_secretbox_NONCEBYTES;
    // The shortest valid blob has 1 + 24 + 16 = 41 bytes and holds empty data. This test also
    // keeps the subtraction for the length from wrapping.
    if (dataIn->cbData < head + crypto_secretbox_MACBYTES || dataIn->pbData[0] != kVersion) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (const DWORD error = SealingKey(key, entropy)) {
        SetLastError(error);
        return FALSE;
    }
    const size_t length = dataIn->cbData - head - crypto_secretbox_MACBYTES;
    // Empty data still gets one byte.
    auto* out = reinterpret_cast<BYTE*>(LocalAlloc(0, length ? length : 1));
    if (!out) {
        sodium_memzero(key, sizeof key);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const int opened = crypto_secretbox_open_easy(out, dataIn->pbData + head, dataIn->cbData - head,
                                                  dataIn->pbData + 1, key);
    sodium_memzero(key, sizeof key);
    // The tag does not match after a change to the nonce or the box, with other entropy or with
    // another user key; the caller sees the same error for these cases.
    if (opened != 0) {
        sodium_memzero(out, length ? length : 1);
        LocalFree(reinterpret_cast<HLOCAL>(out));
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    dataOut->pbData = out;
    dataOut->cbData = static_cast<DWORD>(length);
    return TRUE;
}
