// Whether a font face named by a skin can be used: faces of the outside UI font library only
// while that library is there and switched on.
#pragma once

// True unless the face belongs to the UI font library and that library cannot be used.
bool IsFontFaceUsable(const char* face);

// The UI font library announces its faces and whether it can be used when it loads; without it no
// face is one of its faces.
void SetUIFontLibraryFaces(const char* const* faces, int count, bool usable);
