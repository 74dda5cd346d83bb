// The equaliser designs of the DSP services: a band record (gain, frequency, quality, function
// code) becomes the 15-word section record of the band kernels. Function codes: 1 low shelf and 2
// high shelf (first order), 4 low-pass and 5 high-pass (second order, the cookbook forms), any
// other code the peaking section (an all-pass of the input mixed with it). And the magnitude
// response of up to four designed bands for the display. The effects reach them through
// DesignEqualiserBands and DesignEqualiserResponse (AudioEffects/EqualiserSections.h) once
// RegisterEqualiserDesignServices has run.
#pragma once

#include "AudioEffects/EqualiserSections.h"

#include <cstdint>

// Hands the designs below to the effects.
void RegisterEqualiserDesignServices();

// The designs as DesignEqualiserBands and DesignEqualiserResponse describe them.
int32_t DesignBandSections(const EQBandParams* bands, FilterCoeffState* sections, int32_t count,
                           int32_t sampleRate);
int32_t DesignResponseCurve(const EqualiserResponse* response, int32_t flag, int32_t sampleRate,
                            int32_t reserved, EqualiserCurve* curve);

// The magnitude (linear) of one designed section record of the given function at normalised
// angular frequency omega (radians per sample).
double SectionMagnitude(const FilterCoeffState& section, int32_t function, double omega);
