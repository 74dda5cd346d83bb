// Title preset files (".tpt") come from template folders and other people: loading any bytes
// either gives a preset that keeps the level rules and whose rich text lies inside what was read,
// or stops with the end or corrupt answer, and the preset stores back without fault.
#include "titles/TitlePreset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTitlePreset preset;
    try {
        LoadTitlePresetBytes(preset, data, size);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        if (cause != CArchiveException::endOfFile && cause != CArchiveException::genericException)
            std::abort();
        if (preset.m_pRtf)
            std::abort(); // a corrupt length leaves no rich text
        return 0;
    }
    const uint32_t level = preset.m_nLevel;
    if (level > 21 || level % 10 > 1 || (preset.m_nLayoutFlags & ~0xF7u) ||
        (preset.m_crBackground != 0 && preset.m_crBackground != 0xFFFFFF) ||
        (level < 10 && (preset.m_bShadow || preset.m_bOutline || preset.m_b3D || preset.m_bHighResolution)) ||
        (preset.m_nRtfLength < 0) || (preset.m_nRtfLength > 0 && !preset.m_pRtf) ||
        static_cast<size_t>(preset.m_nRtfLength) > size)
        std::abort();
    const std::vector<uint8_t> out = StoreTitlePresetBytes(preset);
    CTitlePreset again;
    LoadTitlePresetBytes(again, out.data(), out.size());
    if (again.m_nRtfLength != preset.m_nRtfLength ||
        (preset.m_nRtfLength && std::memcmp(again.m_pRtf, preset.m_pRtf, static_cast<size_t>(preset.m_nRtfLength))))
        std::abort();
    return 0;
}
