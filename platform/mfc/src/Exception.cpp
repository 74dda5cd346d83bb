// CException and the simple exceptions; the Afx throw helpers and the framework's message box.
#include "afxexcept.h"
#include "afxwin.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)

namespace {

// Exceptions made with new, so that Delete() frees only what it may.
struct HeapExceptions {
    // Guards live, because exceptions can be made and deleted on several threads.
    std::mutex lock;
    std::unordered_set<void*> live;
};

HeapExceptions& heap() {
    static HeapExceptions* h = new HeapExceptions; // never destroyed: exceptions may outlive statics
    return *h;
}

// Compares addresses without reading the object. It finds an exception when its CException part
// starts where the allocation does.
bool IsHeapException(const void* p) {
    HeapExceptions& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    return h.live.count(const_cast<void*>(p)) != 0;
}

// Copies the text, cut to max - 1 characters, and terminates.
void CopyMessage(LPTSTR out, UINT max, LPCSTR text) {
    if (!out || max == 0)
        return;
    lstrcpynA(out, text ? text : "", static_cast<int>(max));
}

} // namespace

void* CException::operator new(std::size_t size) {
    // malloc(0) may return null, which would look like a lack of memory.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    HeapExceptions& h = heap();
    try {
        std::lock_guard<std::mutex> g(h.lock);
        h.live.insert(p);
    } catch (...) {
        // Recording the address can itself run out of memory; the block is then given back, as no
        // object will ever use it.
        std::free(p);
        throw std::bad_alloc();
    }
    return p;
}

void CException::operator delete(void* p) noexcept {
    if (!p)
        return;
    {
        HeapExceptions& h = heap();
        std::lock_guard<std::mutex> g(h.lock);
        // Must come before free. Otherwise another thread could receive the same address and
        // record it, and this erase would remove the new entry.
        h.live.erase(p);
    }
    std::free(p);
}

CException::CException() : m_bAutoDelete(TRUE) {}
CException::CException(BOOL autoDelete) : m_bAutoDelete(autoDelete) {}
CException::~CException() = default;

// Handlers call this for any caught exception. An object made with autoDelete FALSE is kept, and
// so is one on the stack, whose address was not recorded by operator new.
void CException::Delete() {
    if (m_bAutoDelete > 0 && IsHeapException(this))
        delete this;
}

// The base class has no message: it empties the buffer, sets the help context to 0 and returns
// FALSE, which makes ReportError fall back to a string number.
BOOL CException::GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext) const {
    if (helpContext)
        *helpContext = 0;
    if (error && maxError)
        error[0] = '\0';
    return FALSE;
}

int CException::ReportError(UINT type, UINT messageId) {
    char text[512];
    UINT helpContext = 0;
    if (GetErrorMessage(text, sizeof text, &helpContext))
        return AfxMessageBox(text, type, helpContext);
    return AfxMessageBox(messageId ? messageId : AFX_IDP_NO_ERROR_AVAILABLE, type, helpContext);
}

BOOL CSimpleException::GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext) const {
    // Set before the buffer is checked, so the caller gets a defined value even when FALSE is
    // returned.
    if (helpContext)
        *helpContext = 0;
    if (!error || maxError == 0)
        return FALSE;
    CopyMessage(error, maxError, DefaultMessage());
    return TRUE;
}

LPCSTR CMemoryException::DefaultMessage() const {
    return "Mémoire insuffisante.";
}
LPCSTR CNotSupportedException::DefaultMessage() const {
    return "Opération non prise en charge.";
}
LPCSTR CInvalidArgException::DefaultMessage() const {
    return "Paramètre non valide.";
}
LPCSTR CResourceException::DefaultMessage() const {
    return "Ressources système insuffisantes.";
}

void AfxThrowMemoryException() {
    // A static object: there may be no memory left for a new one.
    static CMemoryException s_memoryException(FALSE);
    // Throws the address of one shared object. Handlers catch a pointer as for the others, and
    // Delete() leaves this one alone.
    throw &s_memoryException;
}

// Thrown as a pointer to a heap object, so the handler that ends the exception must call Delete()
// or it leaks.
void AfxThrowNotSupportedException() {
    throw new CNotSupportedException;
}
void AfxThrowInvalidArgException() {
    throw new CInvalidArgException;
}
void AfxThrowResourceException() {
    throw new CResourceException;
}

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
    throw new CFileException(cause, osError, fileName);
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
    // The application shows the box when there is one, so that it can give it its own look.
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(text, type, helpId);
    // Without an application object there is no owner window, and helpId goes unused.
    return MessageBoxA(nullptr, text, "movanto", type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
    CString text;
    if (!text.LoadString(stringId)) {
        if (stringId == AFX_IDP_NO_ERROR_AVAILABLE)
            text = "Aucun message d'erreur n'est disponible.";
        else
            text.Format("Error #%u", stringId);
    }
    // A helpId of -1 means none was given, and the string number serves as help topic. The 0 that
    // ReportError may pass is kept as it is.
    return AfxMessageBox(text, type, helpId == UINT(-1) ? stringId : helpId);
}
