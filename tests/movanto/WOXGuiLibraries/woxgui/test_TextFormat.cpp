// Text formats: copies, the numbered set that owns its formats, and drawing.
#include "WOXFontFaces.h"
#include "WOXTextFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Checks colour, flags, offsets and font on formats that are mostly built on the heap, then
// renders one into a 32-bit memory bitmap and counts its pixels. Whoever calls MakeFormat owns the
// result: the copy test keeps it in a unique_ptr, while the set test hands it to Add and never
// deletes it. The face list is set through a free function rather than on a format, so the drawing
// test clears it again.
CWOXTextFormat* MakeFormat(COLORREF color, UINT format) {
    auto* f = new CWOXTextFormat;
    f->SetTextColor(color);
    f->SetDrawTextFormat(format);
    f->SetOffsetRect(RECT{1, 2, -3, -4});
    return f;
}

TEST(TextFormat, CloneIsAnIndependentCopy) {
    std::unique_ptr<CWOXTextFormat> format(MakeFormat(RGB(1, 2, 3), DT_CENTER));
    LOGFONT font{};
    font.lfHeight = -12;
    std::strcpy(font.lfFaceName, "Liberation Sans");
    format->SetFont(font);
    std::unique_ptr<CWOXTextFormat> copy(format->Clone());
    // Changed only after cloning: a copy that shared state with its source would now report 9, 9,
    // 9 instead of 1, 2, 3.
    format->SetTextColor(RGB(9, 9, 9));
    EXPECT_EQ(copy->GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(copy->GetDrawTextFormat(), static_cast<UINT>(DT_CENTER));
    EXPECT_EQ(copy->GetOffsetRect().bottom, -4);
    EXPECT_TRUE(copy->HasFont());
    EXPECT_STREQ(copy->GetFont().lfFaceName, "Liberation Sans");
}

TEST(MultipleTextFormat, OwnsReplacesAndClonesItsFormats) {
    CWOXMultipleTextFormat set;
    EXPECT_FALSE(set.Add(1, 0, nullptr));
    EXPECT_TRUE(set.Add(1, 0, MakeFormat(RGB(10, 0, 0), DT_LEFT)));
    EXPECT_TRUE(set.Add(5, 0, MakeFormat(RGB(50, 0, 0), DT_RIGHT)));
    EXPECT_TRUE(set.Add(1, 0, MakeFormat(RGB(11, 0, 0), DT_LEFT))); // replaces and frees the old one
    // Three successful adds under the numbers 1, 5 and 1 leave two entries.
    EXPECT_EQ(set.GetCount(), 2u);
    EXPECT_EQ(set.Get(1)->GetTextColor(), RGB(11, 0, 0));
    EXPECT_EQ(set.Get(2), nullptr);

    std::unique_ptr<CWOXMultipleTextFormat> copy(set.Clone());
    ASSERT_NE(copy->Get(5), nullptr);
    EXPECT_NE(copy->Get(5), set.Get(5)); // deep copy
    EXPECT_TRUE(set.Remove(5));
    EXPECT_FALSE(set.Remove(5));
    // Read after the source set dropped its own number 5, so the copy's format has to outlive that
    // removal.
    EXPECT_EQ(copy->Get(5)->GetDrawTextFormat(), static_cast<UINT>(DT_RIGHT));
}

TEST(TextFormat, DrawsInItsColourEvenWithAnUnusableFace) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(60, 30, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 60, 30};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);

    const char* const faces[] = {"Locked Face"};
    SetUIFontLibraryFaces(faces, 1, false);
    CWOXTextFormat format;
    LOGFONT font{};
    font.lfHeight = -24;
    font.lfWeight = FW_BOLD;
    std::strcpy(font.lfFaceName, "Locked Face");
    format.SetFont(font);
    format.SetTextColor(RGB(255, 0, 0));
    EXPECT_GT(format.Draw(dc, "MMM", all), 0);
    EXPECT_EQ(format.Draw(nullptr, "MMM", all), 0);
    SetUIFontLibraryFaces(nullptr, 0, false);

    // Only exact red counts; edge pixels blended with the white background do not. The low
    // threshold of 10 out of 1800 pixels keeps the check independent of which substitute face is
    // drawn.
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            red += GetPixel(dc, x, y) == RGB(255, 0, 0) ? 1 : 0;
    EXPECT_GT(red, 10);

    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteObject(white);
    DeleteDC(dc);
}

} // namespace
