// The mixer's font table, whose zoomed slots are made again for every zoom, and three window
// helpers other windows use: a dialog child's rectangle in its parent's client coordinates, the
// list-view row under the current message's position and the release of an image list.
#pragma once

#include <windows.h>

#include <cstdint>

class CImageList;

// Clears the table and sets the mixer's slot heights (0, 1: -10; 2: 10 bold; 3: 13; 12: -18 and
// 13: 18 "IMPACT"; 14: -14 "ARIAL" bold); the font zoom becomes -1.
void NSMInitFontTable();
// Makes the fonts of every slot for the zoom (zoomed slots each time, fixed ones once); returns the
// zoom in thousandths, also kept as the font zoom.
int32_t NSMBuildFonts(double zoom);
// Deletes every font of the table.
void NSMDeleteFonts();
// The font of a slot, or null.
HFONT NSMFont(int slot);

// The child's window rectangle relative to the top-left corner of the parent's client area.
int NSMGetChildRect(HWND parent, int controlId, RECT* rect);
// The list-view item under the position of the current message among the visible items, -1
// when none; the position in the list's client coordinates goes to point when given.
int NSMListHitTest(HWND dialog, int listId, POINT* point);
// Deletes the image list's images and the object and clears the pointer; exceptions are swallowed.
void NSMDeleteImageList(void* owner, CImageList** list);

// The same helpers under the names other windows know them by.
int ListViewRowAtMessagePos(HWND dialog, int listId, POINT* point);
void ReleaseImageList(CImageList** list);
