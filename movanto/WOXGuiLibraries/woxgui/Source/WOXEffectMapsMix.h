// Pixel mixes of the GUI animations: one buffer faded into another, and a rectangle of one 24-bit
// buffer blended or copied into another.
#pragma once

#include <windows.h>

#include <cstdint>

class CGuiVidMixEff {
public:
    virtual ~CGuiVidMixEff() = default;
    // Mixes `other` into `buffer`; both hold `height` rows of the given width and depth.
    virtual void Mix(uint8_t* buffer, const uint8_t* other, int width, int height, int bitsPerPixel) = 0;
};

class CGuiFadeMix : public CGuiVidMixEff {
public:
    // The other buffer gets 255 - weight.
    explicit CGuiFadeMix(int weight);
    // Both weights as given; their sum may exceed 255 (results saturate).
    void SetWeights(int weight, int otherWeight);
    void Mix(uint8_t* buffer, const uint8_t* other, int width, int height, int bitsPerPixel) override;

    int GetWeight() const { return m_weight; }
    int GetOtherWeight() const { return m_otherWeight; }

private:
    int m_weight;
    int m_otherWeight;
    bool m_bExplicit = false;
};

// Both buffers hold 24-bit rows of 3 * width + width % 4 bytes in stored order.
class CGuiRectMix {
public:
    // Source weight from the low byte, destination weight from the next.
    void SetWeights(uint32_t value);
    // Copies when the source nearly covers (source weight above 250, destination below 10),
    // blends otherwise.
    void Mix(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth, int srcHeight,
             const RECT& rect, int srcWeight, int dstWeight, int srcX, int srcY);
    void Blend(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth, int srcHeight,
               const RECT& rect, int srcWeight, int dstWeight, int srcX, int srcY);
    void Copy(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth, int srcHeight,
              const RECT& rect, int srcWeight, int dstWeight, int srcX, int srcY);

    uint8_t GetSourceWeight() const { return m_srcWeight; }
    uint8_t GetDestinationWeight() const { return m_dstWeight; }

private:
    uint8_t m_srcWeight = 0;
    uint8_t m_dstWeight = 0;
};
