// Separable resampling of 8-bit pictures with one, three or four interleaved channels.
//
// Each axis is described by a tap table: for every destination pixel the first source pixel
// it reads and the integer weights (kResampleWeightBits fraction bits, summing to one) of the
// consecutive source pixels from there. Tables are built once per call and used for every row
// or column; the horizontal pass runs once per source row that the vertical taps reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kResampleWeightBits = 14;

struct TResampleTaps {
    std::vector<int32_t> first;   // first source pixel of each destination pixel
    std::vector<int32_t> start;   // index of its first weight; one entry more than pixels
    std::vector<int32_t> weights; // every pixel's weights one after the other
    int maxTaps = 0;

    int Size() const { return static_cast<int>(first.size()); }
    // Starts an empty table of the given number of destination pixels.
    void Reset(int pixels);
    // Appends one destination pixel from real weights of the source pixels first.. (normalised
    // here; weights that sum to zero or less take the nearest listed pixel).
    void Add(int firstPixel, const double* realWeights, int count);
};

// Destination pixel i of a destination of dstSize pixels reads source position
// (i + 0.5) * srcSize / dstSize - 0.5 (pixel centres on pixel centres), clamped to the source
// pixels 0 .. srcSize - 1. srcSize and dstSize are the scale factors' parts: the tables cover
// the pixels 0 .. pixels - 1 of the destination and read source pixels 0 .. sourcePixels - 1.
// offset moves the destination's origin: pixel i is treated as pixel i + offset.
bool BuildNearestTaps(TResampleTaps& taps, int pixels, int sourcePixels, double dstSize, double srcSize);
bool BuildLinearTaps(TResampleTaps& taps, int pixels, int sourcePixels, double dstSize, double srcSize);
bool BuildCubicTaps(TResampleTaps& taps, int pixels, int sourcePixels, double dstSize, double srcSize);
// Destination pixel i averages the source span [i, i + 1) * srcSize / dstSize by its exact
// coverage (clipped to the source); on an enlarging axis this is the linear table.
bool BuildAreaTaps(TResampleTaps& taps, int pixels, int sourcePixels, double dstSize, double srcSize);

// Work memory of ResampleSeparable, kept by the caller to reuse across calls.
struct TResampleWork {
    std::vector<int32_t> rows;
    std::vector<int32_t> rowIds;
    std::vector<int32_t> sum;
    // The two-tap rows' offsets and weights.
    std::vector<int32_t> offsets, w0, w1;
    // For the runs of one colour at the row ends: the furthest pixel read by each destination
    // pixel or one before it, and the nearest read by it or one after it.
    std::vector<int32_t> reach, nearest;
    // Every pixel's weights in 16-bit pairs, padded with zeros to the longest pixel's, each four
    // times, pair by pair (all pixels' first pairs, then their second ones, ...).
    std::vector<int32_t> pairedWeights;
    // What each row slot holds of one colour from the last row made there: its sums before
    // leadEnd are the colour lead's, from trailStart on the colour trail's (-1: none).
    std::vector<int32_t> leadEnd, trailStart;
    std::vector<int64_t> lead, trail;
};

// Resamples source rows (row r at source + r * sourceStep, channels bytes per pixel) into the
// destination rows. Strides may be negative. false for empty tables or a channel count other
// than 1, 3 or 4; nothing is written then. spans, when given, tells for every source row r read
// the pixels [spans[2 r], spans[2 r + 1]) outside which the row holds the colour of its first
// pixel (before them) and of its last (after them); first >= end for a row all in one colour.
// Those pixels are then not looked at to find the row's runs of one colour; spans narrower than
// the runs are fine. The bytes made are the same as without.
bool ResampleSeparable(const uint8_t* source, ptrdiff_t sourceStep, uint8_t* destination,
                       ptrdiff_t destinationStep, int channels, const TResampleTaps& x,
                       const TResampleTaps& y, TResampleWork& work, const int32_t* spans = nullptr);

// Only the destination rows firstRow .. endRow - 1 (destination still points at row 0); the
// bytes of those rows are those of the whole call. false as above, or for an empty or
// out-of-range span of rows.
bool ResampleSeparableRows(const uint8_t* source, ptrdiff_t sourceStep, uint8_t* destination,
                           ptrdiff_t destinationStep, int channels, const TResampleTaps& x,
                           const TResampleTaps& y, TResampleWork& work, int firstRow, int endRow,
                           const int32_t* spans = nullptr);

// ResampleSeparable with the rows shared out in bands among the helpers the calling thread lent
// to its picture work (PictureBands.h): the first band takes work, the others the entries of
// bandWork (grown as needed). Alone, or for a small picture, it is ResampleSeparable with work.
bool ResampleSeparableBands(const uint8_t* source, ptrdiff_t sourceStep, uint8_t* destination,
                            ptrdiff_t destinationStep, int channels, const TResampleTaps& x,
                            const TResampleTaps& y, TResampleWork& work, std::vector<TResampleWork>& bandWork,
                            const int32_t* spans = nullptr);
