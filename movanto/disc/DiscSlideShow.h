// Photo discs for the burner program: slide shows (pictures of the first track, sounds of the
// fifth) written as ".m3x" files beside their movies and burnt with their pictures, JPEG discs of
// the shown movies' pictures, and the records the slide-show operations fill for them.
#pragma once

#include <cstddef>
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;
class CBurnFileList;

// The records begin with their size, which the caller sets; a smaller size is refused.
struct TSlideShowInfo {
    uint32_t cbSize;
    char folder[259];  // the movie's folder
    char name[257];    // its file name without extension and invalid characters
    uint32_t pictures; // picture objects of the first track
    uint32_t sounds;   // audio objects of the fifth track
};
static_assert(offsetof(TSlideShowInfo, name) == 263);
static_assert(offsetof(TSlideShowInfo, pictures) == 520);
static_assert(sizeof(TSlideShowInfo) == 528);

struct TSlideInfo {
    uint32_t cbSize;
    char picture[260];       // the file shown: the object's own JPEG, or a rendering of it
    char companion[260];     // the picture with the extension ".jpx", when that file exists
    char companionCopy[260]; // the companion's copy kept while the disc is burnt
    uint32_t displayMs;
    uint32_t transitionMs;
    uint32_t transitionKind;
};
static_assert(offsetof(TSlideInfo, companion) == 264);
static_assert(offsetof(TSlideInfo, companionCopy) == 524);
static_assert(offsetof(TSlideInfo, displayMs) == 784);
static_assert(sizeof(TSlideInfo) == 796);

struct TSlideAudioInfo {
    uint32_t cbSize;
    char file[260];
};
static_assert(sizeof(TSlideAudioInfo) == 264);

// The track index of the slides and the one of the sounds.
constexpr int SLIDE_TRACK = 0;
constexpr int SLIDE_AUDIO_TRACK = 4;

// The paths the record operations added (renderings and companion copies); null: none kept.
// The slide-show burn sets its list while it reads the records.
void SetSlideShowFileList(CBurnFileList* list);

// False for a null or closed arrangement, a null record or one whose size is too small.
bool GetSlideShowInfo(ProjektInfo* arrangement, TSlideShowInfo* record);
// The index-th picture object of the first track (counting pictures only); false past the last.
bool GetSlideInfo(ProjektInfo* arrangement, int index, TSlideInfo* record);
// The index-th audio object of the fifth track (counting audio objects only): its wave file,
// which must exist.
bool GetSlideAudioInfo(ProjektInfo* arrangement, int index, TSlideAudioInfo* record);
// The picture file for the object: its own when it is a JPEG file, else a new numbered ".jpg" in
// the movie's temporary folder with the picture fitted into 640 x 480. out holds 260 characters.
bool ExportPictureObject(PlayListEntry* object, ProjektInfo* arrangement, char* out);
// The transition kind the disc's slide show knows for a transition kind of the model.
uint32_t SlideTransitionKind(int32_t kind, int32_t subNumber);

// A path as the slide-show file names it: without its drive.
const char* PathWithoutDrive(const char* path, char* out, size_t size);

// Burns the slide shows as an interactive photo disc: nonzero when they were handed to the
// burner; 0 for no list, or when the preparation failed and the person did not go on.
int BurnSlideShows(ProjektInfo* const* arrangements, int32_t count);
// The pictures of the first track as numbered JPEG files in the folder (made when missing): 1
// when at least one was written.
int ExportJpegsFromVIP(ProjektInfo* arrangement, const char* folder);
// A disc of every shown movie's pictures: 1 when some movie gave pictures and the burner was called.
int BurnJpegDisc();
