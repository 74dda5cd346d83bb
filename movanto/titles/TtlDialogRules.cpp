// The title editor's rules that need no window.
#include "titles/TtlDialogRules.h"

#include <algorithm>

namespace ttl {

namespace {

// Turns title editor values into decisions by plain computation: the functions work from their
// arguments and the constant table below, so they share no changing state and need no order of
// calls. The movement functions look that table up by byte, by control or by choice. The last way
// indexes it directly, so a row's position must equal its choice number. The remaining functions
// derive display text, lengths, the background and the dialog's place.
constexpr MovementRow kRows[kMovementRowCount] = {
    {kMoveNone, 802, 0, 0},           {kMoveRollUp, 804, 1, 832},       {kMoveRollDown, 806, 2, 835},
    {kMoveTickerLeft, 807, 3, 833},   {kMoveTickerRight, 808, 4, 834},
};

constexpr size_t kDisplayNameMax = 30;

bool IsControl(unsigned char c) {
    return c < 32 || c == 127 || c == 255;
}

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

} // namespace

const MovementRow* MovementRows() {
    return kRows;
}

int MovementChoice(uint32_t byte) {
    for (const MovementRow& r : kRows)
        if (r.byte == byte)
            return r.choice;
    return 0;
}

uint32_t MovementByte(int choice) {
    return choice >= 0 && choice < kMovementRowCount ? kRows[choice].byte : kMoveNone;
}

const MovementRow* MovementRowOfControl(int control) {
    for (const MovementRow& r : kRows)
        if (r.control == control)
            return &r;
    return nullptr;
}

bool MovementKindChanges(uint32_t from, uint32_t to) {
    return (from & kMoveKindBits) != (to & kMoveKindBits);
}

std::string DisplayName(const std::string& text) {
    size_t at = 0;
    while (at <= text.size()) {
        // A "\r\n" pair leaves an empty piece between its two characters. It is skipped like a
        // blank line, so both styles of line end work.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        for (char& c : line)
            if (IsControl(static_cast<unsigned char>(c)))
                c = ' ';
        line = Trim(line);
        if (!line.empty()) {
            if (line.size() > kDisplayNameMax)
                line = Trim(line.substr(0, kDisplayNameMax));
            return line;
        }
        at = end + 1;
    }
    return {};
}

int32_t LengthSeconds(int64_t length, int32_t sampleRate) {
    if (length <= 0 || sampleRate <= 0)
        return 0;
    // Taking 1 off first rounds up without a sum that could overflow: at 44100 Hz, 44100 samples
    // give 1 second and 44101 give 2.
    return static_cast<int32_t>((length - 1) / sampleRate + 1);
}

int BackgroundAfterColour(COLORREF colour, int background) {
    const int brightness = (GetRValue(colour) + GetGValue(colour) + GetBValue(colour)) / 3;
    if (brightness <= 20 && background == 0)
        return 1;
    if (brightness > 234 && background == 1)
        return 0;
    return background;
}

RECT PlaceBesideMonitor(int w, int h, int frame, int caption, const RECT& monitor, const RECT& main,
                        int screenWidth, int workBottom) {
    RECT r{};
    r.right = main.right + frame - 5;
    r.left = r.right - w;
    if (r.right > screenWidth) {
        r.right = screenWidth + frame + 5;
        r.left = r.right - w;
    }
    r.top = monitor.top;
    r.bottom = r.top + h;
    // With a top of 700, a height of 400 and workBottom 1000, the bottom is 1100, so the top moves
    // up to 600.
    if (r.bottom > workBottom)
        r.top -= r.bottom - workBottom;
    r.top -= frame + caption;
    r.bottom = r.top + h;
    return r;
}

PresetLengthDecision DecidePresetLength(int32_t minSeconds, int64_t baseLength, int32_t sampleRate, bool extended) {
    // The product is formed in 64 bits. At 44100 Hz a minimum of 5 seconds needs 220500 samples,
    // so a base of 88200 asks for 132300 more.
    if (minSeconds >= 0 && baseLength < int64_t{minSeconds} * sampleRate)
        return {PresetLength::Ask, int64_t{minSeconds} * sampleRate - baseLength};
    if (extended)
        return {PresetLength::Restore, baseLength};
    return {PresetLength::Keep, 0};
}

} // namespace ttl
