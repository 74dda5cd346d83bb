// The memory statistics table: type names, the table text and the free TLS slot count.
#include "RuViCore/CoreMemory.h"

#include "core/TextHelpers.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Builds the statistics text from a fixed list of rows, the per-type byte counters and the figures
// of the registered sources, and looks type names up in the same list. Callers first ask for the
// length with a null buffer, then pass a buffer of that size. FormatMemoryStatistics copies the
// sources, turns each row and the closing lines into text with a reserved size, adds up these
// sizes and copies the parts that fit. The counters are read one after another, so the figures
// need not belong to one moment.
constexpr int32_t kSeparator = INT32_MAX;
constexpr int32_t kVideoType = 18;
constexpr int32_t kVideoCacheType = 19;
// Upper limit of the TLS probe, which keeps it finite where slots are plentiful.
constexpr int32_t kMaxTlsProbe = 2000;

// The filler holds the tabs between the colon and the value; longer names get fewer, so that the
// values line up.
struct TStatRow {
    int32_t type; // kSeparator for a blank line
    const char* name;
    const char* filler;
};

// Print order of the table.
constexpr TStatRow kRows[] = {
    {0, "Base", "\t\t"},
    {5, "PE", "\t\t"},
    {6, "Pages", "\t\t"},
    {kSeparator, "", ""},
    {7, "PI", "\t\t"},
    {8, "SI", "\t\t"},
    {9, "FSI", "\t\t"},
    {kSeparator, "", ""},
    {11, "Blocks", "\t\t"},
    {12, "Temporary", "\t"},
    {3, "BE", "\t\t"},
    {1, "PLE", "\t\t"},
    {4, "BE Pool", "\t\t"},
    {2, "PLE Pool", "\t\t"},
    {14, "wHdr/inst", "\t"},
    {17, "Bitmap Cache", "\t"},
    {18, "Video", "\t\t"},
    {52, "Bitmap", "\t\t"},
    {kSeparator, "", ""},
    {19, "Video Cache", "\t"},
    {20, "SI Display Cache", "\t"},
    {21, "PLE Display Cache", "\t"},
    {kSeparator, "", ""},
    {13, "Buffer", "\t\t"},
    {10, "Pointer", "\t\t"},
    {kSeparator, "", ""},
    {25, "Title", "\t\t"},
    {30, "Memory GF", "\t\t"},
    {37, "Memory GF Zero", "\t\t"},
    {39, "Memory GF Zero_Dyn", "\t\t"},
    {40, "Memory GF Dyn", "\t\t"},
    {31, "Memory TT", "\t\t"},
    {32, "Audio Effect", "\t\t"},
    {35, "PPE", "\t\t"},
    {kSeparator, "", ""},
    {33, "Video Monitor", "\t"},
    {36, "malloc/free", "\t"},
    {41, "DIB", "\t\t"},
    {47, "Frame Cache", "\t"},
};

std::mutex g_sourcesLock;
TMemoryStatisticsSources g_sources{}; // set at start-up

// Returns a copy so that the source functions are called without the lock held. A table being
// formatted may thus still call functions that have just been replaced.
TMemoryStatisticsSources CurrentSources() {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    return g_sources;
}

std::string Grouped(int64_t value) {
    char text[32];
    FormatGroupedNumber64(value, text);
    return text;
}

// Type 18 gets two frame counts appended, as in value(first/second), and type 19 the frame-cache
// size, as in value(frames). Other types show the byte count alone.
std::string RowValue(const TStatRow& row, const TMemoryStatisticsSources& sources) {
    std::string value = Grouped(GetMemoryTypeBytes(row.type));
    char text[128];
    if (row.type == kVideoType) {
        int64_t first = 0, second = 0;
        if (sources.videoFrameCounts)
            sources.videoFrameCounts(&first, &second);
        std::snprintf(text, sizeof(text), "%s(%s/%s)", value.c_str(), Grouped(first).c_str(),
                      Grouped(second).c_str());
        return text;
    }
    if (row.type == kVideoCacheType) {
        const int32_t frames = sources.frameCacheSize ? sources.frameCacheSize() : 0;
        std::snprintf(text, sizeof(text), "%s(%d)", value.c_str(), frames);
        return text;
    }
    return value;
}

// One row's text and the room the length query reserves for it.
struct TRowText {
    std::string text;
    size_t bound;
};

// The bound exceeds the text by at least 2 bytes. "Base" with two tabs and a one-digit value is 4
// + 1 + 2 + 1 + 2 = 10 characters and reserves 4 + 2 + 1 + 5 = 12. The name counts towards the
// bound even when the flags leave it out.
TRowText FormatRow(const TStatRow& row, DWORD flags, const TMemoryStatisticsSources& sources) {
    if (row.type == kSeparator)
        return {"\r\n", 5};
    std::string value = (flags & MEMSTAT_VALUES) ? RowValue(row, sources) : std::string();
    std::string text;
    if (flags & MEMSTAT_NAMES) {
        text += row.name;
        text += ':';
        text += row.filler;
    }
    text += value;
    text += "\r\n";
    return {text, std::strlen(row.name) + std::strlen(row.filler) + value.size() + 5};
}

TRowText FormatClosing(DWORD flags, const TMemoryStatisticsSources& sources) {
    const int32_t tls = CountFreeTlsSlots();
    const int64_t gui = sources.guiMemoryTotal ? sources.guiMemoryTotal() : 0;
    const std::string guiText = Grouped(gui);
    // Covers all 56 types, including those without a row, so it can exceed the sum of the printed
    // values.
    const std::string sumText = Grouped(GetMemoryTypeBytesTotal() + gui);
    const bool names = (flags & MEMSTAT_NAMES) != 0;
    const bool values = (flags & MEMSTAT_VALUES) != 0;
    char tlsText[16];
    std::snprintf(tlsText, sizeof(tlsText), "%d", tls);
    char text[256];
    std::snprintf(text, sizeof(text), "%s%s\r\n%s%s%s\r\n%s%s%s\r\n", names ? "\r\nTLS:\t\t" : "\r\n",
                  values ? tlsText : "", names ? "WOXGUI:" : "", names ? "\t\t" : "",
                  values ? guiText.c_str() : "", names ? "Sum:" : "", names ? "\t\t" : "",
                  values ? sumText.c_str() : "");
    // With both flags the text needs 29 characters besides the numbers; 15 for labels, 6 for tabs
    // and 18 extra reserve 39, which leaves room for the terminator.
    const size_t labels = std::strlen("TLS:") + std::strlen("WOXGUI:") + std::strlen("Sum:") + 3 * 2;
    return {text, labels + std::strlen(tlsText) + guiText.size() + sumText.size() + 3 * 6};
}

} // namespace

void SetMemoryStatisticsSources(const TMemoryStatisticsSources& sources) {
    NoteServiceSeam("SetMemoryStatisticsSources", true);
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    // Replaces all three pointers at once: one left null counts as 0 from here on, even if it was
    // set before.
    g_sources = sources;
    NoteServiceTable("SetMemoryStatisticsSources", &g_sources);
}

extern "C" {

void GetMemoryTypeName(TMemoryType type, char* buffer, int32_t bufferSize) {
    // A smaller buffer is left untouched, without even a terminator.
    if (!buffer || bufferSize < 64)
        return;
    const char* name = "name n.a.";
    for (const TStatRow& row : kRows) {
        // The second test keeps a caller's INT32_MAX from matching a blank line and getting an
        // empty name. A type without a row, such as 15, keeps "name n.a.".
        if (row.type == type && row.type != kSeparator) {
            name = row.name;
            break;
        }
    }
    std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s", name);
}

// *length is input and output: the buffer size on entry, the full reserved size on return, even
// when the text was cut short. With a buffer but a length of 0 or less nothing is written.
bool FormatMemoryStatistics(char* buffer, int32_t* length, DWORD flags) {
    if (!length)
        return false;
    const TMemoryStatisticsSources sources = CurrentSources();
    std::vector<TRowText> rows;
    size_t needed = 0;
    for (const TStatRow& row : kRows) {
        rows.push_back(FormatRow(row, flags, sources));
        needed += rows.back().bound;
    }
    const TRowText closing = FormatClosing(flags, sources);
    needed += closing.bound;

    if (buffer && *length > 0) {
        // A part is written only while the room reserved for it and everything before it fits
        // the given length; values may have grown since the length query.
        const size_t size = static_cast<size_t>(*length);
        // pos counts characters written, reserved the larger bounds, so a row can be refused
        // although its text would fit. With size 20 and one-digit values, "Base" takes 10 and
        // reserves 12; "PE" would end at 18 but raises the reserve to 22, so output stops after
        // "Base".
        size_t pos = 0;
        size_t reserved = 0;
        bool complete = true;
        for (const TRowText& row : rows) {
            reserved += row.bound;
            if (reserved > size || pos + row.text.size() >= size) {
                complete = false;
                break;
            }
            std::memcpy(buffer + pos, row.text.data(), row.text.size());
            pos += row.text.size();
        }
        reserved += closing.bound;
        // The closing lines are left out once a row was dropped, so a sum never stands under a
        // shortened table.
        if (complete && reserved <= size && pos + closing.text.size() < size) {
            std::memcpy(buffer + pos, closing.text.data(), closing.text.size());
            pos += closing.text.size();
        }
        // pos is below size here, because each part was accepted only if it ended before the last
        // byte.
        buffer[pos] = '\0';
    }
    *length = static_cast<int32_t>(needed);
    return true;
}

// Windows offers no count of free slots, so they are taken until TlsAlloc fails and then given
// back. They must be held until the end, since a slot freed at once could be handed out again and
// counted twice.
int32_t CountFreeTlsSlots() {
    std::vector<DWORD> slots;
    slots.reserve(kMaxTlsProbe);
    bool failed = false;
    for (int32_t i = 0; i < kMaxTlsProbe; ++i) {
        DWORD slot = TlsAlloc();
        if (slot == TLS_OUT_OF_INDEXES) {
            failed = true;
            break;
        }
        slots.push_back(slot);
    }
    for (DWORD slot : slots)
        TlsFree(slot);
    // 0 also results when the very first TlsAlloc fails, so it means either no slot or at least
    // 2000.
    return failed ? static_cast<int32_t>(slots.size()) : 0;
}

} // extern "C"
