// What the quick export configuration offers of an exporter's settings: for resolution, frame
// rate, aspect ratio, content and interlace mode the standard values the exporter accepts
// (DoWithSettings action 1), ordered as the combo boxes keep them, with the current value (action
// 8) selected; a fixed setting, or one whose exchange fails, offers its current value alone. And
// the expected file size of a bitrate.
#pragma once

#include "Formate/ExportInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

// Capability bits: the settings the exporter keeps fixed.
#define ESV_CAP_NO_ADVANCED 0x100000u
#define ESV_CAP_RESOLUTION_FIXED 0x200000u
#define ESV_CAP_FRAME_RATE_FIXED 0x400000u
#define ESV_CAP_ASPECT_FIXED 0x800000u
#define ESV_CAP_CONTENT_FIXED 0x1000000u
#define ESV_CAP_INTERLACE_FIXED 0x2000000u
// The item data of "Auto" in the aspect-ratio box.
#define EXPORT_ASPECT_AUTO_DATA 0xFFFFFFFEu

struct ExportOfferItem {
    std::string text;
    uint32_t data;
};

struct ExportOffer {
    std::vector<ExportOfferItem> items;
    int selected = -1;
    bool enabled = false;
};

class CExportSettingsOffer {
public:
    explicit CExportSettingsOffer(IWOXExportSettings* settings) : m_settings(settings) {}

    // The capability word; 0x3F00000 (everything fixed) when the exporter does not report one.
    uint32_t Capabilities() const;
    bool AutoAspectAllowed() const;
    ExportOffer OfferResolution() const;
    ExportOffer OfferFrameRate() const;
    ExportOffer OfferAspectRatio() const;
    ExportOffer OfferContent() const;
    ExportOffer OfferInterlace() const;
    // Action 16 of a group with the record's values; true when the exporter took it.
    bool Set(uint32_t group, ExportSettingValues values) const;
    // The aspect choice of an item: "Auto" switches the automatic ratio on (and sets no ratio).
    bool ChooseAspect(uint32_t itemData) const;

private:
    bool Exchange(uint32_t action, uint32_t group, ExportSettingValues* values) const;
    IWOXExportSettings* m_settings;
};

// "Exportation ..." of an export type, empty for one without a caption.
std::string ExportTypeCaption(uint32_t type);
// The container's share above the streams' bitrate: 1.18 for export type 32, else 1.1.
double ExportOverheadFactor(uint32_t type);
// Bytes of a total bitrate over a duration: the overhead factor x bits/s x seconds / 8; -1 when
// the bitrate or the duration is not known.
int64_t EstimateExportSize(uint32_t type, uint32_t totalBitsPerSecond, double seconds);
// " %d kByte" and the like: the size in units of 1000 bytes with the unit's name.
std::string FormatExportSize(int64_t bytes, uint32_t unit = 1000);
