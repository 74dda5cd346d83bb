// Bitmap drawing modes (bit sets) and paint flags, as the symbolic-name table names them. Shared
// by the bitmap class and the paint records so both see one definition.
#pragma once

#ifndef WOXDIB_IMG_NOSTRETCH
#define WOXDIB_IMG_NOSTRETCH 0x0
#define WOXDIB_IMG_STRETCH 0x1
#define WOXDIB_IMG_TILEX 0x2
#define WOXDIB_IMG_TILEY 0x4
#define WOXDIB_IMG_SPARE 0x8
#define WOXDIB_IMG_FLAG_NONE 0x0
#define WOXDIB_IMG_FLAG_TRANSPARENT 0x1
#endif
