// The arranger's pictures of its rows and rulers: what a complete drawing of a track's row (its header, its
// background, grid and objects with their waveforms and thumbnails, without the cursor and the
// guides) put on the screen, and the same of a view's ruler, kept so that a quick redraw can show it again while nothing the row
// shows has changed since, instead of drawing the row in its quick form.
#pragma once

#include "model/Forward.h"
#include "model/records/Forward.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace views {

// What a row shows: its place and span, its header, the grid across it and every field the
// drawing reads of its visible objects and their curves. Two equal keys draw the same picture
// (the sound and frames the objects show are taken as unchanged: the complete redraw that
// follows every change draws them anew). 0 when the track asks to be drawn again
// (si_ChangeWords), which no kept picture answers.
// The parts of a row's key: everything but the objects, and each visible object's place with
// the words of its own that its drawing reads.
struct RowObjectKeys {
    struct Span {
        RECT rect;
        uint64_t key;
    };
    uint64_t head = 0;
    std::vector<Span> spans;
};
uint64_t RowPictureKey(HDC dc, ProjektInfo* arrangement, SampleInfo* track, const TrackViewState& row,
                       const RECT& picture, int32_t index, const void* curvePainter,
                       RowObjectKeys* objects = nullptr);

// What the ruler over a view whose first shown row is `top` shows: the row's place and span, the
// marked range, the grid's ticks with the time format of their labels, and the markers in the
// span. Kept with the rows' pictures under the track null.
uint64_t RulerPictureKey(HDC dc, ProjektInfo* arrangement, const TrackViewState& top, const RECT& picture);

class RowPictures {
public:
    RowPictures();
    ~RowPictures();
    RowPictures(RowPictures&&) noexcept;
    RowPictures& operator=(RowPictures&&) noexcept;

    // Copies the picture at `place` of dc, which a complete drawing of the row just made, under
    // the key; nothing when dc's drawing was clipped inside the place (a paint of part of the
    // window), or for a key 0.
    void Keep(int32_t view, const SampleInfo* track, HDC dc, const RECT& place, uint64_t key,
              const RowObjectKeys* objects = nullptr);
    // Puts the row's kept picture back at `place` of dc when it was kept at that place under the
    // key; false (dc untouched) otherwise.
    bool Show(int32_t view, const SampleInfo* track, HDC dc, const RECT& place, uint64_t key);
    // Whether the row's picture is kept at `place` under the key.
    bool HasKept(int32_t view, const SampleInfo* track, const RECT& place, uint64_t key) const;
    // When only objects changed since the row's picture was kept at `place` (the same head), puts
    // the kept picture back and gives the part of the row the changed objects cover, old places
    // and new, widened to the whole of every object it touches: drawing the row clipped to it
    // shows the row as it is. False (dc untouched) otherwise, or when the part is most of the row.
    // With shownPart, dc shows the kept picture already but there (what a redraw drew over it
    // last): only that part and the new one are put back.
    bool ShowUnchangedPart(int32_t view, const SampleInfo* track, HDC dc, const RECT& place,
                           const RowObjectKeys& objects, RECT* changed, const RECT* shownPart = nullptr);
    // A row or ruler in a redraw: a quick one shows its kept picture when the key still matches;
    // otherwise draw() paints it, and a complete drawing is kept under the key.
    template <typename Draw>
    void ShowOrDraw(int32_t view, const SampleInfo* track, HDC dc, const RECT& place, uint64_t key, bool complete,
                    Draw draw) {
        if (!complete && Show(view, track, dc, place, key))
            return;
        draw();
        if (complete)
            Keep(view, track, dc, place, key);
    }
    // A complete pass over the views starts or ends: the pictures of rows it did not draw (tracks
    // gone or scrolled out of view) are dropped at its end.
    void BeginPass();
    void EndPass();
    // The number of pictures kept (for the checks).
    size_t Count() const;

private:
    struct Picture;
    std::map<std::pair<int32_t, const SampleInfo*>, std::unique_ptr<Picture>> m_pictures;
    uint32_t m_pass = 0;
};

} // namespace views
