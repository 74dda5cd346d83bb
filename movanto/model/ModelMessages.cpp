// Multimedia-file error texts, the processor clock, the explorer help images and GUID texts.
#include "model/ModelMessages.h"

#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "model/ViewServices.h"

#include <x86intrin.h>

#include <cstdio>

namespace {

// Highest logger severity: always written while logging is on.
constexpr int32_t kErrorSeverity = 5;

struct MioErrorEntry {
    UINT code;
    const char* text;
};

constexpr MioErrorEntry kMioErrors[] = {
    {MMIOERR_FILENOTFOUND, "MIOERROR: FILENOTFOUND"},   {MMIOERR_OUTOFMEMORY, "MIOERROR: OUTOFMEMORY"},
    {MMIOERR_CANNOTOPEN, "MIOERROR: CANNOTOPEN"},       {MMIOERR_CANNOTCLOSE, "MIOERROR: CANNOTCLOSE"},
    {MMIOERR_CANNOTREAD, "MIOERROR: CANNOTREAD"},       {MMIOERR_CANNOTWRITE, "MIOERROR: CANNOTWRITE"},
    {MMIOERR_CANNOTSEEK, "MIOERROR: CANNOTSEEK"},       {MMIOERR_CANNOTEXPAND, "MIOERROR: CANNOTEXPAND"},
    {MMIOERR_CHUNKNOTFOUND, "MIOERROR: CHUNKNOTFOUND"}, {MMIOERR_UNBUFFERED, "MIOERROR: UNBUFFERED"},
};

struct HelpImageEntry {
    int type;
    const char* image;
    UINT textId;
};

// Searched from the front by type. The image names are handed on exactly as spelled here,
// including their differing capitals.
constexpr HelpImageEntry kHelpImages[] = {
    {HELP_IMAGE_MYRECORD, "help_myrecord", 2079}, {HELP_IMAGE_MYAV, "help_myav", 2048},
    {HELP_IMAGE_LUREK, "help_lurek", 3429},       {HELP_IMAGE_AUDIO, "help_audio", 3511},
    {HELP_IMAGE_FOTO, "help_foto", 3510},         {HELP_IMAGE_STYLES, "help_styles", 3942},
    {HELP_IMAGE_MYTV, "help_mytv", 34518},        {HELP_IMAGE_MOVIESPORTAL, "Help_MoviesPortal", 6381},
    {HELP_IMAGE_TIR, "Help_TIR", 2057},
};

// The help-image display of this program takes its arguments and lets them go.
void DisplayHelpImage(const CString& image, const CString& text, POINT offset) {
    (void)image, (void)text, (void)offset;
}

struct ClockReading {
    DWORD ticks;
    LARGE_INTEGER counter;
    uint64_t stamp;
};

// Both readings take the clocks in the same order, so the small delays between the calls largely
// cancel out in the differences.
ClockReading ReadClocks() {
    ClockReading r;
    r.ticks = GetTickCount();
    QueryPerformanceCounter(&r.counter);
    r.stamp = __rdtsc();
    return r;
}

} // namespace

// The text is a constant that must not be freed. Codes outside the table get the UNKNOWN text, so
// the result is never null.
const char* GetMioErrorText(UINT code) {
    for (const MioErrorEntry& e : kMioErrors)
        if (e.code == code)
            return e.text;
    return "MIOERROR: UNKNOWN";
}

// The system version decides where the text goes: to the log when IsWindowsNT6 holds, otherwise to
// a message for the user. The result is 0 in both cases.
int ReportMioError(UINT code) {
    const char* text = GetMioErrorText(code);
    if (IsWindowsNT6())
        GlobalLogPrintf(kErrorSeverity, "%s\n", text);
    else
        RequesterMessage(text);
    return 0;
}

// Counts time stamps across a sleep and divides by the elapsed time, which gives kHz. With
// 300000000 stamps in 100 ms the result is 300000000 / 100000 * 1000 = 3000000, a clock of 3 GHz.
// The call blocks for at least the requested time.
DWORD MeasureProcessorClock(DWORD milliseconds) {
    if (milliseconds < 1)
        milliseconds = 1;
    // Sleep usually wakes on a timer tick, so the first reading is taken near the start of a tick
    // and not somewhere within it.
    Sleep(1);
    const ClockReading a = ReadClocks();
    Sleep(milliseconds);
    const ClockReading b = ReadClocks();

    const double stamps = static_cast<double>(b.stamp - a.stamp);
    double byTicks = 0.0;
    // The unsigned difference stays right when the tick count wraps. It can be 0 for a short
    // sleep, as the count advances in steps of several milliseconds; byTicks then stays 0.
    const DWORD elapsedTicks = b.ticks - a.ticks;
    if (elapsedTicks > 0)
        byTicks = stamps / (static_cast<double>(elapsedTicks) * 1000.0) * 1000.0;
    double byCounter = 0.0;
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
        const double micros = static_cast<double>(b.counter.QuadPart - a.counter.QuadPart) * 1e6 /
                              static_cast<double>(frequency.QuadPart);
        if (micros > 0.0)
            byCounter = stamps / micros * 1000.0;
    }
    // Taking the larger value also picks the usable one when the other clock gave 0. If both
    // failed, the result is 0.
    const double best = byTicks > byCounter ? byTicks : byCounter;
    // Limited first, because converting a double beyond the DWORD range is undefined.
    return best > 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(best);
}

// Either output may be null if it is not wanted. For an unknown type both are left untouched.
bool GetHelpImageInfo(int type, const char** imageName, UINT* textId) {
    for (const HelpImageEntry& e : kHelpImages) {
        if (e.type != type)
            continue;
        if (imageName)
            *imageName = e.image;
        if (textId)
            *textId = e.textId;
        return true;
    }
    return false;
}

// Gives 0 for an unknown type before any text is loaded, otherwise 1.
int ShowHelpImage(int type) {
    const char* image = nullptr;
    UINT textId = 0;
    if (!GetHelpImageInfo(type, &image, &textId))
        return 0;
    // The offset is read once per process.
    static const POINT offset = ReadLayoutPoint("HELP_IMAGE", "TextOffset", POINT{20, 173});
    CString text;
    text = LoadResString(textId);
    DisplayHelpImage(CString(image), text, offset);
    return 1;
}

// The buffer must hold 37 bytes, the limit given to snprintf. A null buffer is ignored.
void FormatGuid(char* out, const GUID& guid) {
    if (!out)
        return;
    std::snprintf(out, 37, "%08X-%04x-%04X-%02X%02X%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}
