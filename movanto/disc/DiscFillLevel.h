// How full the disc is: the used space the component's disc would take beside the medium's
// capacity, shown as a caption on the disc screen and refreshed whenever the disc project's
// content changes (edits of a movie, imports, movies opened or closed, a disc type picked).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The used space by the current disc type: 11 (no disc size) sets 0 and gives false; the photo,
// media and duration types 4 to 7 the sum over the shown movies; the others the component's disc
// metrics. False for a null output, while the estimate is suspended or when it failed (out 0 then).
bool EstimateUsedDiscSpace(uint64_t* out);
// The sum over the shown movies for the host's disc types 4 to 8: 4 a photo disc, 200000 bytes
// for each picture of the first track (a movie without tracks cannot be counted); 5 a media disc,
// the sizes of the first track's picture files with their ".jpx" companions and of the other
// tracks' sound files; 7 whole seconds at 1500000 bytes; 6 and 8 at 600000 (a movie without a
// sample rate cannot be counted). E_FAIL and 0 for another type or a movie that cannot be counted.
HRESULT SumUsedSizeByKind(int32_t type, uint64_t* out);
// The estimate is suspended while a disc project is made or loaded (nested calls count).
void SetDiscEstimateSuspended(bool suspended);
bool IsDiscEstimateSuspended();

// The caption's text: "Disque : <used> Mo sur <capacity> Mo (<percent> %)", the percentage rounded
// down and above 100 when the content does not fit; without a capacity "Disque : <used> Mo".
std::string FormatDiscFillLevel(uint64_t used, uint64_t capacity);
// Estimates again and shows the result (nothing while suspended, without the component or off
// the GUI thread).
void UpdateDiscFillLevel();
// What the caption shows now (empty before the first estimate).
std::string GetDiscFillLevelText();
// The edit tab's caption window, made on the tab the first time it is asked for.
struct HWND__;
HWND__* GetDiscFillLevelWindow();
// Keeps the caption at the tab's top right when the tab changes its size, the meter beside it.
void PlaceDiscFillLevelWindow();
// The level in per mille of the capacity (0 without one), as the meter takes it.
int32_t DiscFillPerMille(uint64_t used, uint64_t capacity);
// The bar left of the caption shows the level (per mille, 1000 and above full): the meter's
// window, made on the tab the first time, or null without the tab.
HWND__* ShowDiscFillLevelMeter(int32_t perMille);

// Gives the document commands and the model's file operations the disc host's refresh; off: gone.
void ConnectDiscFillLevel(bool connect);
