// Title presets and their archive form.
#include "titles/TitlePreset.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "titles/TitleRecord.h"

#include <afxfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

IMPLEMENT_SERIAL(CTitlePreset, CObject, 1)

namespace {

const char kUnit[] = "TitlePreset.cpp";

// Accepts 0, 1, 10, 11, 20 and 21. The tens decide how far the effects can be adjusted, the units
// whether the background may be black. Level 12 fails on its units, 31 on its tens.
bool ValidLevel(uint32_t level) {
    return level % 10 < 2 && level / 10 <= 2;
}

// Rich text is read in steps of this size, so that a length the data does not hold never
// allocates more than what is there.
constexpr uint32_t kRtfStep = 1u << 16;

} // namespace

// ---- the preset ----

CTitlePreset::CTitlePreset() : m_nRtfLength(0), m_pRtf(nullptr) {
    // Runs FreeRtf, which tests m_pRtf, so the initialisers have to null the pointer before this
    // call.
    ResetToDefaults();
}

CTitlePreset::~CTitlePreset() {
    FreeRtf();
}

void CTitlePreset::ResetToDefaults() {
    FreeRtf();
    m_nLevel = 21;
    m_nLayoutFlags = 0;
    m_dPosX = m_dPosY = 0.5;
    m_crBackground = 0;
    m_bShadow = 0;
    m_crShadow = 0;
    m_nShadowX = m_nShadowY = 0;
    m_bOutline = 0;
    m_crOutline = 0;
    m_bOutlineFilled = 0;
    m_nOutlineWidth = 0;
    m_b3D = 0;
    m_cr3D = 0;
    m_n3DX = m_n3DY = 0;
    m_strText.Empty();
    m_strFilePath.Empty();
    m_bHighResolution = 0;
}

// Levels ending in 0 get white whatever was asked for. Levels ending in 1 keep black, and any
// other colour turns white: at level 21, 0x0000FF becomes 0xFFFFFF while 0 stays 0.
void CTitlePreset::ApplyBackgroundRule() {
    if (m_nLevel % 10 == 0 || (m_crBackground != 0 && m_crBackground != 0xFFFFFF))
        m_crBackground = 0xFFFFFF;
}

void CTitlePreset::ApplyHighResolutionRule() {
    if (m_nLevel < 10)
        m_bHighResolution = 0;
}

// The outline and 3D rules have the same three tiers: below 10 the effect is switched off, at 10
// and 11 its measures are fixed, from 20 on the values stay as set. At level 11, SetShadowX(3)
// therefore ends with both offsets at 10.
void CTitlePreset::ApplyShadowRule() {
    if (m_nLevel < 10)
        m_bShadow = 0;
    else if (m_nLevel < 20)
        m_nShadowX = m_nShadowY = 10;
}

void CTitlePreset::ApplyOutlineRule() {
    if (m_nLevel < 10)
        m_bOutline = 0;
    else if (m_nLevel < 20)
        m_nOutlineWidth = 2;
}

void CTitlePreset::Apply3DRule() {
    if (m_nLevel < 10)
        m_b3D = 0;
    else if (m_nLevel < 20)
        m_n3DX = m_n3DY = 5;
}

// The mask drops bit 3 and everything above bit 7, so 0x1FF is kept as 0xF7.
void CTitlePreset::SetLayoutFlags(uint32_t flags) {
    m_nLayoutFlags = flags & 0xF7;
}
void CTitlePreset::SetBackground(uint32_t colour) {
    m_crBackground = colour;
    ApplyBackgroundRule();
}
void CTitlePreset::SetHighResolution(uint32_t on) {
    m_bHighResolution = static_cast<int32_t>(on);
    ApplyHighResolutionRule();
}
void CTitlePreset::SetShadow(uint32_t on) {
    m_bShadow = static_cast<int32_t>(on);
    ApplyShadowRule();
}
void CTitlePreset::SetShadowX(uint32_t v) {
    m_nShadowX = static_cast<int32_t>(v);
    ApplyShadowRule();
}
void CTitlePreset::SetShadowY(uint32_t v) {
    m_nShadowY = static_cast<int32_t>(v);
    ApplyShadowRule();
}
void CTitlePreset::SetOutline(uint32_t on) {
    m_bOutline = static_cast<int32_t>(on);
    ApplyOutlineRule();
}
void CTitlePreset::SetOutlineWidth(uint32_t v) {
    m_nOutlineWidth = static_cast<int32_t>(v);
    ApplyOutlineRule();
}
void CTitlePreset::Set3D(uint32_t on) {
    m_b3D = static_cast<int32_t>(on);
    Apply3DRule();
}
void CTitlePreset::Set3DX(uint32_t v) {
    m_n3DX = static_cast<int32_t>(v);
    Apply3DRule();
}
void CTitlePreset::Set3DY(uint32_t v) {
    m_n3DY = static_cast<int32_t>(v);
    Apply3DRule();
}

// CoreFree is given the length the block was allocated with, so m_nRtfLength must change together
// with m_pRtf. Clearing both lets a second call do nothing.
void CTitlePreset::FreeRtf() {
    if (m_pRtf)
        CoreFree(m_pRtf, m_nRtfLength, kTitleMemoryType);
    m_pRtf = nullptr;
    m_nRtfLength = 0;
}

// The old text is freed first, so `bytes` must not point into this preset's own m_pRtf, and a
// failed allocation leaves no rich text. With length 0 the bytes must be terminated.
void CTitlePreset::SetRtf(const char* bytes, uint32_t length) {
    FreeRtf();
    if (!bytes)
        return;
    if (length == 0)
        length = static_cast<uint32_t>(std::strlen(bytes));
    if (length == 0 || length > 0x7FFFFFFFu)
        return;
    auto* copy = static_cast<char*>(CoreAlloc(static_cast<int32_t>(length), kTitleMemoryType));
    if (!copy)
        return;
    std::memcpy(copy, bytes, length);
    m_pRtf = copy;
    m_nRtfLength = static_cast<int32_t>(length);
}

void CTitlePreset::Copy(const CTitlePreset& o) {
    // Without this test SetRtf would free the text that it is about to copy.
    if (&o == this)
        return;
    m_nLevel = o.m_nLevel;
    m_nLayoutFlags = o.m_nLayoutFlags;
    m_dPosX = o.m_dPosX;
    m_dPosY = o.m_dPosY;
    m_crBackground = o.m_crBackground;
    m_bShadow = o.m_bShadow;
    m_crShadow = o.m_crShadow;
    m_nShadowX = o.m_nShadowX;
    m_nShadowY = o.m_nShadowY;
    m_bOutline = o.m_bOutline;
    m_crOutline = o.m_crOutline;
    m_bOutlineFilled = o.m_bOutlineFilled;
    m_nOutlineWidth = o.m_nOutlineWidth;
    m_b3D = o.m_b3D;
    m_cr3D = o.m_cr3D;
    m_n3DX = o.m_n3DX;
    m_n3DY = o.m_n3DY;
    m_strText = o.m_strText;
    m_strFilePath = o.m_strFilePath;
    m_bHighResolution = o.m_bHighResolution;
    SetRtf(o.m_pRtf, o.m_pRtf ? static_cast<uint32_t>(o.m_nRtfLength) : 0);
}

// Level 20 with "a" is at or after level 11 with "z", because the text counts between equal levels
// alone.
bool CTitlePreset::operator>=(const CTitlePreset& o) const {
    if (m_nLevel != o.m_nLevel)
        return m_nLevel > o.m_nLevel;
    return strcasecmp(m_strText.GetString(), o.m_strText.GetString()) >= 0;
}

// The stream holds no tags, so storing and loading must go through the same items in the same
// order; the thirteen effect values are present for levels above 9. A load that throws leaves the
// fields read so far in the preset, with the old rich text already gone.
void CTitlePreset::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<UINT>(m_nLevel) << static_cast<UINT>(m_nLayoutFlags) << m_dPosX << m_dPosY
           << static_cast<UINT>(m_crBackground);
        if (m_nLevel > 9)
            ar << static_cast<int>(m_bShadow) << static_cast<UINT>(m_crShadow) << static_cast<int>(m_nShadowX)
               << static_cast<int>(m_nShadowY) << static_cast<int>(m_bOutline) << static_cast<UINT>(m_crOutline)
               << static_cast<int>(m_bOutlineFilled) << static_cast<int>(m_nOutlineWidth)
               << static_cast<int>(m_b3D) << static_cast<UINT>(m_cr3D) << static_cast<int>(m_n3DX)
               << static_cast<int>(m_n3DY) << static_cast<int>(m_bHighResolution);
        ar << m_strText;
        const int32_t length = m_pRtf ? m_nRtfLength : 0;
        ar << static_cast<int>(length);
        if (length > 0)
            ar.Write(m_pRtf, static_cast<UINT>(length));
        return;
    }

    FreeRtf();
    UINT u = 0;
    int i = 0;
    ar >> u;
    m_nLevel = u;
    ar >> u;
    m_nLayoutFlags = u;
    ar >> m_dPosX >> m_dPosY >> u;
    m_crBackground = u;
    // The level is settled first because the background rule and the reading of the effect values
    // depend on it. A level outside the accepted set becomes 0.
    if (!ValidLevel(m_nLevel))
        m_nLevel = 0;
    SetLayoutFlags(m_nLayoutFlags);
    ApplyBackgroundRule();
    if (m_nLevel > 9) {
        ar >> i;
        m_bShadow = i;
        ar >> u;
        m_crShadow = u;
        ar >> i;
        m_nShadowX = i;
        ar >> i;
        m_nShadowY = i;
        // At levels 10 and 11 the stored offsets are still read, to keep the stream in step, and
        // then replaced by 10.
        if (m_nLevel < 20)
            ApplyShadowRule();
        ar >> i;
        m_bOutline = i;
        ar >> u;
        m_crOutline = u;
        ar >> i;
        m_bOutlineFilled = i;
        ar >> i;
        m_nOutlineWidth = i;
        if (m_nLevel < 20)
            ApplyOutlineRule();
        ar >> i;
        m_b3D = i;
        ar >> u;
        m_cr3D = u;
        ar >> i;
        m_n3DX = i;
        ar >> i;
        m_n3DY = i;
        ar >> i;
        m_bHighResolution = i;
        if (m_nLevel < 20)
            Apply3DRule();
    } else {
        // Levels 0 and 1 have no effect values in the stream. The rules switch the four effects
        // off; colours, offsets and widths stay as they were before the load.
        ApplyShadowRule();
        ApplyOutlineRule();
        Apply3DRule();
        ApplyHighResolutionRule();
    }
    ar >> m_strText;
    int length = 0;
    try {
        // The try block covers the length alone: data that ends at an earlier item throws to the
        // caller.
        ar >> length;
    } catch (CArchiveException* e) {
        // Old files end after the text: no rich text.
        e->Delete();
        TraceLog("CArchiveException wurde abgefangen!\n");
        length = 0;
    }
    if (length < 0)
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    if (length > 0) {
        // Read in steps: a length beyond the data is a corrupt file, found before it is allocated.
        std::vector<char> text;
        // A length of 150000 is read as 65536, 65536 and 18928 bytes. When the data ends early,
        // Read returns fewer bytes than asked for, and the buffer has grown at most one step past
        // the data.
        for (uint32_t done = 0; done < static_cast<uint32_t>(length);) {
            const uint32_t step = std::min(static_cast<uint32_t>(length) - done, kRtfStep);
            text.resize(done + step);
            if (ar.Read(text.data() + done, step) != step)
                AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
            done += step;
        }
        // The vector is not terminated, but length is above 0 here, so SetRtf does not measure it
        // with strlen. The copy ends up in CoreAlloc memory, as FreeRtf requires.
        SetRtf(text.data(), static_cast<uint32_t>(length));
    }
    m_nLevel = std::min<uint32_t>(m_nLevel, 21);
    m_strFilePath = ar.GetFile() ? ar.GetFile()->GetFilePath() : CString();
}

// Null bytes count as an empty file, so the first read throws. Unlike LoadTitlePresetFile, this
// does not reset the preset after a failed load.
void LoadTitlePresetBytes(CTitlePreset& preset, const uint8_t* bytes, size_t size) {
    CMemFile file(const_cast<BYTE*>(bytes), static_cast<UINT>(bytes ? size : 0));
    CArchive ar(&file, CArchive::load);
    preset.Serialize(ar);
}

std::vector<uint8_t> StoreTitlePresetBytes(const CTitlePreset& preset) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        const_cast<CTitlePreset&>(preset).Serialize(ar);
        // Close flushes the archive's buffer; the length taken below would otherwise miss bytes.
        ar.Close();
    }
    const size_t n = static_cast<size_t>(file.GetLength());
    std::vector<uint8_t> out(n);
    file.SeekToBegin();
    if (n)
        file.Read(out.data(), static_cast<UINT>(n));
    return out;
}

// The result points to a static object: callers must not delete it, calls must not overlap, and
// Copy is the way to keep the values past the next call.
CTitlePreset* LoadTitlePresetFile(const CString& path) {
    static CTitlePreset preset;
    if (path.IsEmpty())
        AfxThrowFileException(CFileException::invalidFile, -1, path);
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        AfxThrowFileException(CFileException::fileNotFound, -1, path);
    if (file.m_hFile == CFile::hFileNull)
        AfxThrowFileException(CFileException::invalidFile, -1, path);
    CArchive ar(&file, CArchive::load);
    ar.m_strFileName = path;
    try {
        preset.Serialize(ar);
    } catch (CArchiveException* e) {
        // The cause is read before Delete destroys the exception. endOfFile means the data stops
        // before the rich-text length; rich text that is cut short arrives as genericException,
        // since Serialize checks the count from Read itself.
        const bool ended = e->m_cause == CArchiveException::endOfFile;
        e->Delete();
        ar.Abort();
        // The preset is shared between calls, so a half-loaded state must not stay in it.
        preset.ResetToDefaults();
        if (ended) {
            TraceLog("%s(%ld) LoadTitlePresetFile ERROR: %s ends inside the preset\n", kUnit,
                     static_cast<int32_t>(__LINE__), path.GetString());
            AfxThrowFileException(CFileException::endOfFile, -1, path);
        }
        TraceLog("%s(%ld) LoadTitlePresetFile ERROR: %s is no title preset (rich text length)\n", kUnit,
                 static_cast<int32_t>(__LINE__), path.GetString());
        AfxThrowFileException(CFileException::invalidFile, -1, path);
    }
    return &preset;
}

bool StoreTitlePresetFile(const CTitlePreset& preset, const char* path) {
    if (!path || !*path)
        return false;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return false;
    try {
        CArchive ar(&file, CArchive::store);
        const_cast<CTitlePreset&>(preset).Serialize(ar);
        // Both closes stand inside the try because buffered data may be written as late as here: a
        // full disk then gives false.
        ar.Close();
        file.Close();
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        return false;
    }
    return true;
}
