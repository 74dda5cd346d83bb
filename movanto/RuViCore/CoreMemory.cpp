// Typed allocation with per-type byte counters and the failure report.
#include "RuViCore/CoreMemory.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <malloc.h>
#include <string>

namespace {

// Hands out memory blocks and keeps byte totals by type, together with a block count and the last
// error code. CoreAlloc and CoreFree update the totals and send failures through ReportFailure,
// which writes the log report with the memory table and a stack trace. CountedMalloc and
// CountedFree form a separate pair with a total of their own, so a block must be released by the
// partner of the function that made it. The counters are atomic and no lock is taken around them.
constexpr int32_t kLogSeverity = 5;

std::atomic<int64_t> g_typeBytes[MEMORY_TYPE_COUNT];
std::atomic<int32_t> g_blockCount{0};
std::atomic<int32_t> g_lastError{0};
std::atomic<int64_t> g_countedBytes{0};

bool IsValidType(TMemoryType type) {
    return type >= 0 && type < MEMORY_TYPE_COUNT;
}

// Callers of these types receive cleared memory; taking a number off the list would hand them
// unset bytes.
bool IsZeroFilledType(TMemoryType type) {
    switch (type) {
    case 0:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 16:
    case 33:
    case 37:
    case 39:
        return true;
    default:
        return false;
    }
}

// Null for a code without a text, in which case LogAllocationFailure leaves the line out.
const char* ErrorCodeLine(int32_t code) {
    switch (code) {
    case ALLOCATION_ERROR_BAD_MEMTYPE:
        return "Error: ALLOCATION_ERROR_BAD_MEMTYPE";
    case ALLOCATION_ERROR_NULL_POINTER:
        return "Error: ALLOCATION_ERROR_NULL_POINTER";
    case ALLOCATION_ERROR_ZERO_SIZE:
        return "Error: ALLOCATION_ERROR_ZERO_SIZE";
    case ALLOCATION_ERROR_NEGATIVE_SIZE:
        return "Error: ALLOCATION_ERROR_NEGATIVE_SIZE";
    default:
        return nullptr;
    }
}

// The stack of the calling thread, one frame a line, straight into the log.
void LogStackTrace() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    if (count <= 0)
        return;
    std::string text = "\r\n";
    // The result may be null when memory is short; the loop then prints bare addresses. It is a
    // single block holding the strings too, so one free releases everything.
    char** symbols = backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i) {
        if (symbols && symbols[i]) {
            text += symbols[i];
        } else {
            char address[32];
            std::snprintf(address, sizeof(address), "%p", frames[i]);
            text += address;
        }
        text += "\r\n";
    }
    std::free(symbols);
    GlobalLogPrintfEx(kLogSeverity, LOGGER_FLAG_NO_TIMESTAMP, "%s", text.c_str());
}

void ReportFailure(bool allocation, int32_t code, TMemoryType type, int32_t size) {
    // Workers (frame cache, render, capture) allocate too: a modal box there would stall them
    // on a person, so only the GUI thread shows it; the log gets the report from every thread.
    if (IsGuiThread())
        ShowMessageByID(allocation ? IDS_MEMORY_ALLOCATION_FAILED : IDS_MEMORY_DEALLOCATION_FAILED, 0);
    GlobalLogPrintf(kLogSeverity, "%s",
                    allocation ? "****** ALLOCATION FAILURE ******\r\n"
                               : "****** DEALLOCATION FAILURE ******");
    LogAllocationFailure(code, type, size);
    LogStackTrace();
    GlobalLogPrintf(kLogSeverity, "%s",
                    allocation ? "****** ALLOCATION FAILURE END ******"
                               : "****** DEALLOCATION FAILURE END ******");
    // Stays until the next failure, as a successful call does not reset it.
    g_lastError.store(code);
}

std::atomic<CoreAllocFailureHook> g_failureHook{nullptr};

} // namespace

extern "C" {

// Changes the byte total of a type without allocating; the block count stays as it is and an
// invalid type is ignored.
void AdjustMemoryTypeBytes(TMemoryType type, int32_t delta) {
    if (IsValidType(type))
        g_typeBytes[type].fetch_add(delta);
}

// A null hook removes the current one.
void SetCoreAllocFailureHook(CoreAllocFailureHook hook) {
    NoteServiceSeam("SetCoreAllocFailureHook", hook != nullptr);
    g_failureHook.store(hook);
}

// A size of zero or less is reported and gives null. The block does not record its size or type,
// so the caller keeps both for CoreFree.
void* CoreAlloc(int32_t size, TMemoryType type) {
    if (size <= 0) {
        ReportFailure(true, size == 0 ? ALLOCATION_ERROR_ZERO_SIZE : ALLOCATION_ERROR_NEGATIVE_SIZE, type,
                      size);
        return nullptr;
    }
    // Loaded once, so that a hook removed by another thread between test and call cannot leave a
    // null pointer to call.
    const CoreAllocFailureHook hook = g_failureHook.load();
    if (hook && hook(size, type)) {
        ReportFailure(true, ALLOCATION_ERROR_NULL_POINTER, type, size);
        return nullptr;
    }
    const bool zeroed = IsZeroFilledType(type);
    // calloc gives the zero-filled types fresh pages without writing them twice.
    void* block = zeroed ? std::calloc(1, static_cast<size_t>(size)) : std::malloc(static_cast<size_t>(size));
    if (!block) {
        ReportFailure(true, ALLOCATION_ERROR_NULL_POINTER, type, size);
        return nullptr;
    }
    const bool validType = IsValidType(type);
    if (validType)
        g_typeBytes[type].fetch_add(size);
    g_blockCount.fetch_add(1);
    // An invalid type is reported, yet the caller still gets the block. It counts as a block but
    // adds to no type's bytes, and it must be freed like any other.
    if (!validType)
        ReportFailure(true, ALLOCATION_ERROR_BAD_MEMTYPE, type, size);
    return block;
}

// Size and type must repeat those given to CoreAlloc, or the totals drift: 100 bytes allocated and
// released as 40 leave 60 on the books. The size is tested before the pointer, so null with size 0
// reports the zero size. After any of these errors nothing is freed or counted.
void CoreFree(void* block, int32_t size, TMemoryType type) {
    int32_t code = 0;
    if (size == 0)
        code = ALLOCATION_ERROR_ZERO_SIZE;
    else if (size < 0)
        code = ALLOCATION_ERROR_NEGATIVE_SIZE;
    else if (!block)
        code = ALLOCATION_ERROR_NULL_POINTER;
    if (code != 0) {
        ReportFailure(false, code, type, size);
        return;
    }
    std::free(block);
    g_blockCount.fetch_sub(1);
    // An invalid type is reported after the block has been freed, matching CoreAlloc, which added
    // no bytes for it.
    if (IsValidType(type))
        g_typeBytes[type].fetch_sub(size);
    else
        ReportFailure(false, ALLOCATION_ERROR_BAD_MEMTYPE, type, size);
}

void LogAllocationFailure(int32_t code, TMemoryType type, int32_t size) {
    char name[64];
    GetMemoryTypeName(type, name, sizeof(name));
    GlobalLogPrintfEx(kLogSeverity, LOGGER_FLAG_NO_TIMESTAMP, "Len:\t\t%d\r\nType:\t\t%d(%s)", size, type,
                      name);
    if (const char* line = ErrorCodeLine(code))
        GlobalLogPrintfEx(kLogSeverity, LOGGER_FLAG_NO_TIMESTAMP, "%s", line);

    int32_t length = 0;
    // The first call passes no buffer and obtains the length; the second fills the text.
    if (!FormatMemoryStatistics(nullptr, &length, MEMSTAT_NAMES | MEMSTAT_VALUES) || length <= 0)
        return;
    // Uses malloc directly, because a failing CoreAlloc would report its failure and come back
    // into this function.
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    if (!text)
        return; // no memory left for the table: the lines above must do
    if (FormatMemoryStatistics(text, &length, MEMSTAT_NAMES | MEMSTAT_VALUES))
        GlobalLogPrintfEx(kLogSeverity, LOGGER_FLAG_NO_TIMESTAMP, "\r\n%s", text);
    std::free(text);
}

int64_t GetMemoryTypeBytes(TMemoryType type) {
    return IsValidType(type) ? g_typeBytes[type].load() : 0;
}

// Reads the counters one after another, so while other threads allocate the sum need not match any
// single moment.
int64_t GetMemoryTypeBytesTotal() {
    int64_t sum = 0;
    for (const auto& counter : g_typeBytes)
        sum += counter.load();
    return sum;
}

int32_t GetAllocatedBlockCount() {
    return g_blockCount.load();
}
int32_t GetLastAllocationError() {
    return g_lastError.load();
}

// Adds the usable size, which may exceed the request: asking for 20 bytes can add 24. The per-type
// totals and the block count are not touched.
void* CountedMalloc(size_t size, const char* sourceFile, int sourceLine) {
    (void)sourceFile;
    (void)sourceLine;
    void* block = std::malloc(size);
    // The heap size, so that CountedFree takes away exactly what was added.
    if (block)
        g_countedBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)));
    return block;
}

void CountedFree(void* block) {
    if (!block)
        return;
    // The size has to be read before the block is freed.
    g_countedBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
    std::free(block);
}

size_t CountedBlockSize(void* block) {
    return block ? malloc_usable_size(block) : 0;
}

int64_t GetCountedMallocBytes() {
    return g_countedBytes.load();
}

} // extern "C"
