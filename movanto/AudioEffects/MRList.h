// The locked list of the audio-effect code: a circular doubly linked list of small elements that
// point at the stored items, with one iteration cursor, a stack of saved cursor positions for
// nested iterations and a recursive lock. It stores pointers and owns no item (DeleteAll aside).
#pragma once

#include "AudioEffects/LockOrder.h"
#include "core/SystemInfo.h"

#include <windows.h>

#include <cstdint>
#include <new>

class CMRListElem {
public:
    // A sentinel: all three links point at the element itself.
    CMRListElem() : prev(this), next(this), data(this) {}
    // Links itself in directly behind the insertion point.
    CMRListElem(CMRListElem* after, void* item) : prev(after), next(after->next), data(item) {
        after->next->prev = this;
        after->next = this;
    }
    virtual ~CMRListElem() {
        if (prev && next) {
            prev->next = next;
            next->prev = prev;
        }
        prev = next = nullptr;
        data = nullptr;
    }
    CMRListElem(const CMRListElem&) = delete;
    CMRListElem& operator=(const CMRListElem&) = delete;

    CMRListElem* prev;
    CMRListElem* next;
    void* data;
};

template <typename T> class CMRList {
public:
    explicit CMRList(bool lockOnPush = false, int32_t = 0, int32_t = 0) : m_lockOnPush(lockOnPush) {
        InitializeCriticalSection(&m_lock);
    }
    virtual ~CMRList() {
        // The list owns its links, never the items they point to.
        while (m_head.next != &m_head)
            delete m_head.next;
        while (m_saved.next != &m_saved)
            delete m_saved.next;
        DeleteCriticalSection(&m_lock);
    }
    CMRList(const CMRList&) = delete;
    CMRList& operator=(const CMRList&) = delete;

    T* GetFirst() {
        Guard g(this, __LINE__);
        if (m_head.next == &m_head)
            return nullptr;
        SetCursor(m_head.next);
        return Item(m_head.next);
    }
    T* GetNext() {
        Guard g(this, __LINE__);
        CMRListElem* c = Cursor();
        if (!c || c->next == &m_head)
            return nullptr;
        SetCursor(c->next);
        return Item(c->next);
    }
    T* GetPrev() {
        Guard g(this, __LINE__);
        CMRListElem* c = Cursor();
        if (!c || c->prev == &m_head || c == &m_head)
            return nullptr;
        SetCursor(c->prev);
        return Item(c->prev);
    }
    T* GetLast() {
        Guard g(this, __LINE__);
        if (m_head.prev == &m_head)
            return nullptr;
        SetCursor(m_head.prev);
        return Item(m_head.prev);
    }
    T* GetCurrent() {
        Guard g(this, __LINE__);
        CMRListElem* c = Cursor();
        return (c && c != &m_head) ? Item(c) : nullptr;
    }
    void AddHead(T* item) {
        Guard g(this, __LINE__);
        Insert(&m_head, item);
    }
    void AddTail(T* item) {
        Guard g(this, __LINE__);
        Insert(m_head.prev, item);
    }
    void InsertAfterCurrent(T* item) {
        Guard g(this, __LINE__);
        CMRListElem* c = Cursor();
        Insert(c ? c : &m_head, item);
    }
    T* RemoveHead() {
        Guard g(this, __LINE__);
        CMRListElem* first = m_head.next;
        if (first == &m_head)
            return nullptr;
        if (Cursor() == first)
            SetCursor(&m_head);
        T* item = Item(first);
        delete first;
        --m_count;
        return item;
    }
    T* RemoveCurrent() {
        Guard g(this, __LINE__);
        CMRListElem* c = Cursor();
        if (!c || c == &m_head)
            return nullptr;
        T* item = Item(c);
        CMRListElem* before = c->prev;
        delete c;
        --m_count;
        SetCursor(before != &m_head ? before : m_head.next);
        return item;
    }
    T* SetCurrentData(T* item) {
        Guard g(this, __LINE__);
        CMRListElem* c = Cursor();
        if (!c || c == &m_head)
            return nullptr;
        T* old = Item(c);
        c->data = item;
        return old;
    }
    void DeleteAll() {
        Guard g(this, __LINE__);
        while (m_head.next != &m_head) {
            CMRListElem* e = m_head.next;
            delete Item(e);
            delete e;
        }
        m_count = 0;
        SetCursor(&m_head);
    }
    int32_t PushPosition() {
        if (m_lockOnPush)
            EnterLock(__LINE__);
        CMRListElem* saved = new (std::nothrow) CMRListElem(m_saved.prev, Cursor());
        if (saved)
            ++m_depth;
        return m_depth;
    }
    void PopPosition() {
        if (m_saved.prev != &m_saved) {
            CMRListElem* saved = m_saved.prev;
            if (m_depth > 1) {
                auto* cursor = static_cast<CMRListElem*>(saved->data);
                if (cursor == &m_head || Contains(cursor))
                    SetCursor(cursor);
            }
            --m_depth;
            delete saved;
        }
        if (m_lockOnPush)
            LeaveLock();
    }
    int32_t Count() const { return m_count; }

    // Holds the list's lock for a whole walk.
    void Lock() { EnterLock(__LINE__); }
    void Unlock() { LeaveLock(); }

private:
    struct Guard {
        Guard(CMRList* l, int line) : list(l) { list->EnterLock(line); }
        ~Guard() { list->LeaveLock(); }
        CMRList* list;
    };
    void EnterLock(int line) {
        AudioLockRankEnter(AUDIO_LOCK_LIST, "MRList", line);
        EnterCriticalSectionCounted(&m_lock, "MRList", line);
    }
    void LeaveLock() {
        LeaveCriticalSectionCounted(&m_lock);
        AudioLockRankLeave(AUDIO_LOCK_LIST);
    }
    CMRListElem* Cursor() const { return static_cast<CMRListElem*>(m_head.data); }
    void SetCursor(CMRListElem* e) { m_head.data = e; }
    static T* Item(CMRListElem* e) { return static_cast<T*>(e->data); }
    void Insert(CMRListElem* after, T* item) {
        if (new (std::nothrow) CMRListElem(after, item))
            ++m_count;
    }
    bool Contains(CMRListElem* e) const {
        for (CMRListElem* p = m_head.next; p != &m_head; p = p->next)
            if (p == e)
                return true;
        return false;
    }

    CMRListElem m_head;
    int32_t m_count = 0;
    bool m_lockOnPush;
    CMRListElem m_saved;
    int32_t m_depth = 0;
    CRITICAL_SECTION m_lock;
};
