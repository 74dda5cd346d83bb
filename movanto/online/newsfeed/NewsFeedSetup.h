// The record the owner of the news feed fills for it: the button, the window that hears it, the
// texts, the news centre's description and ids, and the client's data.
#pragma once

#include "online/newsfeed/NewsFeedItems.h"

#include <cstdint>
#include <string>

class CWOX_DropDownContainerOpener;
class CWnd;

struct NewsFeedControlEntry {
    std::string text;
    int32_t id = 0;
};

struct NewsFeedSetup {
    enum : uint32_t {
        FLAG_NO_VIEW = 0x1,
        FLAG_UNREAD_ONLY = 0x8,
        FLAG_NOTIFY_OWNER = 0x20,
        FLAG_SIDE_MASK = 0x40 | 0x100 | 0x200,
        FLAG_ALWAYS_NEWS_LABEL = 0x400,
        FLAG_SHOW_ITEM_LABEL = 0x800,
        FLAG_OPTION_0 = 0x1000,
        FLAG_OPTION_1 = 0x2000,
    };

    CWOX_DropDownContainerOpener* opener = nullptr;
    CWnd* owner = nullptr;
    std::string newsLabel;
    std::string category3Label;
    std::string category2Label;
    std::string category1Label;
    std::string skinFolder;
    std::string descriptionFile;
    std::string listColumns;
    std::string placeholderText;
    std::string linkLabel = "Link";
    int32_t dialogTemplate = 0;
    uint32_t messageNumber = 0;
    uint32_t linkCursor = 0;
    // Item list, title caption, description caption, help, previous, next, update, delete.
    NewsFeedControlEntry controlIds[8];
    NewsItemStates* savedStates = nullptr;
    std::string productNumber;
    std::string feedAddress;
    std::string installationDate;
    uint32_t flags = 0x44;
    unsigned char applicationInfo[1044] = {};
};
