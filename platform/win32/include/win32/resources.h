// String resources of the program (the table compiled in from resources/strings/*.tsv).
#pragma once

#include "win32/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace win32 {

// The program's instance handle: the dynamic loader's handle of the main program, the same
// handle GetModuleHandleA(nullptr) answers.
HINSTANCE ProgramInstance();

} // namespace win32

// Copies at most size - 1 bytes of the string and terminates it; returns the length copied.
// A missing id gives 0 with ERROR_RESOURCE_NAME_NOT_FOUND. With size 0 the buffer receives a
// read-only pointer to the whole string (as LoadStringW does) and the result is its length.
// The module must be null or the program instance.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

#define LoadString LoadStringA

// ---- Bitmap resources (RT_BITMAP) ----
// The program's bitmap resources are BMP files in the folder "Bitmaps/Resources" of the program
// folder (win32::ProgramDataFolder), named by number ("130.bmp") or by name ("LOGO.bmp");
// win32::SetBitmapResourceFolder names another folder. A resource is the file without its
// 14-byte file header, as a module stores it: a BITMAPINFOHEADER, colours and rows. Files are
// checked before they are taken: header size, width and height, planes, depth, colour count and
// the size of the rows against the file; anything else is not a resource.
#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define RT_BITMAP MAKEINTRESOURCEA(2)
// A program cursor: its hot spot (x, y as little-endian 16-bit words), then a PNG picture.
#define RT_CURSOR MAKEINTRESOURCEA(1)
// A program icon, kept as a cursor is (its hot spot the picture's centre).
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// The program's pictures compiled in by id (resources/images/images.tsv) are found first; a
// bitmap not among them comes from its file. Only RT_BITMAP, RT_CURSOR and RT_GROUP_ICON are found; null with
// ERROR_RESOURCE_TYPE_NOT_FOUND for other types or other modules than the program's,
// ERROR_RESOURCE_NAME_NOT_FOUND for a missing or malformed picture.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
#define FindResource FindResourceA
// The resource's bytes stay loaded for the process (resources are never freed on Windows).
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

namespace win32 {
// Empty: the default folder again. Resources found before stay valid.
void SetBitmapResourceFolder(const char* folder);
// The packed bitmap (header, colours, rows) of a BMP file's bytes after those checks; empty for
// anything they refuse.
std::vector<uint8_t> PackedBitmapFromBmpBytes(const uint8_t* data, size_t length);
} // namespace win32
