// A quadrangle in space (corners in the order of the plane quadrangles, z toward the viewer),
// turned about its axes and projected onto the plane z = 0 from a view point.
#pragma once

#include "video/GeometryTypes.h"

#include <windows.h>

struct DPOINT3 {
    double x, y, z;
};

class CDbl3DQuad {
public:
    DPOINT3 p[4];

    static CDbl3DQuad FromQuad(const DQUAD& quad, double z = 0.0);
    static void TransformPoint(DPOINT3* point, const double m[9]);
    void Transform(const double m[9]);
    void GetCentre(DPOINT3* out) const;
    void RotateX(double angle, const DPOINT3& centre);
    void RotateY(double angle, const DPOINT3& centre);
    void RotateZ(double angle, const DPOINT3& centre);
    // E_FAIL, the result untouched, when the view point is not in front of the quad or a corner
    // lies at or behind the view point's depth.
    HRESULT GetPerspectiveQuad(DQUAD* out, const DPOINT3& view) const;

private:
    void RotateAbout(const double m[9], const DPOINT3& centre);
};
