/*
 * Turns a Blu-ray description in INI form into a BdProjectContext and passes it to the writer for
 * its disc type. ReadSections sets the order: ParseBluRayCommon first, because the disc type,
 * video mode and picture sizes it stores decide how later sections are read; then menus, clips,
 * and last CheckBluRayButtons, which needs the finished lists. The section parsers open the
 * description anew through DescFile and fill a BdRecord for the project. Failures travel up as an
 * HdResult, and the key noted last tells which entry they belong to. ParseBluRayDescW wraps the
 * whole run and keeps the output only on success.
 */
#include "bluray/BdDescription.h"

#include "bluray/BdavWriter.h"
#include "bluray/BdmvWriter.h"
#include "bluray/ClipScan.h"
#include "hddvd/DescTokenizer.h"
#include "support/Conversions.h"
#include "support/HdFailurePlace.h"
#include "support/HdRunOutputs.h"
#include "support/HdString.h"

#include <windows.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

using namespace hdauthor;

namespace {

std::u16string ToU16(const std::string& utf8) {
    return DescUtf16Of(Utf8ToWide(utf8.c_str()));
}

// The format takes exactly one unsigned number: "clip_%u" with 12 gives "clip_12", "button%uspu"
// with 3 gives "button3spu". The names used here stay far below 64 bytes; snprintf would cut a
// longer one short.
std::string Key(const char* format, uint32_t n) {
    char key[64];
    std::snprintf(key, sizeof key, format, n);
    return key;
}

// The description file as the profile functions and the text read want it.
class DescFile {
public:
    // The profile functions search the Windows folder for a file name without a path, which is why
    // the name goes through DescFullPath first.
    explicit DescFile(const wchar_t* file) : utf8_(DescFullPath(file)), u16_(ToU16(utf8_)) {}

    // Up to maxChars code units of the value; false when it is missing or empty.
    bool Raw(const char* section, const std::string& key, uint32_t maxChars, std::u16string* value) const {
        // Noted before the read, so that a failure in reading or checking the value is tied to
        // this key. A check therefore belongs right after its read, before the next key is noted.
        NoteDescKey(utf8_, section, key);
        // The profile call counts bytes, maxChars counts UTF-16 units. A unit comes from at most
        // three UTF-8 bytes, so four per unit plus the terminator hold a value within the limit:
        // 32 units get 129 bytes.
        std::vector<char> buffer(static_cast<size_t>(maxChars) * 4 + 1);
        const DWORD got = GetPrivateProfileStringA(section, key.c_str(), "", buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), utf8_.c_str());
        *value = ToU16(std::string(buffer.data(), got));
        // Plain ASCII can bring up to four times maxChars characters through the buffer, so the
        // limit is applied again after the conversion. A longer value is cut, not refused.
        if (value->size() > maxChars)
            value->resize(maxChars);
        return !value->empty();
    }

    // The lenient counterpart of Number: a missing key gives the default, and no parse error can
    // come back. Range checks are up to the caller.
    uint32_t Int(const char* section, const std::string& key, int32_t defaultValue) const {
        NoteDescKey(utf8_, section, key);
        return GetPrivateProfileIntA(section, key.c_str(), defaultValue, utf8_.c_str());
    }

    // A text value; empty when absent.
    HdResult Text(const char* section, const std::string& key, std::u16string* value) const {
        NoteDescKey(utf8_, section, key);
        const std::u16string s = ToU16(section), k = ToU16(key);
        return ReadDescWord(reinterpret_cast<LPCWSTR>(s.c_str()), reinterpret_cast<LPCWSTR>(k.c_str()),
                            reinterpret_cast<LPCWSTR>(u16_.c_str()), value, nullptr);
    }
    HdResult Text(const char* section, const std::string& key, std::wstring* value) const {
        std::u16string text;
        // The value is assigned even when this read fails, so callers look at the result before
        // they use it.
        const HdResult result = Text(section, key, &text);
        *value = DescWideOf(text);
        return result;
    }
    // A file name: relative to the description's folder, either separator.
    HdResult Path(const char* section, const std::string& key, std::wstring* value) const {
        std::u16string text;
        const HdResult result = Text(section, key, &text);
        *value = DescValuePath(utf8_, text);
        return result;
    }

    // Plain decimal digits (at most 10); the default when missing.
    HdResult Number(const char* section, const std::string& key, uint32_t maxChars, uint32_t defaultValue,
                    uint32_t* value) const {
        // An empty value counts as missing here and yields the default; one with content has to
        // parse as a number.
        std::u16string raw;
        if (!Raw(section, key, maxChars, &raw)) {
            *value = defaultValue;
            return HD_OK;
        }
        return WholeNumber(raw, value);
    }

    // The first token must be a word, and its text goes to ParseDecimal32. A token of another kind
    // returns before that call and leaves the value unchanged.
    static HdResult WholeNumber(const std::u16string& raw, uint32_t* value) {
        LPCWSTR cursor = reinterpret_cast<LPCWSTR>(raw.c_str());
        DescToken token;
        const HdResult result = NextDescToken(&cursor, 0, &token);
        if (result != HD_OK)
            return result;
        if (token.kind != kTokWord)
            return kDescErrNumberExpected;
        return ParseDecimal32(token.text, value);
    }

private:
    // u16_ is built from utf8_, and members are initialised in the order of their declaration, so
    // utf8_ has to stay first.
    std::string utf8_;
    std::u16string u16_;
};

// Points into the text without copying it: the string must outlive the cursor and stay unchanged
// while it is read. The cast relies on wchar_t being 16 bits wide, as it is on Windows.
LPCWSTR Cursor(const std::u16string& text) {
    return reinterpret_cast<LPCWSTR>(text.c_str());
}

// "W,H" into two numbers.
HdResult ReadSize(const DescFile& desc, const char* key, uint32_t* width, uint32_t* height) {
    // A missing key is no error and leaves width and height as they were. Both are stored only
    // after the whole list has parsed, so a bad value changes neither; "160,90" gives width 160
    // and height 90.
    std::u16string raw;
    if (!desc.Raw("COMMON", key, 1023, &raw))
        return HD_OK;
    uint32_t values[2] = {};
    const HdResult result = ParseDescList(Cursor(raw), 2, values);
    if (result != HD_OK)
        return result;
    *width = values[0];
    *height = values[1];
    return HD_OK;
}

// The value has to match an entry in the list for the video mode, and the size is then taken from
// that entry, not from the user's text. In an NTSC project "720x576" is refused, while "720x480"
// gives 720 and 480.
HdResult ReadResolution(const DescFile& desc, const char* section, const BdProjectContext* project,
                        BdRecord* record) {
    static const char* const kPal[] = {"1920X1080", "1440X1080", "1280X720", "720x576", "704x576",
                                       "544x576",   "480x576",   "352x576",  "352x288"};
    static const char* const kNtsc[] = {"1920X1080", "1440X1080", "1280X720", "720x480", "704x480",
                                        "544x480",   "480x480",   "352x480",  "352x240"};
    std::u16string value;
    HdResult result = desc.Text(section, "resolution", &value);
    if (result != HD_OK)
        return result;
    const bool bdav = project->discType == kBdDiscBdav;
    std::string text = bdav ? "720x576" : "1920x1080";
    if (!value.empty()) {
        const char* const* list = project->videoMode == kBdModeNtsc ? kNtsc : kPal;
        const char* match = nullptr;
        for (size_t i = 0; i < 9 && !match; ++i)
            if (DescWordIs(value, list[i]))
                match = list[i];
        if (!match)
            return kBdErrResolution;
        text = match;
    }
    // At this point the text is one of the spellings above, with digits on both sides of an x in
    // either case, so stoul cannot throw.
    const size_t x = text.find_first_of("xX");
    record->width = static_cast<uint32_t>(std::stoul(text.substr(0, x)));
    record->height = static_cast<uint32_t>(std::stoul(text.substr(x + 1)));
    // 720 is the one width both sides share: BDAV takes up to 720, the other disc types 720 and
    // more. 704x576 passes for BDAV only, 1280X720 only for the others.
    if (bdav ? record->width > 720 : record->width < 720)
        return kBdErrResolution;
    return HD_OK;
}

HdResult ReadFrameRate(const DescFile& desc, const char* section, const BdProjectContext* project,
                       bool progressive, BdRecord* record) {
    std::u16string raw;
    // Without the key, the code follows from video mode and scan: PAL gives 3 interlaced and 6
    // progressive, NTSC 4 and 7. The table below ties the same codes to their rates.
    if (!desc.Raw(section, "frmRate", 63, &raw)) {
        if (project->videoMode == kBdModeNtsc)
            record->frameRateCode = progressive ? 7 : 4;
        else
            record->frameRateCode = progressive ? 6 : 3;
        return HD_OK;
    }
    // Accepts another decimal separator: the first character that is no digit becomes the comma
    // used in the table, so "25.000000" turns into "25,000000" and gives 3. The rest of the text
    // is left alone, and the lookup goes by the six-decimal spellings.
    for (char16_t& c : raw)
        if (c < u'0' || c > u'9') {
            c = u',';
            break;
        }
    static const DescNamedValue kRates[] = {
        {"25,000000", 3}, {"29,969999", 4}, {"50,000000", 6}, {"59,939999", 7}};
    if (!DescLookUp(raw, kRates, &record->frameRateCode))
        return kBdErrFrameRate;
    return HD_OK;
}

// Height and scan decide, not the width: 1440 and 1920 by 1080 share 4 interlaced and 6
// progressive. A pair without a branch gives 0, which the caller stores without an error.
uint32_t VideoFormatCode(uint32_t height, bool progressive) {
    if (!progressive)
        return height == 480 ? 1 : height == 576 ? 2 : height == 1080 ? 4 : 0;
    return height == 480 ? 3 : height == 720 ? 5 : height == 1080 ? 6 : 0;
}

HdResult ReadColours(const DescFile& desc, const char* section, BdRecord* record) {
    // Keys count from 1, palette entries from 0. A missing colour is stored with all components 0
    // and is not counted in definedColours.
    for (uint32_t k = 1; k <= kBdPaletteSize; ++k) {
        std::u16string raw;
        if (!desc.Raw(section, Key("colortable%u", k), 32, &raw)) {
            record->palette[k - 1] = Bt709Colour(0, 0, 0, 0);
            continue;
        }
        uint32_t rgba[4] = {};
        const HdResult result = ParseDescListOptionalLast(Cursor(raw), 4, rgba);
        if (result != HD_OK)
            return result;
        for (uint32_t v : rgba)
            if (v > 255)
                return kBdErrColour;
        // The last argument depends on the position: 0 for colour 1, 160 for the later ones. The
        // fourth number of the key is range-checked above and goes no further.
        record->palette[k - 1] = Bt709Colour(rgba[0], rgba[1], rgba[2], k == 1 ? 0 : 160);
        ++record->definedColours;
    }
    // Colours 1 and 2 supply the first four entries, which end up as 1, 1, 2, 2. The order of the
    // copies matters: palette[1] holds colour 2 until the last of them overwrites it with colour
    // 1.
    record->palette[2] = record->palette[1];
    record->palette[3] = record->palette[1];
    record->palette[1] = record->palette[0];
    return HD_OK;
}

// The count or delay of an animated menu travels in the time of a second mark. loop=5 gives
// kBdMenuAnimatedCount with time 5; loop=0 with delay=10 gives kBdMenuAnimatedDelay with time 10.
// loop=1, also the default, and loop=0 without a delay add no marks.
HdResult ReadAnimation(const DescFile& desc, const char* section, BdRecord* record) {
    const uint32_t loop = desc.Int(section, "loop", 1);
    uint64_t secondTime = loop;
    if (loop == 1) {
        record->menuMode = kBdMenuAnimatedOnce;
        return HD_OK;
    }
    if (loop == 0) {
        record->menuMode = kBdMenuAnimatedEndless;
        const uint32_t delay = desc.Int(section, "delay", 0);
        if (delay == 0)
            return HD_OK;
        record->menuMode = kBdMenuAnimatedDelay;
        secondTime = delay;
    } else {
        record->menuMode = kBdMenuAnimatedCount;
    }
    // The first mark keeps its default values; it puts the number into the second place, so the
    // two have to be added in this order.
    BdChapterMark first, second;
    second.time = secondTime;
    HdResult result = AddBdMark(record, &first);
    if (result == HD_OK)
        result = AddBdMark(record, &second);
    return result;
}

// l, r, t, b, up, down, left, right, ACTION(p1,p2)
HdResult ReadButton(const std::u16string& raw, BdButtonRecord* button) {
    // "100,300,50,90,1,2,3,4,BD_CMD_MOVIE(2,5)" gives left 100, right 300, top 50, bottom 90, the
    // neighbours 1 to 4 for up, down, left and right, and the movie action with parameters 2 and
    // 5. Each call moves the cursor on, so the order of the calls is the format.
    LPCWSTR cursor = Cursor(raw);
    uint32_t* const fields[8] = {
        &button->left, &button->right, &button->top,           &button->bottom,
        &button->up,   &button->down,  &button->leftNeighbour, &button->rightNeighbour};
    for (uint32_t* field : fields) {
        HdResult result = DescNumberField(&cursor, kDescComma, field);
        if (result == HD_OK)
            result = DescExpect(&cursor, kTokComma, kDescComma);
        if (result != HD_OK)
            return result;
    }
    // The action name may be absent. The token is then the bracket itself, so no DescExpect for it
    // follows, and button->action keeps the value it had.
    DescToken token;
    HdResult result = NextDescToken(&cursor, kDescOpen, &token);
    if (result != HD_OK)
        return result;
    if (token.kind == kTokWord) {
        // A blank between the action and its bracket belongs to no name.
        while (!token.text.empty() && DescClassOf(token.text.back()) == kDescBlank)
            token.text.pop_back();
        static const DescNamedValue kActions[] = {{"BD_CMD_MENU", kBdActionMenu},
                                                  {"BD_CMD_MOVIE", kBdActionMovie},
                                                  {"BD_CMD_SETAUDIO", kBdActionSetAudio}};
        // An unknown name is accepted and becomes a button without an action, but the brackets and
        // both parameters must still follow.
        if (!DescLookUp(token.text, kActions, &button->action))
            button->action = kBdActionNone;
        result = DescExpect(&cursor, kTokOpen, kDescOpen);
    } else if (token.kind != kTokOpen) {
        return kDescErrStringExpected;
    }
    if (result == HD_OK)
        result = DescNumberField(&cursor, kDescComma, &button->param1);
    if (result == HD_OK)
        result = DescExpect(&cursor, kTokComma, kDescComma);
    if (result == HD_OK)
        result = DescNumberField(&cursor, kDescClose, &button->param2);
    if (result == HD_OK)
        result = DescExpect(&cursor, kTokClose, kDescClose);
    return result;
}

HdResult ReadButtons(const DescFile& desc, const char* section, BdRecord* record) {
    const uint32_t count = desc.Int(section, "buttons", 0);
    // Has to come before the loop, because j - 1 indexes record->buttons.
    if (count > kBdMaxButtons)
        return kBdErrButtonCount;
    for (uint32_t j = 1; j <= count; ++j) {
        BdButtonRecord& button = record->buttons[j - 1];
        std::u16string raw;
        // A missing key is not told apart here: raw stays empty and goes through ReadButton like
        // any other text.
        desc.Raw(section, Key("button%u", j), 128, &raw);
        HdResult result = ReadButton(raw, &button);
        if (result == HD_OK)
            result = desc.Path(section, Key("button%uspu", j), &button.bitmap);
        if (result != HD_OK)
            return result;
        // Raised only once the button and its bitmap path are complete, so a failure at button 3
        // leaves a count of 2.
        record->buttonCount = j;
    }
    return HD_OK;
}

HdResult ReadChapters(const BdProjectContext* project, const DescFile& desc, const char* section,
                      BdRecord* record) {
    uint32_t chapters = 0;
    // Read with Number, so text that is no number is an error. Without the key there are 0
    // chapters, and the clip gets no marks.
    HdResult result = desc.Number(section, "chapters", 1023, 0, &chapters);
    if (result != HD_OK)
        return result;
    if (chapters > kBdMaxChapters)
        return kBdErrChapterCount;
    for (uint32_t i = 1; i <= chapters; ++i) {
        BdChapterMark mark;
        std::u16string raw;
        // Every counted mark needs its time: a missing one would put a second mark at the start.
        if (!desc.Raw(section, Key("chapter%u", i), 1023, &raw))
            return kDescErrNumberExpected;
        LPCWSTR cursor = Cursor(raw);
        DescToken token;
        result = NextDescToken(&cursor, 0, &token);
        if (result != HD_OK)
            return result;
        if (token.kind != kTokWord)
            return kDescErrNumberExpected;
        // Times may exceed 32 bits, so the value arrives in two halves: 4500000000 comes as high 1
        // and low 205032704. The high half must be widened to 64 bits before the shift, or its
        // bits would be lost.
        uint32_t low = 0, high = 0;
        result = ParseDecimal64(token.text, &low, &high);
        if (result != HD_OK)
            return result;
        mark.time = (uint64_t{high} << 32) | low;
        // Times must rise strictly: after 900, both another 900 and a 500 are refused. The first
        // mark has nothing to be compared with and may be 0.
        if (!record->marks.empty() && mark.time <= record->marks.back().time)
            return kBdErrChapterOrder;
        result = desc.Text(section, Key("markname%u", i), &mark.name);
        if (result != HD_OK)
            return result;
        // A name over the limit is shortened, not refused.
        if (mark.name.size() > kBdMarkNameChars)
            mark.name.resize(kBdMarkNameChars);
        result = desc.Path(section, Key("markpic%u", i), &mark.picture);
        if (result != HD_OK)
            return result;
        // The size is the project's marksize, not one measured from the picture, so
        // ParseBluRayCommon must have run before.
        if (!mark.picture.empty()) {
            mark.pictureWidth = project->markPictureWidth;
            mark.pictureHeight = project->markPictureHeight;
        }
        result = AddBdMark(record, &mark);
        if (result != HD_OK)
            return result;
    }
    return HD_OK;
}

HdResult ReadEndAction(const DescFile& desc, const char* section, uint32_t menuCount, BdRecord* record) {
    std::u16string word;
    HdResult result = desc.Text(section, "postcmd", &word);
    if (result != HD_OK)
        return result;
    // This default stands when postcmd is missing; a word that is not among the end actions is an
    // error.
    record->endAction = kDescEndRoot;
    if (!word.empty() && !DescLookUp(word, kDescEndActions, &record->endAction))
        return kBdErrPostCommand;
    record->postParameter = 0;
    if (record->endAction == kDescEndTitle || record->endAction == kDescEndRoot) {
        const uint32_t parameter = desc.Int(section, "postprm", 1);
        // The menu count is an upper limit only when there are menus. With 3 menus a 4 is refused;
        // with none, any number from 1 up passes, and so does the default of 1.
        if (parameter < 1 || (menuCount > 0 && parameter > menuCount))
            return kBdErrPostParameter;
        record->postParameter = parameter;
    }
    return HD_OK;
}

HdResult ReadSections(BdProjectContext* project, const wchar_t* descFile) {
    uint32_t menus = 0, clips = 0;
    HdResult result = ParseBluRayCommon(project, descFile, &menus, &clips);
    if (result != HD_OK)
        return result;
    // A disc without a title plays nothing (the key noted last is root's clips).
    if (clips == 0)
        return kBdErrNoTitle;
    const DescFile desc(descFile);
    // 0, which is also the default, names no clip; 1 up to the clip count are the numbers of the
    // clip sections.
    project->firstPlayClip = desc.Int("FIRSTPLAY", "clip", 0);
    if (project->firstPlayClip > clips)
        return kBdErrFirstPlay;
    for (uint32_t n = 1; n <= menus; ++n) {
        // Declared inside the loop, so that no value carries over from the section before.
        BdRecord record;
        const std::string section = Key("MENU_%u", n);
        result = ParseBluRayMenuSection(project, descFile, section.c_str(), &record);
        if (result != HD_OK)
            return result;
        // The section parser fills in what the description says; kind, number and play item count
        // are not part of it and are set here, before the record goes to the project.
        record.kind = kBdRecordMenu;
        record.sectionNumber = n;
        record.playItemCount = 1;
        result = AddBdMenu(project, &record);
        if (result != HD_OK)
            return result;
    }
    for (uint32_t n = 1; n <= clips; ++n) {
        BdRecord record;
        result = ParseBluRayClipSection(project, &record, n, menus, descFile);
        if (result != HD_OK)
            return result;
        record.kind = kBdRecordClip;
        record.sectionNumber = n;
        record.playItemCount = 1;
        result = AddBdClip(project, &record);
        if (result != HD_OK)
            return result;
    }
    // Comes last because a button may lead to a menu or clip that is read after it.
    return CheckBluRayButtons(project);
}

} // namespace

// Has to run before the section parsers, which take discType, videoMode and the picture sizes from
// the project. Both counts are set to 0 before the first read, so an early failure does not leave
// the caller with old numbers.
HdResult ParseBluRayCommon(BdProjectContext* project, const wchar_t* descFile, uint32_t* menuCount,
                           uint32_t* clipCount) {
    if (!project || !descFile || !menuCount || !clipCount)
        return HD_E_INVALIDARG;
    *menuCount = 0;
    *clipCount = 0;
    try {
        const DescFile desc(descFile);
        std::u16string word;
        HdResult result = desc.Text("COMMON", "type", &word);
        if (result != HD_OK)
            return result;
        // The type has no default, since the coding and size rules and the choice of writer all
        // depend on it.
        if (word.empty())
            return kBdErrTypeMissing;
        static const DescNamedValue kTypes[] = {
            {"BDAV", kBdDiscBdav}, {"BDMV", kBdDiscBdmv}, {"AVCHD", kBdDiscAvchd}};
        if (!DescLookUp(word, kTypes, &project->discType))
            return kBdErrTypeOrMode;

        std::u16string raw;
        if (!desc.Raw("COMMON", "version", 63, &raw))
            return kBdErrVersionMissing;
        uint32_t major = 0, minor = 0;
        result = ParseDescVersion(Cursor(raw), &major, &minor);
        if (result != HD_OK)
            return result;
        // The major number alone decides; the minor one is parsed but not compared.
        if (major != 1)
            return kBdErrVersion;

        std::wstring name;
        result = desc.Text("COMMON", "project", &name);
        if (result != HD_OK)
            return result;
        project->projectName = name;

        result = desc.Text("COMMON", "mode", &word);
        if (result != HD_OK)
            return result;
        project->videoMode = kBdModePal;
        static const DescNamedValue kModes[] = {{"PAL", kBdModePal}, {"NTSC", kBdModeNtsc}};
        // A bad mode shares its error code with a bad type; the key noted last tells the two
        // apart. Without the key, PAL stands.
        if (!word.empty() && !DescLookUp(word, kModes, &project->videoMode))
            return kBdErrTypeOrMode;

        result = ReadSize(desc, "marksize", &project->markPictureWidth, &project->markPictureHeight);
        if (result == HD_OK)
            result = ReadSize(desc, "thumbsize", &project->clipPictureWidth, &project->clipPictureHeight);
        if (result == HD_OK)
            result = desc.Number("root", "menus", 63, 0, menuCount);
        // The clip count has to stay the last key read: ReadSections refuses a disc without clips
        // right after this call and relies on that key being the one noted.
        if (result == HD_OK)
            result = desc.Number("root", "clips", 63, 0, clipCount);
        return result;
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// Shared by menus and clips. It needs discType and videoMode from ParseBluRayCommon and, for a
// clip, the source path already in the record, because the AVC scan at the end depends on it.
HdResult ParseBluRayVideoKeys(BdProjectContext* project, BdRecord* record, const wchar_t* descFile,
                              const char* section) {
    if (!project || !record || !descFile || !section)
        return HD_E_INVALIDARG;
    try {
        const DescFile desc(descFile);
        std::u16string word;
        HdResult result = desc.Text(section, "vcoding", &word);
        if (result != HD_OK)
            return result;
        const uint32_t disc = project->discType;
        // The default fits each disc type by itself, so only a coding that is spelled out goes
        // through the check further down.
        record->videoCoding = disc == kBdDiscAvchd ? kBdVideoAvc : kBdVideoMpeg2;
        // Kept in a variable because word is reused for the next keys. It also decides about the
        // scan at the end: AVC that was merely the default is not scanned.
        const bool explicitCoding = !word.empty();
        if (explicitCoding) {
            static const DescNamedValue kCodings[] = {{"mpeg2", kBdVideoMpeg2},
                                                      {"mpeg1", kBdVideoMpeg1},
                                                      {"avc", kBdVideoAvc},
                                                      {"vc1", kBdVideoVc1}};
            if (!DescLookUp(word, kCodings, &record->videoCoding))
                return kBdErrVideoCoding;
            // What passes is mpeg2 and mpeg1 for BDAV, mpeg2, avc and vc1 for BDMV, and avc alone
            // for AVCHD.
            const uint32_t c = record->videoCoding;
            if ((disc == kBdDiscBdav && (c == kBdVideoVc1 || c == kBdVideoAvc)) ||
                (disc == kBdDiscAvchd && c != kBdVideoAvc) ||
                ((disc == kBdDiscBdmv || disc == kBdDiscAvchd) && c == kBdVideoMpeg1))
                return kBdErrVideoCoding;
        }

        result = desc.Text(section, "videomode", &word);
        if (result != HD_OK)
            return result;
        record->aspectCode = 3;
        static const DescNamedValue kAspects[] = {{"4:3", 2}, {"16:9", 3}};
        if (!word.empty() && !DescLookUp(word, kAspects, &record->aspectCode))
            return kBdErrVideoMode;

        result = ReadResolution(desc, section, project, record);
        if (result != HD_OK)
            return result;

        result = desc.Text(section, "progmode", &word);
        if (result != HD_OK)
            return result;
        uint32_t progressive = 0;
        static const DescNamedValue kScans[] = {{"interlace", 0}, {"progressive", 1}};
        if (!word.empty() && !DescLookUp(word, kScans, &progressive))
            return kBdErrProgMode;
        // Needs the height from ReadResolution as well as the scan type, so it follows both.
        // 1920x1080 without progmode gives 4, with "progressive" 6.
        record->videoFormat = VideoFormatCode(record->height, progressive != 0);

        result = ReadFrameRate(desc, section, project, progressive != 0, record);
        if (result != HD_OK)
            return result;
        // The parameters stay 0 when the source cannot be read (a menu has none).
        if (explicitCoding && record->videoCoding == kBdVideoAvc)
            ScanBdAvcParameters(project, record);
        return HD_OK;
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// Reads one stream, whose keys share a suffix: "" stands for acoding and channel, "2" for acoding2
// and channel2. The stream is built in a local variable and appended at the end, so a failure
// leaves the record's streams as they were.
HdResult ParseBluRayAudioStream(BdProjectContext* project, BdRecord* record, const wchar_t* descFile,
                                const char* section, const char* suffix) {
    if (!project || !record || !descFile || !section || !suffix)
        return HD_E_INVALIDARG;
    // Keeps the append at the end within the array.
    if (record->audioCount >= kBdMaxAudio)
        return kBdErrAudioCount;
    try {
        const DescFile desc(descFile);
        const std::string sfx = suffix;
        std::u16string word;
        HdResult result = desc.Text(section, "acoding" + sfx, &word);
        // No acoding key means no stream: HD_OK comes back with nothing added, which lets the clip
        // parser try suffixes that are not there.
        if (result != HD_OK || word.empty())
            return result;
        BdAudioStreamInfo stream;
        static const DescNamedValue kCodings[] = {
            {"none", kBdAudioNone}, {"layer2", kBdAudioLayer2}, {"lpcm", kBdAudioLpcm}, {"ac3", kBdAudioAc3}};
        if (!DescLookUp(word, kCodings, &stream.codingType))
            return kBdErrAudioCoding;
        // True for BDMV alone; AVCHD does not fall under the extra rules tied to this flag.
        const bool bdmv = project->discType == kBdDiscBdmv;
        if (bdmv && stream.codingType == kBdAudioLayer2)
            return kBdErrLayer2;

        // With none of the optional keys present, a stream gets 2 channels, rate 48 and size 16,
        // which are stored as presentation type 3, sampling code 1 and sample size code 1.
        result = desc.Number(section, "channel" + sfx, 1023, 2, &stream.channels);
        if (result != HD_OK)
            return result;
        if (stream.channels < 1 || stream.channels > 8)
            return kBdErrChannels;
        stream.presentationType = stream.channels <= 2 ? 3 : 6;

        uint32_t rate = 0;
        result = desc.Number(section, "samplerate" + sfx, 1023, 48, &rate);
        if (result != HD_OK)
            return result;
        switch (rate) {
        case 48:
            stream.samplingCode = 1;
            break;
        case 44:
            stream.samplingCode = 2;
            break;
        case 32:
            stream.samplingCode = 3;
            break;
        case 96:
            stream.samplingCode = 4;
            break;
        case 192:
            stream.samplingCode = 5;
            break;
        default:
            return kBdErrSampleRate;
        }
        // A second step, so that a rate unknown to all disc types and one that BDMV alone refuses
        // get different error codes: 50 already fails in the switch, 44 fails here.
        if (bdmv && rate != 48 && rate != 96 && rate != 192)
            return kBdErrSampleRateBdmv;

        uint32_t bits = 0;
        result = desc.Number(section, "samplesize" + sfx, 1023, 16, &bits);
        if (result != HD_OK)
            return result;
        switch (bits) {
        case 16:
            stream.sampleSizeCode = 1;
            break;
        case 20:
            stream.sampleSizeCode = 2;
            break;
        case 24:
            stream.sampleSizeCode = 3;
            break;
        default:
            return kBdErrSampleSize;
        }
        // The stream's language: an ISO 639-2 code of three letters, "und" (undetermined) without one.
        result = desc.Text(section, "language" + sfx, &word);
        if (result != HD_OK)
            return result;
        if (!word.empty()) {
            if (word.size() != 3)
                return kBdErrLanguage;
            // Only ASCII letters pass, and they are stored in lower case: "DEU" becomes "deu",
            // while "d3u" is refused. Without the key this loop does not run, and stream.language
            // keeps its initial value.
            for (size_t i = 0; i < 3; ++i) {
                const char16_t c =
                    word[i] >= u'A' && word[i] <= u'Z' ? char16_t(word[i] - u'A' + u'a') : word[i];
                if (c < u'a' || c > u'z')
                    return kBdErrLanguage;
                stream.language[i] = static_cast<char>(c);
            }
        }
        // Streams are kept packed in description order, whatever suffixes are missing.
        record->audio[record->audioCount++] = stream;
        return HD_OK;
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

HdResult ParseBluRayMenuSection(BdProjectContext* project, const wchar_t* descFile, const char* section,
                                BdRecord* record) {
    if (!project || !descFile || !section || !record)
        return HD_E_INVALIDARG;
    try {
        const DescFile desc(descFile);
        // The video keys come first, because paletteHeight below is the height this call finds.
        HdResult result = ParseBluRayVideoKeys(project, record, descFile, section);
        if (result != HD_OK)
            return result;
        // A menu takes at most one stream, so any count other than 0 reads the keys without a
        // suffix.
        if (desc.Int(section, "astreams", 0) != 0) {
            result = ParseBluRayAudioStream(project, record, descFile, section, "");
            if (result != HD_OK)
                return result;
        }
        record->graphicsCount = 1;
        record->paletteHeight = record->height;
        record->definedColours = 0;
        result = ReadColours(desc, section, record);
        if (result != HD_OK)
            return result;

        result = desc.Path(section, "background", &record->background);
        if (result != HD_OK)
            return result;
        // A missing key shows up as an empty path. Background and subpicture are both required,
        // each with its own error code.
        if (record->background.empty())
            return kBdErrNoBackground;
        result = desc.Path(section, "subpicture", &record->subpicture);
        if (result != HD_OK)
            return result;
        if (record->subpicture.empty())
            return kBdErrNoSubpicture;

        std::u16string word;
        result = desc.Text(section, "type", &word);
        if (result != HD_OK)
            return result;
        // The default for a menu without a type; ReadAnimation replaces it. Any word other than
        // "animated" and "still" is refused.
        record->menuMode = kBdMenuStill;
        if (DescWordIs(word, "animated"))
            result = ReadAnimation(desc, section, record);
        else if (!word.empty() && !DescWordIs(word, "still"))
            return kBdErrMenuType;
        if (result != HD_OK)
            return result;
        return ReadButtons(desc, section, record);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

HdResult ParseBluRayClipSection(BdProjectContext* project, BdRecord* record, uint32_t clipNumber,
                                uint32_t menuCount, const wchar_t* descFile) {
    if (!project || !record || !descFile)
        return HD_E_INVALIDARG;
    try {
        const DescFile desc(descFile);
        const std::string name = Key("clip_%u", clipNumber);
        const char* section = name.c_str();
        // The source is read ahead of the video keys, since their AVC scan depends on it.
        HdResult result = desc.Path(section, "source", &record->source);
        if (result != HD_OK)
            return result;
        if (record->source.empty())
            return kBdErrNoSource;
        result = desc.Text(section, "clipname", &record->clipName);
        if (result == HD_OK)
            result = desc.Path(section, "clippic", &record->clipPicture);
        if (result != HD_OK)
            return result;
        // The size comes from thumbsize in the COMMON section, not from the picture itself.
        if (!record->clipPicture.empty()) {
            record->clipPictureWidth = project->clipPictureWidth;
            record->clipPictureHeight = project->clipPictureHeight;
        }
        result = ParseBluRayVideoKeys(project, record, descFile, section);
        if (result != HD_OK)
            return result;

        // Works as a switch more than an exact count: 1 reads just the keys without a suffix, 2 or
        // more tries every suffix up to kBdMaxAudio as well. With acoding and acoding3 present,
        // astreams=2 finds both and stores them at positions 0 and 1.
        const uint32_t streams = desc.Int(section, "astreams", 0);
        if (streams > kBdMaxAudio)
            return kBdErrAudioCount;
        if (streams >= 1)
            result = ParseBluRayAudioStream(project, record, descFile, section, "");
        // The temporary string from Key lives until the call has returned, so its pointer stays
        // valid throughout.
        for (uint32_t s = 2; streams >= 2 && s <= kBdMaxAudio && result == HD_OK; ++s)
            result = ParseBluRayAudioStream(project, record, descFile, section, Key("%u", s).c_str());
        if (result == HD_OK)
            result = ReadChapters(project, desc, section, record);
        if (result == HD_OK)
            result = ReadEndAction(desc, section, menuCount, record);
        return result;
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// Compares the buttons with the finished menu and clip lists, so it has to run after all sections
// are read. Numbers count from 1, and actions other than menu and movie pass unchecked.
HdResult CheckBluRayButtons(const BdProjectContext* project) {
    if (!project)
        return HD_E_INVALIDARG;
    const uint32_t menus = project->MenuCount(), clips = project->ClipCount();
    for (const BdRecord* menu : project->menus)
        for (uint32_t j = 0; j < menu->buttonCount; ++j) {
            const BdButtonRecord& b = menu->buttons[j];
            if (b.action == kBdActionMenu && (b.param1 < 1 || b.param1 > menus))
                return kBdErrButtonMenu;
            if (b.action == kBdActionMovie) {
                // param1 has to be in range before it may index clips. param2 may run from 0 to
                // the number of marks: for a clip with 5 marks, 5 passes and 6 does not.
                if (b.param1 < 1 || b.param1 > clips)
                    return kBdErrButtonTitle;
                if (b.param2 > project->clips[b.param1 - 1]->marks.size())
                    return kBdErrButtonTitle;
            }
        }
    return HD_OK;
}

HdResult ReadBluRayDescription(BdProjectContext* project, const wchar_t* descFile) {
    if (!project || !descFile)
        return HD_E_INVALIDARG;
    try {
        // ReadSections has no handler of its own; an allocation that fails in it becomes a result
        // code here.
        return ReadSections(project, descFile);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// Relies on the discType that ParseBluRayCommon stored; a value outside the three types ends in
// HD_E_INVALIDARG.
HdResult WriteBluRayDisc(BdProjectContext* project) {
    if (!project)
        return HD_E_INVALIDARG;
    switch (project->discType) {
    case kBdDiscBdmv:
        return WriteBdmvDisc(project);
    case kBdDiscAvchd:
        return WriteAvchdDisc(project);
    case kBdDiscBdav:
        return WriteBdavDisc(project);
    default:
        return HD_E_INVALIDARG;
    }
}

extern "C" HDAUTHOR_API HdErrorCode ParseBluRayDescW(const wchar_t* descriptionFile,
                                                     const wchar_t* outputFolder, const wchar_t* secondFolder,
                                                     BdProgressCallback progress, uintptr_t progressUser,
                                                     const wchar_t* logFile) {
    if (!descriptionFile || !outputFolder)
        return HD_E_INVALIDARG;
    // A write that fails takes away the files and folders it made (the clips' streams were there).
    HdRunOutputs outputs;
    BdProjectContext* project = nullptr;
    // A failure here returns at once, ahead of FreeBdProject and the log entry below.
    HdResult result = CreateBdProject(outputFolder, secondFolder, logFile, progress, progressUser, &project);
    if (result != HD_OK)
        return result;
    result = ReadBluRayDescription(project, descriptionFile);
    if (result == HD_OK)
        result = WriteBluRayDisc(project);
    // Runs after success and failure alike. An error from freeing counts only when nothing failed
    // before, so the caller gets the first cause.
    const HdResult freed = FreeBdProject(&project);
    if (result == HD_OK)
        result = freed;
    // Still HD_OK only when reading, writing and freeing have all succeeded. Without Keep, the
    // output is taken away when outputs goes out of scope.
    if (result == HD_OK)
        outputs.Keep();
    // The log is optional: a null pointer and an empty name both skip the entry.
    if (result != HD_OK && logFile && *logFile) {
        const std::u16string log = ToU16(WideToUtf8(logFile));
        AppendErrorToLog(result, Cursor(log));
    }
    return result;
}

extern "C" HDAUTHOR_API HdErrorCode ParseBluRayDesc(const char* descriptionFile, const char* outputFolder,
                                                    const char* secondFolder, BdProgressCallback progress,
                                                    uintptr_t progressUser, const char* logFile) {
    try {
        // The converted arguments are locals that outlive the call below, so the pointers from
        // get() stay valid for the whole run.
        const WideArgument desc(descriptionFile), out(outputFolder), second(secondFolder), log(logFile);
        return ParseBluRayDescW(desc.get(), out.get(), second.get(), progress, progressUser, log.get());
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}
