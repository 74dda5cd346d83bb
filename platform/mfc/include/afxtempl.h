// The framework's collection templates: CArray, CList and CMap with POSITION iteration.
// An index or position outside the collection throws CInvalidArgException, as the framework
// does; nothing reads outside the storage.
#pragma once

#include <windows.h>

#include "afxexcept.h"
#include "afxobject.h"
#include "afxstr.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// Wraps a std::vector as an indexed array, and builds a doubly linked list and a chained hash map
// out of nodes allocated one by one. A POSITION is the address of a list or map node seen through
// its empty base __POSITION, so stepping or removing by position needs no search. The map uses
// HashKey to choose a bucket and CompareElements to confirm a match, so keys that compare equal
// must also hash equal. List and map nodes keep their address until removed, whereas growing the
// array may move its elements and end references into it.
struct __POSITION {};
typedef __POSITION* POSITION;
// Stands for a map iteration that has not fetched anything yet. It differs from null, which means
// the iteration is over, and points to no node, so it must be tested for before any cast or
// access.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

// Relies on the == of the two types: a CString against an LPCSTR compares characters, while two
// raw pointers compare as addresses.
template <class TYPE, class ARG_TYPE> inline BOOL CompareElements(const TYPE* a, const ARG_TYPE* b) {
    return *a == *b;
}

// The hash of a key: integers, enums and pointers by value, texts by their characters.
template <class ARG_KEY> inline UINT HashKey(ARG_KEY key) {
    using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    if constexpr (std::is_pointer_v<K>) {
        // The low four bits are dropped because aligned addresses rarely differ there. Address
        // 0x1230 gives 0x123 (291), which is bucket 2 of 17.
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
    } else {
        // Stops the build for class-type keys; such a key needs a specialisation for the exact
        // ARG_KEY of its map, reference and const included.
        static_assert(std::is_integral_v<K> || std::is_enum_v<K>,
                      "HashKey needs a specialisation for this key");
        const uint64_t v = static_cast<uint64_t>(key);
        // Folds the upper half into the result so that 64-bit keys differing only there still
        // spread. Neighbouring small keys collide: 32 to 47 all give 2 and share a bucket, where
        // CompareElements tells them apart.
        return static_cast<UINT>((v >> 4) ^ (v >> 36));
    }
}
UINT HashTextKey(LPCSTR key);
// Without this the pointer branch would hash the address, and equal texts in different buffers
// would get different hashes.
template <> inline UINT HashKey<LPCSTR>(LPCSTR key) {
    return HashTextKey(key);
}
template <> inline UINT HashKey<LPSTR>(LPSTR key) {
    return HashTextKey(key);
}
// The key converts to LPCSTR, so a CString and a plain pointer to the same characters give the
// same hash.
template <> inline UINT HashKey<const CString&>(const CString& key) {
    return HashTextKey(key);
}
template <> inline UINT HashKey<CString>(CString key) {
    return HashTextKey(key);
}

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    CArray() = default;
    ~CArray() override = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // growBy is accepted for the framework's shape; storage grows geometrically.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        (void)growBy;
        if (newSize < 0)
            AfxThrowInvalidArgException();
        // New elements are value-initialised (0 for numbers, null for pointers); shrinking
        // destroys the elements past the new end.
        m_data.resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    // Destroys the elements but keeps the capacity for reuse; FreeExtra afterwards asks for the
    // memory back.
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return m_data[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_data[Checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE element) { m_data[Checked(index)] = element; }
    const TYPE& ElementAt(INT_PTR index) const { return GetAt(index); }
    TYPE& ElementAt(INT_PTR index) { return GetAt(index); }
    // The pointer holds only until an operation reallocates the vector, such as Add or SetSize
    // beyond the capacity.
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    // Grows the array (default elements) when index is at or beyond the end.
    void SetAtGrow(INT_PTR index, ARG_TYPE element) {
        if (index < 0)
            AfxThrowInvalidArgException();
        TYPE copy(element); // the element may live inside the array
        // With 3 elements and index 5 the array grows to 6: elements 3 and 4 are defaults and 5
        // receives the copy.
        if (static_cast<size_t>(index) >= m_data.size())
            m_data.resize(static_cast<size_t>(index) + 1);
        m_data[static_cast<size_t>(index)] = std::move(copy);
    }
    INT_PTR Add(ARG_TYPE element) {
        // Copied before the vector changes, so an element of this same array can be passed; the
        // copy is then moved in.
        TYPE copy(element);
        m_data.push_back(std::move(copy));
        return GetSize() - 1;
    }
    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& other) {
        INT_PTR first = GetSize();
        // vector::insert must not be given iterators into the vector it changes, so appending an
        // array to itself goes through a temporary copy.
        if (&other == this) {
            std::vector<TYPE> copy(m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
        }
        return first;
    }
    void Copy(const CArray& other) {
        if (&other != this)
            m_data = other.m_data;
    }

    // Inserting at or beyond the end grows the array first.
    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
        if (index < 0 || count < 0)
            AfxThrowInvalidArgException();
        TYPE copy(element);
        // Grows to index, not index + 1 as SetAtGrow does, because the insertion adds the element
        // itself. With 2 elements, index 4 and count 1, the size goes to 4 and then to 5.
        if (static_cast<size_t>(index) > m_data.size())
            m_data.resize(static_cast<size_t>(index));
        m_data.insert(m_data.begin() + index, static_cast<size_t>(count), copy);
    }
    void InsertAt(INT_PTR startIndex, const CArray* other) {
        if (!other || startIndex < 0)
            AfxThrowInvalidArgException();
        // The copy is taken before any resizing, so other may be this array and contributes only
        // the elements it had on entry.
        std::vector<TYPE> copy(other->m_data);
        if (static_cast<size_t>(startIndex) > m_data.size())
            m_data.resize(static_cast<size_t>(startIndex));
        m_data.insert(m_data.begin() + startIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        // Both values are known to be non-negative here, so their unsigned sum cannot wrap. Index
        // equal to the size is accepted with count 0 and removes nothing.
        if (index < 0 || count < 0 || static_cast<size_t>(index) + static_cast<size_t>(count) > m_data.size())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }

    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return GetAt(index); }

private:
    // Turns a signed index into a vector index or throws; the sign is tested first because a
    // negative value would become a huge unsigned one.
    size_t Checked(INT_PTR index) const {
        if (index < 0 || static_cast<size_t>(index) >= m_data.size())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(index);
    }

    std::vector<TYPE> m_data;
};

template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject {
    // Deriving from __POSITION lets a node pointer convert to POSITION implicitly and back with
    // static_cast in Node.
    struct CNode : __POSITION {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
        CNode(ARG_TYPE value, CNode* prev, CNode* next) : pNext(next), pPrev(prev), data(value) {}
        CNode(CNode* prev, CNode* next) : pNext(next), pPrev(prev), data() {}
    };

public:
    explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    TYPE& GetHead() { return NonEmpty(m_head)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_head)->data; }
    TYPE& GetTail() { return NonEmpty(m_tail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_tail)->data; }

    TYPE RemoveHead() {
        CNode* node = NonEmpty(m_head);
        // The value is moved out first because Unlink deletes the node.
        TYPE value(std::move(node->data));
        Unlink(node);
        return value;
    }
    TYPE RemoveTail() {
        CNode* node = NonEmpty(m_tail);
        TYPE value(std::move(node->data));
        Unlink(node);
        return value;
    }

    // On an empty list m_head is null, and LinkBefore then makes the new node both head and tail.
    POSITION AddHead(ARG_TYPE element) { return LinkBefore(m_head, new CNode(element, nullptr, nullptr)); }
    POSITION AddTail(ARG_TYPE element) { return LinkAfter(m_tail, new CNode(element, nullptr, nullptr)); }
    void AddHead(const CList* other) {
        if (!other)
            AfxThrowInvalidArgException();
        CList copy;
        copy.AddTail(other);
        // Walks the copy backwards so the added elements keep their order: adding {1, 2} to {3}
        // inserts 2, then 1, giving {1, 2, 3}. The copy also allows a list to be added to itself.
        for (CNode* n = copy.m_tail; n; n = n->pPrev)
            AddHead(n->data);
    }
    void AddTail(const CList* other) {
        if (!other)
            AfxThrowInvalidArgException();
        // The count is fixed before the loop; otherwise a list added to itself would keep reaching
        // its own new nodes. {1, 2} becomes {1, 2, 1, 2} and stops.
        INT_PTR count = other->m_count; // the other list may be this one
        CNode* n = other->m_head;
        for (INT_PTR i = 0; i < count && n; ++i, n = n->pNext)
            AddTail(n->data);
    }
    void RemoveAll() {
        CNode* n = m_head;
        while (n) {
            // The link is read before the node that holds it is deleted.
            CNode* next = n->pNext;
            delete n;
            n = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

    POSITION GetHeadPosition() const { return m_head; }
    POSITION GetTailPosition() const { return m_tail; }
    // The element at pos; pos moves to the next (previous) one, null after the last.
    TYPE& GetNext(POSITION& pos) {
        CNode* n = Node(pos);
        // pos has already moved on when the element is returned, so that element can be removed
        // through a saved position without disturbing the walk.
        pos = n->pNext;
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const {
        CNode* n = Node(pos);
        pos = n->pNext;
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos) {
        CNode* n = Node(pos);
        pos = n->pPrev;
        return n->data;
    }
    const TYPE& GetPrev(POSITION& pos) const {
        CNode* n = Node(pos);
        pos = n->pPrev;
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return Node(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return Node(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE element) { Node(pos)->data = element; }
    void RemoveAt(POSITION pos) { Unlink(Node(pos)); }

    // A null position means the head here and the tail in InsertAfter, so neither throws for null.
    POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
        if (!pos)
            return AddHead(element);
        return LinkBefore(Node(pos), new CNode(element, nullptr, nullptr));
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
        if (!pos)
            return AddTail(element);
        return LinkAfter(Node(pos), new CNode(element, nullptr, nullptr));
    }

    // The position of the index-th element, null when there is none.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= m_count)
            return nullptr;
        // Walks from the head, so the cost grows with the index; prefer GetNext for visiting a
        // whole list.
        CNode* n = m_head;
        while (index-- > 0)
            n = n->pNext;
        return n;
    }
    // The first element equal to value after startAfter (from the head for null).
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        // Passing the previous result back finds duplicates: in {5, 7, 5} a search for 5 gives the
        // first node, then the third, then null.
        CNode* n = startAfter ? Node(startAfter)->pNext : m_head;
        for (; n; n = n->pNext)
            if (CompareElements<TYPE, std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>>(&n->data, &value))
                return n;
        return nullptr;
    }

    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

private:
    CNode* NonEmpty(CNode* n) const {
        if (!n)
            AfxThrowInvalidArgException();
        return n;
    }
    // Rejects only null and the map's start marker; the caller must pass a position of a node
    // still in this list.
    CNode* Node(POSITION pos) const {
        if (!pos || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return static_cast<CNode*>(pos);
    }
    // Links n in front of at and counts it. A null at places n after the current tail, which on an
    // empty list sets both ends.
    POSITION LinkBefore(CNode* at, CNode* n) {
        n->pNext = at;
        n->pPrev = at ? at->pPrev : m_tail;
        if (n->pPrev)
            n->pPrev->pNext = n;
        else
            m_head = n;
        if (at)
            at->pPrev = n;
        else
            m_tail = n;
        ++m_count;
        return n;
    }
    POSITION LinkAfter(CNode* at, CNode* n) {
        n->pPrev = at;
        n->pNext = at ? at->pNext : m_head;
        if (n->pNext)
            n->pNext->pPrev = n;
        else
            m_tail = n;
        if (at)
            at->pNext = n;
        else
            m_head = n;
        ++m_count;
        return n;
    }
    // Joins the neighbours, or moves the head or tail when there is none on that side, then
    // deletes the node; positions referring to it end here.
    void Unlink(CNode* n) {
        if (n->pPrev)
            n->pPrev->pNext = n->pNext;
        else
            m_head = n->pNext;
        if (n->pNext)
            n->pNext->pPrev = n->pPrev;
        else
            m_tail = n->pPrev;
        --m_count;
        delete n;
    }

    CNode* m_head = nullptr;
    CNode* m_tail = nullptr;
    INT_PTR m_count = 0;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject {
public:
    struct CPair {
        // Const because the key decides the bucket; changing it in place would make the entry
        // unfindable.
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY k) : key(k), value() {}
    };

private:
    struct CAssoc : __POSITION, CPair {
        CAssoc* pNext = nullptr;
        // Keeping the hash lets a search skip most key comparisons and lets iteration find the
        // node's bucket without hashing again.
        UINT nHashValue;
        CAssoc(ARG_KEY k, UINT hash) : CPair(k), nHashValue(hash) {}
    };

public:
    explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    // When the key is missing, value is left as it was.
    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        UINT bucket, hash;
        CAssoc* a = Find(key, bucket, hash);
        if (!a)
            return FALSE;
        value = a->value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const {
        UINT bucket, hash;
        return Find(key, bucket, hash);
    }
    CPair* PLookup(ARG_KEY key) {
        UINT bucket, hash;
        return Find(key, bucket, hash);
    }
    // The value of the key, inserted (default value) when missing.
    VALUE& operator[](ARG_KEY key) {
        UINT bucket, hash;
        CAssoc* a = Find(key, bucket, hash);
        if (a)
            return a->value;
        // The table is allocated on the first insertion, or again after RemoveAll. Find has
        // already set hash and bucket although it returned null.
        if (m_buckets.empty()) {
            m_buckets.assign(m_hashSize, nullptr);
            bucket = hash % m_hashSize;
        }
        a = new CAssoc(key, hash);
        // New entries go to the front of their chain. The table does not grow with the count, so a
        // large map needs a larger InitHashTable size to keep chains short.
        a->pNext = m_buckets[bucket];
        m_buckets[bucket] = a;
        ++m_count;
        return a->value;
    }
    // Overwrites the value of an existing key; a new one is first created with a default value and
    // then assigned.
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
    BOOL RemoveKey(ARG_KEY key) {
        if (m_buckets.empty())
            return FALSE;
        UINT hash = HashKey<ARG_KEY>(key);
        // link points at the pointer leading to the current node, bucket head or pNext alike, so
        // unlinking needs no special case for the first node.
        CAssoc** link = &m_buckets[hash % m_hashSize];
        for (CAssoc* a = *link; a; link = &a->pNext, a = a->pNext) {
            if (a->nHashValue == hash && CompareElements(&a->key, &key)) {
                *link = a->pNext;
                delete a;
                --m_count;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        for (CAssoc*& head : m_buckets) {
            CAssoc* a = head;
            while (a) {
                CAssoc* next = a->pNext;
                delete a;
                a = next;
            }
            head = nullptr;
        }
        // Drops the table too, but m_hashSize stays, so the next insertion allocates the same
        // number of buckets.
        m_buckets.clear();
        m_count = 0;
    }

    // Null for an empty map.
    POSITION GetStartPosition() const { return m_count == 0 ? nullptr : BEFORE_START_POSITION; }
    // The association at pos; pos moves to the next one, null after the last. The returned
    // association may be removed before the next call.
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        CAssoc* a = pos == BEFORE_START_POSITION ? FirstFrom(0) : static_cast<CAssoc*>(pos);
        if (!pos || !a)
            AfxThrowInvalidArgException();
        key = a->key;
        value = a->value;
        // Continues along the chain, then with the next used bucket: hash 20 of 17 buckets lies in
        // bucket 3, so the search resumes at 4. The order is therefore not that of insertion.
        pos = a->pNext ? a->pNext : FirstFrom((a->nHashValue % m_hashSize) + 1);
    }
    const CPair* PGetFirstAssoc() const { return FirstFrom(0); }
    CPair* PGetFirstAssoc() { return FirstFrom(0); }
    // Reads the link from pair itself, so fetch the next association before removing this one.
    const CPair* PGetNextAssoc(const CPair* pair) const { return Next(pair); }
    CPair* PGetNextAssoc(const CPair* pair) { return Next(pair); }

    UINT GetHashTableSize() const { return m_hashSize; }
    // Only before the first element is added.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE) {
        // Changing the size with entries present would leave them in the wrong buckets, and 0
        // would break the modulo; both calls are ignored silently.
        if (m_count != 0 || hashSize == 0)
            return;
        m_hashSize = hashSize;
        m_buckets.clear();
        if (allocNow)
            m_buckets.assign(m_hashSize, nullptr);
    }

    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

private:
    // Sets hash and bucket even when nothing is found, because operator[] inserts with them.
    CAssoc* Find(ARG_KEY key, UINT& bucket, UINT& hash) const {
        hash = HashKey<ARG_KEY>(key);
        bucket = hash % m_hashSize;
        if (m_buckets.empty())
            return nullptr;
        for (CAssoc* a = m_buckets[bucket]; a; a = a->pNext)
            if (a->nHashValue == hash && CompareElements(&a->key, &key))
                return a;
        return nullptr;
    }
    CAssoc* FirstFrom(size_t bucket) const {
        // A bucket equal to the table size is valid and gives null, which is how iteration ends
        // after the last bucket.
        for (size_t i = bucket; i < m_buckets.size(); ++i)
            if (m_buckets[i])
                return m_buckets[i];
        return nullptr;
    }
    CAssoc* Next(const CPair* pair) const {
        if (!pair)
            return nullptr;
        const CAssoc* a = static_cast<const CAssoc*>(pair);
        return a->pNext ? a->pNext : FirstFrom((a->nHashValue % m_hashSize) + 1);
    }

    // Either empty or exactly m_hashSize entries long, each the head of a chain or null.
    std::vector<CAssoc*> m_buckets;
    UINT m_hashSize = 17;
    INT_PTR m_count = 0;
};
