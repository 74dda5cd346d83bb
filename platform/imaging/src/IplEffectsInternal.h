// Internal to the image library's effect units: the forms of the morphology rows and the linear
// remap that iplRemap hands on.
#pragma once

#include "imaging/IplEffects.h"
#include "imaging/ImageKernels.h"

#include <cstdint>

namespace ipleffects {

// One form of the rows of the 3 x 3 morphology; all forms give the same bytes.
struct TMorphologyForms {
    const char* name;
    // out[i] = the largest (smallest) of in[i - channels], in[i], in[i + channels] inside the
    // row of `bytes` bytes: the edges count once. in and out are distinct.
    void (*rowMax)(const uint8_t* in, uint8_t* out, int bytes, int channels);
    void (*rowMin)(const uint8_t* in, uint8_t* out, int bytes, int channels);
    // out[i] = the largest (smallest) of a[i], b[i], c[i]; out may be any of them.
    void (*columnMax)(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int bytes);
    void (*columnMin)(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int bytes);
};

const TMorphologyForms& PlainMorphology();
const TMorphologyForms& Sse2Morphology();
const TMorphologyForms& Avx2Morphology();
// The form the image kernels' level allows.
const TMorphologyForms& ActiveMorphology();

// iplRemap with IPL_INTER_LINEAR on checked images (3 or 4 channels, one origin, maps of dst's
// size): each destination pixel whose source point lies inside the source (0..width - 1,
// 0..height - 1) takes the bilinear mix of its four neighbours, rounded; the others keep theirs.
void RemapLinear(const IplImage* src, const IplImage* xMap, const IplImage* yMap, IplImage* dst);

} // namespace ipleffects
