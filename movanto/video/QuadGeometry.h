// Plane geometry on quadrangles of doubles: line and vector angles, turning points, rectangles
// and quadrangles, bounds, edge middles, distances, and the point and rectangle inside tests.
// Screen coordinates (y downward); a positive angle turns counter-clockwise on the screen.
#pragma once

#include "video/GeometryTypes.h"

#include <windows.h>

// A function, not a macro, so the value comes by a call and has the type double in an expression.
double QuadPi();

// The angle comes back through the pointer and the status through the HRESULT, so test the result
// before reading the angle.
HRESULT CalcLineAngle(double* angle, double x1, double y1, double x2, double y2);
double VectorAngle(const DPOINT& v);
double PointDistance(double x1, double y1, double x2, double y2);
// Reports a status beside the distance, which PointDistance, returning a bare double, cannot do.
HRESULT PointLineDistance(double* out, const DPOINT& c, const DPOINT& p1, const DPOINT& p2);

void RotatePointD(DPOINT* out, const DPOINT& point, double angle, const DPOINT& centre);
void RotateQuadD(DQUAD* out, const DQUAD& quad, double angle, double cx, double cy);
// Overwrites the quad it is given, so use RotateQuadD when the unturned corners are still needed.
void RotateQuadDInPlace(DQUAD* quad, double angle, double cx, double cy);
void RotateRectToQuadD(DQUAD* out, const DRECT& rect, double angle, double cx, double cy);
// Takes whole-number edges but gives corners as doubles, because a turned corner seldom lands on a
// whole pixel.
void RotateRectToQuad(DQUAD* out, const RECT& rect, double angle, double cx, double cy);
void GetRotatedFrameQuad(DQUAD* out, SIZE frame, double displayAspect, const DRECT& rect, double angle);
void MirrorQuadVertically(DQUAD* out, const DQUAD& quad, double height);

void GetQuadBoundsD(DRECT* out, const DQUAD& quad);
// A RECT holds whole numbers only, so fractions of the corners are lost here; GetQuadBoundsD keeps
// them for further computing.
void GetQuadBounds(RECT* out, const DQUAD& quad);
void QuadLeftMid(DPOINT* out, const DQUAD& quad);
void QuadTopMid(DPOINT* out, const DQUAD& quad);
void QuadRightMid(DPOINT* out, const DQUAD& quad);
void QuadBottomMid(DPOINT* out, const DQUAD& quad);
double QuadWidth(const DQUAD& quad);
double QuadHeight(const DQUAD& quad);
void LineYAtX(DPOINT* out, double x1, double y1, double x2, double y2, double x);
bool IsQuadAPoint(const DQUAD& quad);

bool IsPointBetweenLineEnds(double x, double y, double x1, double y1, double x2, double y2);
bool IsPointInParallelogram(double x, double y, const DQUAD& quad);
bool IsPointInQuad(const DQUAD& quad, const DPOINT& point);
bool IsRectInQuad(const DQUAD& quad, const RECT& rect);
// Takes the same frame, aspect, rectangle and angle as GetRotatedFrameQuad and gives two answers,
// the rectangle and the coversAll mark.
void GetVisibleRotatedFrameRect(RECT* out, SIZE frame, double displayAspect, const DRECT& rect, double angle,
                                bool* coversAll);
