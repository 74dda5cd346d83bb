/*
 * Selects patterns of one emotion to fill a requested number of beats, then has the engine render
 * them in order. Arrange picks free or sequence mode; both empty the result list first, fill it
 * with copies and record the chosen middle patterns in a history that later choices read to avoid
 * repeats. Render walks that list, so Arrange has to come before it. The history lives on from one
 * Arrange to the next until a reset is requested, while the result list holds one arrangement and
 * owns its copies.
 */
#include "wizards/composer/PatternArranger.h"

#include "wizards/composer/ComposerEngine.h"
#include "wizards/composer/ComposerHelpers.h"
#include "wizards/composer/TrackChooser.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

CECAPatternArranger* g_arranger = nullptr; // GUI thread only

// Taken from the name of the pattern's start marker. A name that cannot be parsed gives an empty
// word, which matches neither intro nor outro.
std::string TrailingWord(const SECAPattern* p) {
    SECAEmotion parsed;
    bool details = false, nameOnly = false;
    char word[30] = {};
    if (!ParseTagDescriptor(p->start.name, &parsed, details, nameOnly, word, kDescriptorSeparators))
        return {};
    return word;
}

// The result list holds copies, so a pointer comparison would miss an edge pattern; SamePattern is
// used instead.
bool IsEdge(const SECAPattern* p, const SECAPattern* intro, const SECAPattern* outro) {
    return (intro && SamePattern(p, intro)) || (outro && SamePattern(p, outro));
}

} // namespace

CECAPatternArranger* GetPatternArranger() {
    if (!g_arranger)
        g_arranger = new CECAPatternArranger;
    return g_arranger;
}

void DestroyPatternArranger() {
    delete g_arranger;
    // Null again, so that the next GetPatternArranger builds a new object instead of returning the
    // deleted one.
    g_arranger = nullptr;
}

CECAPatternArranger::CECAPatternArranger() : m_history(20) {}

CECAPatternArranger::~CECAPatternArranger() {
    // The track chooser ends with the arranger, and its histories with it.
    DestroyTrackChooser();
    ClearResult();
}

// The list owns what CopyPattern returned, so entries are freed here, not just removed.
void CECAPatternArranger::ClearResult() {
    while (!m_result.IsEmpty())
        FreePattern(m_result.RemoveHead());
}

void CECAPatternArranger::FindIntroOutro(SECAEmotion* e, SECAPattern*& intro, SECAPattern*& outro) const {
    intro = outro = nullptr;
    for (const char* kind : {"intro", "outro"}) {
        for (POSITION pos = e->patterns.GetHeadPosition(); pos;) {
            SECAPattern* p = e->patterns.GetNext(pos);
            std::string word = TrailingWord(p);
            for (char& c : word)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Containing the kind is enough, so "Intro2" counts as an intro. The first hit in list
            // order ends the search for that kind.
            if (word.find(kind) != std::string::npos) {
                (kind[0] == 'i' ? intro : outro) = p;
                break;
            }
        }
    }
}

// Returns p itself unless the history already holds it. Then a random pattern of the same beats
// that is not in the history replaces it, so the length stays as planned; without such a pattern p
// is repeated.
SECAPattern* CECAPatternArranger::ChooseNext(SECAPattern* p) {
    if (m_history.Size() == 0 || !m_history.Contains(p) || !p->emotion)
        return p;
    std::vector<SECAPattern*> candidates;
    const bool sequence = p->emotion->sequence[0] != 0;
    for (POSITION pos = p->emotion->patterns.GetHeadPosition(); pos;) {
        SECAPattern* c = p->emotion->patterns.GetNext(pos);
        if (c->beats != p->beats || m_history.Contains(c))
            continue;
        // With a sequence the class letter must match. Without one the group may differ by at most
        // 3, so group 5 admits 2 to 8, and intro and outro are left out.
        if (sequence) {
            if (c->classLetter == p->classLetter)
                candidates.push_back(c);
            continue;
        }
        SECAEmotion parsed;
        bool details = false, nameOnly = false;
        char word[30] = {};
        if (!ParseTagDescriptor(c->start.name, &parsed, details, nameOnly, word, kDescriptorSeparators))
            continue;
        if (!strcasecmp(word, "intro") || !strcasecmp(word, "outro"))
            continue;
        if (AbsDifference(c->group, p->group) <= 3)
            candidates.push_back(c);
    }
    if (candidates.empty())
        return p;
    const int n = static_cast<int>(candidates.size());
    const int b = RandomBetween(0, n);
    // A draw of n wraps to 0, which keeps the index in range: with 3 candidates a draw of 3 takes
    // the first.
    return candidates[b == n ? 0 : b];
}

// Takes the pattern of the letter and length whose group is nearest to the wanted one; on a tie
// the earlier in the list wins. Null when the letter has no pattern of that length.
SECAPattern* CECAPatternArranger::PickPattern(SECAEmotion* e, float length, char letter, int group,
                                              double ratio) {
    std::vector<SECAPattern*> candidates;
    for (POSITION pos = e->patterns.GetHeadPosition(); pos;) {
        SECAPattern* p = e->patterns.GetNext(pos);
        // The exact float comparison works because SequenceMode collects its lengths from these
        // same beats values.
        if (p->classLetter == letter && p->beats == length)
            candidates.push_back(p);
    }
    if (candidates.empty())
        return nullptr;
    SECAPattern* first = nullptr;
    for (SECAPattern* c : candidates)
        if (!first || AbsDifference(c->group, group) < AbsDifference(first->group, group))
            first = c;
    // A pattern used more often than the ratio gives way to the nearest one of a higher group: at
    // ratio 2 this starts with a count of 3. If no higher group exists, it is played again.
    if (m_history.Size() > 0 && m_history.Contains(first) && m_history.CountAtCursor() > ratio) {
        SECAPattern* other = nullptr;
        for (SECAPattern* c : candidates)
            if (c->group > first->group &&
                (!other || AbsDifference(c->group, group) < AbsDifference(other->group, group)))
                other = c;
        if (other)
            return other;
    }
    return first;
}

// Adds at the head and the tail, so it must run after the middle is complete.
void CECAPatternArranger::AddIntroOutro(SECAMarkedEmotion* segment, SECAPattern* intro, SECAPattern* outro) {
    if (segment->begin.isFirst && intro)
        m_result.AddHead(CopyPattern(intro));
    if (segment->end.isLast && outro)
        m_result.AddTail(CopyPattern(outro));
}

bool CECAPatternArranger::Arrange(SECAMarkedEmotion* segment, int lengthInBeats) {
    SECAEmotion* e = segment ? segment->begin.emotion : nullptr;
    if (!e)
        return false;
    // The reset waits until here because the new size depends on the style: it is the number of
    // patterns in all its emotions, so three emotions with 10 each give 30.
    if (m_resetRequested) {
        m_history.Clear();
        int sum = 0;
        if (e->style)
            for (POSITION pos = e->style->emotions.GetHeadPosition(); pos;)
                sum += static_cast<int>(e->style->emotions.GetNext(pos)->patterns.GetCount());
        m_history.Resize(sum > 0 ? sum : static_cast<int>(e->patterns.GetCount()));
        m_resetRequested = false;
    }
    return e->sequence[0] ? SequenceMode(segment, lengthInBeats) : FreeMode(segment, lengthInBeats);
}

bool CECAPatternArranger::FreeMode(SECAMarkedEmotion* segment, int length) {
    SECAEmotion* e = segment->begin.emotion;
    CECAEngine* engine = GetComposerEngine();
    ClearResult();
    SECAPattern *intro = nullptr, *outro = nullptr;
    FindIntroOutro(e, intro, outro);
    const float total = engine->BeatsBetween(e->startMarker.position, e->endMarker.position);
    // Both edges come off the source length even if this segment plays neither, since the middle
    // never holds them. The target below loses only those that AddIntroOutro will add.
    float available = total - (intro ? intro->beats : 0) - (outro ? outro->beats : 0);
    float target = static_cast<float>(length);
    if (segment->begin.isFirst && intro)
        target -= intro->beats;
    if (segment->end.isLast && outro)
        target -= outro->beats;
    // The middle patterns that can be played: neither intro nor outro, of some length.
    std::vector<SECAPattern*> middle;
    for (POSITION pos = e->patterns.GetHeadPosition(); pos;) {
        SECAPattern* p = e->patterns.GetNext(pos);
        if (p != intro && p != outro && p->beats > 0)
            middle.push_back(p);
    }
    const int m = static_cast<int>(middle.size());
    // Fails even if an intro or outro exists.
    if (m == 0)
        return false;
    const float average = available / m;
    float acc = 0, filled = 0;
    if (target > available) {
        float ratio = 1;
        if (available > 0)
            ratio = target / available;
        else if (total > 0 && length > 0)
            ratio = length / total;
        // Stretching: each copy adds its share of the average length to acc, and the pattern
        // repeats until acc exceeds the ratio; the rest carries over. Four patterns of 8 beats
        // with a target of 64 give ratio 2 and 3, 2, 2 and 1 copies, 64 beats. Each middle pattern
        // gets at least one turn.
        for (SECAPattern* s : middle) {
            do {
                s = ChooseNext(s);
                m_result.AddTail(CopyPattern(s));
                m_history.Use(s);
                filled += s->beats;
                // Without a positive average, ratio + 1 ends the loop after a single copy.
                acc += average > 0 ? s->beats / average : ratio + 1;
            } while (acc <= ratio && filled < target);
            acc -= ratio;
        }
    } else if (target > 0) {
        // Shortening: drop is the share to leave out, gathered in acc until a whole pattern is
        // due. For 24 of 32 beats and four patterns of 8, acc grows by 0.25 and the fourth is
        // skipped. The division holds because available is at least target, which is above 0.
        const float drop = 1 - target / available;
        for (SECAPattern* s : middle) {
            acc += drop;
            if (acc >= 1) {
                const float keep = average * (m - 1) + s->beats;
                acc -= keep > 0 ? average * m / keep : 1;
                continue;
            }
            SECAPattern* c = ChooseNext(s);
            m_result.AddTail(CopyPattern(c));
            m_history.Use(c);
            filled += c->beats;
        }
        // Puts skipped patterns back, from the end, while beats are still short. For a timeline A
        // B C D and a result A B D, D is matched first; the pattern before it, C, differs from the
        // previous entry B, so C goes in after B.
        if (filled < target && !m_result.IsEmpty()) {
            POSITION curPos = m_result.GetTailPosition();
            SECAPattern* cur = m_result.GetAt(curPos);
            POSITION w = curPos;
            m_result.GetPrev(w);
            POSITION v = e->patterns.GetTailPosition();
            const int n = static_cast<int>(e->patterns.GetCount());
            for (int step = 0; step < n && w && v && filled < target; ++step) {
                if (IsEdge(cur, intro, outro)) {
                    curPos = w;
                    cur = m_result.GetPrev(w);
                    continue;
                }
                SECAPattern* pv = e->patterns.GetPrev(v);
                if (IsEdge(pv, intro, outro) || !SamePattern(pv, cur))
                    continue;
                if (!v)
                    break;
                // GetPrev has already moved v past pv, so u is the timeline neighbour just before
                // it.
                SECAPattern* u = e->patterns.GetPrev(v);
                curPos = w;
                cur = m_result.GetPrev(w);
                if (SamePattern(u, cur) || u->beats <= 0)
                    continue;
                u = ChooseNext(u);
                m_result.InsertAfter(curPos, CopyPattern(u));
                m_history.Use(u);
                filled += u->beats;
            }
        }
    }
    AddIntroOutro(segment, intro, outro);
    return !m_result.IsEmpty();
}

bool CECAPatternArranger::SequenceMode(SECAMarkedEmotion* segment, int length) {
    SECAEmotion* e = segment->begin.emotion;
    CECAEngine* engine = GetComposerEngine();
    ClearResult();
    float total = engine->BeatsBetween(e->startMarker.position, e->endMarker.position);
    const int K = static_cast<int>(std::strlen(e->sequence));
    if (K < 1)
        return false;
    // The distinct pattern lengths for each letter of the sequence. A letter without any pattern
    // makes the whole mode fail.
    std::vector<std::vector<float>> lengths(K);
    for (int k = 0; k < K; ++k) {
        for (POSITION pos = e->patterns.GetHeadPosition(); pos;) {
            SECAPattern* p = e->patterns.GetNext(pos);
            if (!p->classLetter || p->classLetter != e->sequence[k])
                continue;
            bool known = false;
            for (float l : lengths[k])
                known = known || l == p->beats;
            if (!known)
                lengths[k].push_back(p->beats);
        }
        if (lengths[k].empty())
            return false;
    }
    SECAPattern *intro = nullptr, *outro = nullptr;
    FindIntroOutro(e, intro, outro);
    total -= (intro ? intro->beats : 0) + (outro ? outro->beats : 0);
    float target = static_cast<float>(length);
    if (segment->begin.isFirst && intro)
        target -= intro->beats;
    if (segment->end.isLast && outro)
        target -= outro->beats;
    const int T = static_cast<int>(std::ceil(target));
    const double ratio = total > 0 ? target / total : 1.0;

    // One combination picks one length for each letter. The count is the product of the list
    // sizes, and the limit below bounds the tables of K times C entries.
    int64_t C = 1;
    for (const auto& l : lengths)
        C *= static_cast<int64_t>(l.size());
    if (C > 100000)
        return false;
    std::vector<std::vector<float>> len(K, std::vector<float>(C));
    std::vector<double> sum(C, 0.0);
    for (int64_t c = 0; c < C; ++c) {
        int64_t v = 1;
        for (int k = K - 1; k >= 0; --k) {
            const int64_t count = static_cast<int64_t>(lengths[k].size());
            // Reads c as a number with one digit per letter, the last letter changing fastest.
            // With list sizes 2 and 3, c = 4 takes index 1 for both letters.
            len[k][c] = lengths[k][(c / v) % count];
            v *= count;
        }
        for (int k = 0; k < K; ++k)
            sum[c] += len[k][c];
    }
    std::vector<double> S;
    for (int64_t c = 0; c < C; ++c) {
        bool known = false;
        for (double s : S)
            known = known || s == sum[c];
        if (!known)
            S.push_back(sum[c]);
    }
    // If the intro and outro already use up the target, no pass is planned and only they are
    // added.
    if (T > 0) {
        // best[t] is the largest sum of passes reached at beat slot t, and choice[t] the total of
        // the last pass in it. A single total of 8 sets best[7] to 8 and best[14] to 16.
        std::vector<double> best(T, 0.0);
        std::vector<int> choice(T, 0);
        for (size_t j = 0; j < S.size(); ++j) {
            // A pass of no length fills nothing and is never chosen.
            if (S[j] <= 0)
                continue;
            const int step = static_cast<int>(std::ceil(S[j]));
            // Rising t lets the same total be used repeatedly; on equal sums the later total wins.
            for (int t = 0; t < T; ++t) {
                const int i = t - step + 1;
                if (i >= 0 && best[i] + S[j] >= best[t]) {
                    best[t] = best[i] + S[j];
                    choice[t] = static_cast<int>(j);
                }
            }
        }
        int i = T - 1;
        while (i > 1 && best[i - 1] > T)
            --i;
        double acc = 0;
        while (i >= 0 && acc < T) {
            // When no total fits, choice still points to the first one, so it is played once: a
            // total of 32 against a target of 16 gives one pass of 32.
            const double passTotal = S[choice[i]];
            if (passTotal <= 0)
                break;
            std::vector<int64_t> gathered;
            for (int64_t c = 0; c < C; ++c)
                if (sum[c] == passTotal)
                    gathered.push_back(c);
            // Several combinations can share a total; drawing among them varies the lengths
            // without changing the sum.
            const int64_t c = gathered[RandomBetween(0, static_cast<int>(gathered.size()) - 1)];
            acc += passTotal;
            for (int k = 0; k < K; ++k)
                if (SECAPattern* p = PickPattern(e, len[k][c], e->sequence[k], 0, ratio)) {
                    m_result.AddTail(CopyPattern(p));
                    m_history.Use(p);
                }
            // Walks back to the slot that holds the rest. With T = 16 and a total of 8, i goes
            // from 15 to 13, and the second pass brings acc to 16.
            const int r = static_cast<int>(best[i] - passTotal);
            const int before = i;
            while (i >= 0 && best[i] > r)
                --i;
            // Forces a step, so the loop ends even if no slot was passed.
            if (i == before)
                --i;
        }
    }
    AddIntroOutro(segment, intro, outro);
    // Also true with an empty result, which Render then refuses.
    return true;
}

bool CECAPatternArranger::Render(SECARenderRecord* record) {
    const int n = static_cast<int>(m_result.GetCount());
    if (n <= 0)
        return false;
    CECAEngine* engine = GetComposerEngine();
    CECATrackChooser* chooser = GetTrackChooser();
    std::vector<SECARenderRecord> records(n);
    for (SECARenderRecord& r : records)
        r.musicId = 0;
    int32_t sum = 0;
    int i = 0;
    for (POSITION pos = m_result.GetHeadPosition(); pos; ++i) {
        SECAPattern* entry = m_result.GetNext(pos);
        UpdateComposerProgress(-1, -1, i, n);
        // Has to run right before this pattern is rendered, since it sets muted flags on tracks
        // that other patterns can share.
        if (chooser)
            chooser->ChooseTracks(entry);
        // The start time moves on only after a success, so a failed pattern leaves no gap before
        // the next one.
        if (engine->RenderPatternThroughBridge(entry, sum, &records[i]))
            sum += AbsDifference(entry->end.position, entry->start.position);
    }
    return engine->RenderEmotionThroughBridge(records.data(), n, 0, record);
}
