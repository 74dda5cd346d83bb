// Markup of a news message as the network may send it, built into pieces and laid out: whatever
// the text holds, the builder either throws its own exception or gives pieces that lay out and
// draw without a fault.
#include "WOXTextMarkup.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Measures every character 7 pixels wide and draws nothing.
struct Measuring : IRenderTarget {
    void fillRect(int, int, int, int, const unsigned char*) override {}
    void drawText(SIZE& out, const std::string& text, const TextFormat& format, const RECT& rect,
                  int* descent, unsigned flags) override {
        if (descent)
            *descent = 2;
        out = (flags & DT_CALCRECT)
                  ? SIZE{static_cast<LONG>(7 * text.size()), std::abs(static_cast<int>(format.height))}
                  : SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }
    void accept(SmartPointer<IGraphicalEntity>) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EntityBuilder builder(CreateXamlLanguageMapper(), DEFAULT_CHARSET);
    const std::string markup(reinterpret_cast<const char*>(data), size);
    try {
        EntityPointer source = builder.generateEntities(markup);
        RenderTargetPointer target(new Measuring());
        const RECT wrap{0, 0, 200, 100};
        FormattingEntity layout;
        layout.format(source, target, &wrap);
        layout.draw(target, POINT{0, 0});
        layout.onMouseEvent(EntityMouseEvent{10, 10, 0, 0});
    } catch (const DefaultException&) {
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "<textblock foreground=\"#FF0000\" fontsize=\"16\" fontfamily=\"Orvel Corpid\"><bold>Title &amp; "
        "more</bold>"
        "<linebreak /><textblock fontsize=\"15\"> <linebreak />Some words & a <hyperlink "
        "NavigateURL=\"https://example.org/?a=1&b=2\" Content=\"Continuer\"/></textblock></textblock>",
        "<textblock textalignment=\"center\"><italic>a  b</italic>\n\t<LineBreak/><HyperLink>x</HyperLink>"
        "<textblock fontsize=\"2147483647\" foreground=\"#F80\">big</textblock></textblock>",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
