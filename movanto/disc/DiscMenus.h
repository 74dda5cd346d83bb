// Disc menus as arrangements of the program: the component creates them, sets their length and
// loop, hands over the rendered menu picture with its mask, reads their description back and has
// them encoded in the disc's format. Results as the component expects (0 success, 1 refused).
#pragma once

#include "discwright.h"

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// Marks of a menu arrangement's tracks.
#define MENU_TRACK_CONTENT 2u
#define MENU_TRACK_LAYER 4u
#define MENU_TRACK_OVERLAY 8u

uint32_t GetMenuTrackMarks(const SampleInfo* track);
void SetMenuTrackMarks(SampleInfo* track, uint32_t marks);
// The number of the last track that holds an object, -1 when none does (or no arrangement).
int32_t GetLastUsedTrackNumber(ProjektInfo* arrangement);
// Empties every track sharing a bit with marks and clears those bits: the tracks emptied, -1 when
// the arrangement is not open.
int32_t ClearMarkedTracks(ProjektInfo* arrangement, uint32_t marks);
// 16:9 when the aspect lies nearer to it than to 4:3 (a tie is 4:3).
double NearestMenuAspect(double aspect);
// The caller code the export runs under: 11 while a menu is encoded, else 0.
int32_t GetMenuEncodingCallerCode();
// The main video track of a movie, from which menu excerpts are taken: track 0 when more than a
// third of its objects are pictures there, else the track with most picture length when it
// exceeds the most video length by a quarter, else the track with most video length.
SampleInfo* FindMainVideoTrack(ProjektInfo* movie);
// The track a menu visual or sound goes to: from the last used one on, the first without an object
// ending after the position; -1 when only the last track would be left.
int32_t FindFreeMenuTrack(ProjektInfo* arrangement, int32_t position);
// Which movie fills each of a template's open placeholders, in the order they are met, and where in
// its span: the placeholders are shared out evenly (the first movies take one more each when they
// do not share out), and the placeholders of one movie take their excerpts at even steps through
// it. Done() is told when a placeholder was filled.
class CPlaceholderDistribution {
public:
    CPlaceholderDistribution(int32_t placeholders, int32_t movies);
    // Before each placeholder: the movie's index (0 on) and the fraction of its span.
    int32_t NextMovie(double* fraction);
    void Done() { ++m_given; }

private:
    int32_t m_movies, m_per, m_extra;
    int32_t m_movie = 0, m_given = 0;
};
// An excerpt of length at the fraction of the span [start, end): its start and end, moved back
// into the span where it runs over (never before 0).
void PlaceExcerpt(int64_t start, int64_t end, double fraction, int64_t length, int64_t* from, int64_t* to);
// The BMP file of a packed bitmap (info header, colour table or bit-field masks, pixels), the
// table or masks kept before the pixels: true when written whole. A header size of 0 counts as 40.
bool WritePackedBitmapFile(const char* path, const void* packed);

// The callbacks.
// 50: the template's arrangement as a menu, its open placeholders filled with excerpts of the
// movie (or of every movie of the disc); with flags bit 0 only loaded. Null when it cannot be
// loaded or is empty.
void* CBLoadMenuTemplate(const char* path, void* movie, int32_t flags);
void* CBNewMenuArrangement();                                                          // 49
int32_t CBCloseMenuArrangement(void* arrangement);                                     // 51
int32_t CBMenuLoop(void* arrangement, TDiscMenuInfo* info);                            // 52
int32_t CBClearMenuContentTracks(void* arrangement);                                   // 53
int32_t CBMenuCommon(void* arrangement, const TMenuCommon* common);                    // 54
// 57: the overlay tracks (menu picture and mask) of one menu onto the last tracks of another.
int32_t CBCopyMenuOverlayTracks(void* source, void* destination);                       // 57
int32_t CBClearMenuLayerTracks(void* arrangement);                                     // 58
int32_t CBMenuUnsupported(void*, void*, void*);                                        // 59
int32_t CBClearMenuOverlayTracks(void* arrangement);                                   // 60
int32_t CBInsertMenuVisual(void* arrangement, const TMenuVisual* visual, const TInsertInfo* insert); // 55
int32_t CBAddMenuAudio(void* arrangement, const char* file, const TInsertInfo* insert);              // 56
int32_t CBRenderMenuBitmaps(void* arrangement, const void* picture, const void* alpha); // 61
int32_t CBEncodeMenu(void* arrangement, const char* file, const TEncodeOptions* options,
                     TContentFormat* format);                                           // 62
int32_t CBMenuEditInfo(void* arrangement, TMenuEditInfo* info);                        // 63

// The component's options copied into a local record (the host's own size): E_FAIL for a null
// record or one shorter than the host's, logged.
int32_t SetEncodeOptions(TEncodeOptions* local, const TEncodeOptions* given);
// Sets the exporter to a menu of the content format: the automatic aspect ratio off, the frame of
// the format's size class (or its own frame, rate and aspect for the extended layout) in the
// exporter's video norm, the aspect ratio 16:9 or 4:3 whichever lies nearer (a tie is 4:3), then
// the menu preset. Throws CInfoException (E_FAIL without an exporter, format or known size class,
// or when the exporter refuses a step).
void ConfigureExportForDvdMenu(IUnknown* exporter, const TContentFormat* format, double aspect);
// The menu encoding run: the exporter's settings stored, the exporter set to the menu, the export
// run and the content format read back; the settings are put back in every case. 0 or a negative
// code. When the setting "DebugMenuVipPath" of "DiscMaker" names a file, the menu arrangement is
// first saved there (carrying a disc project) for inspection.
HRESULT EncodeDvdMenu(const struct ExportJobParams& job, TContentFormat* format, double aspect);
