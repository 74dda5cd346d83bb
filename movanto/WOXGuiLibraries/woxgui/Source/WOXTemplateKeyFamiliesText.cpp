// Text formats and multi-state text formats read under a prefix.
#include "WOXGuiLibraryOptions.h"
#include "WOXTemplateKeyFamilies.h"
#include "WOXTemplateValues.h"
#include "WOXTextFormat.h"
#include "core/IniFileReader.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const kTextFormatStates[] = {"default", "highlighted", "pressed", "disabled"};
constexpr int kSlotsPerState = 7;

} // namespace

bool ReadTextFormatFromIni(CWOXTextFormat* textFormat, CWOXIniFileReader* reader, const char* section,
                           const char* prefix) {
    if (!textFormat || !reader || !section || !prefix)
        return false;
    LOGFONT font{};
    font.lfCharSet = GetWoxGuiLibraryCharset();
    std::string fontKey = MakeTemplateKey(prefix, ".font");
    std::string alternativeKey = MakeTemplateKey(prefix, ".font.alternative");
    ReadFontWithAlternativeFromIni(&font, reader, section, fontKey.c_str(), alternativeKey.c_str());
    // Started from an empty face: a face now means a font was read (also one whose face is not
    // usable and had no usable alternative; the text format falls back to the default face).
    if (font.lfFaceName[0] != '\0')
        textFormat->SetFont(font);

    textFormat->SetTextColor(ReadColorFromIni(reader, section, MakeTemplateKey(prefix, ".color").c_str(),
                                              textFormat->GetTextColor()));
    RECT offset = textFormat->GetOffsetRect();
    if (ReadRectFromIni(reader, section, MakeTemplateKey(prefix, ".offset").c_str(), &offset, nullptr))
        textFormat->SetOffsetRect(offset);
    textFormat->SetDrawTextFormat(ReadFlagsFromIni(
        reader, section, MakeTemplateKey(prefix, ".format").c_str(), textFormat->GetDrawTextFormat()));
    return true;
}

bool ReadMultipleTextFormatState(CWOXMultipleTextFormat* multipleFormat, CWOXIniFileReader* reader,
                                 const char* section, const char* prefix, const char* state) {
    if (!multipleFormat || !reader || !section || !prefix || !state)
        return false;
    // One format carries what a slot leaves out over to the next slot of the state.
    CWOXTextFormat format;
    for (int slot = 1; slot <= kSlotsPerState; ++slot) {
        char slotPrefix[WOX_TEMPLATE_VALUE_SIZE];
        std::snprintf(slotPrefix, sizeof slotPrefix, "%s%02d.%s", prefix, slot, state);
        int index = ReadIntFromIni(reader, section, MakeTemplateKey(slotPrefix, ".index").c_str(), 0);
        if (index == 0)
            continue;
        ReadTextFormatFromIni(&format, reader, section, slotPrefix);
        multipleFormat->Add(index, 0, format.Clone());
    }
    return true;
}

bool ReadMultipleTextFormatFromIni(CWOXMultipleTextFormat* multipleFormat, CWOXIniFileReader* reader,
                                   const char* section, const char* prefix) {
    if (!multipleFormat || !reader || !section || !prefix)
        return false;
    for (const char* state : kTextFormatStates)
        ReadMultipleTextFormatState(multipleFormat, reader, section, prefix, state);
    return true;
}
