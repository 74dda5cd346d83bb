// Bitmap projects and photo objects at the level of the arrangement model: a bitmap project is a
// wave project without samples whose track carries the picture kind (0x2000); it owns the
// BMPObject of its picture (frames/PhotoCache.h), freed with the project. Here are its creation
// and duplication, the size, source and alpha queries of photo objects, the rotation of a photo
// object (the low two bits of its effect flags, quarter turns clockwise), the default photo
// length, and the JPEG writing of a photo object for the disc host.
#pragma once

#include "QuarterTurnAngles.h"
#include "frames/PhotoCache.h"
#include "frames/VideoFrame.h"

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// ---- Bitmap projects ----------------------------------------------------------------------------

// A new bitmap project of the picture with its BMPObject (options BMPCREATE_*: 0x1 never cache,
// 0x2 header only, 0x4 an embedded thumbnail will do). The sample rate is the reference
// project's (48000 without one), the length the default photo length. Null when the picture
// cannot be read; nothing is left behind.
ProjektInfo* CreateBMPProject(const char* picturePath, ProjektInfo* reference, DWORD options);
// A copy of a bitmap project sharing the frames of its cache (without the source pictures). The
// copy is also stored in *holder (may be null). Null for a project without BMPObject.
ProjektInfo* DuplicateBMPProject(ProjektInfo* project, ProjektInfo** holder);
// Removes every entry and frees the project's BMPObject (the project is freed with none).
void FreeBMPObject(ProjektInfo* project);
// The project's BMPObject, or null.
BMPObject* GetBMPObject(const ProjektInfo* project);

// True when the object's sample carries the photo (0x2000) or generated-picture (0x10000) kind and
// its source project holds a BMPObject.
bool IsBitmapObject(const PlayListEntry* object);
// The object's BMPObject, or null when it is no bitmap object.
BMPObject* GetPLEBMPObject(const PlayListEntry* object);

// Size of the full picture; (0, 0) for other objects or when it cannot be read. With allowRead
// an unknown size is read from the file (header first, else the full picture). Kind 5 gives the
// bounding size after the object's rotation. False when the size stays unknown.
bool GetPLEBitmapSize(SIZE* size, PlayListEntry* object, int32_t kind = 0, bool allowRead = true);
bool GetBMPProjectSourceSize(SIZE* size, ProjektInfo* project);
bool HasPLEBitmapAlpha(const PlayListEntry* object);
bool HasBMPProjectAlpha(const ProjektInfo* project);
// The full picture as a frame (a new reference), read anew from the file; null on failure.
IWOXVideoFrame* GetBMPProjectSourceFrame(ProjektInfo* project);
// Generated pictures only: source entries made for another output size or aspect are removed;
// true when none fitted and the picture was rendered anew for the output.
bool PrepareGeneratedBitmap(PlayListEntry* object, SIZE outputSize, double outputAspect);
// Draws the object's picture into the rectangle of the device context through the project's
// DrawDib handle (opened on first use). False when nothing was drawn.
bool DrawBMPProjectPreview(HDC dc, PlayListEntry* object, const RECT& destination);

// ---- Picture files of objects -------------------------------------------------------------------

// IsJpegPictureFile on the folder and name of the object's source project; false without them.
bool IsObjectJpegPictureFile(const PlayListEntry* object, int64_t sizeLimit, bool jpegOnly);
// BitmapToJPEG (frames/PhotoFrames.h) of the object's picture file; with position >= 0 the object
// is rendered alone at that arrangement position. False without a source project or name.
bool BitmapObjectToJPEG(PlayListEntry* object, const char* jpegPath, int64_t byteLimit, LONG targetWidth,
                        LONG targetHeight, int64_t position);

// ---- Rotation of photo objects ------------------------------------------------------------------

bool IsPhotoObject(const PlayListEntry* object);
bool IsRotatedPhotoObject(const PlayListEntry* object);
// Quarter turns 0 to 3 of a rotated photo object, else 0.
int GetPhotoRotation(const PlayListEntry* object);
double GetPhotoRotationAngle(const PlayListEntry* object);
// Sets the quarter turns; a change drops the corrected frames of the cache. False when unchanged
// (or no photo object).
bool SetPhotoRotation(PlayListEntry* object, int quarterTurns);
int QuarterTurnsToDegrees(int quarterTurns);
bool IsQuarterTurnOdd(int quarterTurns);
// (quarter turn odd) equals (width * 8 / 7 > height); false without object.
bool IsPortraitAfterRotation(LONG width, LONG height, const PlayListEntry* object);

// ---- Default photo length -----------------------------------------------------------------------

// The setting: seconds, a negative value counts video frames, 0 means 10 seconds.
void SetDefaultPhotoLengthSetting(int32_t value);
int32_t GetDefaultPhotoLengthSetting();
// The default photo length in samples of the project (null: the current arrangement; 48000 Hz
// without any).
int32_t GetDefaultPhotoDuration(const ProjektInfo* project);

// The disc host marks the copy of a bitmap project as carrying a disc project; the layer that
// owns the mark registers it (null: none).
void SetBMPProjectDiscMarker(void (*marker)(ProjektInfo* project));
