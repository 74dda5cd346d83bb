/*
 * Hands out tree elements from fixed-size pools and takes them back, with the chaining done by a
 * few intrusive list functions. The records of a new pool go onto the free list; CreateTreeElement
 * takes from its head and FreeTreeElement puts back there. Use is not tracked per pool: the number
 * in use is the capacity of all pools less the free count, so both counts must stay exact, and
 * memory goes back only when no record of any pool is in use. A failed allocation leaves a text in
 * m_lastError and yields null.
 */
#include "WOXTreeListManager.h"

#include "core/Logger.h"

#include <cstdio>
#include <cstring>
#include <new>

void ElementList::InitList(ElementList* list) {
    list->sentinel.next = &list->sentinel;
    list->sentinel.prev = &list->sentinel;
    list->count = 0;
}

namespace {

// Works for an empty list too: before and after are then both the sentinel, whose next and prev
// both become the node. The node's old links are overwritten without joining its former
// neighbours, so it must not be in a list already.
void LinkBetween(ElementListNode* node, ElementListNode* before, ElementListNode* after) {
    node->prev = before;
    node->next = after;
    before->next = node;
    after->prev = node;
}

} // namespace

int AddHead(ElementList* list, ElementListNode* node, int32_t* counter) {
    LinkBetween(node, &list->sentinel, list->sentinel.next);
    ++*(counter ? counter : &list->count);
    return 1;
}

int AddTail(ElementList* list, ElementListNode* node, int32_t* counter) {
    LinkBetween(node, list->sentinel.prev, &list->sentinel);
    ++*(counter ? counter : &list->count);
    return 1;
}

int InsertAfter(ElementList* list, ElementListNode* node, ElementListNode* predecessor, int32_t* counter) {
    if (!predecessor)
        return AddHead(list, node, counter);
    // The predecessor must be in this very list: the node is linked next to it wherever it is,
    // while the count raised is the one passed in or this list's.
    LinkBetween(node, predecessor, predecessor->next);
    ++*(counter ? counter : &list->count);
    return 1;
}

void RemoveNode(ElementListNode* node, int32_t* counter) {
    // Null links mark a node that is in no list, which is why they are cleared below; removing it
    // a second time changes neither neighbours nor counter.
    if (!node || !node->next || !node->prev)
        return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
    if (counter)
        --*counter;
}

ElementListNode* RemoveHead(ElementList* list, int32_t* counter) {
    ElementListNode* first = list->First();
    if (!first)
        return nullptr;
    // RemoveNode does not know the list and changes no count when given no counter, so the list's
    // own count has to be passed here.
    RemoveNode(first, counter ? counter : &list->count);
    return first;
}

void TreeElement::SetText(const char* label) {
    if (!label)
        label = "";
    // The limit is in bytes, and the array has one more for the terminator: a 70-byte label keeps
    // its first 67 and gets the zero at index 67.
    size_t n = strnlen(label, kTreeElementTextMax);
    std::memcpy(text, label, n);
    text[n] = '\0';
}

// ---------------------------------------------------------------------------------------------

namespace {
const char* const kUnit = "WOXGuiLibraries/woxgui/Source/WOXTreeListManager";
} // namespace

CWOXTreeListManager& CWOXTreeListManager::Instance() {
    static CWOXTreeListManager manager;
    return manager;
}

CWOXTreeListManager::~CWOXTreeListManager() {
    // The logger may be gone this late: the report is only composed.
    ReleaseIfUnused();
}

int32_t CWOXTreeListManager::ReleaseIfUnused() {
    if (m_pools.count <= 0)
        return 0;
    // With two pools and 2040 free elements, 2 * 1024 - 2040 = 8 are in use, and the pools stay
    // because those elements lie inside them.
    const int32_t used = GetUsedCount();
    if (used <= 0) {
        ReleaseAllPools();
        return 0;
    }
    // The count reported is of the elements still in use.
    InternalError(("Used TreeElements in FreeAllPools (count=" + std::to_string(used) + ")").c_str(),
                  __LINE__);
    return used;
}

void CWOXTreeListManager::InternalError(const char* message, long line) {
    char text[512];
    std::snprintf(text, sizeof(text), "Sorry, Internal Error!\n %s\nFile: %s\nLine: %ld\n", message, kUnit,
                  line);
    m_lastError = text;
}

void* CWOXTreeListManager::AllocPoolMemory(size_t bytes) {
    // AddPool links a pool only after its block is obtained, so the count here is of finished
    // pools: a limit of 2 refuses the third.
    if (m_poolLimit > 0 && m_pools.count >= m_poolLimit)
        return nullptr;
    HGLOBAL handle = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
    if (!handle)
        return nullptr;
    void* block = ::GlobalLock(handle);
    if (!block) {
        ::GlobalFree(handle);
        return nullptr;
    }
    m_bytesHeld += static_cast<int64_t>(bytes);
    return block;
}

void CWOXTreeListManager::FreePoolMemory(void* block, int64_t bytes) {
    if (!block || bytes < 0)
        return;
    // Only the locked address is kept, so the handle is looked up from it. The bytes must equal
    // the size requested for the block, or m_bytesHeld drifts.
    HGLOBAL handle = ::GlobalHandle(block);
    ::GlobalUnlock(handle);
    ::GlobalFree(handle);
    m_bytesHeld -= bytes;
}

PoolInfo* CWOXTreeListManager::AddPool() {
    auto* pool = new (std::nothrow) PoolInfo;
    if (!pool) {
        InternalError("No memory for poolinfo", __LINE__);
        return nullptr;
    }
    m_bytesHeld += static_cast<int64_t>(sizeof(PoolInfo));
    const size_t bytes = sizeof(TreeElement) * kElementsPerPool;
    void* block = AllocPoolMemory(bytes);
    if (!block) {
        InternalError("No memory for poolmemory", __LINE__);
        delete pool;
        m_bytesHeld -= static_cast<int64_t>(sizeof(PoolInfo));
        return nullptr;
    }
    auto* elements = static_cast<TreeElement*>(block);
    pool->memory = elements;
    pool->end = elements + kElementsPerPool;
    AddTail(&m_pools, pool);
    for (int32_t i = 0; i < kElementsPerPool; ++i) {
        // The records live as long as their pool; their children headers are set up here.
        TreeElement* e = new (elements + i) TreeElement;
        AddTail(&m_freeElements, e);
    }
    return pool;
}

void CWOXTreeListManager::FreePool(PoolInfo* pool) {
    if (!pool) {
        InternalError("No Pool", __LINE__);
        return;
    }
    // Only the count is corrected: the pool's records are still chained in the free list although
    // their memory goes. The caller must reset that list before using it again, as ReleaseAllPools
    // does.
    m_freeElements.count -= kElementsPerPool;
    if (pool->memory) {
        // TreeElement has a trivial destructor: the block goes as it is.
        FreePoolMemory(pool->memory, static_cast<int64_t>(sizeof(TreeElement) * kElementsPerPool));
    } else {
        InternalError("Pool has no memory", __LINE__);
    }
    delete pool;
    m_bytesHeld -= static_cast<int64_t>(sizeof(PoolInfo));
}

void CWOXTreeListManager::ReleaseAllPools() {
    while (auto* pool = static_cast<PoolInfo*>(RemoveHead(&m_pools)))
        FreePool(pool);
    ElementList::InitList(&m_freeElements);
}

TreeElement* CWOXTreeListManager::CreateTreeElement(uint32_t state) {
    if (m_freeElements.count <= 0 && !AddPool())
        return nullptr;
    auto* e = static_cast<TreeElement*>(RemoveHead(&m_freeElements));
    if (!e) {
        InternalError("List error CreateTreeElement", __LINE__);
        return nullptr;
    }
    // A reused record still holds the values of its last use, so they are set anew here. Its links
    // are already null from RemoveHead, and sibling lookups answer null until a parent is set.
    ElementList::InitList(&e->children);
    e->state = state;
    e->itemRect = RECT{};
    e->itemData = 0;
    e->text[0] = '\0';
    e->parent = nullptr;
    e->image = e->selectedImage = -1;
    e->cachedWidth = e->cachedHeight = -1;
    e->margins = RECT{};
    return e;
}

// The element must be unlinked from its siblings first, because AddHead overwrites its links; its
// children are not visited and have to be freed on their own.
void CWOXTreeListManager::FreeTreeElement(TreeElement* element) {
    if (!element)
        InternalError("No TreeElement in FreeTreeElement", __LINE__);
    else
        AddHead(&m_freeElements, element);
    // With one pool this holds once the free count is back at 1024. The blocks go at once, so no
    // element pointer is valid after the last one is freed.
    if (m_pools.count > 0 && m_freeElements.count >= kElementsPerPool * m_pools.count)
        ReleaseAllPools();
}

void CWOXTreeListManager::FreeAllPools() {
    if (int32_t used = ReleaseIfUnused())
        GlobalLogPrintf(LOGGER_MAX_LEVEL, "Used TreeElements in FreeAllPools (count=%d)",
                        static_cast<int>(used));
}
