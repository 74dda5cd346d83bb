// Where a title lies in the picture, spoken of as two relative values from 0 to 1: the title's
// left edge (inverted: 1 at the left of its area) and top edge between the extremes of the area
// it may occupy (the arrangement's title-safe rectangle when the object's title margins are on,
// else the whole frame). Also the formatting rectangle of the shared title edit, the bounds of
// an edit's text, and the fitting and placing of a ticker made from an object's text effect.
//
// GUI thread only: the calls read and write the object's placement values.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// A short-lived calculator for one object. The object's size and position curves (6, 7, 8, 9,
// 10) are switched off while it measures and sets, so their fixed values count, and switched
// back on afterwards.
class TitlePlacement {
public:
    // A frame size of 0 or less takes the arrangement's render size, an aspect outside 0.1..10
    // the arrangement's picture aspect. Without arrangement, the object's own.
    TitlePlacement(PlayListEntry* object, SIZE frame = SIZE{0, 0}, double aspect = 0.0,
                   ProjektInfo* arrangement = nullptr);
    ~TitlePlacement();
    TitlePlacement(const TitlePlacement&) = delete;
    TitlePlacement& operator=(const TitlePlacement&) = delete;

    // 0.5 when the position effect is off or the area leaves no room; unclamped otherwise.
    double RelativeX() const;
    double RelativeY() const;
    // Nothing without object, room or frame; the value is clamped to 0..1.
    void SetRelativeX(double p);
    void SetRelativeY(double p);

    const RECT& Area() const { return m_area; }
    const RECT& ObjectRect() const { return m_rect; }
    SIZE Frame() const { return m_frame; }
    double Aspect() const { return m_aspect; }

private:
    void SwitchCurvesOff();
    void SwitchCurvesBack();
    void Measure();

    PlayListEntry* m_object = nullptr;
    ProjektInfo* m_arrangement = nullptr;
    int32_t m_position = 0;
    SIZE m_frame{};
    double m_aspect = 0.0;
    RECT m_area{};
    RECT m_rect{};
    double m_left = 0, m_top = 0;
    double m_xmin = 0, m_xmax = 0, m_ymin = 0, m_ymax = 0;
    uint32_t m_curvesOn = 0; // bit i: the i-th of the five curves was on
};

// The relative position with the arrangement's own frame size and aspect, clamped to 0..1.
float GetTitlePosX(PlayListEntry* object);
float GetTitlePosY(PlayListEntry* object);
void SetTitlePosX(PlayListEntry* object, float p);
void SetTitlePosY(PlayListEntry* object, float p);

// The relative position of the older positioning scheme kept in the title's record (0.5 centred;
// an old file's placement is converted from it into the position values): false, and 0.5, for
// an object without record. Setting needs a record.
bool GetOldTitlePosition(const PlayListEntry* object, double* horizontal, double* vertical);
void SetOldTitlePosition(PlayListEntry* object, double horizontal, double vertical);

// After a render at a size: with the object's title margins on, a title that does not move on
// an axis and lies outside its area on that axis is moved back to the nearest edge. Without
// arrangement, the object's own.
void KeepTitleInArea(PlayListEntry* object, SIZE frame, double aspect, ProjektInfo* arrangement = nullptr);

// The title-safe rectangle of the arrangement for a frame rectangle: inside its title margins
// when they are switched on, else the rectangle.
void GetTitleSafeRect(RECT* out, const ProjektInfo* arrangement, const RECT& rect);

// The edit's formatting rectangle, given the reference height of the DC and the arrangement's
// picture aspect when the arrangement is open and its aspect lies within 0.1..10.
void GetTitleEditRect(RECT* out, HWND edit, HDC dc, ProjektInfo* arrangement);
// The edit laid out for the arrangement's title: its formatting rectangle (GetTitleEditRect, an
// empty one not applied) and its line width, the rectangle's width in twips, or no wrapping.
void SetTitleEditLayout(HWND edit, ProjektInfo* arrangement, bool wrap);
void SetTitleEditWrapping(HWND edit, bool wrap);
// The smallest rectangle holding the positions of every character of the edit (empty for an
// empty edit).
void GetTitleTextBounds(RECT* out, HWND edit);

// The text format and placement rectangle an object's built-in text effect supplies.
struct TickerTextFormat {
    int32_t height = 0; // character height in twips
    COLORREF colour = 0;
    char fontName[32] = {};
    uint32_t effects = 0; // CFE_ bits
    int32_t shadow = 0;
    int32_t shadowX = 0, shadowY = 0;
    COLORREF shadowColour = 0;
    double x = 0.5, y = 0.5; // relative position
};
struct TickerPlacement {
    int32_t automatic = 1;
    double left = 0, right = 0, top = 0, bottom = 0; // relative units
    bool Valid() const { return right > left && bottom > top; }
};
struct TickerLimits {
    double left = 0, top = 0, right = 1, bottom = 1;
};

// Shrinks the edit's text in steps of 5 twips until it fits the effect rectangle's width (when
// the placement is not automatic), narrows the rectangle to the text and gives the range the
// text's relative position may take.
void FitTickerText(TickerLimits* out, HWND edit, TickerPlacement* placement, TickerTextFormat* format,
                   PlayListEntry* video, ProjektInfo* arrangement);
// The relative positions the ticker gets from the text format and the effect rectangle, as
// values (NaN when nothing is to be set) and through SetTitlePosX / SetTitlePosY.
double CalcTickerX(uint32_t titleMotion, double videoAspect, double pictureAspect, const TickerTextFormat& format,
                   const TickerPlacement& placement, const TickerLimits& limits);
double CalcTickerY(uint32_t titleMotion, double videoAspect, double pictureAspect, const TickerTextFormat& format,
                   const TickerPlacement& placement, const TickerLimits& limits);
void PlaceTickerX(PlayListEntry* title, PlayListEntry* video, ProjektInfo* arrangement,
                  const TickerTextFormat& format, const TickerPlacement& placement, const TickerLimits& limits);
void PlaceTickerY(PlayListEntry* title, PlayListEntry* video, ProjektInfo* arrangement,
                  const TickerTextFormat& format, const TickerPlacement& placement, const TickerLimits& limits);
