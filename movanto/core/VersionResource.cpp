// Texts of version resources: the program's name, version and language.
#include "core/SystemInfo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The version block of a file, empty when it has none.
std::vector<BYTE> LoadVersionBlock(const char* file) {
    // Both calls must succeed: the first gives the size of the block, the second fills it. An
    // empty vector stands for either failure, and FirstTranslation turns it down.
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &handle);
    if (size == 0)
        return {};
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(file, handle, size, block.data()))
        return {};
    return block;
}

// The first (language, code page) pair of the block.
bool FirstTranslation(const std::vector<BYTE>& block, WORD& language, WORD& codePage) {
    void* data = nullptr;
    UINT length = 0;
    if (block.empty() || !VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &data, &length) ||
        data == nullptr || length < 4)
        return false;
    const BYTE* p = static_cast<const BYTE*>(data);
    // The words are stored low byte first: the bytes 09 04 B0 04 give language 0x0409 and code
    // page 0x04B0.
    language = static_cast<WORD>(p[0] | (p[1] << 8));
    codePage = static_cast<WORD>(p[2] | (p[3] << 8));
    return true;
}

std::string ProgramFile() {
    std::vector<char> path(4096);
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A result that fills the buffer is a truncated name.
    if (n == 0 || n >= path.size())
        return std::string();
    return std::string(path.data(), n);
}

} // namespace

// Looks a text up under the block's first translation only; a missing file, block, translation or
// key gives an empty string.
CString GetFileVersionString(const char* file, const char* key) {
    if (file == nullptr || key == nullptr)
        return CString();
    const std::vector<BYTE> block = LoadVersionBlock(file);
    WORD language = 0, codePage = 0;
    if (!FirstTranslation(block, language, codePage))
        return CString();
    char translation[16];
    // Four hex digits for each word name the string table: 0x0409 and 0x04B0 become "040904b0".
    std::snprintf(translation, sizeof(translation), "%04x%04x", language, codePage);
    const std::string sub = std::string("\\StringFileInfo\\") + translation + "\\" + key;
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), sub.c_str(), &data, &length) || data == nullptr || length == 0)
        return CString();
    // The length counts the terminator; never read past it.
    const char* text = static_cast<const char*>(data);
    // The text points into the local block, so it has to be copied into the result before the
    // block goes.
    return CString(text, static_cast<int>(strnlen(text, length)));
}

CString GetVersionInfoString(const char* key) {
    const std::string program = ProgramFile();
    if (program.empty())
        return CString();
    return GetFileVersionString(program.c_str(), key);
}

void GetVersionInfoString(CString& out, const char* key) {
    out = GetVersionInfoString(key);
}

CString GetProductVersionString() {
    CString version = GetVersionInfoString("ProductVersion");
    version.Remove(' ');
    version.Replace(',', '.');
    return version;
}

void GetProductVersionString(CString& out) {
    out = GetProductVersionString();
}

CString GetProductNameString() {
    return GetVersionInfoString("ProductName");
}

void GetProductNameString(CString& out) {
    out = GetProductNameString();
}

WORD GetVersionLanguageId() {
    const std::string program = ProgramFile();
    if (program.empty())
        return 0;
    WORD language = 0, codePage = 0;
    // The temporary block lives until the call returns, which is enough because both words are
    // copied out.
    if (!FirstTranslation(LoadVersionBlock(program.c_str()), language, codePage))
        return 0;
    return language;
}

CString GetVersionLanguageCodeFor(WORD languageId) {
    static const struct {
        WORD id;
        const char* code;
    } table[] = {{0x407, "D"}, {0x409, "US"}, {0x809, "UK"}, {0x40C, "F"},  {0x413, "NL"},
                 {0x410, "I"}, {0x411, "JP"}, {0x415, "PL"}, {0xC0A, "ES"}, {0x41D, "SKAN"}};
    // The whole id has to match, sublanguage included: 0x409 gives "US" and 0x809 "UK", while an
    // id outside the table, such as 0xC07, gives an empty string.
    for (const auto& entry : table) {
        if (entry.id == languageId)
            return CString(entry.code);
    }
    return CString();
}

CString GetVersionLanguageCode() {
    return GetVersionLanguageCodeFor(GetVersionLanguageId());
}

bool ParseVersionNumbers(int* a, int* b, int* c, int* d, const char* text) {
    if (text == nullptr)
        return false;
    int v[4];
    if (std::sscanf(text, "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]) != 4)
        return false;
    int* outs[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        // A caller may pass null for a number it does not want.
        if (outs[i] != nullptr)
            *outs[i] = v[i];
    }
    return true;
}
