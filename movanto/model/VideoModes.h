// The table of video modes: the television and HD standards an arrangement's format is chosen
// from (those with a string id are offered by the arrangement properties), and further frame
// sizes that count as known formats. Filled once among the program's static initialisers.
#pragma once

#include <cstdint>

#define VIDEO_MODE_HD 0x1u
#define VIDEO_MODE_COUNT 16

struct TVideoMode {
    int32_t stringId; // 0: not offered
    const char* name; // shown when the string id has no text; empty for rows not offered
    int32_t width;
    int32_t height;
    double aspect;    // display aspect ratio
    double frameRate;
    int32_t hd;       // VIDEO_MODE_HD for the HD standards
};

// Writes the rows of the table (done at program start; again restores them).
void InitVideoModeTable();
int32_t GetVideoModeCount();
const TVideoMode* GetVideoMode(int32_t index); // null outside the table
// The text a row is offered under: its string, else its built-in name.
const char* VideoModeText(const TVideoMode& mode);

// True when a row matches every criterion given (null: not asked): equal width and height, the
// aspect and the frame rate within 0.01, and with a mask an HD flag sharing a bit with it.
bool IsKnownVideoFormat(const int32_t size[2], const double* aspect, const double* frameRate,
                        uint32_t flagMask);
// The largest video size of the table, 1920 x 1080; true.
bool GetMaxVideoSize(int32_t size[2]);
