// The elements of every tree-list control of the process, carved out of shared pools of 1024
// records and kept on a free list (last freed, first reused), and the intrusive list with which
// the pools, the free elements and the children of every element are chained.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A node of an intrusive list begins with its two links.
struct ElementListNode {
    ElementListNode* next = nullptr;
    ElementListNode* prev = nullptr;
};

// The list header: a sentinel node (its next is the first node, its prev the last; both point
// at the sentinel itself while the list is empty) and the node count. The header holds
// pointers to itself, so it is never copied.
struct ElementList {
    ElementList() { InitList(this); }
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;

    ElementListNode* First() const { return sentinel.next == &sentinel ? nullptr : sentinel.next; }
    ElementListNode* Last() const { return sentinel.prev == &sentinel ? nullptr : sentinel.prev; }
    // The node after `node` in this list, null after the last.
    ElementListNode* After(const ElementListNode* node) const {
        return node->next == &sentinel ? nullptr : node->next;
    }
    ElementListNode* Before(const ElementListNode* node) const {
        return node->prev == &sentinel ? nullptr : node->prev;
    }
    bool IsEnd(const ElementListNode* node) const { return node == &sentinel; }

    ElementListNode sentinel;
    int32_t count = 0;

    static void InitList(ElementList* list);
};

// The list operations. `counter` null means the list's own count.
int AddHead(ElementList* list, ElementListNode* node, int32_t* counter = nullptr);
int AddTail(ElementList* list, ElementListNode* node, int32_t* counter = nullptr);
// A null predecessor means AddHead.
int InsertAfter(ElementList* list, ElementListNode* node, ElementListNode* predecessor,
                int32_t* counter = nullptr);
// Unlinks the node from the list that holds it (its neighbours are joined; a node in no list
// is left alone); the counter, when given, goes down by one.
void RemoveNode(ElementListNode* node, int32_t* counter);
ElementListNode* RemoveHead(ElementList* list, int32_t* counter = nullptr);

// The longest label an element stores; longer ones are cut.
constexpr int kTreeElementTextMax = 67;

// One entry of a tree-list control.
struct TreeElement : ElementListNode {
    ElementList children;
    TreeElement* parent = nullptr;
    uint32_t state = 0;
    RECT itemRect{};
    // The client's value; pointer-sized, views keep their item object here.
    ULONG_PTR itemData = 0;
    int32_t image = -1;
    int32_t selectedImage = -1;
    int32_t cachedWidth = -1;
    int32_t cachedHeight = -1;
    char text[kTreeElementTextMax + 1] = {};
    RECT margins{};

    int32_t ChildCount() const { return children.count; }
    TreeElement* FirstChild() const { return static_cast<TreeElement*>(children.First()); }
    TreeElement* LastChild() const { return static_cast<TreeElement*>(children.Last()); }
    // The next and previous sibling (null at the ends or outside a list).
    TreeElement* NextSibling() const {
        return parent ? static_cast<TreeElement*>(parent->children.After(this)) : nullptr;
    }
    TreeElement* PrevSibling() const {
        return parent ? static_cast<TreeElement*>(parent->children.Before(this)) : nullptr;
    }
    // Stores at most kTreeElementTextMax characters, always terminated; null stores "".
    void SetText(const char* label);
};

// The element markers: values wherever an element is taken. They lie in the top of the address
// space, where no element of the process can be.
inline TreeElement* const TLI_ROOT = reinterpret_cast<TreeElement*>(static_cast<ULONG_PTR>(-0x10000));
inline TreeElement* const TLI_FIRST = reinterpret_cast<TreeElement*>(static_cast<ULONG_PTR>(-0xFFFF));
inline TreeElement* const TLI_LAST = reinterpret_cast<TreeElement*>(static_cast<ULONG_PTR>(-0xFFFE));
// Neither null nor one of the four reserved values (the markers and the one after them).
inline bool IsValidTreeElement(const TreeElement* element) {
    const ULONG_PTR v = reinterpret_cast<ULONG_PTR>(element);
    return v != 0 && (v < static_cast<ULONG_PTR>(-0x10000) || v > static_cast<ULONG_PTR>(-0xFFFD));
}

// One pool: a node of the manager's pool list with its block of kElementsPerPool records.
struct PoolInfo : ElementListNode {
    TreeElement* memory = nullptr;
    TreeElement* end = nullptr;
};

class CWOXTreeListManager {
public:
    static constexpr int32_t kElementsPerPool = 1024;

    CWOXTreeListManager() = default;
    ~CWOXTreeListManager();
    CWOXTreeListManager(const CWOXTreeListManager&) = delete;
    CWOXTreeListManager& operator=(const CWOXTreeListManager&) = delete;

    // The process's manager, shared by every control.
    static CWOXTreeListManager& Instance();

    // A fresh element with the given state, or null when no pool can be added.
    TreeElement* CreateTreeElement(uint32_t state);
    // Back to the head of the free list; the last element in use releases every pool.
    void FreeTreeElement(TreeElement* element);
    // At exit: releases the pools when no element is in use, else keeps them and reports.
    void FreeAllPools();

    int32_t GetPoolCount() const { return m_pools.count; }
    int32_t GetFreeCount() const { return m_freeElements.count; }
    int32_t GetUsedCount() const { return kElementsPerPool * m_pools.count - m_freeElements.count; }
    int64_t GetBytesHeld() const { return m_bytesHeld; }
    // The last internal-error text composed (the reports go nowhere else except the exit one).
    const std::string& GetLastInternalError() const { return m_lastError; }

    // A cap on the pools (0: only memory limits them); a pool past it fails as when the
    // memory is exhausted.
    void SetPoolLimit(int32_t pools) { m_poolLimit = pools; }

private:
    PoolInfo* AddPool();
    void FreePool(PoolInfo* pool);
    void ReleaseAllPools();
    // Releases the pools when none is in use; answers the count still in use.
    int32_t ReleaseIfUnused();
    void* AllocPoolMemory(size_t bytes);
    void FreePoolMemory(void* block, int64_t bytes);
    void InternalError(const char* message, long line);

    ElementList m_pools;
    ElementList m_freeElements;
    int64_t m_bytesHeld = 0;
    int32_t m_poolLimit = 0;
    std::string m_lastError;
};
