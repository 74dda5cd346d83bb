/*
 * Covers who frees an exception, how its message is built and shown, and how system error codes
 * become file exception causes. Exceptions are thrown as pointers, so handlers end with Delete,
 * which must free heap objects yet leave stack, static and non-auto-deleting ones alone. Message
 * boxes are diverted to a hook that records each question and returns a chosen button, so
 * ReportError can be checked without a user.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records what the message boxes were asked and answers with the given button.
class ScopedAnswers {
public:
    explicit ScopedAnswers(int answer) {
        // The hook captures this, so the object must stay in place while it is installed. The
        // previous hook comes back as the return value and is kept for the destructor.
        old_ = win32::SetAnswerHook([this, answer](const win32::Question& q) {
            questions.push_back(q);
            return answer;
        });
    }
    // Restoring the previous hook keeps later tests from calling into a destroyed object.
    ~ScopedAnswers() { win32::SetAnswerHook(old_); }
    std::vector<win32::Question> questions;

private:
    win32::AnswerHook old_;
};

TEST(CExceptionTest, DeleteFreesOnlyHeapExceptions) {
    CFileException onStack(CFileException::diskFull);
    onStack.Delete(); // left alone: still usable below
    EXPECT_EQ(onStack.m_cause, CFileException::diskFull);

    CFileException* heap = new CFileException(CFileException::badSeek);
    heap->Delete(); // freed (the sanitizer build would report a leak otherwise)

    CMemoryException* kept = new CMemoryException(FALSE);
    kept->Delete(); // not auto-deleting
    EXPECT_FALSE(kept->m_bAutoDelete);
    // Delete left the object alive, so the test has to free it itself.
    delete kept;

    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
        e->Delete(); // the static memory exception survives
    }
    // Throwing again after the first Delete shows that the exception is still intact and has its
    // message.
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        char text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_STREQ(text, "Mémoire insuffisante.");
        e->Delete();
    }
}

TEST(CExceptionTest, BaseHasNoMessage) {
    CException base(FALSE);
    // The preset text and help number show that a failing call still empties the buffer and resets
    // the number to 0.
    char text[8] = "junk";
    UINT help = 99;
    EXPECT_FALSE(base.GetErrorMessage(text, sizeof text, &help));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(help, 0u);
}

TEST(CExceptionTest, GetErrorMessageCutsAndTerminates) {
    CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "/videos/missing.avi");
    char full[256];
    ASSERT_TRUE(e.GetErrorMessage(full, sizeof full));
    EXPECT_STREQ(full, "/videos/missing.avi est introuvable.");
    const size_t n = std::strlen(full);
    // Size 1 has room for the terminator only, n loses the last character and n + 1 holds the
    // whole message.
    for (UINT size : {1u, 2u, 8u, static_cast<UINT>(n), static_cast<UINT>(n + 1)}) {
        char cut[256];
        // The fill makes a write past the limit visible: cut[size] is the first byte the call must
        // not touch.
        std::memset(cut, '#', sizeof cut);
        ASSERT_TRUE(e.GetErrorMessage(cut, size));
        EXPECT_EQ(std::strlen(cut), std::min<size_t>(size - 1, n)) << size;
        EXPECT_EQ(std::strncmp(cut, full, size - 1), 0);
        EXPECT_EQ(cut[size], '#') << "wrote past the buffer at size " << size;
    }
    // With size 0 there is no room even for the terminator, so the call fails and writes nothing.
    char none[1] = {'#'};
    EXPECT_FALSE(e.GetErrorMessage(none, 0));
    EXPECT_EQ(none[0], '#');

    // Without a file name the message uses a wording of its own instead of leaving a gap.
    CFileException unnamed(CFileException::accessDenied);
    ASSERT_TRUE(unnamed.GetErrorMessage(full, sizeof full));
    EXPECT_STREQ(full, "L'accès à un fichier sans nom a été refusé.");
    CFileException odd(999);
    EXPECT_TRUE(odd.GetErrorMessage(full, sizeof full)); // an unknown cause reads as the generic one
    EXPECT_NE(std::strstr(full, "inattendue"), nullptr);
}

TEST(CExceptionTest, ReportErrorGoesThroughTheAnswerHook) {
    // The hook answers IDRETRY, and ReportError has to return that answer to its caller.
    ScopedAnswers answers(IDRETRY);
    CFileException e(CFileException::sharingViolation, ERROR_SHARING_VIOLATION, "/x/y.mpg");
    EXPECT_EQ(e.ReportError(MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0].text,
              "Une violation de partage s'est produite lors de l'accès à /x/y.mpg.");
    // The mask removes the icon bits, leaving just the choice of buttons to compare.
    EXPECT_EQ(answers.questions[0].type & MB_TYPEMASK, static_cast<UINT>(MB_RETRYCANCEL));

    CException base(FALSE); // no text: the "no message" string
    base.ReportError();
    ASSERT_EQ(answers.questions.size(), 2u);
    EXPECT_EQ(answers.questions[1].text, "Aucun message d'erreur n'est disponible.");
}

TEST(CFileExceptionTest, CauseMapping) {
    struct Case {
        LONG error;
        int cause;
    };
    // The mapping is not one to one: an existing file and a denied access share a cause. A code
    // without an entry, as in the last row, becomes genericException.
    const Case cases[] = {
        {0, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_NOT_READY, CFileException::hardIO},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
        {123456, CFileException::genericException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
    EXPECT_EQ(CFileException::ErrnoToException(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::ErrnoToException(ENOSPC), CFileException::diskFull);

    CFileException::ThrowOsError(0); // no error: nothing thrown
    try {
        CFileException::ThrowOsError(ERROR_DISK_FULL, "/f");
        // Reached only if nothing was thrown; FAIL also leaves the test.
        FAIL();
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        EXPECT_EQ(e->m_lOsError, ERROR_DISK_FULL);
        EXPECT_EQ(e->m_strFileName, "/f");
        e->Delete();
    }
    try {
        CFileException::ThrowErrno(EACCES, "/g");
        FAIL();
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        // The errno value is stored as its Windows counterpart, so callers see the same kind of
        // code whichever function threw.
        EXPECT_EQ(e->m_lOsError, ERROR_ACCESS_DENIED);
        e->Delete();
    }
}

} // namespace
