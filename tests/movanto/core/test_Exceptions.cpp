/*
 * Checks the program's exception types: what they keep of their texts and codes, how they build a
 * message, and how they are thrown. CInfoException and CWOXTextException are thrown by value,
 * CWinApiErrException as a heap pointer that the catcher must delete. Two kinds of program-wide
 * state are involved. The log lines go through the global logger, which LogCapture redirects for
 * one test, and each CWinApiErrException adds a line to a trace that its fixture clears before and
 * after every test.
 */
#include "core/Exceptions.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Points the program-wide logger at a fresh file for one test, at the lowest level.
class LogCapture {
public:
    // Name and level are saved before either is changed, so that the destructor can put them back.
    LogCapture() : path_(dir_.file("exceptions.log")) {
        CLogger* g = GetGlobalLogger();
        g->GetFileName(oldName_, sizeof oldName_);
        oldLevel_ = g->GetLevel();
        g->SetFileName(path_.c_str());
        g->SetLevel(1); // 0 would switch the logger off
    }
    // The body runs before the members are destroyed, so the logger has left the file by the time
    // the temporary folder goes. An empty saved name means there was no file and is handed back as
    // null.
    ~LogCapture() {
        CLogger* g = GetGlobalLogger();
        g->SetLevel(oldLevel_);
        g->SetFileName(oldName_[0] ? oldName_ : nullptr);
    }
    // Waits (bounded) until the log holds the text.
    bool WaitFor(const std::string& text) const {
        // 200 rounds of 10 ms give a line about two seconds to reach the file, which need not have
        // happened when the logging call returns.
        for (int i = 0; i < 200; ++i) {
            if (testsupport::ReadFileText(path_).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Text() const { return testsupport::ReadFileText(path_); }

private:
    // Must stay declared before path_, which is built from it in the constructor.
    testsupport::ScopedTempDir dir_;
    std::string path_;
    char oldName_[MAX_PATH + 1] = {};
    int32_t oldLevel_ = 0;
};

// An exception carrying S_OK or S_FALSE would look like success to a caller that passes the result
// on, so both become E_FAIL. Failure codes stay as they are, including ones that have no name.
TEST(CInfoExceptionTest, ResultIsNeverASuccessCode) {
    EXPECT_EQ(CInfoException().GetResult(), E_FAIL);
    EXPECT_EQ(CInfoException(S_OK).GetResult(), E_FAIL);
    EXPECT_EQ(CInfoException(S_FALSE).GetResult(), E_FAIL);
    EXPECT_EQ(CInfoException(E_OUTOFMEMORY).GetResult(), E_OUTOFMEMORY);
    EXPECT_EQ(CInfoException(static_cast<HRESULT>(0x80004F01)).GetResult(), static_cast<HRESULT>(0x80004F01));
}

TEST(CInfoExceptionTest, InfoIsOwnedAndCopied) {
    // The cast selects the text constructor; there is also one that takes a resource id.
    CInfoException none(E_FAIL, static_cast<const char*>(nullptr));
    EXPECT_EQ(none.GetInfo(), nullptr);
    char text[] = "disque plein";
    CInfoException a(E_ABORT, text);
    text[0] = 'X'; // the exception keeps its own copy
    EXPECT_STREQ(a.GetInfo(), "disque plein");
    CInfoException b(a);
    EXPECT_NE(b.GetInfo(), a.GetInfo());
    EXPECT_STREQ(b.GetInfo(), "disque plein");
    CInfoException c;
    c = a;
    EXPECT_EQ(c.GetResult(), E_ABORT);
    EXPECT_STREQ(c.GetInfo(), "disque plein");
    // Assigning through the alias makes c both source and target. Releasing the old text before
    // copying the new one would then read freed memory. The SetInfo call below has the same trap
    // with its own pointer.
    CInfoException& alias = c;
    c = alias;
    EXPECT_STREQ(c.GetInfo(), "disque plein");
    c.SetInfo(c.GetInfo()); // its own text
    EXPECT_STREQ(c.GetInfo(), "disque plein");
    c.SetInfo(nullptr);
    EXPECT_EQ(c.GetInfo(), nullptr);
}

TEST(CInfoExceptionTest, InfoFromResources) {
    // The cast makes this a resource id, whose text is loaded into the info.
    CInfoException e(E_FAIL, static_cast<UINT>(AFX_IDP_NO_ERROR_AVAILABLE));
    EXPECT_STREQ(e.GetInfo(), "Aucun message d'erreur n'est disponible.");
    EXPECT_EQ(CInfoException(E_FAIL, 0).GetInfo(), nullptr);
    e.SetInfoFromResource(0xFFF0); // missing: no info, the old one is gone
    EXPECT_EQ(e.GetInfo(), nullptr);
}

// A loader with one long string (id 1) and one empty string (id 2).
std::string g_longText;
// Behaves like LoadString: it copies at most size - 1 characters, terminates them and returns the
// number copied. A return of size - 1 can therefore mean an exact fit or a cut text, and the
// caller can't tell which without a larger buffer.
int FakeLoader(HINSTANCE, UINT id, LPSTR buffer, int size) {
    if (id != 1 || size <= 0)
        return 0;
    int n = std::min<int>(static_cast<int>(g_longText.size()), size - 1);
    std::memcpy(buffer, g_longText.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

TEST(CInfoExceptionTest, LongResourceStringsLoadCompletely) {
    // The lengths lie on both sides of 255 and 511, where a text just fills a buffer of 256 or 512
    // bytes, and 1000 needs more than either.
    for (size_t length : {1u, 253u, 254u, 255u, 256u, 510u, 511u, 1000u}) {
        g_longText.assign(length, 'a');
        // A different last character exposes a text that lost its end.
        g_longText.back() = 'z';
        char* text = exceptions_detail::LoadGrowingString(1, FakeLoader);
        ASSERT_NE(text, nullptr) << length;
        EXPECT_EQ(std::string(text), g_longText) << length;
        // The text belongs to the caller and comes from the C heap, so it needs free and not
        // delete.
        free(text);
    }
    EXPECT_EQ(exceptions_detail::LoadGrowingString(2, FakeLoader), nullptr);
    EXPECT_EQ(exceptions_detail::LoadGrowingString(1, nullptr), nullptr);
}

TEST(CInfoExceptionTest, LogLines) {
    LogCapture log;
    CInfoException(E_FAIL).LogPlain(5);
    EXPECT_TRUE(log.WaitFor("CInfoException::Result=0x80004005\r\n"));
    // An empty context drops its colon as well, so the line starts with the result.
    CInfoException(E_FAIL).Log(5, "");
    EXPECT_TRUE(log.WaitFor(" Result=0x80004005\r\n")); // nothing in front but the time stamp
    CInfoException(E_OUTOFMEMORY, "sans mémoire").Log(5, "CExportPresets::GetData");
    EXPECT_TRUE(log.WaitFor("CExportPresets::GetData: Result=0x8007000e; Info=\"sans mémoire\"\r\n"));
    // An empty info is left out like a missing one: the line ends after the result.
    CInfoException(E_ABORT, "").Log(5, "%s(%ld)", "Writer", static_cast<LONG>(-3));
    EXPECT_TRUE(log.WaitFor("Writer(-3): Result=0x80004004\r\n"));
    // Without arguments the context is not a format.
    CInfoException(E_ABORT).Log(5, "100%sure");
    // Read as a format, "%s" in "100%sure" would fetch an argument that was never passed.
    EXPECT_TRUE(log.WaitFor("100%sure: Result=0x80004004\r\n"));
    std::string longContext(5000, 'c');
    CInfoException(E_ABORT).Log(5, "%s", longContext.c_str());
    // The context is cut to 4095 characters (the logger may cut the line further).
    EXPECT_TRUE(log.WaitFor(std::string(1000, 'c')));
    // This looks for something absent, so it is only meaningful after the wait above has seen the
    // line arrive.
    EXPECT_EQ(log.Text().find(std::string(4096, 'c')), std::string::npos);
}

TEST(CInfoExceptionTest, ThrowConventionTracesAndThrowsByValue) {
    try {
        THROW_INFO_EXCEPTION_TEXT(E_ACCESSDENIED, "refus");
        // Reached only if the macro returns instead of throwing.
        FAIL();
    } catch (const CInfoException& e) {
        EXPECT_EQ(e.GetResult(), E_ACCESSDENIED);
        EXPECT_STREQ(e.GetInfo(), "refus");
    }
    // Throws even for a success code and without a text, so the caller can rely on control not
    // coming back.
    EXPECT_THROW(ThrowInfoException(S_OK, nullptr, "x.cpp", 1), CInfoException);
}

class WinApiErrTest : public testing::Test {
protected:
    void SetUp() override { ClearWinApiErrorTrace(); }
    void TearDown() override { ClearWinApiErrorTrace(); }
};

TEST_F(WinApiErrTest, ConstructionKeepsSourceAndTrace) {
    CWinApiErrException e(ERROR_FILE_NOT_FOUND, "MSXML error", "/src/Export/XmlWriter.CPP", 120);
    EXPECT_EQ(e.m_error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(e.m_message, "MSXML error");
    // The folder is stripped and the name put in lower case, so trace lines don't depend on where
    // the source was built.
    EXPECT_STREQ(e.m_source, "xmlwriter.cpp");
    EXPECT_EQ(e.m_line, 120);
    EXPECT_EQ(e.m_formatResource, 4384u);
    EXPECT_EQ(e.m_formatter, nullptr);
    EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
    // A trace line is a tab, the error as eight hex digits, the file name and the line number.
    // Constructing the exception is enough to add it; nothing has to be thrown.
    EXPECT_EQ(GetWinApiErrorTrace(), "\t0x00000002, xmlwriter.cpp, 120\r\n");

    std::string longMessage(700, 'm');
    // Of 700 characters 511 are kept, and a null source becomes an empty text.
    CWinApiErrException cut(0, longMessage.c_str(), nullptr, -1);
    EXPECT_EQ(std::strlen(cut.m_message), 511u);
    EXPECT_STREQ(cut.m_source, "");
    // The pointer carries a resource id instead of an address, so the constructor has to recognise
    // it before reading any text through it.
    CWinApiErrException fromResource(0, MAKEINTRESOURCE(AFX_IDP_NO_ERROR_AVAILABLE), "a.cpp", 1);
    EXPECT_STREQ(fromResource.m_message, "Aucun message d'erreur n'est disponible.");
}

TEST_F(WinApiErrTest, MessageListsEveryExceptionOfTheMessage) {
    CWinApiErrException first(ERROR_ACCESS_DENIED, "premier", "one.cpp", 10);
    CWinApiErrException second(ERROR_FILE_NOT_FOUND, "second", "two.cpp", 20);
    char text[1024];
    // Asking only the second exception must still list the first: the lines come from the shared
    // trace, oldest on top.
    ASSERT_TRUE(second.GetErrorMessage(text, sizeof text));
    const std::string s = text;
    const std::string trace = "\t0x00000005, one.cpp, 10\r\n\t0x00000002, two.cpp, 20\r\n";
    EXPECT_EQ(s.substr(s.size() - trace.size()), trace);
    EXPECT_NE(s.find("\r\n\r\nsecond\r\n\r\n\t0x00000005"), std::string::npos);
    // The system text is fetched here rather than written out, so the test holds whatever its
    // wording or language.
    char systemText[512];
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_FILE_NOT_FOUND, 0, systemText, sizeof systemText, nullptr),
              0u);
    EXPECT_EQ(s.rfind(systemText, 0), 0u); // the system text first
}

TEST_F(WinApiErrTest, EmptyTraceTakesItsOwnLineAndTextsAreSkipped) {
    CWinApiErrException e(0, "", "solo.cpp", 7);
    // The exception's own line goes with the rest. GetErrorMessage has to notice the empty trace
    // and add the line again, or the message would have nothing to show.
    ClearWinApiErrorTrace(); // the next message began
    char text[256];
    ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "\t0x00000000, solo.cpp, 7\r\n"); // no system text for 0, no message
    EXPECT_EQ(GetWinApiErrorTrace(), "\t0x00000000, solo.cpp, 7\r\n");
}

TEST_F(WinApiErrTest, MessageIsCutAndTerminated) {
    CWinApiErrException e(0, "0123456789", "cut.cpp", 1);
    char text[8];
    std::memset(text, '#', sizeof text);
    // The claimed size is 6, less than the array: five characters and the terminator. The '#' at
    // index 6 shows that nothing is written beyond it.
    ASSERT_TRUE(e.GetErrorMessage(text, 6));
    EXPECT_STREQ(text, "01234");
    EXPECT_EQ(text[6], '#');
}

// Stands in for the standard message. The result says whether there is a text at all, and the line
// number serves as the switch: 3 answers TRUE, -1 answers FALSE although the buffer has been
// filled.
BOOL OwnText(const CWinApiErrException* e, LPTSTR buffer, UINT size, PUINT) {
    lstrcpynA(buffer, e->m_message, static_cast<int>(size));
    return e->m_line > 0;
}

TEST_F(WinApiErrTest, FormatterAndReportError) {
    std::vector<win32::Question> asked;
    // Records each message box and answers it at once, so ReportError needs nobody to click.
    win32::AnswerHook old = win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q);
        return IDOK;
    });
    CWinApiErrException e(0, "texte propre", "f.cpp", 3);
    e.m_formatter = OwnText;
    char text[64];
    EXPECT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "texte propre");
    EXPECT_EQ(e.ReportError(MB_OK), IDOK);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "texte propre");

    CWinApiErrException silent(0, "x", "g.cpp", -1);
    silent.m_formatter = OwnText; // answers FALSE: no text
    // The formatter's FALSE makes ReportError fall back to the standard text instead of showing
    // "x". The 1 is IDOK, the hook's answer.
    EXPECT_EQ(silent.ReportError(MB_OK, 0), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, "Aucun message d'erreur n'est disponible.");
    // The hook refers to the local vector, so it must not stay installed after the test.
    win32::SetAnswerHook(old);
}

TEST_F(WinApiErrTest, ThrownAsAHeapPointer) {
    try {
        ThrowWinApiErrException(ERROR_INVALID_DATA, "MSXML error", "/x/Doc.cpp", 55);
        FAIL();
    } catch (CException* e) {
        // The handler catches the base pointer, as MFC code does, and the downcast checks the real
        // class before its fields are read.
        auto* w = DYNAMIC_DOWNCAST(CWinApiErrException, e);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->m_error, static_cast<DWORD>(ERROR_INVALID_DATA));
        // Frees the object behind both e and w, so it comes after the last read.
        e->Delete();
    }
}

TEST(CWOXTextExceptionTest, FormatsIntoAtMost511Characters) {
    CWOXTextException e("Timer %d: %s", 4, "arrêté");
    EXPECT_STREQ(e.GetText(), "Timer 4: arrêté");
    // The copy has to carry the formatted text along, since throwing by value may copy the
    // exception.
    CWOXTextException copy(e);
    EXPECT_STREQ(copy.GetText(), "Timer 4: arrêté");
    std::string big(2000, 'b');
    CWOXTextException longOne("%s", big.c_str());
    EXPECT_EQ(std::strlen(longOne.GetText()), 511u);
    try {
        // The smallest 64-bit value needs all 19 digits and the sign; a 32-bit conversion would
        // lose most of them.
        throw CWOXTextException("%I64d", INT64_MIN);
    } catch (const CWOXTextException& t) {
        EXPECT_STREQ(t.GetText(), "-9223372036854775808");
    }
}

TEST(DataLessExceptionsTest, DynamicCreation) {
    // Both classes can be created from their runtime class alone, without arguments.
    for (CRuntimeClass* rc : {RUNTIME_CLASS(CIndexOutOfRangeException), RUNTIME_CLASS(CUnknownException)}) {
        EXPECT_EQ(rc->m_wSchema, 0xFFFFu);
        CObject* made = rc->CreateObject();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CException)));
        char text[16] = "x";
        // They carry no text, so the message call answers FALSE and a caller has to supply its own
        // wording.
        EXPECT_FALSE(static_cast<CException*>(made)->GetErrorMessage(text, sizeof text));
        static_cast<CException*>(made)->Delete(); // made with new: freed
    }
}

} // namespace
