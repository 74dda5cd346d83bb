// Mathematical primitives of the GUI animations: shape curves, the glowing star with rays drawn
// into 24-bit pixel rows, and turning a point about a centre.
#pragma once

#include <cstdint>

// The parameters of a curve, copied as one unit.
struct GuiFunctionParams {
    int32_t kind = 0; // 1 cubic fall, 2 two-segment ramp, 3 cubic y(x), 4 polyline, 5 constant
    int32_t count = 8;
    float p[8] = {};
};

class CGuiFunction {
public:
    enum : int32_t {
        KIND_CUBIC_FALL = 1,
        KIND_RAMP = 2,
        KIND_CUBIC_CURVE = 3,
        KIND_POLYLINE = 4,
        KIND_CONSTANT = 5
    };

    CGuiFunction() = default;
    virtual ~CGuiFunction() = default;

    // Copies the block and answers whether it is a cubic fall; without a block sets the default
    // curve (a smooth fall from 1 to 0) and answers false.
    bool SetParams(const GuiFunctionParams* params);
    float Evaluate(float x) const;
    const GuiFunctionParams& GetParams() const { return m_params; }

private:
    float EvaluateCubicCurve(float x) const;

    GuiFunctionParams m_params;
};

class CGuiSternPrimitive {
public:
    CGuiSternPrimitive();
    virtual ~CGuiSternPrimitive() = default;

    // Null blocks give the default curve.
    void SetFunctions(const GuiFunctionParams* radial, const GuiFunctionParams* ray,
                      const GuiFunctionParams* glow);
    // Intensity 0..255 at distance r and angle a (radians) from the centre.
    int IntensityPolar(float r, float a) const;
    int IntensityAt(int dx, int dy) const;
    // Draws the star into 24-bit rows of 3 * width + width % 4 bytes, stored order; pixels outside
    // the buffer are left alone.
    void Render(uint8_t* buffer, int width, int height, int centreX, int centreY, int radius, int rays,
                float phase, bool additive);

    bool IsAdditive() const { return m_bAdditive; }
    int GetRadius() const { return m_nRadius; }
    int GetRays() const { return m_nRays; }
    float GetPhase() const { return m_fPhase; }

private:
    bool m_bAdditive = true;
    int m_nRadius = 20;
    int m_nRays = 5;
    float m_fPhase = 0.0f;
    CGuiFunction m_radial;
    CGuiFunction m_ray;
    CGuiFunction m_glow;
};

// Nine values in row order, used with row vectors: (x, y, 1) times the matrix.
struct WOXMatrix3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    WOXMatrix3 operator*(const WOXMatrix3& other) const;
};

struct WOXPointF {
    float x = 0.0f;
    float y = 0.0f;
};

// The point turned about the centre; with y pointing down a positive angle turns clockwise.
void RotatePoint(WOXPointF* out, const WOXPointF& centre, const WOXPointF& point, float angle);
