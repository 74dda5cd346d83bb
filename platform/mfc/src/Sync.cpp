// The framework's synchronisation objects over the kernel objects.
#include "afxmt.h"

#include "win32/section_wait.h"

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)

CSyncObject::CSyncObject(LPCTSTR) : m_hObject(nullptr) {}

// Closes the handle the derived constructors stored. CCriticalSection stores none, so nothing is
// closed for it here.
CSyncObject::~CSyncObject() {
    if (m_hObject) {
        CloseHandle(m_hObject);
        m_hObject = nullptr;
    }
}

// FALSE covers both a timeout and a failed wait; GetLastError is meaningful just for the latter.
BOOL CSyncObject::Lock(DWORD timeout) {
    DWORD r = WaitForSingleObject(m_hObject, timeout);
    // An abandoned mutex is owned by the caller now.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

// The default does nothing and reports success. CSemaphore overrides it, since a count has a
// meaning there.
BOOL CSyncObject::Unlock(LONG, LPLONG) {
    return TRUE;
}

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) {
    if (!InitializeCriticalSectionAndSpinCount(&m_sect, 0))
        AfxThrowResourceException();
}

CCriticalSection::~CCriticalSection() {
    DeleteCriticalSection(&m_sect);
}

BOOL CCriticalSection::Lock() {
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD timeout) {
    // A critical section leaves m_hObject null, so the base class's wait can't serve and the time
    // limit is handled on the section itself.
    return win32::EnterCriticalSectionWithin(&m_sect, timeout);
}

BOOL CCriticalSection::Unlock() {
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CMutex::CMutex(BOOL initiallyOwn, LPCTSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name) {
    // If a mutex of this name exists already, it is opened instead and initiallyOwn has no effect.
    m_hObject = CreateMutexA(attributes, initiallyOwn, name);
    if (!m_hObject)
        AfxThrowResourceException();
}

BOOL CMutex::Unlock() {
    // Fails unless the calling thread owns the mutex.
    return ReleaseMutex(m_hObject);
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCTSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
    // CreateEventA takes the reset mode before the initial state, the reverse of this
    // constructor's parameters.
    m_hObject = CreateEventA(attributes, manualReset, initiallyOwn, name);
    if (!m_hObject)
        AfxThrowResourceException();
}

BOOL CEvent::SetEvent() {
    return ::SetEvent(m_hObject);
}
BOOL CEvent::ResetEvent() {
    return ::ResetEvent(m_hObject);
}
BOOL CEvent::PulseEvent() {
    return ::PulseEvent(m_hObject);
}

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCTSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
    m_hObject = CreateSemaphoreA(attributes, initialCount, maxCount, name);
    if (!m_hObject)
        AfxThrowResourceException();
}

BOOL CSemaphore::Unlock(LONG count, LPLONG previousCount) {
    // Fails and leaves the count as it is if the release would exceed the maximum.
    return ReleaseSemaphore(m_hObject, count, previousCount);
}

// Keeps the pointer without owning the object, which must outlive the lock. The handle is read
// before the null check in the body, hence the test in the initialiser.
CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_pObject(object), m_hObject(object ? object->m_hObject : nullptr), m_bAcquired(FALSE) {
    if (!object)
        AfxThrowInvalidArgException();
    if (initialLock)
        Lock();
}

BOOL CSingleLock::Lock(DWORD timeout) {
    // A lock already held isn't taken a second time, so one Unlock is enough after repeated calls.
    if (m_bAcquired)
        return TRUE;
    m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

// Returns TRUE when the lock is no longer held, also if it wasn't held to begin with. If the
// release fails, m_bAcquired stays set and a later call tries again.
BOOL CSingleLock::Unlock() {
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount) {
    // After a successful release the lock counts as given up, whatever count was passed.
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(count, previousCount);
    return !m_bAcquired;
}
