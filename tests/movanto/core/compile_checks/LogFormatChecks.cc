// Compiled once per LOGFORMAT_CASE by the build checks: without a case every call is sound and
// the file compiles; each case adds one call whose format the compiler must refuse.
#include "core/Exceptions.h"
#include "core/Logger.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Checks at compile time that log formats match the types and number of their arguments.
// SoundCalls gathers accepted calls through the logging entry points, and LOGFORMAT_CASE selects
// one Refused variant or table that must not compile. Widths follow Windows: %ld stands for 32
// bits, while the C++ long here is 64 bits wide and goes with %I64d.
enum class Scoped : int32_t { A };

void SoundCalls(CLogger& logger, long wide, int64_t position, size_t count, DWORD word, LONG value,
                const std::string& text, char* buffer, const void* address) {
    // __LINE__ is an int and so fits %ld; cast to long, as in case 2, it no longer does.
    TraceLog("%s(%ld) pos %I64d of %lld\n", __FILE__, __LINE__, position, static_cast<long long>(count));
    TraceLog("pos %I64d, %I64u, %Iu bytes, %lu %lx %lX %I32d %d %u %c\n", wide, static_cast<uint64_t>(wide),
             count, word, word, word, value, value, word, 'c');
    // %.*s takes two arguments, the precision 3 and the buffer; %d accepts Scoped::A through its
    // 32-bit underlying type.
    GlobalLogPrintf(5, "%s %.*s %-8s| %p %p %5.2f %g %hd %hhu %d %%\n", text.c_str(), 3, buffer, "x", address,
                    buffer, 2.5f, 1.0, static_cast<short>(1), static_cast<unsigned char>(2), Scoped::A);
    GlobalLogPrintfEx(5, LOGGER_FLAG_TRACE, "%zu %ls %s\n", count, L"wide", nullptr);
    GlobalLogPrintfOwnLevel("no arguments, 100%% sure\n");
    logger.Printf("%d", 1);
    logger.Printf(5, "%s", "text");
    logger.Printf(5, 0, "%I64x %I64ld", position, position);
    CInfoException(E_FAIL).Log(5, "%s(%ld)", "Writer", value);
    // Each entry is checked against the listed types, so one picked by index needs no literal at
    // the call.
    static constexpr LogFormat<int32_t, double> kTable[] = {"%ld %g\n", "%d = %f\n"};
    GlobalLogPrintf(5, kTable[1], value, 1.0);
}

#if LOGFORMAT_CASE == 1
void Refused(long position) {
    TraceLog("pos %ld\n", position);
}
#elif LOGFORMAT_CASE == 2
void Refused() {
    TraceLog("%s(%ld) ERROR\n", __FILE__, static_cast<long>(__LINE__));
}
#elif LOGFORMAT_CASE == 3
void Refused(size_t count) {
    GlobalLogPrintf(5, "%d bytes\n", count);
}
#elif LOGFORMAT_CASE == 4
void Refused(int32_t value) {
    GlobalLogPrintfEx(5, 0, "%I64d\n", value);
}
#elif LOGFORMAT_CASE == 5
void Refused(CLogger& logger, uint64_t word) {
    logger.Printf(5, 0, "%lx\n", word);
}
#elif LOGFORMAT_CASE == 6
// The same format passes in SoundCalls, where value is a 32-bit LONG.
void Refused(long value) {
    CInfoException(E_FAIL).Log(5, "%s(%ld)", "Writer", value);
}
#elif LOGFORMAT_CASE == 7
void Refused(int value) {
    TraceLog("%s\n", value);
}
#elif LOGFORMAT_CASE == 8
// A string object is no character pointer; c_str() is needed.
void Refused(const std::string& text) {
    TraceLog("%s\n", text);
}
#elif LOGFORMAT_CASE == 9
void Refused(int value) {
    GlobalLogPrintfOwnLevel("%d %d\n", value);
}
#elif LOGFORMAT_CASE == 10
void Refused(int value) {
    TraceLog("%d\n", value, value);
}
#elif LOGFORMAT_CASE == 11
void Refused(int value) {
    TraceLog("%f\n", value);
}
#elif LOGFORMAT_CASE == 12
void Refused(int* count) {
    TraceLog("%n\n", count);
}
#elif LOGFORMAT_CASE == 13
// A format known only at run time cannot be checked.
void Refused(const char* format) {
    TraceLog(format, 1);
}
#elif LOGFORMAT_CASE == 14
// I64 is an integer size and does not go with %s; besides, two conversions face one argument.
void Refused(int value) {
    TraceLog("%I64s %d\n", value);
}
#elif LOGFORMAT_CASE == 15
void Refused() {
    TraceLog(nullptr);
}
#elif LOGFORMAT_CASE == 16
constexpr LogFormat<int64_t> kTable[] = {"%I64d\n", "%ld\n"}; // a checked table is checked entry by entry
#endif
