/*
 * Splits marker descriptors and track names into fixed-size fields, draws random numbers and turns
 * progress reports into a level. Descriptor parsing cuts the text behind "e{" into tokens with
 * offsets, and the offset of the closing brace then separates the fields from the trailing word.
 * The random state and the progress sink are file-wide, so all callers draw from one number
 * sequence.
 */
#include "wizards/composer/ComposerHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Token {
    std::string text;
    size_t offset; // in the text behind "e{"
};

// Runs of separators count as one, so "a,,b" with a comma as separator gives two tokens and no
// token is empty.
std::vector<Token> Tokens(const char* text, const char* separators) {
    std::vector<Token> out;
    size_t i = 0, n = std::strlen(text);
    while (i < n) {
        while (i < n && std::strchr(separators, text[i]))
            ++i;
        size_t start = i;
        while (i < n && !std::strchr(separators, text[i]))
            ++i;
        if (i > start)
            out.push_back({std::string(text + start, i - start), start});
    }
    return out;
}

bool AllDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

unsigned g_randomState = 0;                    // GUI thread only
bool g_randomSeeded = false;                   // GUI thread only
ComposerProgressSink g_progressSink = nullptr; // GUI thread only

} // namespace

// Cuts the text to size - 1 characters to leave room for the terminator; null text gives an empty
// field.
void CopyField(char* field, size_t size, const char* text) {
    if (!field || size == 0)
        return;
    size_t n = text ? std::strlen(text) : 0;
    if (n > size - 1)
        n = size - 1;
    if (n)
        std::memcpy(field, text, n);
    field[n] = 0;
}

// With the separators "{},; " the text "e{calm, 3, 16} intro" gives the name calm, an empty
// sequence, 3 and 16 as beats and the word intro.
bool ParseTagDescriptor(const char* text, SECAEmotion* emotion, bool& hasDetails, bool& nameOnly, char* word,
                        const char* separators) {
    hasDetails = false;
    nameOnly = false;
    if (!text)
        text = "";
    const char* open = std::strstr(text, "e{");
    if (!open) {
        CopyField(word, 30, text);
        return true;
    }
    const char* copy = open + 2;
    const char* close = std::strchr(copy, '}');
    const size_t closeAt = close ? static_cast<size_t>(close - copy) : 0;
    // Without a closing brace no token counts as inside, so the second token is taken as the word.
    auto inside = [&](const Token& t) { return close && t.offset < closeAt; };
    std::vector<Token> tokens = Tokens(copy, separators);
    if (tokens.empty())
        return false;
    // Lets a caller pass a null emotion and still get the flags and the word.
    SECAEmotion scratch;
    SECAEmotion* e = emotion ? emotion : &scratch;
    CopyField(e->name, tokens[0].text.c_str());
    if (tokens.size() < 2) {
        nameOnly = true;
        CopyField(word, 30, "");
        return true;
    }
    const Token& second = tokens[1];
    if (!inside(second)) {
        const char* at = std::strstr(text, second.text.c_str());
        // A comma ahead of the word counts as details: "e{calm,} intro" sets hasDetails, "e{calm}
        // intro" sets nameOnly.
        const char* comma = std::strchr(text, ',');
        if (comma && at && comma < at)
            hasDetails = true;
        else
            nameOnly = true;
        CopyField(word, 30, second.text.c_str());
        return true;
    }
    hasDetails = true;
    size_t next = 1;
    // An all-digit second token means the sequence was left out, so next stays 1 and the same
    // token is read again as the minimum.
    if (!AllDigits(second.text)) {
        CopyField(e->sequence, second.text.c_str());
        next = 2;
    } else {
        CopyField(e->sequence, "");
    }
    if (next >= tokens.size())
        return true;
    if (!inside(tokens[next])) {
        CopyField(word, 30, tokens[next].text.c_str());
        return true;
    }
    e->minBeats = std::atoi(tokens[next].text.c_str());
    ++next;
    if (next >= tokens.size())
        return true;
    if (!inside(tokens[next])) {
        CopyField(word, 30, tokens[next].text.c_str());
        return true;
    }
    e->maxBeats = std::atoi(tokens[next].text.c_str());
    ++next;
    CopyField(word, 30, next < tokens.size() ? tokens[next].text.c_str() : "");
    return true;
}

bool FindPrefixedValue(SECATrack* track, char* value, const char* first, const char* second,
                       const char* third, const char* suffix) {
    if (!track)
        return false;
    const char* prefixes[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        // A null prefix is skipped without renumbering, so a match on third still gives kind 3.
        if (!prefixes[i])
            continue;
        std::string key = std::string(prefixes[i]) + (suffix ? suffix : "");
        if (const char* at = std::strstr(track->name, key.c_str())) {
            if (value)
                CopyField(value, 32, at + key.size());
            track->kind = i + 1;
            return true;
        }
    }
    track->kind = 0;
    return false;
}

int AbsDifference(int a, int b) {
    return a > b ? a - b : b - a;
}

void SeedComposerRandom(unsigned seed) {
    g_randomState = seed;
    g_randomSeeded = true;
}

int ComposerRandom() {
    if (!g_randomSeeded)
        SeedComposerRandom(static_cast<unsigned>(std::time(nullptr)));
    // Relies on unsigned wrap-around. From state 1 the new state is 2745024, and its upper bits
    // give 41.
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}

int RandomBetween(int a, int b) {
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    // Scales the draw to the width of the range and rounds to nearest: bounds 5 and 2 with a draw
    // of 16384 give x just above 1.5, hence 2 + 1 + 1 = 4. The subtraction is done in double so
    // that a wide range can't overflow int.
    const double x = static_cast<double>(ComposerRandom()) * (static_cast<double>(hi) - lo) / 32767.0;
    const double whole = std::floor(x);
    return lo + static_cast<int>(whole) + (x - whole >= 0.5 ? 1 : 0);
}

void SetComposerProgressSink(ComposerProgressSink sink) {
    g_progressSink = sink;
}

int UpdateComposerProgress(int step, int steps, int subStep, int subSteps) {
    return g_progressSink ? g_progressSink(step, steps, subStep, subSteps) : 0;
}

// Arguments of zero or less leave the stored values alone, except b == -2, which clears them and
// returns 0. Four steps, step 1 and sub-step 5 of 10 give x = 0.125 + 0.25 and a level of 43.75.
// Until a sub-step count is known, x stays 0.
double CComposerProgress::Update(int a, int b, int c, int d) {
    if (b > 0 || b == -2) {
        m_steps = b > 0 ? b : 0;
        m_step = m_subStep = m_subSteps = 0;
    }
    if (a > 0) {
        m_step = a;
        m_subStep = m_subSteps = 0;
    }
    if (d > 0)
        m_subSteps = d;
    if (c > 0)
        m_subStep = c;
    double x = 0;
    if (m_steps > 0 && m_subSteps > 0)
        x = static_cast<double>(m_subStep) / (static_cast<double>(m_steps) * m_subSteps) +
            static_cast<double>(m_step) / m_steps;
    if (b == -3)
        return 10;
    if (b == -2)
        return x;
    return 10 + 90 * x;
}
