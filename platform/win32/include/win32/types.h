// Exact-width Windows types, handles and the common macros the program is written against.
#pragma once

#include <cstddef>
#include <cstdint>

// Maps the Win32 type names onto fixed-width C++ types, so that records and message parameters
// keep their Windows sizes even where the host's own long is wider. Plain numbers keep 16 or 32
// bits, while the _PTR family, WPARAM, LPARAM and LRESULT follow the pointer size and can carry an
// address. Handles are pointers to structs with no definition here, so code can pass and compare
// them but not look inside. The word and colour macros pack and unpack those numbers, and the
// assertions at the end stop the build if a size they check drifts.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
// An integer, not bool, so other values fit: GetMessageA answers -1 for a bad window handle, which
// a plain truth test takes for success.
typedef int32_t BOOL;
typedef uint8_t BOOLEAN;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// Always 16-bit units, as in UTF-16; wchar_t has 32 bits on Linux, so text for it is written
// u"..." rather than L"...".
typedef char16_t WCHAR;
typedef WCHAR TCHAR_W;
typedef char TCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int64_t __int64;
typedef uint64_t DWORD64;
typedef uint64_t QWORD;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef int8_t INT8;
typedef uint8_t UINT8;
typedef uint32_t DWORD32;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* LPLONG;
typedef LONG* PLONG;
typedef WORD* LPWORD;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef BOOL* LPBOOL;
typedef BOOL* PBOOL;
typedef INT* LPINT;
typedef UINT* PUINT;

// Wide enough for a pointer. Passing an address through DWORD or LONG instead would drop its upper
// half on a 64-bit host.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef intptr_t SSIZE_T;
typedef ULONG_PTR* PULONG_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef int32_t HRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef WORD LANGID;

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef char* PSTR;
typedef const char* LPCSTR;
typedef const char* PCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;

// Kernel and user handles are opaque pointers. Kernel handles point at objects of the
// handle table (handles.h); window, GDI and module handles at their own kinds.
struct HANDLE__;
typedef HANDLE__* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Gives every handle name its own incomplete struct, so passing an HPEN where an HBRUSH is
// expected fails to compile. The last line has no semicolon; the user supplies it.
#define MOVANTO_DECLARE_HANDLE(name)                                                                        \
    struct name##__;                                                                                        \
    typedef name##__* name
MOVANTO_DECLARE_HANDLE(HWND);
MOVANTO_DECLARE_HANDLE(HINSTANCE);
MOVANTO_DECLARE_HANDLE(HKEY);
MOVANTO_DECLARE_HANDLE(HDC);
// Being void*, it accepts an HPEN or HBITMAP without a cast, but the way back needs one.
typedef void* HGDIOBJ; // any GDI object: pens, brushes, bitmaps, fonts, regions, palettes
MOVANTO_DECLARE_HANDLE(HBITMAP);
MOVANTO_DECLARE_HANDLE(HBRUSH);
MOVANTO_DECLARE_HANDLE(HPEN);
MOVANTO_DECLARE_HANDLE(HFONT);
MOVANTO_DECLARE_HANDLE(HRGN);
MOVANTO_DECLARE_HANDLE(HPALETTE);
MOVANTO_DECLARE_HANDLE(HICON);
MOVANTO_DECLARE_HANDLE(HMENU);
MOVANTO_DECLARE_HANDLE(HACCEL);
MOVANTO_DECLARE_HANDLE(HRSRC);
MOVANTO_DECLARE_HANDLE(HMONITOR);
MOVANTO_DECLARE_HANDLE(HDROP);
MOVANTO_DECLARE_HANDLE(HHOOK);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HKEY* PHKEY;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// From WINAPI to OPTIONAL the names expand to nothing. IN and OUT are ordinary words, so an
// identifier spelt that way in a header included later vanishes too.
#define CONST const
#define WINAPI
#define APIENTRY
#define CALLBACK
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define __stdcall
#define __cdecl
#define IN
#define OUT
#define OPTIONAL

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// This is -1, not null, so a null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// The halves come out unsigned: a packed coordinate of -5 reads as 65531 until it is cast to
// SHORT.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// The high half is widened to DWORD before the shift, which keeps the sign bit out of int
// arithmetic. MAKELONG(0x34, 0x12) gives 0x00120034.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// Red lies in the lowest byte: RGB(255, 128, 0) is 0x000080FF.
#define RGB(r, g, b)                                                                                        \
    (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) |        \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// Both structs and QuadPart share the same eight bytes. LowPart matches the low half of QuadPart
// only on a little-endian host.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

// Aligned to four bytes, so join the halves by shifting rather than casting the pointer to a
// 64-bit one. The start of 1970 is high 0x019DB1DE, low 0xD53E8000.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    // Sunday is 0, whereas wMonth counts from 1.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

// The right and bottom edges lie just outside, so the width is right - left.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(BOOL) == 4 && sizeof(WORD) == 2);
static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16 && sizeof(RECT) == 16);
