// The service links' addresses beside Python's urllib.parse.quote, the link commands, and the
// album lists' rows: their icons, thumbnails and expand buttons, and the waiting text's colour.
#include "TestSupport.h"

#include "online/OnlineCommands.h"
#include "online/ServiceLinks.h"
#include "WOXTreeListTemplate.h"
#include "online/album/SyncDlgListbox.h"
#include "frames/bm_cdib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Compares link addresses, command numbers and list drawing with expected values, taken from
// tables or, for the escaping, from Python at run time. The address tests fill one parameter
// record and then alter its address and count step by step, so each check depends on the state
// left by the one before. The list tests likewise take one item from no icon through the kind icon
// to a thumbnail, and one list box from its first waiting picture to none. Drawing is judged by
// return values and used rectangles, not by pixels.
void SetParameter(TWoxServiceParameters& p, const char* name, const char* value) {
    // There is no bounds check here, so callers must add fewer entries than the array holds. Names
    // and values that are too long are cut and stay terminated.
    TWoxServiceParameter& e = p.entries[p.count++];
    e.size = sizeof e;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.value, sizeof e.value, "%s", value);
}

TEST(ServiceLinks, TheLinkAddressJoinsEscapedParametersAsPythonQuotes) {
    TWoxServiceParameters p{};
    p.size = sizeof p;
    SetParameter(p, "user", "ana & bob");
    SetParameter(p, "ville", "Orléans/Été?");
    std::snprintf(p.address, sizeof p.address, "%s", "https://example.org/page");
    const std::string built = BuildServiceLinkAddress("https://default.example/", p);
    std::string quoted;
    // Python writes escapes in upper case and leaves "/" alone by default, so the script lowers
    // the hex digits and passes its own safe set without the slash. "ana & bob" becomes
    // ana%20%26%20bob, and the "/" and "?" in the value become %2f and %3f.
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"import urllib.parse as u,re; q=lambda s: re.sub('%[0-9A-F]{2}', lambda "
                  "m: m.group(0).lower(), u.quote(s, safe=\\\"!'()*-._\\\")); print('https://example.org/page?' + "
                  "q('user') + '=' + q('ana & bob') + '&' + q('ville') + '=' + q('Orléans/Été?'))\"",
                  &quoted),
              0);
    // Python's print adds the newline.
    EXPECT_EQ(built + "\n", quoted);
    // An address with "?" takes "&"; without a replacement the default stands; both empty: none.
    std::snprintf(p.address, sizeof p.address, "%s", "https://example.org/p?x=1");
    // The first 33 characters reach just into the first value, far enough to see "&" where a
    // second "?" would be wrong.
    EXPECT_EQ(BuildServiceLinkAddress("", p).substr(0, 33), "https://example.org/p?x=1&user=an");
    p.address[0] = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(BuildServiceLinkAddress("https://default.example/", p).rfind("https://default.example/?user=", 0), 0u);
    EXPECT_EQ(BuildServiceLinkAddress("", p), "");
    // A hostile count reads no entry beyond the ten.
    p.count = 99;
    std::snprintf(p.address, sizeof p.address, "%s", "https://a.example/");
    EXPECT_NO_FATAL_FAILURE(BuildServiceLinkAddress("", p));
    p.count = -3;
    // A negative count acts like zero: no parameter is added, and no "?" either.
    EXPECT_EQ(BuildServiceLinkAddress("", p), "https://a.example/");
}

TEST(ServiceLinks, LinkCommandsAndKeysOfTheServiceNumbers) {
    // The numbers follow no single formula: offsets 0, 1 and 2 give 6, 8 and 10, but offset 6
    // gives 14 and not 18.
    struct Case {
        UINT command;
        int32_t service;
        const char* link;
        const char* usage;
    } cases[] = {
        {ID_ONLINE_LINK_FIRST, 6, "WebsiteServiceLink", "OpenWebsiteServiceLink"},
        {ID_ONLINE_LINK_FIRST + 1, 8, "BlogServiceLink", "OpenBlogServiceLink"},
        {ID_ONLINE_LINK_FIRST + 2, 10, "myPESKLink", "OpenMyPESKLink"},
        {ID_ONLINE_LINK_FIRST + 6, 14, "MusicShopLink", "OpenMusicShopLink"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceOfLinkCommand(c.command), c.service);
        EXPECT_STREQ(ServiceLinkKey(c.service), c.link);
        EXPECT_STREQ(ServiceLinkUsageKey(c.service), c.usage);
    }
    // Commands outside the link range give service 0, and numbers without a link give a null key,
    // so callers have to test for both.
    EXPECT_EQ(ServiceOfLinkCommand(ID_ONLINE_LINK_FIRST + 7), 0);
    EXPECT_EQ(ServiceOfLinkCommand(ID_ONLINE_ALBUM), 0);
    EXPECT_EQ(ServiceLinkKey(7), nullptr);
    EXPECT_EQ(ServiceLinkUsageKey(2), nullptr);
}

TEST(AlbumLists, RowsDrawTheirKindIconOrTheirThumbnail) {
    // The icon order differs from the kind order, and kind 0 shares icon 30 with kind 4.
    EXPECT_EQ(SyncDlgKindIconIndex(1), 31);
    EXPECT_EQ(SyncDlgKindIconIndex(2), 29);
    EXPECT_EQ(SyncDlgKindIconIndex(4), 30);
    EXPECT_EQ(SyncDlgKindIconIndex(0), 30);
    EXPECT_EQ(kSyncDlgMediaItemSize.cx, 94);
    EXPECT_EQ(kSyncDlgMediaItemSize.cy, 76);

    // A new item counts as a folder until it is given a media kind; kind 1 below takes away its
    // ability to have children.
    CWoxOXUSyncDlgTreeViewItem folder;
    EXPECT_TRUE(folder.MayHaveChildren());
    RECT used{};
    HDC dc = CreateCompatibleDC(nullptr);
    // Without thumbnail and icons a row draws nothing of its own.
    EXPECT_FALSE(folder.DrawPicture(dc, 0, 0, 94, 76, 0, &used));

    CWoxOXUSyncDlgTreeViewItem media;
    media.SetMediaKind(1);
    EXPECT_FALSE(media.MayHaveChildren());
    // The list is created without images, which is enough because only the return value and the
    // used rectangle are checked.
    HIMAGELIST icons = ImageList_Create(48, 36, ILC_COLOR24 | ILC_MASK, 0, 1);
    media.SetIconList(icons);
    media.SetDisplayMode(1);
    // The icon starts at x = 10 and is 16 wide, so the used part ends at 26, although the row
    // offers 200 pixels.
    ASSERT_TRUE(media.DrawPicture(dc, 10, 20, 200, 36, 0, &used));
    EXPECT_EQ(used.right, 26); // the tree's 16 x 16 icon
    // A thumbnail file that is missing, or is no picture, keeps the kind icon.
    testsupport::ScopedTempDir dir;
    EXPECT_FALSE(media.LoadThumbnail((dir.path() / "missing.jpg").c_str()));
    testsupport::WriteFileText(dir.path() / "fake.jpg", "no picture at all");
    EXPECT_FALSE(media.LoadThumbnail((dir.path() / "fake.jpg").c_str()));
    EXPECT_FALSE(media.HasThumbnail());
    const std::string picture = (dir.path() / "t.png").string();
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"from PIL import Image; "
                                      "Image.new('RGB',(70,52),(200,30,30)).save('" +
                                      picture + "')\""),
              0);
    EXPECT_TRUE(media.LoadThumbnail(picture.c_str()));
    // In display mode 2 the picture claims the whole cell, so the right edge is 94 and not the 70
    // pixels of the thumbnail file.
    media.SetDisplayMode(2);
    ASSERT_TRUE(media.DrawPicture(dc, 0, 0, 94, 76, 0, &used));
    EXPECT_EQ(used.right, 94);
    ImageList_Destroy(icons);
    DeleteDC(dc);
}

TEST(AlbumLists, TheWaitingTextFadesWithThePicture) {
    // Each channel is background + (text - background) * opacity, then rounded. In the last row
    // that gives 200 - 50 = 150, 100 - 12.5 = 87.5, rounded to 88, and 63.75, rounded to 64.
    struct Case {
        COLORREF background, text;
        double opacity;
        COLORREF expected;
    } cases[] = {
        {RGB(255, 255, 255), RGB(0, 0, 0), 1.0, RGB(0, 0, 0)},
        {RGB(255, 255, 255), RGB(0, 0, 0), 0.0, RGB(255, 255, 255)},
        {RGB(255, 255, 255), RGB(0, 0, 0), 0.5, RGB(128, 128, 128)}, // 127.5 rounds away from zero
        {RGB(200, 100, 0), RGB(0, 50, 255), 0.25, RGB(150, 88, 64)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendWaitTextColour(c.background, c.text, c.opacity), c.expected) << c.opacity;
    // The pulse's opacities are blended once each; another picture starts again.
    CWoxOXUSyncDlgBaseListbox list;
    CDIB picture;
    ASSERT_TRUE(picture.Create(8, 6, 24, 0));
    // The same picture and opacity are set twice on purpose: the second call must reuse the
    // blended copy, so the count stays at 1 until 0.525 arrives.
    list.SetWaitPicture(&picture, RGB(255, 0, 255), RGB(255, 255, 255), 0.5);
    list.SetWaitPicture(&picture, RGB(255, 0, 255), RGB(255, 255, 255), 0.5);
    EXPECT_TRUE(list.HasWaitPicture());
    EXPECT_EQ(list.BlendedCopies(), 1u);
    list.SetWaitPicture(&picture, RGB(255, 0, 255), RGB(255, 255, 255), 0.525);
    EXPECT_EQ(list.BlendedCopies(), 2u);
    EXPECT_EQ(list.GetWaitTextColour(), BlendWaitTextColour(RGB(255, 255, 255), GetSysColor(COLOR_WINDOWTEXT), 0.525));
    // The picture is declared after the list and is therefore destroyed first; passing null makes
    // the list drop it and its blended copies before that.
    list.SetWaitPicture(nullptr, RGB(255, 0, 255), RGB(255, 255, 255), 1.0);
    EXPECT_FALSE(list.HasWaitPicture());
    EXPECT_EQ(list.BlendedCopies(), 0u);
    const WOXTLCViewTemplate t = SyncDlgViewSettings();
    EXPECT_EQ(t.dwMask, 0u);
    // -1 becomes 0xFFFFFFFF, which cannot be confused with a real colour, since RGB leaves the top
    // byte at zero.
    EXPECT_EQ(t.crText, static_cast<COLORREF>(-1));
    EXPECT_EQ(t.dwHeaderTextFlags, 0x8025u);
}

} // namespace
