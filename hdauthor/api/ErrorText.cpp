// ErrorToString / ErrorToStringW: the text of any code the library returns.
#include "api/HdErrors.h"
#include "api/MessageTable.h"
#include "hdauthor.h"
#include "support/HdString.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// size counts wide characters including the terminator: with size 4, "abcdef" is stored as "abc".
// The zero test comes first because size - 1 would wrap around.
void CopyWide(wchar_t* buffer, uint32_t size, const wchar_t* text) {
    if (size == 0)
        return;
    size_t n = std::wcslen(text);
    if (n > size - 1)
        n = size - 1;
    std::wmemcpy(buffer, text, n);
    buffer[n] = L'\0';
}

} // namespace

extern "C" HDAUTHOR_API HdErrorCode ErrorToStringW(HdErrorCode code, wchar_t* buffer, uint32_t size) {
    if (!buffer || size == 0)
        return HD_OK;
    buffer[0] = L'\0';
    // Bit 31 does not matter here: 0x0401040C and 0x8401040C both give facility 0x401 and message
    // id 1036. An id without text leaves the buffer empty, still with HD_OK.
    if (HdIsLibraryCode(code)) {
        if (const wchar_t* text = hdauthor::FindMessageText(HdCodeId(code)))
            CopyWide(buffer, size, text);
        return HD_OK;
    }
    char* system = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer to its own buffer in system, hence the
    // cast and the LocalFree below. Inserts are ignored because no arguments are passed.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             nullptr, code, 0, reinterpret_cast<LPSTR>(&system), 0, nullptr);
    if (n != 0 && system) {
        CopyWide(buffer, size, hdauthor::Utf8ToWide(system).c_str());
    }
    if (system)
        LocalFree(reinterpret_cast<HLOCAL>(system));
    return HD_OK;
}

extern "C" HDAUTHOR_API HdErrorCode ErrorToString(HdErrorCode code, char* buffer, uint32_t size) {
    if (!buffer || size == 0)
        return HD_OK;
    // Each wide character takes at least one UTF-8 byte, so size of them are enough to fill the
    // caller's buffer.
    auto* wide = static_cast<wchar_t*>(std::calloc(size, sizeof(wchar_t)));
    if (!wide)
        return HD_E_OUTOFMEMORY;
    ErrorToStringW(code, wide, size);
    // Cut the UTF-8 text at a character boundary so the buffer always holds whole characters.
    std::string text = hdauthor::WideToUtf8(wide);
    std::free(wide);
    size_t n = text.size();
    if (n > size - 1) {
        n = size - 1;
        // text[n] is the first byte cut off. If it continues a character, n moves back to that
        // character's lead byte: "é" (C3 A9) with size 2 goes from n = 1 to 0.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return HD_OK;
}
