// The framework's exceptions: thrown as heap pointers and ended by the catcher with Delete().
#pragma once

#include <windows.h>

#include "afxobject.h"
#include "afxstr.h"

#include <cstddef>

// String-resource number of the text shown when an exception has no message of its own.
#define AFX_IDP_NO_ERROR_AVAILABLE 61472

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    CException();
    explicit CException(BOOL autoDelete);
    ~CException() override;

    // Ends a caught exception: deletes it when it was made with new and is auto-deleting;
    // an exception on the stack or a static one is left alone.
    void Delete();

    // The text of the exception, at most maxError - 1 characters and terminated. The base
    // class has none: an empty text and FALSE.
    virtual BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext = nullptr) const;
    // Shows the text in a message box of the given type (the string resource messageId, or
    // AFX_IDP_NO_ERROR_AVAILABLE, when there is no text) and returns the box's answer.
    virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);

    // Heap exceptions are known, so that Delete() never frees an object it does not own.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    BOOL m_bAutoDelete;
};

class CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    CSimpleException() = default;
    explicit CSimpleException(BOOL autoDelete) : CException(autoDelete) {}
    BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

protected:
    // The French text of the kind.
    virtual LPCSTR DefaultMessage() const = 0;
};

class CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    explicit CMemoryException(BOOL autoDelete) : CSimpleException(autoDelete) {}

protected:
    LPCSTR DefaultMessage() const override;
};

class CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() = default;
    explicit CNotSupportedException(BOOL autoDelete) : CSimpleException(autoDelete) {}

protected:
    LPCSTR DefaultMessage() const override;
};

class CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    CInvalidArgException() = default;
    explicit CInvalidArgException(BOOL autoDelete) : CSimpleException(autoDelete) {}

protected:
    LPCSTR DefaultMessage() const override;
};

class CResourceException : public CSimpleException {
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException() = default;
    explicit CResourceException(BOOL autoDelete) : CSimpleException(autoDelete) {}

protected:
    LPCSTR DefaultMessage() const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr);
    ~CFileException() override;

    void Clear() {
        m_cause = none;
        m_lOsError = -1;
        m_strFileName.Empty();
    }

    // The cause for a Windows error code or a C library errno value.
    static int OsErrorToException(LONG osError);
    static int ErrnoToException(int errnoValue);
    // Throw a CFileException for the error; nothing happens for error 0.
    static void ThrowOsError(LONG osError, LPCTSTR fileName = nullptr);
    static void ThrowErrno(int errnoValue, LPCTSTR fileName = nullptr);

    // The French text of the cause with the file name.
    BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);

// The framework's message box: the application's name as caption, through the answer hook.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = UINT(-1));
