// The text exports, the message table and the shared library's export table.
#include "api/HdErrors.h"
#include "api/MessageTable.h"
#include "hdauthor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace {

// The buffer starts full of '#', so characters the call left unwritten would show up in the
// comparison. Building the result from c_str() cuts it at the first terminator.
std::wstring TextW(HdErrorCode code, uint32_t size = 512) {
    std::wstring buffer(size, L'#');
    EXPECT_EQ(ErrorToStringW(code, buffer.data(), size), 0u);
    return std::wstring(buffer.c_str());
}

// Narrow counterpart of TextW. Here the size counts bytes, which matters for accented letters.
std::string TextA(HdErrorCode code, uint32_t size = 512) {
    std::string buffer(size, '#');
    EXPECT_EQ(ErrorToString(code, buffer.data(), size), 0u);
    return std::string(buffer.c_str());
}

} // namespace

TEST(ApiErrorText, LibraryCodesTakeTheTextOfTheirId) {
    // The low 16 bits carry the id: 0x0BBA is 3002, and setting the top bit does not change the
    // text. Ids 100 and 103 give a bare product line without the error prefix, 87 is padded to
    // four digits while 0 is not, and 1200 yields the prefix alone.
    struct Case {
        HdErrorCode code;
        const wchar_t* text;
    } cases[] = {
        {0x04010BBAu, L"Error 3002: this sampling rate is not supported"},
        {0x84010BBAu, L"Error 3002: this sampling rate is not supported"},
        {HdCode401(100), L"ORVEL HDDVD Authoring v1.05"},
        {HdCode403(103), L"ORVEL AVCHD Authoring v1.03"},
        {HD_ERR_INVALIDARG_401, L"Error 0087: "},
        {HD_ERR_CANCELLED_403, L"Error 0: cancel by user"},
        {HdCode401(3010), L"Error 3010: wrong video description "},
        {HdCode403(5035), L"Error 5035: data packet doesn't have a PTS"},
        {HdCode401(9005), L"Error 9005: read file from source failed"},
        {HdCode401(1200), L"Error 1200: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextW(c.code), c.text) << std::hex << c.code;
}

TEST(ApiErrorText, TableHoldsEveryListedIdOnce) {
    // Spot checks at the edges of each group, and ids the table has no text for.
    for (uint32_t id : {0u,    1u,    5u,    14u,   87u,   100u,  103u,  1000u, 1035u, 1100u,
                        1103u, 1206u, 2001u, 2031u, 3001u, 3099u, 5000u, 5043u, 9002u, 9005u})
        EXPECT_NE(hdauthor::FindMessageText(id), nullptr) << id;
    for (uint32_t id : {6u, 88u, 104u, 2004u, 3003u, 3101u, 3102u, 5002u, 9001u, 65535u})
        EXPECT_EQ(hdauthor::FindMessageText(id), nullptr) << id;
    // An id without a table entry gives an empty text, not even the "Error" prefix that 1200 gets
    // above.
    EXPECT_EQ(TextW(HdCode401(3101)), L"");
}

TEST(ApiErrorText, OtherCodesTakeTheSystemText) {
    EXPECT_EQ(TextW(2), L"Le fichier spécifié est introuvable.\r\n");
    // An unknown facility asks the system too; there is no text and the result is still 0.
    EXPECT_EQ(TextW(0x85000C1Cu), L"");
}

TEST(ApiErrorText, BuffersAreBoundedAndTerminated) {
    // A null buffer is accepted whatever size is passed with it, and the result is still 0.
    EXPECT_EQ(ErrorToStringW(HdCode401(3002), nullptr, 100), 0u);
    EXPECT_EQ(ErrorToString(HdCode401(3002), nullptr, 100), 0u);
    // The size includes the terminator: 11 leaves room for the ten characters of "Error 3002", and
    // 1 leaves room for nothing but the terminator.
    EXPECT_EQ(TextW(HdCode401(3002), 11), L"Error 3002");
    EXPECT_EQ(TextA(HdCode401(3002), 1), "");
    EXPECT_EQ(TextA(HdCode403(5000), 1), "");
    EXPECT_EQ(TextA(HdCode401(3002)), "Error 3002: this sampling rate is not supported");
    // A narrow text is cut at a character boundary, never inside one.
    EXPECT_EQ(TextA(2, 10), "Le fichie");
    // In UTF-8 the é takes two bytes. "Le fichier sp" is 13 bytes, so a size of 15 has one byte
    // left before the terminator and the letter is dropped whole; 16 just fits it.
    EXPECT_EQ(TextA(2, 15), "Le fichier sp");
    EXPECT_EQ(TextA(2, 16), "Le fichier spé");
}

TEST(ApiLibrary, ExportsOnlyTheInterface) {
    std::filesystem::path so = std::filesystem::path(MOVANTO_BINARY_DIR) / "hdauthor" / "libhdauthor.so";
    if (!std::filesystem::exists(so))
        GTEST_SKIP() << "libhdauthor.so not built";
    // RTLD_NOW resolves all undefined functions at load time, so a missing dependency fails here
    // and not in a later call.
    void* lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto toStringW = reinterpret_cast<decltype(&ErrorToStringW)>(dlsym(lib, "ErrorToStringW"));
    ASSERT_NE(toStringW, nullptr);
    EXPECT_NE(dlsym(lib, "ErrorToString"), nullptr);
    wchar_t text[64];
    EXPECT_EQ(toStringW(HdCode401(102), text, 64), 0u);
    EXPECT_EQ(std::wstring(text), L"ORVEL BDMV Authoring v1.38");
    // dlsym needs the raw symbol, so C++ functions are listed by mangled name. That name encodes
    // the parameter types: after a signature change the entry must be updated, or it passes
    // without testing anything.
    for (const char* hidden :
         {"_Z10HdMemAllocjPPh", "CreateFileA", "GetPrivateProfileIntA", "_ZN8hdauthor15FindMessageTextEj"})
        EXPECT_EQ(dlsym(lib, hidden), nullptr) << hidden;
    dlclose(lib);
}
