// Spreading a movie too large for one disc over several: the arrangement is cut into consecutive
// pieces, each becomes an arrangement of its own and is saved as a disc project file of its own
// ("<name>_disc1.MFI", "<name>_disc2.MFI", ...) in the disc project's folder. The cut itself is
// also the document's "Segmenter film": everything from the play cursor on into a new movie.
// Sizes are whole MiB. GUI thread.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

struct DiscProjectInfo;

#define DISC_KIND_DVD 27
#define DISC_DEFAULT_DVD_MIB 4400
#define DISC_DEFAULT_OTHER_MIB 650
#define DISC_PIECE_RESERVE_MIB 70

// What spanning asks of its neighbours; empty entries take the program's own (the disc size
// estimate, not the disc screen, reloading the disc project file).
struct DiscSpanningServices {
    int64_t (*estimateMovieSize)(ProjektInfo* arrangement); // bytes
    int (*mainScreenMode)();                                // 2: the disc screen is shown
    void (*reloadDiscProject)(const char* path);
};
void SetDiscSpanningServices(const DiscSpanningServices* services); // null: the defaults

// Cuts from .. to of the source into a new arrangement named after the source's media file with
// its copy number ("<name>_01.OVQ"); markers of the source in the span are deleted when
// deleteMarkers is set. Null for a null source, a failed creation or no free copy number left.
ProjektInfo* CutRangeToNewArrangement(ProjektInfo* source, int32_t from, int32_t to, uint32_t creationFlags,
                                      int deleteMarkers);
// Cuts off what does not fit a disc of the kind (capacity 0: the kind's default) into a new
// arrangement, left out of the disc project; null when everything fits, the estimate is not
// positive or the capacity leaves no room beside the reserve.
ProjektInfo* SplitOffNextDisc(ProjektInfo* arrangement, int32_t kind, int32_t capacityMiB);
// The current arrangement over as many discs as it takes, each piece saved; 1 when it was split.
int SpanArrangementOverDiscs(DiscProjectInfo* disc, const char* baseName, int noScreen, int32_t kind,
                             int32_t capacityMiB);
// Saves the disc project, spans its movie and loads the disc project file again; 0 when it
// could not be saved first.
int SpanDiscProject(int noScreen, int32_t kind, int32_t capacityMiB);
// The main window's disc-space notice (wParam the disc kind, lParam the capacity in MiB): spans
// without the disc screen and answers 0.
LRESULT OnDiscSpaceNotice(WPARAM kind, LPARAM capacityMiB);

// "Segmenter film" and the two CD spanning commands of the document.
void ConnectDiscToSpanning(bool on);
