// Title presets: the stored look of a title (layout, position, background, shadow, outline, 3D,
// high resolution, example text and rich text), the content of ".tpt" files.
#pragma once

#include <afx.h>
#include <afxarchive.h>

#include <cstdint>
#include <string>
#include <vector>

class CTitlePreset : public CObject {
    DECLARE_SERIAL(CTitlePreset)
public:
    CTitlePreset();
    ~CTitlePreset() override;
    CTitlePreset(const CTitlePreset&) = delete;
    CTitlePreset& operator=(const CTitlePreset&) = delete;

    // Each stores the value and applies the rule of its group.
    void SetLayoutFlags(uint32_t flags);
    void SetBackground(uint32_t colour);
    void SetHighResolution(uint32_t on);
    void SetShadow(uint32_t on);
    void SetShadowX(uint32_t value);
    void SetShadowY(uint32_t value);
    void SetOutline(uint32_t on);
    void SetOutlineWidth(uint32_t value);
    void Set3D(uint32_t on);
    void Set3DX(uint32_t value);
    void Set3DY(uint32_t value);

    // Copies `length` bytes (the string length when 0); null or empty leaves no rich text.
    void SetRtf(const char* bytes, uint32_t length);
    void FreeRtf();
    void Copy(const CTitlePreset& other);
    // At or after `other` in the order of sorted preset lists (level, then text ignoring case).
    bool operator>=(const CTitlePreset& other) const;

    // Loads or stores the archive form; loading applies the level rules. Data that ends inside
    // an item throws CArchiveException* endOfFile; a rich-text length that is negative or longer
    // than what follows is a corrupt file (genericException), and nothing of the text is loaded.
    void Serialize(CArchive& archive) override;
    // The constructor's values, without rich text.
    void ResetToDefaults();

    uint32_t m_nLevel;
    uint32_t m_nLayoutFlags;
    double m_dPosX;
    double m_dPosY;
    uint32_t m_crBackground;
    int32_t m_bShadow;
    uint32_t m_crShadow;
    int32_t m_nShadowX;
    int32_t m_nShadowY;
    int32_t m_bOutline;
    uint32_t m_crOutline;
    int32_t m_bOutlineFilled;
    int32_t m_nOutlineWidth;
    int32_t m_b3D;
    uint32_t m_cr3D;
    int32_t m_n3DX;
    int32_t m_n3DY;
    CString m_strText;
    CString m_strFilePath;
    int32_t m_nRtfLength;
    char* m_pRtf; // memory type 25, null when the length is 0
    int32_t m_bHighResolution;

private:
    void ApplyBackgroundRule();
    void ApplyShadowRule();
    void ApplyOutlineRule();
    void Apply3DRule();
    void ApplyHighResolutionRule();
};

// The archive form in memory: the bytes loaded into the preset (throwing as Serialize does), and
// the bytes the preset stores.
void LoadTitlePresetBytes(CTitlePreset& preset, const uint8_t* bytes, size_t size);
std::vector<uint8_t> StoreTitlePresetBytes(const CTitlePreset& preset);

// Reads one preset file into the function's one preset (overwritten by the next call). Throws
// CFileException* (invalidFile for an empty path or a file without handle, fileNotFound when it
// cannot be opened, invalidFile for a corrupt file).
CTitlePreset* LoadTitlePresetFile(const CString& path);
// Writes the preset as a ".tpt" file: false when it cannot be written.
bool StoreTitlePresetFile(const CTitlePreset& preset, const char* path);
