// The program's own exception types.
//
// CInfoException: a result code and an optional information text, thrown by value by the
// export, capture and disc code and turned back into a result at interface boundaries.
// CWinApiErrException: a framework exception (thrown as a heap pointer, ended with Delete())
// with a Windows error code, a message and the throwing source position.
// CWOXTextException: a formatted text, thrown by the GUI library's timer service.
#pragma once

#include <windows.h>
#include <afx.h>

#include "core/LoggerFormat.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>

class CInfoException {
public:
    CInfoException();
    CInfoException(const CInfoException& other);
    explicit CInfoException(HRESULT result);
    // A copy of the text; none for null.
    CInfoException(HRESULT result, const char* info);
    // The info is the string resource; a number of 0 (or a missing string) gives none.
    CInfoException(HRESULT result, UINT resourceId);
    CInfoException(HRESULT result, int resourceId) : CInfoException(result, static_cast<UINT>(resourceId)) {}
    virtual ~CInfoException();
    CInfoException& operator=(const CInfoException& other);

    // The stored result when it is a failure code, else E_FAIL: never a success code.
    HRESULT GetResult() const;
    // The info text, or null.
    const char* GetInfo() const { return m_info; }
    // Keeps a copy of the text (none for null, or when memory is short).
    void SetInfo(const char* info);
    void SetInfoFromResource(UINT resourceId);

    // One line to the program-wide logger at the severity:
    //   <context><": " when the context is not empty>Result=0x<8 hex digits>[; Info="<info>"]
    // Without a context "CInfoException::" stands in front. A context with arguments is a
    // format (at most 4095 characters after filling), checked against the arguments when
    // compiled (LogFormat); without arguments it is taken as it is.
    void Log(int32_t severity, const char* context) const;
    template <typename Arg, typename... Args>
    void Log(int32_t severity, LogFormat<Arg, Args...> contextFormat, Arg arg, Args... args) const {
        LogFormatted(severity, contextFormat.Text(), arg, args...);
    }
    void LogV(int32_t severity, const char* contextFormat, va_list args) const;
    void LogPlain(int32_t severity) const { Log(severity, nullptr); }

private:
    void LogFormatted(int32_t severity, const char* contextFormat, ...) const;
    void WriteLogLine(int32_t severity, const char* context) const;

    HRESULT m_result;
    char* m_info;
};

// The throw convention: traces "<file>(<line>): CInfoException created/thrown: 0x<result>" and
// throws a CInfoException with the result (and the info, when given) by value.
[[noreturn]] void ThrowInfoException(HRESULT result, const char* info, const char* sourceFile, int line);
#define THROW_INFO_EXCEPTION(result) ThrowInfoException((result), nullptr, __FILE__, __LINE__)
#define THROW_INFO_EXCEPTION_TEXT(result, info) ThrowInfoException((result), (info), __FILE__, __LINE__)

// String resource of the message format of CWinApiErrException (five string placeholders).
#define IDS_WINAPI_ERROR_FORMAT 4384

class CWinApiErrException : public CException {
    DECLARE_DYNAMIC(CWinApiErrException)
public:
    // Builds the message as the exception's own text instead of the standard one.
    typedef BOOL (*Formatter)(const CWinApiErrException* exception, LPTSTR buffer, UINT size,
                              PUINT helpContext);

    // message: a text, or a string-resource number below 0x10000 (MAKEINTRESOURCE). The source
    // keeps the lower-cased file name and extension of the path. Appends the exception's line
    // to the WinApiErrorTrace.
    CWinApiErrException(DWORD error, LPCSTR message, LPCSTR sourcePath, LONG line);
    ~CWinApiErrException() override;

    // The system text of the error, the message and the WinApiErrorTrace, filled into the
    // format resource; cut to size - 1 characters and always terminated.
    BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
    // Shows the text with ShowMessage and returns its answer; without a text shows the string
    // resource messageId (AFX_IDP_NO_ERROR_AVAILABLE for 0) and returns 1.
    int ReportError(UINT type = MB_OK, UINT messageId = 0) override;

    // This exception's trace line: "\t0x%08lx, %s, %ld\r\n".
    CString GetTraceLine() const;

    DWORD m_error;
    char m_message[512];
    char m_source[256];
    LONG m_line;
    UINT m_formatResource;
    Formatter m_formatter;

private:
    void Init(DWORD error, LPCSTR sourcePath, LONG line);
};

// Creates a CWinApiErrException on the heap and throws the pointer.
[[noreturn]] void ThrowWinApiErrException(DWORD error, LPCSTR message, LPCSTR sourcePath, LONG line);

// The exceptions raised while one message is handled; the message loop empties it after every
// message (ClearWinApiErrorTrace). Thread-safe.
CString GetWinApiErrorTrace();
void ClearWinApiErrorTrace();

class CWOXTextException {
public:
    // Formats (Windows format rules) into at most 511 characters.
    explicit CWOXTextException(const char* format, ...);
    CWOXTextException(const CWOXTextException& other) = default;
    CWOXTextException& operator=(const CWOXTextException& other) = default;
    virtual ~CWOXTextException();

    const char* GetText() const { return m_text.c_str(); }

private:
    std::string m_text;
};

class CIndexOutOfRangeException : public CException {
    DECLARE_DYNCREATE(CIndexOutOfRangeException)
public:
    CIndexOutOfRangeException() = default;
};

class CUnknownException : public CException {
    DECLARE_DYNCREATE(CUnknownException)
public:
    CUnknownException() = default;
};

namespace exceptions_detail {
// Loads a string resource into a heap buffer that starts at 256 characters and grows by 256
// while the loaded text leaves fewer than 2 characters free. Null for a missing or empty
// string or when memory is short; the caller frees the text with free().
typedef int (*StringLoader)(HINSTANCE instance, UINT id, LPSTR buffer, int size);
char* LoadGrowingString(UINT id, StringLoader loader);
} // namespace exceptions_detail
