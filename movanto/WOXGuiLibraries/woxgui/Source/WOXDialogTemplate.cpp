#include "WOXDialogTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateKeyFamilies.h"
#include "core/IniFileReader.h"
#include "core/Logger.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kClassName[] = "CWOX_BeautyDialog";
constexpr int kRegionValueSize = 10240;
constexpr int kRegionMissingLimit = 10;

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// The point text of "regionPoints": the chunks of the region points file it names, or the value
// itself when it names no readable description file.
std::string RegionPointText(const std::string& folder, const std::string& value) {
    std::string path = folder;
    if (!path.empty() && !EndsWithSeparator(path))
        path += '/';
    path += value;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Stand-in for the process-wide reader cache: the file is read here each time.
    CWOXIniFileReader file;
    if (!file.Load(path.c_str()))
        return value;
    std::string text;
    ReadRegionPointsFile(&file, &text);
    return text;
}

void ReadDarkenSurface(CWOXIniFileReader* reader, const char* section, WOXBeautyDialogTemplate& r) {
    r.nTargetAlpha = static_cast<uint8_t>(
        ReadDecimalFromIni(reader, section, "darkensurface.targetAlpha", r.nTargetAlpha));
    r.nBlendInDuration =
        ReadDecimalFromIni(reader, section, "darkensurface.blendInDuration", r.nBlendInDuration);
    r.nBlendInDelay = ReadDecimalFromIni(reader, section, "darkensurface.blendInDelay", r.nBlendInDelay);
    r.nBlendOutDuration =
        ReadDecimalFromIni(reader, section, "darkensurface.blendOutDuration", r.nBlendOutDuration);
    r.nBlendOutDelay = ReadDecimalFromIni(reader, section, "darkensurface.blendOutDelay", r.nBlendOutDelay);
    r.crDarken = ReadColorFromIni(reader, section, "darkensurface.blendColor", r.crDarken);
}

// The older generic keys of the background, read only when no key of the "background" family was.
void ReadOlderGenericKeys(CWOXIniFileReader* reader, const char* section, WOXBitmapPaintInfo& p) {
    ReadTemplateFlags(reader, section, "generic.Type", &p.type);
    ReadTemplateRect(reader, section, "generic.Borders", &p.borders);
    ReadTemplateFlags(reader, section, "generic.Tile", &p.center);
    ReadTemplateFlags(reader, section, "generic.TileLeft", &p.left);
    ReadTemplateFlags(reader, section, "generic.TileTop", &p.top);
    ReadTemplateFlags(reader, section, "generic.TileRight", &p.right);
    ReadTemplateFlags(reader, section, "generic.TileBottom", &p.bottom);
    p.quality = 1;
}

} // namespace

bool RegisterBeautyDialogTemplateClass() {
    return RegisterControlTemplateClass(
        kClassName, MakeTemplateClassOps<WOXBeautyDialogTemplate, &ReadBeautyDialogTemplate>());
}

void ReadRegionPointsFile(CWOXIniFileReader* reader, std::string* text) {
    if (!reader || !text)
        return;
    int missing = 0;
    for (int counter = 0; missing < kRegionMissingLimit; ++counter) {
        std::string key = "regionPoint" + std::to_string(counter);
        std::string chunk;
        if (ReadTemplateString(reader, "REGION1", key.c_str(), &chunk, kRegionValueSize))
            *text += chunk;
        else
            ++missing;
    }
}

bool ReadCaptionFromIni(WOXDialogCaption* caption, const char* folder, CWOXIniFileReader* reader,
                        const char* section, const char* prefix) {
    if (!caption || !folder || !reader || !section || !prefix)
        return false;
    auto key = [prefix](const char* suffix) { return MakeTemplateKey(prefix, suffix); };
    WOXDialogCaption& c = *caption;
    std::string value;
    bool any = false;

    if (ReadTemplateString(reader, section, key(".flags").c_str(), &value))
        any = true;
    c.dwFlags = ReadFlagsFromIni(reader, section, key(".flags").c_str(), 0);

    if (ReadTemplateString(reader, section, key(".path").c_str(), &value)) {
        // The folder and the value are joined as they stand; a path that does not fit the
        // buffer would name another file, so it is not taken.
        std::string path = std::string(folder) + value;
        if (path.size() < sizeof c.szPath) {
            std::memcpy(c.szPath, path.c_str(), path.size() + 1);
            any = true;
        } else {
            TraceLog("skin: caption path of [%s] is longer than %d characters, not taken", section,
                     WOX_CAPTION_PATH_SIZE - 1);
        }
    }

    const char* const colourKeys[] = {".fontcolor", ".inactivecolor", ".background"};
    COLORREF* const colours[] = {&c.crFont, &c.crInactive, &c.crBackground};
    for (int i = 0; i < 3; ++i) {
        if (!ReadTemplateString(reader, section, key(colourKeys[i]).c_str(), &value))
            continue;
        ParseColorFromString(value.c_str(), colours[i]);
        any = true;
    }
    c.dwID =
        static_cast<DWORD>(ReadIntFromIni(reader, section, key(".ID").c_str(), static_cast<int>(c.dwID)));
    c.nHeight = ReadIntFromIni(reader, section, key(".height").c_str(), c.nHeight);
    POINT position = c.ptPosition;
    any |= ReadPointFromIni(reader, section, key(".position").c_str(), &c.ptPosition, &position);
    any |= ReadTemplateRect(reader, section, key(".area").c_str(), &c.rcArea);
    any |= ReadBitmapPaintInfoFromIni(&c.generic, reader, section, key(".generic").c_str());
    return any;
}

bool ReadBeautyDialogTemplate(CWOXIniFileReader* reader, const char* section, WOXBeautyDialogTemplate* record,
                              CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXBeautyDialogTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundDialogDib", "dibStandard");
    r.pRegionDIB = entry->GetTemplateDIB(section, "regionDialogDib", "dibStandard");
    bool resolved = entry->ApplyBaseTemplate(section, kClassName, record);

    const DWORD o = ReadTemplateOptions(reader, section, &r);
    if (o & WOXBDLG_OPT_INIT) {
        r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
        r.crBackground = ReadColorFromIni(reader, section, "backgroundColor", r.crBackground);
    }
    if ((o & WOXBDLG_OPT_PREINITGENERIC) &&
        !ReadBitmapPaintInfoFromIni(&r.background, reader, section, "background"))
        ReadOlderGenericKeys(reader, section, r.background);
    if (o & WOXBDLG_OPT_BACKGROUNDDIB)
        ReadTemplateRect(reader, section, "backgroundplacement", &r.rcBackgroundPlacement);
    if (o & WOXBDLG_OPT_REGIONDIB)
        ReadBitmapPaintInfoFromIni(&r.regionDrawing, reader, section, "regionDIB");
    if (o & WOXBDLG_OPT_REGIONCORNERS) {
        const RECT none{};
        RECT corners{};
        ReadRectFromIni(reader, section, "regionCorners", &corners, &none);
        r.nRegionCorners[0] = corners.left;
        r.nRegionCorners[1] = corners.top;
    }
    if (o & WOXBDLG_OPT_REGIONPOINTS) {
        std::string value;
        if (ReadTemplateString(reader, section, "regionPoints", &value, kRegionValueSize))
            ParseRegionPoints(RegionPointText(entry->GetFolder(), value).c_str(), &r.regionPoints);
    }
    if (o & WOXBDLG_OPT_CAPTIONFONT) {
        r.caption.pDIB = r.pBackgroundDIB;
        ReadCaptionFromIni(&r.caption, entry->GetFolder().c_str(), reader, section, "caption");
    }
    if (o & WOXBDLG_OPT_CAPTIONBARHEIGHT)
        r.nCaptionBarHeight = ReadDecimalFromIni(reader, section, "captionbar", r.nCaptionBarHeight);
    if (o & WOXBDLG_OPT_DARKEN_SURFACE)
        ReadDarkenSurface(reader, section, r);
    return resolved;
}
