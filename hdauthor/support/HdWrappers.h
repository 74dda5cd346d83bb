// Thin wrappers with the Windows results: strings, message box, global memory locks, UTC time.
#pragma once

#include "api/HdErrors.h"

#include <windows.h>

#include <cstdint>

uint32_t HdStrLenA(const char* text); // 0 for null
uint32_t HdStrLenW(const wchar_t* text);
HdResult HdStrCopyA(char* destination, const char* source);
HdResult HdStrCopyW(wchar_t* destination, const wchar_t* source);
// Copies at most count - 1 characters and always terminates (count 0 writes nothing).
HdResult HdStrCopyNA(char* destination, const char* source, uint32_t count);
HdResult HdStrCopyNW(wchar_t* destination, const wchar_t* source, uint32_t count);
int32_t HdStrCmpA(const char* a, const char* b); // <0, 0, >0; null sorts first
int32_t HdStrCmpW(const wchar_t* a, const wchar_t* b);
int32_t HdStrCmpIA(const char* a, const char* b);
int32_t HdStrCmpIW(const wchar_t* a, const wchar_t* b);
HdResult HdStrCatA(char* destination, const char* source);
HdResult HdStrCatW(wchar_t* destination, const wchar_t* source);

// Through the message-box answer hook; always 0.
HdResult ShowMessageBox(HWND window, const wchar_t* text, const wchar_t* caption, uint32_t type);
// A null object or out address gives 0 with nothing done.
HdResult LockGlobalBlock(HGLOBAL memory, void** address);
HdResult UnlockGlobalBlock(HGLOBAL memory);
HdResult GetUtcTime(SYSTEMTIME* time);
