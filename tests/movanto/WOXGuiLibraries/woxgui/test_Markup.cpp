// Formatted control texts: composing the text block, parsing the markup, laying it out once and
// drawing it, through a measuring stand-in and through GDI.
#include "WOXMarkup.h"
#include "WOXMemoryRC.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace markup;

// Every character 10 pixels wide, lines as high as the font size.
struct FakeTarget : IRenderTarget {
    SIZE MeasureText(const TextStyle& style, const std::string& text) override {
        return SIZE{static_cast<LONG>(10 * text.size()), style.fontSize};
    }
    void DrawRun(const TextStyle& style, int x, int y, const std::string& text) override {
        drawn.push_back({text, style, x, y, 0, 0});
    }
    std::vector<PlacedRun> drawn;
};

LOGFONT Font(const char* face, LONG height) {
    LOGFONT font{};
    std::strncpy(font.lfFaceName, face, sizeof(font.lfFaceName) - 1);
    font.lfHeight = height;
    return font;
}

std::vector<PlacedRun> FormatMarkup(const std::string& text, RECT rect) {
    auto tree = EntityBuilder(CreateMarkupLanguageMapper()).generateEntities(text);
    FakeTarget target;
    auto root = CWOXMarkupTextDocument::Layout(&target, tree, rect);
    auto formatting = CastToFormattingEntity(root);
    EXPECT_TRUE(formatting && formatting->IsFormatted());
    return formatting ? formatting->GetRuns() : std::vector<PlacedRun>{};
}

TEST(Markup, ComposesTheTextBlockAndEscapesControlTexts) {
    const LOGFONT tahoma = Font("Tahoma", -13);
    const LOGFONT quoted = Font("A\"B", 0);
    struct Case {
        std::string text;
        UINT flags;
        const LOGFONT* font;
        bool escape;
        std::string expected;
    } cases[] = {
        {"word", DT_CENTER, nullptr, false,
         "<textblock fontfamily=\"Arial\" fontsize=\"14\" textalignment=\"center\">word</textblock>"},
        {"x", DT_RIGHT, &tahoma, false,
         "<textblock fontfamily=\"Tahoma\" fontsize=\"-13\" textalignment=\"right\">x</textblock>"},
        {"x", DT_BOTTOM | DT_SINGLELINE, nullptr, false,
         "<textblock fontfamily=\"Arial\" fontsize=\"14\" textalignment=\"bottom\">x</textblock>"},
        {"x", 0, &quoted, false, "<textblock fontfamily=\"A&quot;B\" fontsize=\"14\">x</textblock>"},
        {"a<linebreak/>&'\"", 0, nullptr, true,
         "<textblock fontfamily=\"Arial\" fontsize=\"14\">a&lt;linebreak/&gt;&amp;&apos;&quot;</textblock>"},
    };
    for (const Case& c : cases) {
        std::string out;
        ComposeTextBlockMarkup(out, c.escape ? EscapeMarkupText(c.text) : c.text, c.flags, c.font);
        EXPECT_EQ(out, c.expected);
    }
    // The control's font reaches the layout; a character height counts as the pixel size.
    CWOXMarkupTextDocument doc;
    ASSERT_FALSE(doc.SetText("x", DT_RIGHT, &tahoma));
    FakeTarget target;
    doc.Draw(&target, RECT{0, 0, 100, 20});
    ASSERT_EQ(target.drawn.size(), 1u);
    EXPECT_EQ(target.drawn[0].style.fontFamily, "Tahoma");
    EXPECT_EQ(target.drawn[0].style.fontSize, 13);
    EXPECT_EQ(target.drawn[0].x, 90);
}

TEST(Markup, ControlTextShowsAsItStandsAndSkinMarkupTakesEffect) {
    const std::string text = "Clip <hyperlink navigateuri=\"x\">1</hyperlink>&amp;.avi";
    CWOXMarkupTextDocument plain;
    EXPECT_FALSE(plain.SetText(text, 0, nullptr));
    ASSERT_TRUE(plain.GetEntityTree());
    ASSERT_EQ(plain.GetEntityTree()->GetContent().size(), 1u);
    auto literal = std::dynamic_pointer_cast<TextEntity>(plain.GetEntityTree()->GetContent()[0]);
    ASSERT_TRUE(literal);
    EXPECT_EQ(literal->GetText(), text);

    CWOXMarkupTextDocument skin;
    EXPECT_FALSE(skin.SetText(text, 0, nullptr, CWOXMarkupTextDocument::TEXT_SKIN_MARKUP));
    EXPECT_EQ(skin.GetFlags(), DWORD(CWOXMarkupTextDocument::FLAG_PARSED));
    const auto& content = skin.GetEntityTree()->GetContent();
    ASSERT_EQ(content.size(), 3u);
    auto link = std::dynamic_pointer_cast<SpanEntity>(content[1]);
    ASSERT_TRUE(link && link->GetProperties());
    EXPECT_TRUE(link->GetProperties()->underline);
    EXPECT_EQ(link->GetProperties()->navigateUri.value_or(""), "x");
    EXPECT_EQ(std::dynamic_pointer_cast<TextEntity>(content[2])->GetText(), "&.avi");

    // A link without attributes still shows as one; references are decoded in attribute values.
    auto tree = EntityBuilder(CreateMarkupLanguageMapper())
                    .generateEntities("<TextBlock><hyperlink>a</hyperlink><Hyperlink "
                                      "NavigateUri='p?q=1&amp;r=&quot;2&quot;'>b</Hyperlink></TextBlock>");
    ASSERT_EQ(tree->GetContent().size(), 2u);
    ASSERT_TRUE(tree->GetContent()[0]->GetProperties());
    EXPECT_TRUE(tree->GetContent()[0]->GetProperties()->underline);
    EXPECT_FALSE(tree->GetContent()[0]->GetProperties()->navigateUri);
    EXPECT_EQ(tree->GetContent()[1]->GetProperties()->navigateUri.value_or(""), "p?q=1&r=\"2\"");
}

TEST(Markup, MarkupThatCannotBeReadThrowsAndTheDocumentKeepsItsTree) {
    std::string nested;
    for (int i = 0; i < 100; ++i)
        nested += "<hyperlink>";
    const char* bad[] = {
        "",
        "plain",
        "<textblock>open",
        "<textblock>a</hyperlink>",
        "<textblock><bold>x</bold></textblock>",
        "<textblock fontsize=\"huge\">x</textblock>",
        "<textblock fontsize=\"0\">x</textblock>",
        "<textblock foreground=\"#12345\">x</textblock>",
        "<textblock foreground=\"#1234567\"",
        "<textblock fontfamily=\"\">x</textblock>",
        "<textblock unknown=\"1\">x</textblock>",
        "<textblock>&bogus;</textblock>",
        "<textblock>&#0;</textblock>",
        "<textblock>a</textblock>tail",
        "<textblock><linebreak>x</linebreak></textblock>",
        "<textblock fontsize=14>x</textblock>",
        "<textblock>a > b</textblock>",
    };
    for (const char* text : bad)
        EXPECT_THROW(EntityBuilder(CreateMarkupLanguageMapper()).generateEntities(text), DefaultException)
            << text;
    EXPECT_THROW(EntityBuilder(CreateMarkupLanguageMapper()).generateEntities("<textblock>" + nested),
                 DefaultException);
    try {
        EntityBuilder builder(nullptr);
        ADD_FAILURE();
    } catch (const DefaultException& e) {
        EXPECT_EQ(e.What(), "EntityBuilder::EntityBuilder(): ILanguageMapper not instantiated.\n");
    }

    CWOXMarkupTextDocument broken;
    EXPECT_TRUE(broken.SetText("<hyperlink>x", 0, nullptr, CWOXMarkupTextDocument::TEXT_SKIN_MARKUP));
    EXPECT_EQ(broken.GetFlags() & CWOXMarkupTextDocument::FLAG_PARSED, 0u);
    FakeTarget target;
    broken.Draw(&target, RECT{0, 0, 100, 20});
    EXPECT_TRUE(target.drawn.empty());
    EXPECT_FALSE(broken.GetLayoutRoot());

    CWOXMarkupTextDocument kept;
    EXPECT_FALSE(kept.Parse("<textblock>ok</textblock>"));
    const auto tree = kept.GetEntityTree();
    EXPECT_TRUE(kept.Parse("<textblock>"));
    EXPECT_EQ(kept.GetEntityTree(), tree);
}

TEST(Markup, LayoutInheritsFormattingBreaksLinesAndDecodesReferences) {
    const auto runs = FormatMarkup("<textblock fontsize=\"20\" foreground=\"#FF0000\">Hi &lt;<hyperlink "
                                   "fontweight=\"bold\">th&#x41;re</hyperlink><linebreak/>  you</textblock>",
                                   RECT{0, 0, 300, 100});
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Hi");
    EXPECT_EQ(runs[0].style.foreground, RGB(255, 0, 0));
    EXPECT_EQ(runs[0].style.fontSize, 20);
    EXPECT_EQ(runs[0].style.fontFamily, "Arial");
    EXPECT_EQ(runs[1].text, "<");
    EXPECT_EQ(runs[1].x, 30);
    EXPECT_FALSE(runs[1].style.underline);
    EXPECT_EQ(runs[2].text, "thAre");
    EXPECT_EQ(runs[2].x, 40); // no space between the text and the link
    EXPECT_TRUE(runs[2].style.underline);
    EXPECT_EQ(runs[2].style.fontWeight, 700);
    EXPECT_EQ(runs[2].style.foreground, RGB(255, 0, 0));
    EXPECT_EQ(runs[3].text, "you"); // leading spaces of a line are dropped
    EXPECT_EQ(runs[3].x, 0);
    EXPECT_EQ(runs[3].y, 20);
}

TEST(Markup, WrapsWithinTheWidthAndAligns) {
    // Words of 40 pixels and spaces of 10 in a 100-pixel box: two words on the first line.
    struct Case {
        const char* alignment;
        int x0, y0, x2, y2;
    } cases[] = {
        {"left", 0, 0, 0, 14}, {"center", 5, 0, 30, 14}, {"right", 10, 0, 60, 14}, {"bottom", 0, 72, 0, 86}};
    for (const Case& c : cases) {
        const auto runs = FormatMarkup(std::string("<textblock textalignment=\"") + c.alignment +
                                           "\">aaaa bbbb\n\tcccc</textblock>",
                                       RECT{0, 0, 100, 100});
        ASSERT_EQ(runs.size(), 3u) << c.alignment;
        EXPECT_EQ(runs[0].x, c.x0) << c.alignment;
        EXPECT_EQ(runs[0].y, c.y0) << c.alignment;
        EXPECT_EQ(runs[1].x, c.x0 + 50) << c.alignment;
        EXPECT_EQ(runs[2].x, c.x2) << c.alignment;
        EXPECT_EQ(runs[2].y, c.y2) << c.alignment;
    }
    // A word wider than the box keeps a line of its own.
    const auto wide = FormatMarkup("<textblock>a abcdefghijkl b</textblock>", RECT{0, 0, 50, 50});
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[1].y, 14);
    EXPECT_EQ(wide[2].y, 28);
}

TEST(Markup, LaysOutOnceAndCopiesShareTheDocument) {
    auto draw = [](CWOXMarkupTextDocument& doc, RECT rect) {
        FakeTarget target;
        doc.Draw(&target, rect);
        return target.drawn;
    };
    auto* original = new CWOXMarkupTextDocument(7);
    EXPECT_FALSE(original->SetText("aaaa bbbb cccc", 0, nullptr));
    EXPECT_TRUE(draw(*original, RECT{0, 0, 0, 0}).empty()); // an empty box lays nothing out yet
    EXPECT_EQ(original->GetFlags() & CWOXMarkupTextDocument::FLAG_LAID_OUT, 0u);

    const auto first = draw(*original, RECT{0, 0, 100, 20});
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[2].y, 14); // wrapped for 100 pixels
    CWOXMarkupTextDocument copy(*original);
    delete original;
    EXPECT_EQ(copy.GetTag(), 7);
    const auto second = draw(copy, RECT{5, 6, 205, 46});
    ASSERT_EQ(second.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i) { // the 100 x 20 layout, moved to the new corner
        EXPECT_EQ(second[i].x, first[i].x + 5);
        EXPECT_EQ(second[i].y, first[i].y + 6);
    }
}

TEST(Markup, LayoutRootsByKindOfTreeRoot) {
    FakeTarget target;
    const RECT box{0, 0, 100, 20};
    EXPECT_FALSE(CWOXMarkupTextDocument::Layout(&target, nullptr, box));

    auto bare = std::make_shared<FormattingEntity>(); // no formatting properties: no root
    bare->AddContent(std::make_shared<TextEntity>("x"));
    EXPECT_FALSE(CWOXMarkupTextDocument::Layout(&target, bare, box));

    auto span = std::make_shared<SpanEntity>();
    span->AddContent(std::make_shared<TextEntity>("x"));
    auto root = CastToFormattingEntity(CWOXMarkupTextDocument::Layout(&target, span, box));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetRuns().size(), 1u);

    // Formatting that fails leaves the root in place, unformatted and drawing nothing.
    auto tree = EntityBuilder(CreateMarkupLanguageMapper()).generateEntities("<textblock>x</textblock>");
    auto unformatted =
        CastToFormattingEntity(CWOXMarkupTextDocument::Layout(&target, tree, RECT{0, 0, 0, 10}));
    ASSERT_TRUE(unformatted);
    EXPECT_FALSE(unformatted->IsFormatted());
    unformatted->Draw(&target, box);
    EXPECT_TRUE(target.drawn.empty());

    const long before = tree.use_count();
    auto cast = CastToFormattingEntity(tree);
    EXPECT_EQ(tree.use_count(), before + 1);
    EXPECT_FALSE(CastToFormattingEntity(span));
}

TEST(Markup, DrawsWithGdiInsideTheRectangle) {
    drawtest::Surface surface(200, 60, RGB(255, 255, 255));
    CWOXMarkupTextDocument doc;
    ASSERT_FALSE(doc.SetText("<textblock foreground=\"#0000FF\">Blue</textblock> text", 0, nullptr,
                             CWOXMarkupTextDocument::TEXT_SKIN_MARKUP));
    doc.Draw(surface.dc(), RECT{20, 10, 180, 50});
    int blue = 0, dark = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const COLORREF c = surface.At(x, y);
            if (c == RGB(255, 255, 255))
                continue;
            EXPECT_GE(x, 20);
            EXPECT_GE(y, 10);
            if (GetBValue(c) > 128 && GetRValue(c) < 100)
                ++blue;
            else if (GetBValue(c) < 100)
                ++dark;
        }
    }
    EXPECT_GT(blue, 10);
    EXPECT_GT(dark, 10);
    doc.Draw(static_cast<HDC>(nullptr), RECT{0, 0, 10, 10}); // no device context: nothing
}

TEST(Markup, DrawsIntoAControlSurface) {
    CWOXControlRC surface(120, 40);
    CDC* dc = surface.GetDC();
    ASSERT_NE(dc, nullptr);
    std::memset(surface.GetBits(), 0xFF, size_t{120} * 40 * 4);
    CWOXMarkupTextDocument doc;
    ASSERT_FALSE(doc.SetText("Text", 0, nullptr));
    doc.Draw(&surface, RECT{0, 0, 120, 40});
    const uint8_t* bits = surface.GetBits();
    const bool drawn = std::any_of(bits, bits + size_t{120} * 40 * 4, [](uint8_t b) { return b != 0xFF; });
    EXPECT_TRUE(drawn);
    doc.Draw(static_cast<IWOXMemoryRC*>(nullptr), RECT{0, 0, 10, 10}); // no surface: nothing
}

} // namespace
