/*
 * Decides for each instrument of a pattern which of its tracks stays unmuted, and exchanges
 * similar loops between tracks for variety. ChooseTracks drives this: it gathers the candidate
 * tracks of an instrument, has one chosen and the others muted, then lets loops be swapped. Two
 * histories carry over from pattern to pattern, one for the track choice and one for the loops,
 * and a requested reset clears both at the next pattern. The tracks and loops are changed in
 * place.
 */
#include "wizards/composer/TrackChooser.h"

#include "wizards/composer/ComposerEngine.h"
#include "wizards/composer/ComposerHelpers.h"

#include <cstdlib>

namespace {

CECATrackChooser* g_chooser = nullptr; // GUI thread only

bool BelongsTo(const SECATrack* track, const SECAInstrument* instrument) {
    return track && SameInstrument(track->instrument, instrument);
}

} // namespace

CECATrackChooser* GetTrackChooser() {
    // The chooser keeps the address of the engine's style, so that object must stay in place as
    // long as the chooser lives.
    if (!g_chooser)
        g_chooser = new CECATrackChooser(&GetComposerEngine()->Style());
    return g_chooser;
}

void DestroyTrackChooser() {
    delete g_chooser;
    g_chooser = nullptr;
}

CECATrackChooser::CECATrackChooser(SECAStyle* style) : m_style(style) {}

std::vector<SECATrack*> CECATrackChooser::Candidates(SECAInstrument* instrument, SECAPattern* pattern) const {
    std::vector<SECATrack*> out;
    for (POSITION pos = m_style->tracks.GetHeadPosition(); pos;) {
        SECATrack* track = m_style->tracks.GetNext(pos);
        if (!SameInstrument(track->instrument, instrument))
            continue;
        bool take = false;
        for (POSITION l = pattern->loops.GetHeadPosition(); l && !take;) {
            const SECALoop* loop = pattern->loops.GetNext(l);
            // A track of kind 1 qualifies once the pattern has a loop on some track of the
            // instrument; other tracks need a loop of their own in the pattern.
            take = track->kind == 1 ? BelongsTo(loop->track, instrument) : loop->track == track;
        }
        if (take)
            out.push_back(track);
    }
    return out;
}

// Needs at least one candidate, since the draws index from 0 to n - 1. A null return leaves the
// muted flags as they were.
SECATrack* CECATrackChooser::ChooseTrack(SECAInstrument* instrument,
                                         const std::vector<SECATrack*>& candidates) {
    const int n = static_cast<int>(candidates.size());
    SECATrack* chosen = nullptr;
    if (n == 1) {
        if (!BelongsTo(candidates[0], instrument))
            return nullptr;
        m_variants.Use(candidates[0]);
        chosen = candidates[0];
    } else {
        SECATrack* found = nullptr;
        for (SECATrack* c : candidates)
            if (m_variants.Contains(c)) {
                found = c;
                break;
            }
        if (found) {
            // A remembered track is kept until its count reaches 2. After that a draw decides,
            // which may hit the same track again.
            if (m_variants.CountAtCursor() < 2) {
                m_variants.Use(found);
                chosen = found;
            } else {
                SECATrack* s = candidates[RandomBetween(0, n - 1)];
                if (s && BelongsTo(s, instrument)) {
                    chosen = s;
                    // A newly drawn track takes over the old one's entry, so the history does not
                    // keep both.
                    if (!m_variants.Contains(s) && m_variants.Contains(found))
                        m_variants.ReplaceEntry(found, s);
                    else
                        m_variants.Use(s);
                } else {
                    chosen = found;
                }
            }
        } else {
            SECATrack* k = candidates[RandomBetween(0, n - 1)];
            if (BelongsTo(k, instrument))
                chosen = k;
            else if (BelongsTo(candidates[0], instrument))
                chosen = candidates[0];
            else
                return nullptr;
            m_variants.Use(chosen);
        }
    }
    for (SECATrack* c : candidates)
        c->muted = c != chosen;
    return chosen;
}

void CECATrackChooser::SubstituteLoops(SECATrack* chosen, const std::vector<SECATrack*>& candidates,
                                       SECAPattern* pattern) {
    SECATrack* alternative = nullptr;
    if (candidates.size() > 1) {
        std::vector<SECATrack*> others;
        for (SECATrack* c : candidates)
            if (c != chosen && SameInstrument(c->instrument, chosen->instrument))
                others.push_back(c);
        if (others.size() > 1) {
            // With two or more others, a draw equal to their number leaves no alternative, so some
            // patterns keep their loops. A single other is taken without a draw.
            const int k = RandomBetween(0, static_cast<int>(others.size()));
            alternative = k < static_cast<int>(others.size()) ? others[k] : nullptr;
        } else if (others.size() == 1) {
            alternative = others[0];
        }
    }
    std::vector<SECALoop*> chosenLoops, alternativeLoops;
    for (POSITION pos = pattern->loops.GetHeadPosition(); pos;) {
        SECALoop* loop = pattern->loops.GetNext(pos);
        if (loop->track == chosen)
            chosenLoops.push_back(loop);
        else if (alternative && loop->track == alternative)
            alternativeLoops.push_back(loop);
    }
    // With nothing to swap, the use of the chosen track is still counted for later patterns.
    if (alternativeLoops.empty()) {
        for (SECALoop* loop : chosenLoops)
            m_substitutions.Use(loop->track);
        return;
    }
    // Only loops of equal beats that start at most 4410 samples apart may trade places, so a swap
    // barely shifts the timing.
    auto near = [](const SECALoop* x, const SECALoop* l) {
        return x->beats == l->beats && std::abs(static_cast<long long>(x->start) - l->start) <= 4410;
    };
    for (SECALoop* l : chosenLoops) {
        SECATrack* t = l->track;
        if (m_substitutions.Contains(t)) {
            if (m_substitutions.CountAtCursor() >= 2) {
                for (SECALoop* x : alternativeLoops) {
                    // Draws from 0 to 12 let a matching loop through; otherwise the next one is
                    // tried.
                    if (!near(x, l) || RandomBetween(0, 100) >= 13)
                        continue;
                    if (!m_substitutions.Contains(x->track) && m_substitutions.Contains(t))
                        m_substitutions.ReplaceEntry(t, x->track);
                    // The loops trade tracks: the alternative's loop moves to the unmuted chosen
                    // track, and l to the muted one.
                    std::swap(x->track, l->track);
                    break;
                }
            } else {
                m_substitutions.Use(t);
            }
            continue;
        }
        // Looks for an entry of the same instrument. Without one, t is only recorded and its loop
        // stays.
        SECATrack* held = nullptr;
        bool found = m_substitutions.First(held);
        while (found && !SameInstrument(held->instrument, chosen->instrument))
            found = m_substitutions.Prev(held);
        if (!found) {
            m_substitutions.Push(t);
            continue;
        }
        // Read before the loop, whose Contains and Use calls work on the same history.
        const int heldCount = m_substitutions.CountAtCursor();
        bool taken = false;
        SECATrack* lastLooked = nullptr;
        for (SECALoop* x : alternativeLoops) {
            if (!near(x, l))
                continue;
            lastLooked = x->track;
            if (m_substitutions.Contains(x->track) && heldCount > 2)
                continue;
            // Recorded before the swap, because afterwards x->track is the chosen track.
            m_substitutions.Use(x->track);
            std::swap(x->track, l->track);
            taken = true;
            break;
        }
        // Reached with lastLooked set only when each near loop was skipped as already in the
        // history; t then takes over the entry of the last one.
        if (!taken && lastLooked)
            m_substitutions.ReplaceEntry(lastLooked, t);
    }
}

void CECATrackChooser::ChooseTracks(SECAPattern* pattern) {
    if (!pattern || !pattern->emotion || !pattern->emotion->style)
        return;
    if (m_resetRequested) {
        m_variants.Clear();
        m_substitutions.Clear();
        m_resetRequested = false;
    }
    SECAStyle* style = pattern->emotion->style;
    for (POSITION pos = style->instruments.GetStartPosition(); pos;) {
        CString name;
        SECAInstrument* instrument = nullptr;
        style->instruments.GetNextAssoc(pos, name, instrument);
        bool present = false;
        for (POSITION l = pattern->loops.GetHeadPosition(); l && !present;)
            present = BelongsTo(pattern->loops.GetNext(l)->track, instrument);
        // The tracks of an instrument without a loop in this pattern keep their muted flags.
        if (!present)
            continue;
        std::vector<SECATrack*> candidates = Candidates(instrument, pattern);
        // Keeps ChooseTrack from indexing an empty list.
        if (candidates.empty())
            continue;
        if (SECATrack* chosen = ChooseTrack(instrument, candidates))
            SubstituteLoops(chosen, candidates, pattern);
    }
}
