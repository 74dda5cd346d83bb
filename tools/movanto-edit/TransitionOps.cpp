/*
 * Carries out one script line, already split into words, that puts transitions or beat markers on
 * objects of the arrangement. RunTransitionLine picks the branch by the first word, and
 * ParseObject turns a text position into an object by walking the track and object lists. The
 * transition branch checks the choice against a menu built for the purpose, selects the object and
 * runs the menu id as a document command. The series branch calls the transitions code directly,
 * while beats fills a marker list before running its command. Refusals return false with a reason
 * in why.
 */
#include "TransitionOps.h"

#include "DocumentCommand.h"

#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "titles/Transitions.h"

#include <win32/messagebox.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

// Accepts only a whole decimal number within low..high: "12" passes, while "12x", an empty text
// and a value too large for strtoll fail. The range is checked on the 64-bit value before the
// cast, so callers must keep low and high within int32_t. On failure out is left as it was.
bool ParseNumber(const std::string& text, int64_t low, int64_t high, int32_t* out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || errno != 0 || v < low || v > high)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// TRACK:INDEX, or INDEX on the first track; a trailing '<' asks for the transition at the
// object's start.
PlayListEntry* ParseObject(ProjektInfo* p, std::string text, bool* atStart) {
    *atStart = !text.empty() && text.back() == '<';
    if (*atStart)
        text.pop_back();
    // Without a colon the track stays 0, so "5" is object 5 of the first track, and "2:5<" is
    // object 5 of the third track with atStart set. Both counts start at 0.
    int32_t track = 0, index = 0;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        if (!ParseNumber(text.substr(0, colon), 0, 63, &track))
            return nullptr;
        text = text.substr(colon + 1);
    }
    if (!ParseNumber(text, 0, INT32_MAX, &index))
        return nullptr;
    SampleInfo* t = modelwalk::FirstTrack(p);
    for (int32_t i = 0; t && i < track; ++i)
        t = modelwalk::NextTrack(t);
    // The index counts along the clip object functions, not the modelwalk list that SelectOnly
    // goes through. A walk that runs out gives null.
    PlayListEntry* o = GetFirstClipObject(t);
    for (int32_t i = 0; o && i < index; ++i)
        o = GetNextClipObject(o);
    return o;
}

// Clears the selection on every track before marking the one object, which must not be null.
void SelectOnly(ProjektInfo* p, PlayListEntry* object) {
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            o->ple_Flags &= ~PLE_SELECTED;
    object->ple_Flags |= PLE_SELECTED;
}

// The fixed items of the arranger's transition menus.
HMENU FixedMenu(UINT id) {
    // The caller owns the menu and has to destroy it. Which items it holds depends on id: 50001
    // and 33507 appear for 987 alone.
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 50000, "Coupure (pas de fondu)");
    if (id == 987)
        AppendMenuA(m, MF_STRING, 50001, "Fondu croisé");
    AppendMenuA(m, MF_STRING, 50002, id == 1009 ? "Afficher" : id == 1010 ? "Masquer" : "Fondu noir");
    if (id == 987) {
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(m, MF_STRING, 33507, "Appliquer à tous");
    }
    return m;
}

// Searches submenus depth first. An entry that opens a submenu is not compared itself, only its
// contents are.
bool MenuHasId(HMENU m, UINT id) {
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
        if (HMENU sub = GetSubMenu(m, i)) {
            if (MenuHasId(sub, id))
                return true;
        } else if (GetMenuItemID(m, i) == id) {
            return true;
        }
    }
    return false;
}

} // namespace

// w must hold at least one word. A false result with handled also false means the line belongs to
// some other operation, and why is then untouched.
bool RunTransitionLine(ProjektInfo* p, const std::vector<std::string>& w, std::string* why, bool* handled) {
    const std::string& op = w[0];
    *handled = op == "transition" || op == "series" || op == "beats";
    if (!*handled)
        return false;
    if (op == "transition") {
        bool atStart = false;
        PlayListEntry* o = w.size() >= 3 && w.size() <= 4 ? ParseObject(p, w[1], &atStart) : nullptr;
        // A length of 0 stands for none given, since a given one must be at least 1.
        int32_t index = 0, length = 0;
        if (!o || !ParseNumber(w[2], 0, 1999, &index) ||
            (w.size() == 4 && !ParseNumber(w[3], 1, INT32_MAX, &length))) {
            *why = "transition: OBJECT (TRACK:INDEX, '<' for its start) MENU-INDEX [LENGTH]";
            return false;
        }
        // The menu the arranger opens there: the start, the end or a cut of the track.
        const UINT menuId = atStart ? 1009 : GetNextClipObject(o) ? 987 : 1010;
        HMENU menu = FixedMenu(menuId);
        transitions::BuildTransitionMenu(menu, menuId, o, true);
        // The menu index is an offset from id 50000, so index 2 asks for 50002. Checking before
        // SelectOnly means that an item not offered leaves the selection alone.
        const bool offered = MenuHasId(menu, 50000u + static_cast<UINT>(index));
        DestroyMenu(menu);
        if (!offered) {
            *why = "transition: the menu offers no item " + std::to_string(index);
            return false;
        }
        // RunDocumentCommand takes no object, so the selection has to point at o beforehand.
        SelectOnly(p, o);
        if (atStart)
            transitions::SetTreatAsFirst(o, true);
        if (!RunDocumentCommand(p, 50000u + static_cast<UINT>(index), std::string())) {
            *why = "transition: the document has no transition command";
            return false;
        }
        transitions::SetTreatAsFirst(o, false);
        if (length > 0) {
            if (atStart) {
                // The mark was cleared after the command, so it is set again while the transition
                // is read and its length changed. It comes off before the result is tested, so a
                // refused length does not leave it set. The transition itself stays applied.
                transitions::SetTreatAsFirst(o, true);
                CTransitionInfo t;
                t.UpdateForPLE(o);
                const bool set = transitions::SetTransitionLengthWith(p, o, length, t, false);
                transitions::SetTreatAsFirst(o, false);
                if (!set) {
                    *why = "transition: the length was refused";
                    return false;
                }
            } else if (!transitions::SetTransitionLength(p, o, length, false)) {
                *why = "transition: the length was refused";
                return false;
            }
        }
        return true;
    }
    if (op == "series") {
        // A trailing '<' is accepted on both objects but has no effect here.
        bool ignored = false;
        PlayListEntry* from = w.size() == 4 ? ParseObject(p, w[1], &ignored) : nullptr;
        PlayListEntry* to = w.size() == 4 ? ParseObject(p, w[2], &ignored) : nullptr;
        if (!from || !to) {
            *why = "series: FROM TO NAME (the objects as TRACK:INDEX)";
            return false;
        }
        // No separator is added, so SeriesFolder has to end with one. The name is given without
        // its extension, and both lengths are read from this file.
        const std::string file = transitions::SeriesFolder() + w[3] + ".S3D";
        if (!transitions::Apply3DTransitionSeries(from, to, 1, w[3], transitions::ReadDefaultLength(file),
                                                  transitions::ReadStaticLength(file), 0)) {
            *why = "series: no transition of the series " + w[3] + " was put on the cuts";
            return false;
        }
        return true;
    }
    // beats OBJECT FILE: the beat times (seconds, one a line, as aubiotrack writes them) become
    // the object's markers, every fourth a bar, and the document's cuts to beats runs.
    bool ignored = false;
    PlayListEntry* o = w.size() == 3 ? ParseObject(p, w[1], &ignored) : nullptr;
    std::ifstream in(w.size() == 3 ? w[2] : std::string());
    if (!o || !o->ple_PI || !in) {
        *why = "beats: OBJECT (a sound object, TRACK:INDEX) FILE (beat times in seconds)";
        return false;
    }
    // The object's own rate wins, and the project's is used when that is not positive. At a rate
    // of 44100, a beat at 1.5 seconds lands at position 66150.
    const int32_t rate = o->ple_PI->pi_Periods > 0 ? o->ple_PI->pi_Periods : p->pi_Periods;
    int n = 0;
    // Reading ends at the first text that is not a number as well as at the end of the file. The
    // bound on seconds * rate keeps the rounded position within range for dme_Position.
    for (double seconds; in >> seconds; ++n) {
        if (!std::isfinite(seconds) || seconds < 0 || seconds * rate > INT32_MAX) {
            *why = "beats: not a time in seconds: " + std::to_string(seconds);
            return false;
        }
        DspMarkerEntry* m = CreateDspMarkerEntry(__FILE__, __LINE__);
        if (!m) {
            *why = "beats: out of memory";
            return false;
        }
        // n counts from 0, so the first, fifth and ninth beats get 0x21 and the others 0x01.
        m->dme_Status = n % 4 == 0 ? 0x21u : 0x01u;
        m->dme_Position = static_cast<uint32_t>(std::llround(seconds * rate));
        // New markers go behind those already in the list, which is not emptied first; the list's
        // count is handed over along with it.
        ListAddTail(&o->ple_PI->pi_DspMarkerList.list, &m->dme_Node, &o->ple_PI->pi_DspMarkerList.count, 0);
    }
    std::string message;
    win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        message = q.text;
        return q.defaultAnswer;
    });
    // Runs only once the whole file is read, so the command finds the full set of markers in
    // place.
    const bool ran = RunDocumentCommand(p, 34307, std::string());
    win32::SetAnswerHook(previous);
    if (!ran || !message.empty()) {
        *why = "beats: " + (message.empty() ? std::string("the document has no cuts to beats") : message);
        return false;
    }
    return true;
}
