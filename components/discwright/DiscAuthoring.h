// The component's authoring: movie files into the disc's MPEG, the DVD-Video folder, the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace discwright {

// DVD, VCD, SVCD and Mini-DVD.
bool IsAuthoredType(int32_t type);
// One movie file as the disc type's program stream (PAL, 25 frames per second); the length in
// seconds of what was written.
// The length of a movie file in seconds, -1 when it cannot be read.
double MovieSeconds(const std::string& path);
// The video bitrate that fits movies of that length into room bytes beside the type's audio: the
// type's own rate when they fit at it, -1 for a type not authored here.
int64_t FittedVideoBitrate(int32_t type, uint64_t room, double seconds);
int64_t DefaultVideoBitrate(int32_t type);
int64_t DefaultAudioBitrate(int32_t type);
// Whether a movie file goes on a disc of the type as 16:9 (it is wide and the type allows it).
bool MovieFileIsWide(const std::string& path, int32_t type);
// A video bitrate of 0 takes the type's own. wide: the disc's aspect (0 4:3, 1 16:9; a source of
// another aspect is letterboxed or pillarboxed into it), -1 the source's own. Each chapter start
// (seconds) opens a closed group of pictures on its own frame, where dvdauthor puts the chapter.
bool ConvertMovieFile(const std::string& in, const std::string& out, int32_t type, int64_t videoBitrate,
                      double* seconds, std::string* error, int wide = -1,
                      const std::vector<double>& chapters = {});
// A DVD-Video folder (VIDEO_TS) with one title per program stream, each with its chapters (the
// starts in seconds; a chapter at the title's start is always there), and with withMenu a main
// menu with a button per title (1 to 12 titles).
// Each title may be several program streams played one after the other.
// A menu stream already encoded (menuStream, its buttons not yet in it) takes the place of the
// component's own still menu; the buttons' subpicture comes from the highlight picture. A title
// with a chapter menu stream (chapterMenuStreams, empty for none) gets that menu in the title set,
// a button per chapter (the first kMenuButtons), and the main menu's button leads to it.
bool AuthorDvdFolder(const std::vector<std::vector<std::string>>& titles, bool wide,
                     const std::string& folder, std::string* error,
                     const std::vector<std::vector<double>>& chapters = {}, bool withMenu = false,
                     const std::string& menuStream = {},
                     const std::vector<std::string>& chapterMenuStreams = {});
// The chapters of a title with these starts (a chapter at the start is always there).
size_t MenuChapterCount(const std::vector<double>& starts);

// The main menu's frame and its buttons, one row per title.
constexpr int kMenuWidth = 720, kMenuHeight = 576;
constexpr size_t kMenuButtons = 12; // the rows a menu has room for
struct MenuBox {
    int left, top, right, bottom;
};
MenuBox MenuButtonBox(size_t title);
// The bar above a button that lights up when the button is chosen.
MenuBox MenuHighlightBox(size_t title);
// The folder of the menu's work files below the disc folder (made when missing).
std::string MenuWorkFolder(const std::string& folder);
// Blu-ray (12), HD 720 (6) and HD 1080 (7): the high-definition kinds; of them the program
// encodes movies for Blu-ray only (transport streams).
bool IsHdType(int32_t type);
// The disc structure of a Blu-ray disc below folder over the clips already in its
// BDMV/STREAM folder (00000.m2ts on), one title per clip with its chapters, the first played at
// once: an hdauthor description beside the folder, read by the library.
// The language of a disc's sound as ISO 639-2: the user's (the locale's), or the program's own,
// French, when the locale names none that is known.
std::string DiscAudioLanguage();
bool AuthorBluRayFolder(int32_t type, size_t clips, const std::vector<std::vector<double>>& chapters,
                        const std::string& folder, std::string* error);

// An ISO 9660 and UDF image of the folder (laid out for DVD players with dvdVideo).
bool MakeDiscImage(const std::string& folder, const std::string& image, std::string* error,
                   bool dvdVideo = true);

struct DiscWriter {
    std::string device; // "/dev/sr0"
    std::string label;  // the maker's and model's names
};

// The disc writers xorriso lists (its list kept in the work folder meanwhile).
std::vector<DiscWriter> ListDiscWriters(const std::string& work);
// Burns the image to the writer (growisofs); false with the reason when burning failed.
bool BurnDiscImage(const std::string& image, const std::string& device, std::string* error);
} // namespace discwright
