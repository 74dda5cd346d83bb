// FormatMessageA: the system's texts for error codes (as a French edition of the system gives
// them, in UTF-8) and message strings with %1..%99 inserts.
#pragma once

#include "win32/types.h"

#include <cstdarg>

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif

#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef LANG_FRENCH
#define LANG_FRENCH 0x0c
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif
#ifndef SUBLANG_NEUTRAL
#define SUBLANG_NEUTRAL 0x00
#endif
#ifndef MAKELANGID
#define MAKELANGID(primary, sub) ((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))
#endif
#ifndef PRIMARYLANGID
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#endif

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really an LPSTR* that receives a block from
// LocalAlloc; the caller frees it with LocalFree. Inserts come from *arguments (a va_list) or,
// with FORMAT_MESSAGE_ARGUMENT_ARRAY, from an array of DWORD_PTR. System texts exist in French;
// a language id other than 0, neutral or French fails with ERROR_RESOURCE_LANG_NOT_FOUND.
// Returns the number of characters stored without the terminator, 0 on failure.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);
#define FormatMessage FormatMessageA

namespace win32 {
// The system text of a code (a Windows error code or an HRESULT), or null when there is none.
const char* SystemMessageText(DWORD messageId);
} // namespace win32
