/*
 * Reduces what a row or ruler shows to a 64-bit key and keeps bitmaps of finished drawings under
 * such keys, so that a later redraw can copy a picture back while its key still matches.
 * RowPictureKey also splits a row into a head and one key per visible object, which lets
 * ShowUnchangedPart find the stretch that changed and restore the rest. No pixels are compared, so
 * a field that alters the drawing must enter the key. BeginPass and EndPass bracket a complete
 * redraw, and pictures that Keep did not stamp in between are dropped.
 */
#include "views/ArrangerRowPictures.h"

#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/RubberRecords.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerGeometry.h"
#include "views/ArrangerView.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace views {

namespace {

// A 64-bit mix of the words fed to it (each word multiplied in and folded, as in splitmix64).
class KeyMix {
public:
    // The running value enters the sum, so order matters as well as content: the same words fed in
    // another order give a different key.
    void Add(uint64_t word) {
        m_h ^= word + 0x9E3779B97F4A7C15ull + (m_h << 6) + (m_h >> 2);
        m_h *= 0xBF58476D1CE4E5B9ull;
        m_h ^= m_h >> 31;
    }
    void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
    void Add(const RECT& r) {
        Add(static_cast<uint64_t>(static_cast<uint32_t>(r.left)) << 32 | static_cast<uint32_t>(r.top));
        Add(static_cast<uint64_t>(static_cast<uint32_t>(r.right)) << 32 | static_cast<uint32_t>(r.bottom));
    }
    // std::hash is only sure to repeat within one run of the program, so keys must not be stored
    // beyond it.
    void Add(std::string_view text) { Add(static_cast<uint64_t>(std::hash<std::string_view>{}(text))); }
    // The casts to uint32_t stop a negative b from spreading its sign over a: (1, -1) becomes
    // 0x00000001FFFFFFFF, where a sign-extended -1 would set all 64 bits.
    void AddPair(int32_t a, int32_t b) {
        Add(static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b));
    }
    // 0 is reserved for "no key", so a mix that happens to end at 0 is given out as 1.
    uint64_t Value() const { return m_h ? m_h : 1; }

private:
    uint64_t m_h = 0x243F6A8885A308D3ull;
};

// A name that fills its array without a terminator is read no further than the array's size.
std::string_view Text(const char* field, size_t size) {
    return std::string_view(field, strnlen(field, size));
}

void AddCurves(KeyMix& k, const PlayListEntry* o) {
    for (const RubberCurve* c = CountedListFirst<RubberCurve>(o->ple_CurveList); c; c = CountedListNext(c)) {
        k.AddPair(c->rc_EffectId, static_cast<int32_t>(c->rc_Flags));
        k.AddPair(c->rc_RangeLow, c->rc_RangeHigh);
        for (const RubberPoint* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p)) {
            k.AddPair(p->rp_Position, p->rp_Value);
            k.Add(p->rp_Flags);
        }
    }
}

void AddObjectWords(KeyMix& k, const PlayListEntry* o, const TrackViewLayout& layout);

} // namespace

// Mixes the row's own words first and the objects' after them. At the early return of 0, objects
// is left as the caller passed it.
uint64_t RowPictureKey(HDC dc, ProjektInfo* a, SampleInfo* track, const TrackViewState& row,
                       const RECT& picture, int32_t index, const void* curvePainter, RowObjectKeys* objects) {
    if (!a || !track || track->si_ChangeWords[0] || track->si_ChangeWords[1])
        return 0;
    KeyMix k;
    k.Add(picture);
    k.AddPair(row.tvs_X, row.tvs_Y);
    k.AddPair(row.tvs_Width, row.tvs_Height);
    k.AddPair(row.tvs_Start, row.tvs_End);
    k.AddPair(row.tvs_ValueTop, row.tvs_ValueBottom);
    k.AddPair(index, a->pi_RasterOn);
    k.AddPair(a->pi_DrawMode, 0); // a storyboard draws its clips with their buttons
    k.Add(Text(track->si_Name, sizeof track->si_Name));
    k.Add(curvePainter);
    int32_t first = 0, step = 0, lines = 0;
    // The grid's position is mixed in only when the raster is on, so with it off a change of the
    // grid leaves the key alone.
    if (a->pi_RasterOn && views::GetGridLines(dc, a, &row, 0, &first, &step, &lines)) {
        k.AddPair(first, step);
        k.Add(static_cast<uint64_t>(lines));
    }
    // The head is taken before the first object is mixed in. Anything added to k below this point
    // no longer counts as a reason to refuse a partial redraw in ShowUnchangedPart.
    if (objects) {
        objects->head = k.Value();
        objects->spans.clear();
    }
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o)) {
        TrackViewLayout layout{};
        // Both ends are inclusive: in a row showing 1000 to 2000, an object ending at 1000 still
        // counts and one ending at 999 is skipped.
        if (!views::CalcTrackViewLayout(&layout, &row, o, track, a, 4, 0, 0) || layout.tvl_End < row.tvs_Start ||
            layout.tvl_Start > row.tvs_End)
            continue;
        // Each object's own words, then folded into the row's.
        KeyMix own;
        // A fresh mix makes the object's key independent of its neighbours, so the spans of two
        // drawings can be compared one by one.
        AddObjectWords(own, o, layout);
        k.Add(own.Value());
        if (objects)
            objects->spans.push_back({layout.tvl_Rect, own.Value()});
    }
    return k.Value();
}

namespace {

void AddObjectWords(KeyMix& k, const PlayListEntry* o, const TrackViewLayout& layout) {
    k.Add(layout.tvl_Rect);
    k.AddPair(layout.tvl_Start, layout.tvl_End);
    k.AddPair(static_cast<int32_t>(ObjectBodyColour(o)), static_cast<int32_t>(o->ple_Flags));
    k.AddPair(o->ple_StartZeit, o->ple_EndZeit);
    k.AddPair(o->ple_StartSample, o->ple_EndSample);
    k.AddPair(o->ple_StartOffset, o->ple_EndOffset);
    k.AddPair(o->ple_Volume, static_cast<int32_t>(o->ple_Flags2));
    float factor = o->ple_TimeFactor;
    uint32_t factorBits = 0;
    // The factor goes in by its bits, without rounding: 1.0 enters as 0x3F800000, and the smallest
    // change gives another key.
    std::memcpy(&factorBits, &factor, sizeof factorBits);
    k.Add(factorBits);
    k.Add(Text(o->ple_Name, sizeof o->ple_Name));
    k.Add(o->ple_PI);
    k.Add(o->ple_Sample);
    // The address alone would miss a medium changed in place, so some of its fields are mixed in
    // too.
    if (const SampleInfo* media = o->ple_Sample) {
        k.Add(media->si_Flags);
        k.Add(static_cast<uint64_t>(media->si_Size));
        k.Add(media->si_SubSample);
    }
    AddCurves(k, o);
}

} // namespace

// Unlike a row's key, this one is 0 only without an arrangement; no change words are consulted.
uint64_t RulerPictureKey(HDC dc, ProjektInfo* a, const TrackViewState& top, const RECT& picture) {
    if (!a)
        return 0;
    KeyMix k;
    k.Add(picture);
    k.AddPair(top.tvs_X, top.tvs_Y);
    k.AddPair(top.tvs_Width, top.tvs_Start);
    k.AddPair(top.tvs_End, 0);
    k.AddPair(a->RangeInfo.ri_Left, a->RangeInfo.ri_Right);
    int32_t first = 0, step = 0, lines = 0;
    if (views::GetGridLines(dc, a, &top, 0, &first, &step, &lines)) {
        k.AddPair(first, step);
        k.Add(static_cast<uint64_t>(lines));
    }
    // The labels' format: the time code of one position (frame rate and drop frames).
    char sample[32] = {};
    // The position is the same in each call, so a different text means that the labels are
    // formatted differently.
    FormatVipPosition(a, int64_t{3661} * 48000 + 1234, sample, sizeof sample, 0);
    k.Add(std::string_view(sample));
    // Markers outside the span are left out, so moving one out there does not cost the ruler its
    // picture.
    for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_StartSample >= top.tvs_Start && m->mle_StartSample <= top.tvs_End)
            k.AddPair(m->mle_StartSample, m->mle_Type);
    return k.Value();
}

// A memory DC holding one row's picture.
struct RowPictures::Picture {
    // The bitmap is made compatible with the source DC and not with the new one: a fresh memory DC
    // holds a monochrome bitmap, and one modelled on it would lose the colours.
    Picture(HDC like, int width, int height)
        : dc(CreateCompatibleDC(like)), bitmap(dc ? CreateCompatibleBitmap(like, width, height) : nullptr),
          width(width), height(height) {
        if (bitmap)
            old = SelectObject(dc, bitmap);
    }
    // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the old
    // one is selected back first.
    ~Picture() {
        if (dc && old)
            SelectObject(dc, old);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
    // The struct owns its GDI handles; a copy would free them a second time.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool Usable() const { return dc && bitmap && old; }

    // Must stay declared before bitmap, whose initializer tests dc.
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old = nullptr;
    int width, height;
    RECT place{};
    uint64_t key = 0;
    uint32_t pass = 0;
    RowObjectKeys objects; // head 0: not kept
};

// These four are defaulted here, where Picture is complete; in the header unique_ptr could not
// delete it.
RowPictures::RowPictures() = default;
RowPictures::~RowPictures() = default;
RowPictures::RowPictures(RowPictures&&) noexcept = default;
RowPictures& RowPictures::operator=(RowPictures&&) noexcept = default;

// On each way out without a new copy the row's earlier picture is erased, so no outdated one stays
// behind.
void RowPictures::Keep(int32_t view, const SampleInfo* track, HDC dc, const RECT& place, uint64_t key,
                       const RowObjectKeys* objects) {
    const int width = place.right - place.left, height = place.bottom - place.top;
    RECT clip{};
    const auto id = std::make_pair(view, track);
    // A paint of part of the window leaves the rest of the row as it was on the screen, which
    // need not be this drawing: such a picture is not kept.
    const bool whole = GetClipBox(dc, &clip) != ERROR && clip.left <= place.left && clip.top <= place.top &&
                       clip.right >= place.right && clip.bottom >= place.bottom;
    if (!key || width <= 0 || height <= 0 || !whole) {
        m_pictures.erase(id);
        return;
    }
    // operator[] may just have created an empty entry, hence the erase on the failures below. A
    // bitmap of the right size is reused.
    std::unique_ptr<Picture>& kept = m_pictures[id];
    if (!kept || kept->width != width || kept->height != height) {
        kept = std::make_unique<Picture>(dc, width, height);
        if (!kept->Usable()) {
            m_pictures.erase(id);
            return;
        }
    }
    // The bitmap's origin is the corner of place, and later copies out of it subtract that corner.
    if (!BitBlt(kept->dc, 0, 0, width, height, dc, place.left, place.top, SRCCOPY)) {
        m_pictures.erase(id);
        return;
    }
    kept->place = place;
    kept->key = key;
    // This stamp is what carries the picture through EndPass.
    kept->pass = m_pass;
    if (objects)
        kept->objects = *objects;
    else
        kept->objects = RowObjectKeys{};
}

// Compares the kept object list with the new one. The kept picture itself is not updated, so the
// next call measures its changes against the same picture again, not against the last partial
// redraw.
bool RowPictures::ShowUnchangedPart(int32_t view, const SampleInfo* track, HDC dc, const RECT& place,
                                    const RowObjectKeys& objects, RECT* changed, const RECT* shownPart) {
    const auto it = m_pictures.find(std::make_pair(view, track));
    if (!objects.head || it == m_pictures.end() || it->second->objects.head != objects.head ||
        !EqualRect(&it->second->place, &place))
        return false;
    const Picture& p = *it->second;
    // The objects in one list and not at the same place with the same words in the other.
    const auto same = [](const RowObjectKeys::Span& x, const RowObjectKeys::Span& y) {
        return x.key == y.key && EqualRect(&x.rect, &y.rect);
    };
    RECT part{};
    // UnionRect ignores an empty rectangle, so the first one added becomes the part as it is.
    const auto add = [&part](const RECT& r) {
        RECT u{};
        UnionRect(&u, &part, &r);
        part = u;
    };
    const auto missingFrom = [&](const std::vector<RowObjectKeys::Span>& from,
                                 const std::vector<RowObjectKeys::Span>& in) {
        for (const RowObjectKeys::Span& x : from)
            if (std::none_of(in.begin(), in.end(), [&](const RowObjectKeys::Span& y) { return same(x, y); }))
                add(x.rect);
    };
    // Both directions are needed. An object moved from 100..200 to 150..250 is missing once under
    // its old place and once under its new one, and the part becomes 100..250.
    missingFrom(p.objects.spans, objects.spans);
    missingFrom(objects.spans, p.objects.spans);
    // Whole objects only: each one the part overlaps (a cross-fade with a moved neighbour) joins
    // it, so that no object is left half in the kept picture.
    for (bool grown = true; grown && !IsRectEmpty(&part);) {
        grown = false;
        for (const auto* list : {&p.objects.spans, &objects.spans})
            for (const RowObjectKeys::Span& x : *list) {
                RECT overlap{};
                if (IntersectRect(&overlap, &x.rect, &part) &&
                    !(x.rect.left >= part.left && x.rect.right <= part.right)) {
                    add(x.rect);
                    grown = true;
                }
            }
    }
    // The pixel column of a frame's right edge; the row's full height.
    part.right += 1;
    part.top = place.top;
    part.bottom = place.bottom;
    IntersectRect(&part, &part, &place);
    // In a row 800 wide a part of 400 still passes and one of 402 does not; the caller then has
    // the whole row to draw.
    if (IsRectEmpty(&part) || 2 * (part.right - part.left) > place.right - place.left)
        return false;
    // Without shownPart the whole row is put back. With it, the area drawn over last time and the
    // new part are enough, as the rest of dc still shows the kept picture.
    RECT back = place;
    if (shownPart) {
        UnionRect(&back, shownPart, &part);
        IntersectRect(&back, &back, &place);
    }
    if (!IsRectEmpty(&back) &&
        !BitBlt(dc, back.left, back.top, back.right - back.left, back.bottom - back.top, p.dc,
                back.left - place.left, back.top - place.top, SRCCOPY))
        return false;
    *changed = part;
    return true;
}

// Equal places imply equal sizes, so the kept width and height fit place exactly. The pass stamp
// is not renewed here.
bool RowPictures::Show(int32_t view, const SampleInfo* track, HDC dc, const RECT& place, uint64_t key) {
    const auto it = m_pictures.find(std::make_pair(view, track));
    if (!key || it == m_pictures.end() || it->second->key != key || !EqualRect(&it->second->place, &place))
        return false;
    const Picture& p = *it->second;
    return BitBlt(dc, place.left, place.top, p.width, p.height, p.dc, 0, 0, SRCCOPY) != FALSE;
}

// The same test as in Show, without drawing; the two must stay in step.
bool RowPictures::HasKept(int32_t view, const SampleInfo* track, const RECT& place, uint64_t key) const {
    const auto it = m_pictures.find(std::make_pair(view, track));
    return key && it != m_pictures.end() && it->second->key == key && EqualRect(&it->second->place, &place);
}

void RowPictures::BeginPass() {
    ++m_pass;
}

// Only a Keep since BeginPass saves a picture; having been shown does not. erase returns the next
// entry, so the loop does not advance past it.
void RowPictures::EndPass() {
    for (auto it = m_pictures.begin(); it != m_pictures.end();)
        it = it->second->pass == m_pass ? std::next(it) : m_pictures.erase(it);
}

size_t RowPictures::Count() const {
    return m_pictures.size();
}

} // namespace views
