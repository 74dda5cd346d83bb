// The locked list of the audio-effect code: a circular doubly linked list of small elements that
// point at the stored items, with one iteration cursor, a stack of saved cursor positions for
// nested iterations and a recursive lock. It stores pointers and owns no item (DeleteAll aside).
// Saving and restoring a position allocates nothing and a walk may try the lock instead of waiting
// for it, so the audio thread can walk a list while it processes.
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
    // Saves the cursor in a fixed slot; a walk nested deeper than the slots still counts, but the
    // walk around it then keeps the cursor the inner one left.
    int32_t PushPosition() {
        if (m_lockOnPush)
            EnterLock(__LINE__);
        if (m_depth < kSavedSlots)
            m_saved[m_depth] = Cursor();
        ++m_depth;
        return m_depth;
    }
    void PopPosition() {
        if (m_depth > 0) {
            const int32_t slot = m_depth - 1;
            if (m_depth > 1 && slot < kSavedSlots) {
                CMRListElem* cursor = m_saved[slot];
                if (cursor == &m_head || Contains(cursor))
                    SetCursor(cursor);
            }
            --m_depth;
        }
        if (m_lockOnPush)
            LeaveLock();
    }
    int32_t Count() const { return m_count; }

    // Holds the list's lock for a whole walk.
    void Lock() { EnterLock(__LINE__); }
    void Unlock() { LeaveLock(); }
    // Takes the lock only when no other thread holds it (the holder's nested take succeeds);
    // a success is left with UnlockTried. A try never waits, so it is outside the lock order.
    bool TryLock() { return TryEnterCriticalSection(&m_lock) != FALSE; }
    void UnlockTried() { LeaveCriticalSection(&m_lock); }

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
    static constexpr int32_t kSavedSlots = 32;
    CMRListElem* m_saved[kSavedSlots] = {};
    int32_t m_depth = 0;
    CRITICAL_SECTION m_lock;
};
