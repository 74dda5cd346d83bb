#include "dialogs/ReqTextFit.h"

#include <algorithm>
#include <cmath>

namespace {

const char kBreaks[7] = {'/', '\\', ' ', ',', '.', '-', ';'};
const DWORD kNoBreakBits[7] = {REQ_NOBREAK_SLASH,    REQ_NOBREAK_BACKSLASH, REQ_NOBREAK_BLANK,
                               REQ_NOBREAK_COMMA,    REQ_NOBREAK_POINT,     REQ_NOBREAK_DASH,
                               REQ_NOBREAK_SEMICOLON};

bool IsBreak(char c, DWORD style) {
    for (int i = 0; i < 7; ++i)
        if (c == kBreaks[i] && !(style & kNoBreakBits[i]))
            return true;
    return false;
}

int Width(const ReqMeasureFn& measure, const char* text, size_t length) {
    if (length == 0)
        return 0;
    return measure(text, static_cast<int>(length)).cx;
}

int Width(const ReqMeasureFn& measure, const std::string& text) {
    return Width(measure, text.data(), text.size());
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// The length of a UTF-8 character starting at s[i] (1 for a stray byte).
size_t CharLength(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size())
        n = 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// A line cut into pieces, each ending after a break character; the lines it is wrapped into are
// taken one after the other, each piece measured once: the piece that does not fit on a line
// starts the next one with the width already known.
class PieceCutter {
public:
    PieceCutter(const std::string& line, DWORD style, const ReqMeasureFn& measure)
        : line_(line), measure_(measure) {
        bool breaks[256] = {};
        for (int c = 0; c < 256; ++c)
            breaks[c] = IsBreak(static_cast<char>(c), style);
        for (size_t i = 0; i < line.size(); ++i)
            if (breaks[static_cast<unsigned char>(line[i])])
                ends_.push_back(i + 1);
        if (ends_.empty() || ends_.back() != line.size())
            ends_.push_back(line.size());
    }

    // Where the next wrapped line, starting at `start`, ends when cut to width (at least one
    // character stays on it).
    size_t Cut(size_t start, int width) {
        size_t taken = start;
        int used = 0;
        while (next_ < ends_.size()) {
            const size_t end = ends_[next_];
            const int w = known_ >= 0 ? known_ : Width(measure_, line_.data() + from_, end - from_);
            known_ = -1;
            if (used + w <= width) {
                used += w;
                taken = from_ = end;
                ++next_;
                continue;
            }
            if (w > width) {
                // A piece wider than the whole width: its characters while they fit.
                size_t i = from_;
                while (i < end) {
                    const size_t n = CharLength(line_, i);
                    const int cw = Width(measure_, line_.data() + i, n);
                    if (used + cw > width)
                        break;
                    used += cw;
                    i += n;
                }
                taken = i;
            }
            if (taken == from_)
                known_ = w; // the piece, whole, begins the next line
            break;
        }
        if (taken == start && start < line_.size())
            taken = start + CharLength(line_, start);
        // A piece cut between its characters goes on from the cut and is measured anew.
        while (next_ < ends_.size() && ends_[next_] <= taken)
            ++next_;
        if (from_ != taken) {
            from_ = taken;
            known_ = -1;
        }
        return taken;
    }

private:
    const std::string& line_;
    const ReqMeasureFn& measure_;
    std::vector<size_t> ends_;
    size_t next_ = 0; // the first piece not on a line yet
    size_t from_ = 0; // where it starts (inside the piece when one was cut between characters)
    int known_ = -1;  // its width when measured already
};

} // namespace

std::vector<std::string> SplitRequesterLines(const std::string& message) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = std::min(message.find('\n', start), message.size());
        std::string line = message.substr(start, end - start);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(std::move(line));
        if (end == message.size())
            break;
        start = end + 1;
    }
    auto blank = [](const std::string& s) { return s.empty(); };
    while (!lines.empty() && blank(lines.front()))
        lines.erase(lines.begin());
    while (!lines.empty() && blank(lines.back()))
        lines.pop_back();
    return lines;
}

std::vector<std::string> WrapRequesterLines(const std::vector<std::string>& lines, int width, DWORD style,
                                            const ReqMeasureFn& measure) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // Each cut leaves at least one character, so every round goes on; the pieces are
        // measured as they are taken, never the whole rest.
        PieceCutter cutter(line, style, measure);
        size_t start = 0;
        while (start < line.size()) {
            const size_t cut = cutter.Cut(start, width);
            if (cut >= line.size())
                break;
            out.push_back(line.substr(start, cut - start));
            start = cut;
        }
        out.push_back(line.substr(start));
    }
    if (!(style & REQ_KEEP_BLANKS))
        for (std::string& l : out)
            l = Trim(l);
    return out;
}

ReqTextFit FitRequesterText(const std::string& message, DWORD style, int windowWidth, const ReqButtonRow* row,
                            const std::string& checkText, const ReqMeasureFn& measure) {
    ReqTextFit fit;
    fit.text = message;
    const SIZE probe = measure("X", 1);
    if (probe.cx < 0 || probe.cy <= 0)
        return fit; // no metrics: the text stays as it is
    const std::vector<std::string> lines = SplitRequesterLines(message);
    int widest = 0, tallest = probe.cy;
    for (const std::string& l : lines) {
        if (l.empty())
            continue;
        const SIZE s = measure(l.data(), static_cast<int>(l.size()));
        widest = std::max(widest, static_cast<int>(s.cx));
        tallest = std::max(tallest, static_cast<int>(s.cy));
    }
    long long w = widest;
    const long long h = static_cast<long long>(lines.size()) * tallest;
    if (h > 0 && w / h > kReqMaxAspect) {
        // A short sentence stays on its line: squaring it would leave a narrow box of two or
        // three ragged lines.
        const long long squarer =
            static_cast<long long>(std::sqrt(6.0 * static_cast<double>(w) * static_cast<double>(h)));
        w = std::max(squarer, std::min<long long>(w, kReqMinBlockWidth));
    }
    w = std::min<long long>(w, kReqMaxTextWidth);
    int target = std::max(windowWidth, static_cast<int>(w));
    if (row && !row->labelWidths.empty() && row->labelWidths.size() == row->buttonWidths.size()) {
        int label = 0;
        for (int lw : row->labelWidths)
            label = std::max(label, std::min(lw, kReqMaxButtonWidth));
        long long sum = row->gaps;
        for (int bw : row->buttonWidths)
            sum += std::min(std::max(bw, label), kReqMaxButtonWidth);
        fit.rowWidth = static_cast<int>(std::min<long long>(sum, kReqMaxTextWidth));
        target = std::max(target, fit.rowWidth);
    }
    fit.targetWidth = target;
    fit.lines = WrapRequesterLines(lines, target, style, measure);
    for (const std::string& l : fit.lines)
        fit.blockWidth = std::max(fit.blockWidth, Width(measure, l));
    fit.blockHeight = static_cast<int>(fit.lines.size()) * tallest;
    int control = target;
    if (!checkText.empty()) {
        int widestChar = 0;
        for (size_t i = 0; i < checkText.size();) {
            const size_t n = CharLength(checkText, i);
            widestChar = std::max(widestChar, Width(measure, checkText.data() + i, n));
            i += n;
        }
        control = std::max(fit.blockWidth + 1, widestChar + 1);
    }
    fit.controlWidth = std::max(control, fit.rowWidth);
    fit.text.clear();
    for (size_t i = 0; i < fit.lines.size(); ++i) {
        if (i)
            fit.text += "\r\n";
        fit.text += fit.lines[i];
    }
    fit.measured = true;
    return fit;
}
