#include "online/newsfeed/NewsFeedItems.h"

#include <algorithm>
#include <cstring>

CWOX_NewsFeedItemsCollection::CWOX_NewsFeedItemsCollection() : m_body(std::make_shared<Body>()) {}

CWOX_NewsFeedItemsCollection::~CWOX_NewsFeedItemsCollection() = default;

bool CWOX_NewsFeedItemsCollection::AddItem(INewsFeedItem* item) {
    if (!item)
        return false;
    m_body->items.emplace_back(item);
    return true;
}

INewsFeedItem* CWOX_NewsFeedItemsCollection::GetItemAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_body->items.size())
        return nullptr;
    return m_body->items[static_cast<size_t>(index)].get();
}

INewsFeedItem* CWOX_NewsFeedItemsCollection::FindItemById(int32_t id) const {
    for (const auto& item : m_body->items)
        if (item->GetId() == id)
            return item.get();
    return nullptr;
}

bool CWOX_NewsFeedItemsCollection::GetFirstItem(INewsFeedItem** item) {
    if (m_body->items.empty())
        return false;
    m_body->cursor = 0;
    if (item)
        *item = m_body->items[0].get();
    return true;
}

bool CWOX_NewsFeedItemsCollection::GetNextItem(INewsFeedItem** item) {
    if (m_body->items.empty() || m_body->cursor + 1 >= m_body->items.size())
        return false;
    ++m_body->cursor;
    if (item)
        *item = m_body->items[m_body->cursor].get();
    return true;
}

int CWOX_NewsFeedItemsCollection::GetItemCount() const {
    return static_cast<int>(m_body->items.size());
}

void CWOX_NewsFeedItemsCollection::RemoveAllItems() {
    m_body->items.clear();
}

void CWOX_NewsFeedItemsCollection::SortItems(const int32_t& mode) {
    auto& items = m_body->items;
    if (items.size() < 2)
        return;
    using Item = std::unique_ptr<INewsFeedItem>;
    if (mode == SORT_BY_TITLE) {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            const std::string ta = a->GetTitle(), tb = b->GetTitle();
            const size_t common = std::min(ta.size(), tb.size());
            const int order = std::memcmp(ta.data(), tb.data(), common); // unsigned bytes
            return order != 0 ? order < 0 : ta.size() < tb.size();
        });
    } else if (mode == SORT_BY_DATE_THEN_TYPE) {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a->GetValidFrom() != b->GetValidFrom())
                return a->GetValidFrom() > b->GetValidFrom();
            return a->GetType() > b->GetType();
        });
    } else {
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return a->GetValidFrom() > b->GetValidFrom(); });
    }
}

INewsFeedItem* CWOX_NewsFeedItemsCollection::FindFirstUnread(int32_t type) const {
    for (const auto& item : m_body->items)
        if (item->GetType() == type && !item->IsRead())
            return item.get();
    return nullptr;
}

bool CWOX_NewsFeedItemsCollection::MarkFirstUnreadRead(int32_t type) {
    INewsFeedItem* item = FindFirstUnread(type);
    if (!item)
        return false;
    item->SetRead(true);
    return true;
}

void CWOX_NewsFeedItemsCollection::SwapItems(CWOX_NewsFeedItemsCollection& other) {
    std::swap(m_body->items, other.m_body->items);
}
