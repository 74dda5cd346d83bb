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

// Created by class with schema 1.
CObject* CTitlePreset::CreateObject() {
    return new CTitlePreset;
}
IMPLEMENT_RUNTIMECLASS(CTitlePreset, CObject, 1, CTitlePreset::CreateObject)

namespace {

const char kUnit[] = "TitlePreset.cpp";

bool ValidLevel(uint32_t level) {
    return level % 10 < 2 && level / 10 <= 2;
}

// Rich text is read in steps of this size, so that a length the data does not hold never
// allocates more than what is there.
constexpr uint32_t kRtfStep = 1u << 16;

// The preset's archive form over a file.
class FileIo : public TitlePresetIo {
public:
    FileIo(CFile& file, bool storing) : m_file(file), m_storing(storing) {}
    bool IsStoring() const override { return m_storing; }
    uint32_t Read(void* bytes, uint32_t count) override { return m_file.Read(bytes, count); }
    void Write(const void* bytes, uint32_t count) override { m_file.Write(bytes, count); }
    CString FilePath() const override { return m_file.GetFilePath(); }

private:
    CFile& m_file;
    bool m_storing;
};

} // namespace

// ---- the archive form ----

uint32_t TitlePresetIo::ReadU32() {
    uint8_t b[4];
    if (Read(b, 4) != 4)
        throw TitlePresetEnd{};
    return b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

double TitlePresetIo::ReadDouble() {
    uint8_t b[8];
    if (Read(b, 8) != 8)
        throw TitlePresetEnd{};
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

CString TitlePresetIo::ReadString() {
    // A byte length; 0xFF: a 16-bit length follows; 0xFFFF: a 32-bit one.
    uint8_t b;
    if (Read(&b, 1) != 1)
        throw TitlePresetEnd{};
    uint32_t length = b;
    if (b == 0xFF) {
        uint8_t w[2];
        if (Read(w, 2) != 2)
            throw TitlePresetEnd{};
        length = w[0] | (uint32_t{w[1]} << 8);
        if (length == 0xFFFF)
            length = ReadU32();
    }
    std::string text;
    for (uint32_t done = 0; done < length;) {
        const uint32_t step = std::min(length - done, kRtfStep);
        const size_t at = text.size();
        text.resize(at + step);
        if (Read(text.data() + at, step) != step)
            throw TitlePresetEnd{};
        done += step;
    }
    return CString(std::string_view(text));
}

void TitlePresetIo::WriteU32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Write(b, 4);
}

void TitlePresetIo::WriteDouble(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
    Write(b, 8);
}

void TitlePresetIo::WriteString(const CString& text) {
    const uint32_t n = static_cast<uint32_t>(text.GetLength());
    if (n < 0xFF) {
        const uint8_t b = static_cast<uint8_t>(n);
        Write(&b, 1);
    } else if (n < 0xFFFF) {
        const uint8_t b[3] = {0xFF, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
        Write(b, 3);
    } else {
        const uint8_t b[3] = {0xFF, 0xFF, 0xFF};
        Write(b, 3);
        WriteU32(n);
    }
    Write(text.GetString(), n);
}

uint32_t TitlePresetBytes::Read(void* bytes, uint32_t count) {
    const size_t n = std::min<size_t>(count, m_size - m_pos);
    if (n)
        std::memcpy(bytes, m_in + m_pos, n);
    m_pos += n;
    return static_cast<uint32_t>(n);
}

void TitlePresetBytes::Write(const void* bytes, uint32_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_out.insert(m_out.end(), p, p + count);
}

// ---- the preset ----

CTitlePreset::CTitlePreset() : m_nRtfLength(0), m_pRtf(nullptr) {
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

void CTitlePreset::ApplyBackgroundRule() {
    if (m_nLevel % 10 == 0 || (m_crBackground != 0 && m_crBackground != 0xFFFFFF))
        m_crBackground = 0xFFFFFF;
}

void CTitlePreset::ApplyHighResolutionRule() {
    if (m_nLevel < 10)
        m_bHighResolution = 0;
}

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

void CTitlePreset::FreeRtf() {
    if (m_pRtf)
        CoreFree(m_pRtf, m_nRtfLength, kTitleMemoryType);
    m_pRtf = nullptr;
    m_nRtfLength = 0;
}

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

bool CTitlePreset::operator>=(const CTitlePreset& o) const {
    if (m_nLevel != o.m_nLevel)
        return m_nLevel > o.m_nLevel;
    return strcasecmp(m_strText.GetString(), o.m_strText.GetString()) >= 0;
}

void CTitlePreset::Serialize(TitlePresetIo& io) {
    if (io.IsStoring()) {
        io.WriteU32(m_nLevel);
        io.WriteU32(m_nLayoutFlags);
        io.WriteDouble(m_dPosX);
        io.WriteDouble(m_dPosY);
        io.WriteU32(m_crBackground);
        if (m_nLevel > 9) {
            for (uint32_t v : {static_cast<uint32_t>(m_bShadow), m_crShadow, static_cast<uint32_t>(m_nShadowX),
                               static_cast<uint32_t>(m_nShadowY), static_cast<uint32_t>(m_bOutline), m_crOutline,
                               static_cast<uint32_t>(m_bOutlineFilled), static_cast<uint32_t>(m_nOutlineWidth),
                               static_cast<uint32_t>(m_b3D), m_cr3D, static_cast<uint32_t>(m_n3DX),
                               static_cast<uint32_t>(m_n3DY), static_cast<uint32_t>(m_bHighResolution)})
                io.WriteU32(v);
        }
        io.WriteString(m_strText);
        const int32_t length = m_pRtf ? m_nRtfLength : 0;
        io.WriteU32(static_cast<uint32_t>(length));
        if (length > 0)
            io.Write(m_pRtf, static_cast<uint32_t>(length));
        return;
    }

    FreeRtf();
    m_nLevel = io.ReadU32();
    m_nLayoutFlags = io.ReadU32();
    m_dPosX = io.ReadDouble();
    m_dPosY = io.ReadDouble();
    m_crBackground = io.ReadU32();
    if (!ValidLevel(m_nLevel))
        m_nLevel = 0;
    SetLayoutFlags(m_nLayoutFlags);
    ApplyBackgroundRule();
    if (m_nLevel > 9) {
        m_bShadow = static_cast<int32_t>(io.ReadU32());
        m_crShadow = io.ReadU32();
        m_nShadowX = static_cast<int32_t>(io.ReadU32());
        m_nShadowY = static_cast<int32_t>(io.ReadU32());
        if (m_nLevel < 20)
            ApplyShadowRule();
        m_bOutline = static_cast<int32_t>(io.ReadU32());
        m_crOutline = io.ReadU32();
        m_bOutlineFilled = static_cast<int32_t>(io.ReadU32());
        m_nOutlineWidth = static_cast<int32_t>(io.ReadU32());
        if (m_nLevel < 20)
            ApplyOutlineRule();
        m_b3D = static_cast<int32_t>(io.ReadU32());
        m_cr3D = io.ReadU32();
        m_n3DX = static_cast<int32_t>(io.ReadU32());
        m_n3DY = static_cast<int32_t>(io.ReadU32());
        m_bHighResolution = static_cast<int32_t>(io.ReadU32());
        if (m_nLevel < 20)
            Apply3DRule();
    } else {
        ApplyShadowRule();
        ApplyOutlineRule();
        Apply3DRule();
        ApplyHighResolutionRule();
    }
    m_strText = io.ReadString();
    int32_t length = 0;
    try {
        length = static_cast<int32_t>(io.ReadU32());
    } catch (const TitlePresetEnd&) {
        // Old files end after the text: no rich text.
        TraceLog("CArchiveException wurde abgefangen!\n");
        length = 0;
    }
    if (length < 0)
        throw TitlePresetCorrupt{};
    if (length > 0) {
        // Read in steps: a length beyond the data is a corrupt file, found before it is allocated.
        std::vector<char> text;
        for (uint32_t done = 0; done < static_cast<uint32_t>(length);) {
            const uint32_t step = std::min(static_cast<uint32_t>(length) - done, kRtfStep);
            text.resize(done + step);
            if (io.Read(text.data() + done, step) != step)
                throw TitlePresetCorrupt{};
            done += step;
        }
        SetRtf(text.data(), static_cast<uint32_t>(length));
    }
    m_nLevel = std::min<uint32_t>(m_nLevel, 21);
    m_strFilePath = io.FilePath();
}

CTitlePreset* LoadTitlePresetFile(const CString& path) {
    static CTitlePreset preset;
    if (path.IsEmpty())
        AfxThrowFileException(CFileException::invalidFile, -1, path);
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        AfxThrowFileException(CFileException::fileNotFound, -1, path);
    if (file.m_hFile == CFile::hFileNull)
        AfxThrowFileException(CFileException::invalidFile, -1, path);
    FileIo io(file, false);
    try {
        preset.Serialize(io);
    } catch (const TitlePresetEnd&) {
        preset.ResetToDefaults();
        TraceLog("%s(%ld) LoadTitlePresetFile ERROR: %s ends inside the preset\n", kUnit,
                 static_cast<int32_t>(__LINE__), path.GetString());
        AfxThrowFileException(CFileException::endOfFile, -1, path);
    } catch (const TitlePresetCorrupt&) {
        preset.ResetToDefaults();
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
    FileIo io(file, true);
    try {
        const_cast<CTitlePreset&>(preset).Serialize(io);
        file.Close();
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        return false;
    }
    return true;
}
