// The track area's tooltip decisions.
#include "views/ArrangerToolTip.h"

#include "model/ArrangerMouse.h"
#include "model/FileLists.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ViewServices.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerGeometry.h"

#include <cstdio>
#include <cstring>

namespace views {

namespace {

// The fallback is used when the program has no string of that id. Strings longer than 255 bytes
// are cut.
std::string Text(UINT id, const char* fallback) {
    char buffer[256] = {};
    return LoadStringA(nullptr, id, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string(fallback);
}

bool Set(const char* text) {
    return text && *text;
}

} // namespace

bool TipCounts(TipPart part, uint32_t mediaFlags, const TipTags& tags) {
    switch (part) {
    case TipPart::None:
        return false;
    case TipPart::Body:
        // The album is tested for null before the comparison, which would otherwise read through a
        // null pointer.
        return (mediaFlags & SI_AUDIO_MASK) && Set(tags.title) && Set(tags.artist) && Set(tags.album) &&
               Text(3613, "inconnu") != tags.album;
    default:
        return true;
    }
}

// An empty result means no tip; a body with any of its three tags missing gives one.
std::string TipText(TipPart part, uint32_t mediaFlags, const TipTags& tags, const char* lengthText) {
    switch (part) {
    case TipPart::Body: {
        if (!Set(tags.title) || !Set(tags.artist) || !Set(tags.album))
            return {};
        const std::string artist = Text(3619, "Artiste"), album = Text(3620, "Album");
        char text[1024];
        // Title "A", length "3:20", artist "B" and album "C" give "A (3:20)", a line with one
        // space, "Artiste: B" and "Album: C" with the fallback words. Longer texts are cut to fit
        // the buffer.
        std::snprintf(text, sizeof text, "%s (%s)\n \n%s: %s\n%s: %s", tags.title,
                      lengthText ? lengthText : "", artist.c_str(), tags.artist, album.c_str(), tags.album);
        return text;
    }
    case TipPart::Placeholder:
        return Text(7272, "Veuillez insérer vos enregistrements ici.");
    case TipPart::EffectButton:
        return Text(207, "Effets");
    case TipPart::VolumeButton:
        return mediaFlags & SI_VIDEO ? Text(206, "Volume") : Text(205, "Rotation de l'image à 90°");
    case TipPart::TitleButton:
        return Text(204, "Éditeur de titres");
    case TipPart::LengthButton:
        return Text(208, "Adapter la longueur d'objet");
    case TipPart::Crossfade:
        return Text(209, "Fondu enchaîné");
    case TipPart::None:
        break;
    }
    return {};
}

// Decides what the caller should do with the timer and the tip, and touches neither itself. This
// function moves the state from -1 to 0 and from 1 back to 0; setting it to 1 and filling shown
// are left to the caller.
TipAction TipMouseMove(TipTracker& t, POINT p, const PlayListEntry* object, bool buttonDown) {
    TipAction action;
    // A held button leaves the tracker as it was.
    if (buttonDown) {
        action.killTimer = action.hide = true;
        return action;
    }
    if (t.state < 0) {
        // The first move only arms: the point kept one pixel off makes the next move count.
        t.state = 0;
        // A first move at (10, 5) stores (11, 5), so even a second message at (10, 5) differs and
        // starts the timer.
        t.point = POINT{p.x + 1, p.y};
        return action;
    }
    if (t.state == 0) {
        // A repeated message at the same point changes nothing, so a running timer is not started
        // over.
        if (p.x != t.point.x || p.y != t.point.y) {
            action.killTimer = action.hide = true;
            if (object)
                action.timerMs = TOOLTIP_FIRST_MS;
        }
    } else {
        if (object != t.shown)
            action.hide = true;
        // While a tip is up, the next one follows after the short delay. Leaving the objects
        // returns to state 0, and the long delay applies again.
        if (object) {
            action.killTimer = true;
            action.timerMs = TOOLTIP_NEXT_MS;
        } else {
            t.state = 0;
        }
    }
    t.point = p;
    return action;
}

// The tags point into the object's own texts, so they must not be used after those are gone. The
// order is album, artist, title.
TipTags TagsOf(PlayListEntry* object) {
    TipTags tags;
    if (char** texts = GetObjectTagTexts(object)) {
        tags.album = texts[0];
        tags.artist = texts[1];
        tags.title = texts[2];
    }
    return tags;
}

PlayListEntry* TipHitAt(ProjektInfo* a, int32_t x, int32_t y, TipPart* part) {
    *part = TipPart::None;
    TrackViewState* row = nullptr;
    SampleInfo* track = nullptr;
    // The index test comes first, then the row and track it filled in are checked before use.
    if (!a || FindTrackIndexAtPoint(a, x, y, &row, &track) < 0 || !row || !track)
        return nullptr;
    return FindObjectUnderPoint(a, track, row, x, y, [&](PlayListEntry* o, const ObjectHitRegions& regions) {
        const struct {
            TObjectRegion region;
            TipPart part;
        } buttons[] = {{OR_CROSSFADE_START, TipPart::Crossfade},
                       {OR_CROSSFADE_END, TipPart::Crossfade},
                       {OR_EFFECT_SWITCH, TipPart::EffectButton},
                       {OR_VOLUME, TipPart::VolumeButton},
                       {OR_SB_TITLE, TipPart::TitleButton}};
        *part = o->ple_Placeholder ? TipPart::Placeholder : TipPart::Body;
        // There is no break, so the last matching entry wins: a point in both a cross-fade and the
        // volume button gives the volume button. Without a match, Placeholder or Body stays.
        for (const auto& b : buttons)
            if (HasRegion(regions, b.region) && RectHolds(regions.ohr_Rects[b.region], x, y))
                *part = b.part;
        return true;
    });
}

} // namespace views
