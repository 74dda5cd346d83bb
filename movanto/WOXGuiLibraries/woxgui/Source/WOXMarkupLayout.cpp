#include "WOXMarkupEngine.h"

#include <cctype>

namespace markup {

namespace {

constexpr size_t kMaxLayoutDepth = 64;

struct Line {
    std::vector<PlacedRun> runs;
    int width = 0;
    int height = 0;
};

class LineBuilder {
public:
    LineBuilder(IRenderTarget* target, int maxWidth) : m_target(target), m_maxWidth(maxWidth) {
        m_lines.emplace_back();
    }

    void Walk(const IGraphicalEntity& entity, const FormattingProperties& outer, size_t depth) {
        if (depth > kMaxLayoutDepth)
            throw DefaultException("FormattingEntity::format(): content nested too deep.\n");
        FormattingProperties props = outer;
        if (const auto& own = entity.GetProperties()) {
            props = *own;
            props.InheritFrom(outer);
        }
        if (const auto* text = dynamic_cast<const TextEntity*>(&entity)) {
            AddText(text->GetText(), Resolve(props));
            return;
        }
        if (dynamic_cast<const LineBreakEntity*>(&entity)) {
            EndLine(Resolve(props));
            return;
        }
        for (const auto& child : entity.GetContent()) {
            if (child)
                Walk(*child, props, depth + 1);
        }
    }

    std::vector<Line> Finish() {
        if (!m_lines.empty() && m_lines.back().runs.empty() && m_lines.size() > 1 &&
            m_lines.back().height == 0)
            m_lines.pop_back();
        return std::move(m_lines);
    }

private:
    static TextStyle Resolve(const FormattingProperties& props) {
        TextStyle style;
        style.fontFamily = props.fontFamily.value_or(kDefaultFontFamily);
        style.fontSize = props.fontSize.value_or(14);
        style.fontWeight = props.fontWeight.value_or(400);
        style.foreground = props.foreground.value_or(RGB(0, 0, 0));
        style.underline = props.underline;
        return style;
    }

    void AddText(const std::string& text, const TextStyle& style) {
        size_t pos = 0;
        while (pos < text.size()) {
            const bool space = std::isspace(static_cast<unsigned char>(text[pos])) != 0;
            size_t end = pos;
            while (end < text.size() && (std::isspace(static_cast<unsigned char>(text[end])) != 0) == space)
                ++end;
            if (space)
                m_pendingSpace = true;
            else
                AddWord(text.substr(pos, end - pos), style);
            pos = end;
        }
    }

    void AddWord(const std::string& word, const TextStyle& style) {
        const SIZE size = m_target->MeasureText(style, word);
        Line* line = &m_lines.back();
        int gap = 0;
        if (m_pendingSpace && !line->runs.empty())
            gap = m_target->MeasureText(style, " ").cx;
        m_pendingSpace = false;
        if (!line->runs.empty() && line->width + gap + size.cx > m_maxWidth) {
            m_lines.emplace_back();
            line = &m_lines.back();
            gap = 0;
        }
        PlacedRun run;
        run.text = word;
        run.style = style;
        run.x = line->width + gap;
        run.width = size.cx;
        run.height = size.cy;
        line->width = run.x + run.width;
        line->height = std::max(line->height, static_cast<int>(size.cy));
        line->runs.push_back(std::move(run));
    }

    void EndLine(const TextStyle& style) {
        Line& line = m_lines.back();
        if (line.runs.empty()) // an empty line still takes the height of its font
            line.height = std::max(line.height, static_cast<int>(m_target->MeasureText(style, " ").cy));
        m_lines.emplace_back();
        m_pendingSpace = false;
    }

    IRenderTarget* m_target;
    int m_maxWidth;
    bool m_pendingSpace = false;
    std::vector<Line> m_lines;
};

} // namespace

std::vector<PlacedRun> SimpleFormatter::Format(IRenderTarget* target, const IGraphicalEntity& content,
                                               const RECT& rect) const {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (!target)
        throw DefaultException("FormattingEntity::format(): no render target.\n");
    if (width <= 0 || height <= 0)
        throw DefaultException("FormattingEntity::format(): empty rectangle.\n");

    LineBuilder builder(target, width);
    builder.Walk(content, m_properties, 0);
    std::vector<Line> lines = builder.Finish();

    const UINT alignment = m_properties.alignment.value_or(DT_LEFT);
    int total = 0;
    for (const Line& line : lines)
        total += line.height;
    int y = (alignment == DT_BOTTOM && total < height) ? height - total : 0;

    std::vector<PlacedRun> runs;
    for (Line& line : lines) {
        int shift = 0;
        if (alignment == DT_CENTER)
            shift = (width - line.width) / 2;
        else if (alignment == DT_RIGHT)
            shift = width - line.width;
        for (PlacedRun& run : line.runs) {
            run.x += shift;
            run.y = y + line.height - run.height; // runs of one line share their bottom
            runs.push_back(std::move(run));
        }
        y += line.height;
    }
    return runs;
}

void FormattingEntity::Format(IRenderTarget* target, const std::shared_ptr<IGraphicalEntity>& content,
                              const RECT& rect) {
    if (!content)
        throw DefaultException("FormattingEntity::format(): no content.\n");
    const SimpleFormatter fallback(GetProperties() ? *GetProperties() : FormattingProperties());
    const SimpleFormatter& formatter = m_formatter ? *m_formatter : fallback;
    m_runs = formatter.Format(target, *content, rect);
    m_bFormatted = true;
}

void FormattingEntity::Draw(IRenderTarget* target, const RECT& rect) const {
    if (!target)
        return;
    for (const PlacedRun& run : m_runs)
        target->DrawRun(run.style, rect.left + run.x, rect.top + run.y, run.text);
}

} // namespace markup
