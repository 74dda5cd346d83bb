// FormatMessageA: system texts, inserts, buffers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

// Checks FormatMessageA on three fronts: the French system texts, the expansion of inserts in a
// caller's string, and the handling of buffers and errors. One helper looks up a system code and
// turns a return of 0 into a marker string; the other wraps its variadic arguments in a va_list
// for a format string. Tests that need a special language, buffer or argument array call the
// function directly. Results are built from the returned length, so that count is tested along
// with the text.
std::string System(DWORD id, DWORD flags = 0) {
    char buf[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | flags, nullptr, id,
                             0, buf, sizeof buf, nullptr);
    return n ? std::string(buf, n) : std::string("<none>");
}

// Passes the address of its va_list, as FormatMessageA expects when no argument array flag is set.
// The compiler can't check arguments against these formats, so each caller must match type and
// width to the insert.
DWORD FromString(char* out, DWORD size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING, format, 0, 0, out, size, &args);
    va_end(args);
    return n;
}

} // namespace

TEST(MessageText, FrenchSystemTexts) {
    // System texts end in a line break, which is part of the returned length.
    EXPECT_EQ(System(ERROR_FILE_NOT_FOUND), "Le fichier spécifié est introuvable.\r\n");
    EXPECT_EQ(System(ERROR_ACCESS_DENIED), "Accès refusé.\r\n");
    EXPECT_EQ(
        System(ERROR_SHARING_VIOLATION),
        "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus.\r\n");
    EXPECT_EQ(System(ERROR_DISK_FULL), "Espace insuffisant sur le disque.\r\n");
    // An HRESULT made from a Windows code has that code's text; others their own.
    EXPECT_EQ(System(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))),
              System(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(System(static_cast<DWORD>(E_FAIL)), "Erreur non spécifiée\r\n");
    // The insert of 317's own text passes through.
    EXPECT_NE(System(ERROR_MR_MID_NOT_FOUND).find("0x%1"), std::string::npos);
}

TEST(MessageText, EveryCodeOfTheErrorHeaderHasAText) {
    const DWORD codes[] = {ERROR_SUCCESS,
                           ERROR_INVALID_FUNCTION,
                           ERROR_PATH_NOT_FOUND,
                           ERROR_TOO_MANY_OPEN_FILES,
                           ERROR_INVALID_HANDLE,
                           ERROR_NOT_ENOUGH_MEMORY,
                           ERROR_INVALID_DATA,
                           ERROR_OUTOFMEMORY,
                           ERROR_INVALID_DRIVE,
                           ERROR_NOT_SAME_DEVICE,
                           ERROR_NO_MORE_FILES,
                           ERROR_WRITE_PROTECT,
                           ERROR_NOT_READY,
                           ERROR_LOCK_VIOLATION,
                           ERROR_HANDLE_EOF,
                           ERROR_NOT_SUPPORTED,
                           ERROR_FILE_EXISTS,
                           ERROR_INVALID_PARAMETER,
                           ERROR_INSUFFICIENT_BUFFER,
                           ERROR_INVALID_NAME,
                           ERROR_MOD_NOT_FOUND,
                           ERROR_PROC_NOT_FOUND,
                           ERROR_NEGATIVE_SEEK,
                           ERROR_DIR_NOT_EMPTY,
                           ERROR_BUSY,
                           ERROR_ALREADY_EXISTS,
                           ERROR_FILENAME_EXCED_RANGE,
                           ERROR_MORE_DATA,
                           WAIT_TIMEOUT,
                           ERROR_NO_MORE_ITEMS,
                           ERROR_DIRECTORY,
                           ERROR_NOT_OWNER,
                           ERROR_OPERATION_ABORTED,
                           ERROR_NOACCESS,
                           ERROR_CANTOPEN,
                           ERROR_REGISTRY_CORRUPT,
                           ERROR_KEY_DELETED,
                           ERROR_NOT_FOUND,
                           ERROR_REQUEST_ABORTED,
                           ERROR_TIMEOUT,
                           ERROR_NOT_LOCKED,
                           ERROR_FILE_TOO_LARGE,
                           ERROR_RESOURCE_NAME_NOT_FOUND,
                           ERROR_CLASS_ALREADY_EXISTS,
                           ERROR_INVALID_WINDOW_HANDLE,
                           ERROR_NO_UNICODE_TRANSLATION,
                           ERROR_PRIVILEGE_NOT_HELD,
                           ERROR_CANT_RESOLVE_FILENAME_OR_LOOP};
    for (DWORD code : codes) {
        // A missing text comes back as the six-character marker, so the substr below stays in
        // range and both checks fail with the code printed.
        std::string text = System(code);
        EXPECT_NE(text, "<none>") << code;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
    }
}

TEST(MessageText, UnknownCodesAndLanguages) {
    char buf[64] = "untouched";
    // Clears the last error so that a value left by an earlier call can't satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 987654, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    // A known code in a language without texts must give its own error, distinct from the one for
    // an unknown code.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND,
                             MAKELANGID(0x09, 0x01), buf, sizeof buf, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
    // Asking for French by name and asking for the neutral language must both find the text, as
    // language 0 does elsewhere.
    EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND,
                             MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT), buf, sizeof buf, nullptr),
              0u);
    EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr),
              0u);
}

TEST(MessageText, BufferTooSmallAndAllocatedBuffers) {
    char small[10] = "keep";
    // Ten bytes can't hold the text; the call must return 0 and not a truncated message.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small,
                             sizeof small, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    LPSTR text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // hence the cast, and size 0 sets no minimum for the allocation.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                             ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, n), "Accès refusé.\r\n");
    // The caller owns the allocated text and must release it with LocalFree, which returns null on
    // success.
    EXPECT_EQ(LocalFree(reinterpret_cast<HLOCAL>(text)), nullptr);
}

TEST(MessageText, InsertsFromAVaList) {
    char out[256];
    // Inserts are picked by number, not by order: %2 gives Paul before %1 gives 42. The width in
    // %3!5s! pads "ok" with three spaces, and %n becomes a carriage return and line feed.
    DWORD n = FromString(out, sizeof out, "%2 a copié %1!d! fichiers (%3!5s!)%n", 42, "Paul", "ok");
    EXPECT_EQ(std::string(out, n), "Paul a copié 42 fichiers (   ok)\r\n");
    // The value exceeds 32 bits, so reading too few would show, and would also put the following
    // arguments out of step. %2!08X! pads BEEF with zeros to eight digits.
    n = FromString(out, sizeof out, "%1!I64d! %2!08X! %3!c!", static_cast<long long>(5000000000ll), 0xBEEFu,
                   'z');
    EXPECT_EQ(std::string(out, n), "5000000000 0000BEEF z");
    // %% gives a percent sign and %. a full stop, while %0 ends the message there, dropping the
    // rest and adding no line break.
    n = FromString(out, sizeof out, "100%% sûr%.%0 caché", 0);
    EXPECT_EQ(std::string(out, n), "100% sûr.");
    // The same insert used twice must give the same argument; taking the next one from the va_list
    // each time would read past the only one passed.
    n = FromString(out, sizeof out, "%1 et %1", "bis");
    EXPECT_EQ(std::string(out, n), "bis et bis");
    // Floating point is not supported by the inserts.
    EXPECT_EQ(FromString(out, sizeof out, "%1!f!", 1.5), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(MessageText, ArgumentArraysIgnoredInsertsAndWidth) {
    char out[256];
    // Each argument fills one pointer-sized slot, whether it is a string address or a number. The
    // cast below is needed because the same parameter serves for a va_list and for an array.
    DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("a.wav"), 7};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1 (%2!u!)", 0, 0,
                             out, sizeof out, reinterpret_cast<va_list*>(args));
    EXPECT_EQ(std::string(out, n), "a.wav (7)");
    // The inserts stay in the output with their format part, so null arguments are acceptable
    // here.
    n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "%1!d! et %2", 0, 0, out,
                       sizeof out, nullptr);
    EXPECT_EQ(std::string(out, n), "%1!d! et %2");
    // Inserts without arguments are refused rather than read from nowhere.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "%1", 0, 0, out, sizeof out, nullptr), 0u);
    // With this mask the line break that ends the system text turns into a single space.
    EXPECT_EQ(System(ERROR_FILE_NOT_FOUND, FORMAT_MESSAGE_MAX_WIDTH_MASK),
              "Le fichier spécifié est introuvable. ");
    // The low byte of the flags is the line width, here 10. "un deux" takes 7 and adding "trois"
    // would make 13, so the line breaks; "trois quatre" would make 12, so it breaks again.
    n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | 10, "un deux trois quatre", 0, 0, out, sizeof out,
                       nullptr);
    EXPECT_EQ(std::string(out, n), "un deux\r\ntrois\r\nquatre");
}
