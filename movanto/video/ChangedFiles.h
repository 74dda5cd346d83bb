// Media files that changed on disk while the program had them open: each picture project keeps
// the last-write time its file had when it was read, and a check of the open arrangements reloads
// the pictures whose files were written since. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Stores the current last-write time of the media project's picture file as the one it was read
// at. Nothing for a project without picture file or when the file's time cannot be read.
void NoteMediaFileTime(ProjektInfo* media);

// For every object of every open arrangement whose picture file carries a newer last-write time
// than the one stored with its media, stores the new time and reads the picture again: the cached
// frames go, the size and alpha come from the new file. A missing or unreadable file is left as
// it is (its picture stays and it is tried again next time). A medium seen for the first time
// only has its time stored. Returns how many media were reloaded.
int32_t ReloadChangedObjectFiles();
