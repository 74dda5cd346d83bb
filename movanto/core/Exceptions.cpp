/*
 * Carries errors in two forms: a result code with an optional info text, thrown by value, and
 * framework exceptions on the heap for Windows error codes. Each Windows-error exception appends
 * its own line to one process-wide trace under a mutex, and GetErrorMessage later puts that whole
 * trace below the system text and the message, so failures that follow each other show up together
 * until the trace is cleared. The info exception stays out of that trace; it owns its text as a
 * malloc block, so copying, assigning and destroying it must keep to one block per object.
 */
#include "core/Exceptions.h"

#include "core/AppServices.h"
#include "core/Logger.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

IMPLEMENT_DYNAMIC(CWinApiErrException, CException)
IMPLEMENT_DYNCREATE(CIndexOutOfRangeException, CException)
IMPLEMENT_DYNCREATE(CUnknownException, CException)

namespace {

// Null comes back both for a null text and when malloc fails, so a caller cannot tell the two
// apart. The block comes from malloc because m_info is released with free.
char* CopyText(const char* text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Copies at most size - 1 characters and terminates.
void CopyCut(char* out, size_t size, const char* text) {
    // A size of 0 has to leave here, because size - 1 below would wrap around to a huge number.
    if (!out || size == 0)
        return;
    // With a size of 4 and "abcdef" n is 3, so out receives "abc" and the terminator.
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

struct ErrorTrace {
    std::mutex lock;
    std::string text;
};

ErrorTrace& trace() {
    static ErrorTrace* t = new ErrorTrace; // never destroyed: exceptions may be made at exit
    return *t;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CInfoException

namespace exceptions_detail {

char* LoadGrowingString(UINT id, StringLoader loader) {
    if (!loader)
        return nullptr;
    int size = 256;
    for (;;) {
        char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
        if (!buffer)
            return nullptr;
        int n = loader(nullptr, id, buffer, size);
        if (n <= 0) {
            std::free(buffer);
            return nullptr;
        }
        // A loader that cuts the text fills size - 1 characters, so one free character may mean a
        // cut text. In the first buffer 254 characters are accepted, while 255 lead to a new try
        // with 512.
        if (size - n >= 2)
            return buffer;
        std::free(buffer);
        if (size > (1 << 24)) // no string of the program is anywhere near this long
            return nullptr;
        size += 256;
    }
}

} // namespace exceptions_detail

CInfoException::CInfoException() : m_result(0), m_info(nullptr) {}

// The text is duplicated because a throw by value may copy the object, and each copy frees its own
// block.
CInfoException::CInfoException(const CInfoException& other)
    : m_result(other.m_result), m_info(CopyText(other.m_info)) {}

CInfoException::CInfoException(HRESULT result) : m_result(result), m_info(nullptr) {}

CInfoException::CInfoException(HRESULT result, const char* info) : m_result(result), m_info(CopyText(info)) {}

// m_info must be null before the body runs, since SetInfoFromResource frees the old pointer first.
CInfoException::CInfoException(HRESULT result, UINT resourceId) : m_result(result), m_info(nullptr) {
    if (resourceId)
        SetInfoFromResource(resourceId);
}

CInfoException::~CInfoException() {
    std::free(m_info);
}

CInfoException& CInfoException::operator=(const CInfoException& other) {
    if (this != &other) {
        m_result = other.m_result;
        SetInfo(other.m_info);
    }
    return *this;
}

// An exception made without a result holds 0 and reports E_FAIL here, while WriteLogLine still
// prints the stored 0x00000000.
HRESULT CInfoException::GetResult() const {
    return m_result < 0 ? m_result : E_FAIL;
}

void CInfoException::SetInfo(const char* info) {
    char* copy = CopyText(info); // before freeing: info may be our own text
    std::free(m_info);
    m_info = copy;
}

void CInfoException::SetInfoFromResource(UINT resourceId) {
    // The old text is gone even when the resource cannot be loaded; m_info is null then. The
    // loaded buffer comes from malloc and now belongs to this object.
    std::free(m_info);
    m_info = exceptions_detail::LoadGrowingString(resourceId, &::LoadStringA);
}

void CInfoException::WriteLogLine(int32_t severity, const char* context) const {
    const bool hasContext = context && *context;
    const bool hasInfo = m_info && *m_info;
    // For the context "Grab", the result E_FAIL and the info "no disc" the line reads: Grab:
    // Result=0x80004005; Info="no disc". An empty context, unlike a null one, puts nothing in
    // front of Result.
    GlobalLogPrintf(severity, "%s%sResult=0x%.8x%s%s%s",
                    context ? context : "CInfoException::", hasContext ? ": " : "",
                    static_cast<unsigned>(m_result), hasInfo ? "; Info=\"" : "", hasInfo ? m_info : "",
                    hasInfo ? "\"" : "");
}

void CInfoException::Log(int32_t severity, const char* context) const {
    WriteLogLine(severity, context);
}

void CInfoException::LogV(int32_t severity, const char* contextFormat, va_list args) const {
    if (!contextFormat) {
        WriteLogLine(severity, nullptr);
        return;
    }
    char context[4096];
    std::string text;
    // A format that cannot be filled costs only the context; the result and the info are still
    // logged.
    if (win32::FormatWindowsV(text, contextFormat, args) < 0)
        text.clear();
    CopyCut(context, sizeof context, text.c_str());
    WriteLogLine(severity, context);
}

void CInfoException::LogFormatted(int32_t severity, const char* contextFormat, ...) const {
    va_list args;
    va_start(args, contextFormat);
    LogV(severity, contextFormat, args);
    va_end(args);
}

void ThrowInfoException(HRESULT result, const char* info, const char* sourceFile, int line) {
    // Traced before the throw, so the place is on record even when a handler swallows the
    // exception.
    TraceLog("%s(%d): CInfoException created/thrown: 0x%.8x\n", sourceFile ? sourceFile : "", line,
             static_cast<unsigned>(result));
    if (info)
        throw CInfoException(result, info);
    throw CInfoException(result);
}

// ---------------------------------------------------------------------------------------------
// CWinApiErrException

CString GetWinApiErrorTrace() {
    ErrorTrace& t = trace();
    std::lock_guard<std::mutex> g(t.lock);
    return CString(std::string_view(t.text));
}

void ClearWinApiErrorTrace() {
    ErrorTrace& t = trace();
    std::lock_guard<std::mutex> g(t.lock);
    t.text.clear();
}

CWinApiErrException::CWinApiErrException(DWORD error, LPCSTR message, LPCSTR sourcePath, LONG line) {
    m_message[0] = '\0';
    // A pointer whose bits above the lowest 16 are zero is a resource number in disguise and must
    // not be read as text. Null goes to CopyCut, which leaves the message empty.
    if (message && (reinterpret_cast<uintptr_t>(message) >> 16) == 0)
        LoadStringA(nullptr, static_cast<UINT>(reinterpret_cast<uintptr_t>(message)), m_message,
                    sizeof m_message);
    else
        CopyCut(m_message, sizeof m_message, message);
    Init(error, sourcePath, line);
}

// The error, the source and the line must be set before GetTraceLine is called, because it prints
// them. A path of "core/Disc.CPP" leaves "disc.cpp" in m_source.
void CWinApiErrException::Init(DWORD error, LPCSTR sourcePath, LONG line) {
    m_error = error;
    m_line = line;
    m_formatResource = IDS_WINAPI_ERROR_FORMAT;
    m_formatter = nullptr;
    m_source[0] = '\0';
    if (sourcePath) {
        char name[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(sourcePath, nullptr, nullptr, name, ext);
        std::string joined = std::string(name) + ext;
        CopyCut(m_source, sizeof m_source, joined.c_str());
        CharLowerA(m_source);
    }
    CString own = GetTraceLine();
    ErrorTrace& t = trace();
    std::lock_guard<std::mutex> g(t.lock);
    t.text += own.str();
}

CWinApiErrException::~CWinApiErrException() = default;

CString CWinApiErrException::GetTraceLine() const {
    CString line;
    line.Format("\t0x%08lx, %s, %ld\r\n", m_error, m_source, m_line);
    return line;
}

BOOL CWinApiErrException::GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext) const {
    // A custom formatter takes over completely: the shared trace is neither read nor filled in
    // that case.
    if (m_formatter)
        return m_formatter(this, error, maxError, helpContext);
    CString traceText;
    {
        ErrorTrace& t = trace();
        std::lock_guard<std::mutex> g(t.lock);
        // The trace may have been cleared since the exception was made. Its own line is then put
        // back into the shared text, so GetWinApiErrorTrace shows it too. GetTraceLine takes no
        // lock itself, which matters because the mutex is already held and is not recursive.
        if (t.text.empty())
            t.text = GetTraceLine().str();
        traceText = CString(std::string_view(t.text));
    }
    char systemText[1024] = "";
    // Error 0 is skipped, as its system text would announce success. Inserts are ignored because
    // no arguments are passed for them.
    if (m_error != 0 && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       m_error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), systemText,
                                       sizeof systemText, nullptr) == 0)
        systemText[0] = '\0';
    CString format;
    if (!format.LoadString(m_formatResource))
        format = "%s%s%s%s%s";
    CString text;
    // The blank lines travel as arguments of their own, so an empty system text or message leaves
    // no gap. The format resource has to take exactly these five strings in this order.
    text.Format(format, systemText, systemText[0] ? "\r\n\r\n" : "", m_message,
                m_message[0] ? "\r\n\r\n" : "", static_cast<LPCSTR>(traceText));
    // Always terminated, even when the text is cut.
    if (error && maxError)
        CopyCut(error, maxError, text);
    return TRUE;
}

int CWinApiErrException::ReportError(UINT type, UINT messageId) {
    char text[1024];
    text[0] = '\0';
    // The built-in text always succeeds, so the fallback below is reached only when a custom
    // formatter returns FALSE.
    if (GetErrorMessage(text, sizeof text, nullptr))
        return ShowMessage(text, type);
    ShowMessageByID(messageId ? messageId : AFX_IDP_NO_ERROR_AVAILABLE, type);
    return 1;
}

void ThrowWinApiErrException(DWORD error, LPCSTR message, LPCSTR sourcePath, LONG line) {
    throw new CWinApiErrException(error, message, sourcePath, line);
}

// ---------------------------------------------------------------------------------------------
// CWOXTextException

CWOXTextException::CWOXTextException(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    // A null format or a failed formatting leaves m_text empty, and GetText then returns "" rather
    // than null.
    if (format && win32::FormatWindowsV(text, format, args) >= 0)
        m_text = text.substr(0, 511);
    va_end(args);
}

CWOXTextException::~CWOXTextException() = default;
