// News messages and the collection that holds them: plain data, no input or output, no locks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// What the news feed shows of one message of the online service.
class INewsFeedItem {
public:
    enum : int32_t { TYPE_OTHER = 0, TYPE_TIP = 1, TYPE_SUPPORT = 2, TYPE_OFFER = 3 };
    enum : int32_t { ACTION_NONE = 0, ACTION_OPEN_ADDRESS = 1, ACTION_RUN_COMMAND = 2 };
    enum : uint32_t { STATE_READ = 0x1, STATE_DELETED = 0x2 };

    virtual ~INewsFeedItem() = default;
    virtual void SetTitle(const std::string& text) = 0;
    virtual std::string GetTitle() const = 0;
    virtual void SetLabel(const std::string& text) = 0;
    virtual std::string GetLabel() const = 0;
    virtual void SetContent(const std::string& text) = 0;
    virtual std::string GetContent() const = 0;
    virtual void SetId(int32_t id) = 0;
    virtual int32_t GetId() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string GetText() const = 0;
    virtual void SetLink(const std::string& text) = 0;
    virtual std::string GetLink() const = 0;
    virtual void SetType(int32_t type) = 0;
    virtual int32_t GetType() const = 0;
    virtual void SetAction(int32_t action) = 0;
    virtual int32_t GetAction() const = 0;
    virtual void SetValidFrom(time_t moment) = 0;
    virtual time_t GetValidFrom() const = 0;
    virtual void SetValidUntil(time_t moment) = 0;
    virtual time_t GetValidUntil() const = 0;
    virtual void SetRead(bool read) = 0;
    virtual bool IsRead() const = 0;
    virtual void SetDeleted(bool deleted) = 0;
    virtual bool IsDeleted() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() const = 0;
};

class CWOX_NewsFeedItem : public INewsFeedItem {
public:
    void SetTitle(const std::string& text) override { m_title = text; }
    std::string GetTitle() const override { return m_title; }
    void SetLabel(const std::string& text) override { m_label = text; }
    std::string GetLabel() const override { return m_label; }
    void SetContent(const std::string& text) override { m_content = text; }
    std::string GetContent() const override { return m_content; }
    void SetId(int32_t id) override { m_id = id; }
    int32_t GetId() const override { return m_id; }
    void SetText(const std::string& text) override { m_text = text; }
    std::string GetText() const override { return m_text; }
    void SetLink(const std::string& text) override { m_link = text; }
    std::string GetLink() const override { return m_link; }
    void SetType(int32_t type) override { m_type = type; }
    int32_t GetType() const override { return m_type; }
    void SetAction(int32_t action) override { m_action = action; }
    int32_t GetAction() const override { return m_action; }
    void SetValidFrom(time_t moment) override { m_validFrom = moment; }
    time_t GetValidFrom() const override { return m_validFrom; }
    void SetValidUntil(time_t moment) override { m_validUntil = moment; }
    time_t GetValidUntil() const override { return m_validUntil; }
    void SetRead(bool read) override { SetBit(STATE_READ, read); }
    bool IsRead() const override { return (m_flags & STATE_READ) != 0; }
    void SetDeleted(bool deleted) override { SetBit(STATE_DELETED, deleted); }
    bool IsDeleted() const override { return (m_flags & STATE_DELETED) != 0; }
    void SetFlags(uint32_t flags) override { m_flags = flags; }
    uint32_t GetFlags() const override { return m_flags; }

private:
    void SetBit(uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

    std::string m_title, m_label, m_text, m_content, m_link;
    int32_t m_id = 0, m_type = 0, m_action = 0;
    time_t m_validFrom = 0, m_validUntil = 0;
    uint32_t m_flags = 0;
};

// An ordered list of items it owns, with one cursor shared by all its users.
class INewsFeedItemsCollection {
public:
    enum : int32_t { SORT_BY_TITLE = 2, SORT_BY_DATE_THEN_TYPE = 3 };

    virtual ~INewsFeedItemsCollection() = default;
    virtual bool AddItem(INewsFeedItem* item) = 0;
    virtual INewsFeedItem* GetItemAt(int index) const = 0;
    virtual INewsFeedItem* FindItemById(int32_t id) const = 0;
    virtual bool GetFirstItem(INewsFeedItem** item) = 0;
    virtual bool GetNextItem(INewsFeedItem** item) = 0;
    virtual int GetItemCount() const = 0;
    virtual void RemoveAllItems() = 0;
    // Title: bytes, shorter first on an equal prefix; date then type: newest first, then the
    // highest type; any other mode: newest first.
    virtual void SortItems(const int32_t& mode) = 0;
    virtual bool MarkFirstUnreadRead(int32_t type) = 0;
    virtual INewsFeedItem* FindFirstUnread(int32_t type) const = 0;
};

class CWOX_NewsFeedItemsCollection : public INewsFeedItemsCollection {
public:
    CWOX_NewsFeedItemsCollection();
    ~CWOX_NewsFeedItemsCollection() override;
    CWOX_NewsFeedItemsCollection(const CWOX_NewsFeedItemsCollection&) = delete;
    CWOX_NewsFeedItemsCollection& operator=(const CWOX_NewsFeedItemsCollection&) = delete;

    bool AddItem(INewsFeedItem* item) override;
    INewsFeedItem* GetItemAt(int index) const override;
    INewsFeedItem* FindItemById(int32_t id) const override;
    bool GetFirstItem(INewsFeedItem** item) override;
    bool GetNextItem(INewsFeedItem** item) override;
    int GetItemCount() const override;
    void RemoveAllItems() override;
    void SortItems(const int32_t& mode) override;
    bool MarkFirstUnreadRead(int32_t type) override;
    INewsFeedItem* FindFirstUnread(int32_t type) const override;

    // Exchanges the whole list with another collection's (the cursors stay).
    void SwapItems(CWOX_NewsFeedItemsCollection& other);

private:
    struct Body {
        std::vector<std::unique_ptr<INewsFeedItem>> items;
        size_t cursor = 0;
    };
    std::shared_ptr<Body> m_body;
};

// The read and deleted marks of one message, kept across deliveries and program runs.
struct NewsItemState {
    int32_t id = 0;
    uint32_t flags = 0;
    bool operator==(const NewsItemState&) const = default;
};
using NewsItemStates = std::vector<NewsItemState>;
