// Raised and sunken borders of the classic look, drawn in the system's 3D colours on a device
// context the caller owns. No state survives a call.
#pragma once

#include <windows.h>

// Style bits of Draw3DBorder.
#define BORDER3D_SUNKEN 0x1
#define BORDER3D_DOUBLE 0x2
#define BORDER3D_FLAT 0x4
#define BORDER3D_LIGHT_MASK 0x19

void DrawRaised3DFrame(HDC dc, const RECT* rect);
// swap: left and top in colour a, bottom and right in colour b; otherwise the reverse.
void DrawTwoColorFrame(HDC dc, int left, int top, int right, int bottom, COLORREF a, COLORREF b, BOOL swap);
void DrawRectOutline(HDC dc, int left, int top, int right, int bottom, int penWidth, COLORREF color);
void Draw3DBorder(HDC dc, const RECT* rect, UINT style);
// The child's window rectangle in the parent's client coordinates; styles with 0x11 draw only a
// one-pixel line along its top.
void Draw3DBorderAroundWindow(HWND parent, HWND child, HDC dc, UINT style);
