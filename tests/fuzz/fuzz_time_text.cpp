// Time texts of any content in every display format: reading one answers a position, never a
// fault, and the position formats again.
#include "dialogs/TimeFormatting.h"
#include "model/records/ProjektInfo.h"

#include <cstdint>
#include <string>

// Byte 0 sets up the project, byte 1 picks one of the formats 0 to 21, and the rest is the text,
// which is parsed to a position and formatted back as that position and its negative.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static ProjektInfo project{};
    // The lower bit wins: byte 0 of 3 gives 48000, 2 gives a rate of 0 and 0 gives 44100, so zero
    // rates are exercised too.
    project.pi_Periods = (data[0] & 1) ? 48000 : (data[0] & 2 ? 0 : 44100);
    project.pi_FrameRate = (data[0] & 4) ? 30000.0 / 1001.0 : (data[0] & 8 ? 0.0 : 25.0);
    project.pi_BPM = (data[0] & 16) ? 0.5 : 97.0;
    project.pi_BarMeasures[0] = (data[0] & 32) ? 7 : 0;
    project.pi_BarMeasures[1] = (data[0] & 64) ? 8 : -4;
    project.pi_TicksPerQuarter = (data[0] & 128) ? 960 : 0;
    const int32_t format = data[1] % 22;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    for (int32_t flags : {0, 1, 2, 4, 8, 16}) {
        const int64_t position = ParsePositionAs(format, &project, text.c_str(), flags, 0);
        CString out;
        FormatPositionAs(format, &project, position, out, flags, TRUE, 0);
        FormatPositionAs(format, &project, -position, out, flags, FALSE, 22050);
        ParseRecordingTimecode(project.pi_Periods, text.c_str(), flags);
    }
    return 0;
}
