/*
 * Reads an HD DVD project description, a profile file of sections and keys, into an HdDvdProject.
 * Desc wraps the file and notes each key before reading it, and the Read functions build on it,
 * from domain attributes, menus, buttons and chapters up to title sets and the VMG. The order
 * matters: the video mode from COMMON decides how resolutions and play times are read, and a
 * domain's picture size and subpicture depth decide how its menus are read. The first failure ends
 * the reading and is returned, with what was stored so far left in place. The exported functions
 * turn a failed allocation into HD_E_OUTOFMEMORY.
 */
#include "hddvd/HdDvdDescription.h"

#include "hddvd/DescTokenizer.h"
#include "support/Conversions.h"
#include "support/HdFailurePlace.h"
#include "support/HdString.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace hdauthor {

namespace {

// "de" with the first letter in the high byte, as a given language is stored.
constexpr uint32_t kDefaultLanguage = 0x6465;

// Borrows the string's own buffer, so the string must outlive every use of the pointer and stay
// unchanged meanwhile. That is why callers keep the text in a named local.
LPCWSTR At(const std::u16string& text) {
    return text.c_str();
}

// The format must take one string and then one unsigned number, in that order. A result of 160
// characters or more is cut to 159 by snprintf, which would name a different key or section.
std::string Numbered(const char* format, const std::string& prefix, uint32_t n) {
    char text[160];
    std::snprintf(text, sizeof text, format, prefix.c_str(), static_cast<unsigned>(n));
    return text;
}

// One description file read through the profile functions.
class Desc {
public:
    // The full path matters because the profile functions look for a bare file name in the Windows
    // directory, not in the current one.
    explicit Desc(const wchar_t* file)
        : path_(DescFullPath(file)), path16_(DescUtf16Of(Utf8ToWide(path_.c_str()))) {}

    // A missing key reads as 0, the same as a written 0. Callers therefore use 0 as "not given"
    // and put their own default in its place.
    uint32_t Int(const std::string& section, const std::string& key) const {
        NoteDescKey(path_, section, key);
        return GetPrivateProfileIntA(section.c_str(), key.c_str(), 0, path_.c_str());
    }

    // At most maxUnits UTF-16 units of the value; false when missing or empty.
    bool Raw(const std::string& section, const std::string& key, size_t maxUnits,
             std::u16string* value) const {
        NoteDescKey(path_, section, key);
        // Four bytes for each UTF-16 unit are enough for any UTF-8 text of maxUnits units, plus
        // one for the terminator. Plain ASCII can bring in up to four times too many units, so the
        // length is cut again after the conversion.
        std::vector<char> buffer(maxUnits * 4 + 1);
        const DWORD got = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), path_.c_str());
        *value = DescUtf16Of(Utf8ToWide(std::string(buffer.data(), got).c_str()));
        if (value->size() > maxUnits)
            value->resize(maxUnits);
        return !value->empty();
    }

    // A word key; empty when absent.
    HdResult Word(const std::string& section, const std::string& key, std::u16string* word) const {
        NoteDescKey(path_, section, key);
        // Named locals, since ReadDescWord receives pointers into them.
        const std::u16string s = DescUtf16Of(Utf8ToWide(section.c_str())),
                             k = DescUtf16Of(Utf8ToWide(key.c_str()));
        return ReadDescWord(At(s), At(k), At(path16_), word, nullptr);
    }

    // A file name: relative to the description's folder, either separator; empty when absent.
    HdResult Path(const std::string& section, const std::string& key, std::wstring* path) const {
        std::u16string word;
        // The path is assigned even when the read failed, so callers have to look at the result
        // before using it.
        const HdResult result = Word(section, key, &word);
        *path = DescValuePath(path_, word);
        return result;
    }

    // Looks the word of a key up; an absent key gives fallback, an unknown word error.
    template <size_t N>
    HdResult Choice(const std::string& section, const std::string& key, const DescNamedValue (&table)[N],
                    uint32_t fallback, HdResult error, uint32_t* value) const {
        std::u16string word;
        const HdResult result = Word(section, key, &word);
        if (result != HD_OK)
            return result;
        // An absent key and an unknown word are kept apart: the first is a valid description and
        // takes the fallback, the second stops the reading with the caller's error.
        if (word.empty()) {
            *value = fallback;
            return HD_OK;
        }
        return DescLookUp(word, table, value) ? HD_OK : error;
    }

private:
    // path_ has to be declared before path16_: members are initialised in the order of
    // declaration, and the second is converted from the first. The A functions take the narrow
    // form, ReadDescWord the UTF-16 one.
    std::string path_;
    std::u16string path16_;
};

uint32_t ActionKind(const std::u16string& name) {
    static const DescNamedValue kKinds[] = {{"BTN_ACTION_JUMP_VTSM", BTN_ACTION_JUMP_VTSM},
                                            {"BTN_ACTION_JUMP_VTSPTT", BTN_ACTION_JUMP_VTSPTT},
                                            {"BTN_ACTION_JUMP_VMGM", BTN_ACTION_JUMP_VMGM},
                                            {"BTN_ACTION_JUMP_TT", BTN_ACTION_JUMP_TT},
                                            {"BTN_ACTION_LINKPGCN", BTN_ACTION_LINKPGCN}};
    // Blanks between the name and what follows it would keep the name from matching, so they are
    // cut from its end.
    std::u16string trimmed = name;
    while (!trimmed.empty() && DescClassOf(trimmed.back()) == kDescBlank)
        trimmed.pop_back();
    // The result of the lookup is not tested. An unlisted name is no error and ends as
    // BTN_ACTION_NONE, which relies on DescLookUp leaving kind alone when nothing matches.
    uint32_t kind = BTN_ACTION_NONE;
    DescLookUp(trimmed, kKinds, &kind);
    return kind;
}

// The action is filled only after the whole command has parsed; on an error it keeps its former
// contents.
HdResult ReadCommand(const std::u16string& raw, HdDvdAction* action) {
    std::u16string name;
    uint32_t args[3] = {};
    const HdResult result = ParseDescCommand(At(raw), &name, args);
    if (result != HD_OK)
        return result;
    action->kind = ActionKind(name);
    action->a = args[0];
    action->b = args[1];
    action->c = args[2];
    return HD_OK;
}

// The same code stands for two sizes in the SD modes, so the mode picks the column to compare
// with. In NTSC "720x480" gives 5, while "720x576" is rejected. The HD modes share one table.
HdResult ReadResolution(const Desc& desc, const std::string& section, uint32_t videoMode, uint32_t* code) {
    struct Size {
        uint32_t code;
        const char* ntsc;
        const char* pal;
    };
    static const Size kStandard[] = {{0, "352x240", "352x288"}, {1, "352x480", "352x576"},
                                     {2, "480x480", "480x576"}, {3, "544x480", "544x576"},
                                     {4, "704x480", "704x576"}, {5, "720x480", "720x576"}};
    static const DescNamedValue kHd[] = {
        {"1280x720", 8}, {"960x1080", 9}, {"1280x1080", 10}, {"1440x1080", 11}, {"1920x1080", 12}};
    std::u16string word;
    const HdResult result = desc.Word(section, "resolution", &word);
    if (result != HD_OK)
        return result;
    *code = 12;
    // A missing resolution leaves the code at 12 in every mode, SD included; ReadMenu allows for
    // that when it asks for the picture size.
    if (word.empty())
        return HD_OK;
    if (IsHdDvdHdMode(videoMode))
        return DescLookUp(word, kHd, code) ? HD_OK : kHdDescErrResolution;
    for (const Size& size : kStandard)
        if (DescWordIs(word, videoMode == kHdDvdModeNtsc ? size.ntsc : size.pal)) {
            *code = size.code;
            return HD_OK;
        }
    return kHdDescErrResolution;
}

HdResult ReadAudio(const Desc& desc, const std::string& section, HdDvdDomainAttributes* domain) {
    static const DescNamedValue kCodings[] = {{"none", 0}, {"mlp", 1},   {"layer2", 2}, {"layer2ex", 3},
                                              {"lpcm", 5}, {"dtshd", 6}, {"ddplus", 7}};
    HdDvdAudioAttributes& audio = domain->audio;
    HdResult result = desc.Choice(section, "acoding", kCodings, 0, kHdDescErrAudioCoding, &audio.coding);
    // Without a coding the other audio keys are not read at all, and audioStreams stays as
    // ReadDomain reset it.
    if (result != HD_OK || audio.coding == 0)
        return result;
    // Indexed by the coding. Entries 0 and 4 are fillers: coding 0 has returned already and no
    // word in the table gives 4. "layer2" and "layer2ex" share one id.
    static const uint32_t kStreamIds[8] = {0, 0xB0, 0xC0, 0xC0, 0, 0xA0, 0x88, 0xE0};
    audio.streamId = kStreamIds[audio.coding];
    audio.subStream = 0;
    domain->audioStreams = 1;

    uint32_t channels = desc.Int(section, "channel");
    if (channels == 0)
        channels = 2;
    if (channels != 2 && channels != 4 && channels != 6)
        return kHdDescErrChannels;
    audio.channelsMinusOne = channels - 1;
    // Six channels, for example, store 5 as the count less one and 20 as the layout.
    audio.channelLayout = channels == 2 ? 1 : channels == 4 ? 3 : 20;

    const uint32_t bits = desc.Int(section, "samplesize");
    if (bits == 0 || bits == 16)
        audio.sampleSizeCode = 0;
    else if (bits == 20)
        audio.sampleSizeCode = 1;
    else if (bits == 24)
        audio.sampleSizeCode = 2;
    else
        return kHdDescErrSampleSize;

    const uint32_t rate = desc.Int(section, "samplerate");
    if (rate == 0 || rate == 48)
        audio.sampleRateCode = 0;
    else if (rate == 96)
        audio.sampleRateCode = 1;
    else if (rate == 192)
        audio.sampleRateCode = 2;
    else
        return kHdDescErrSampleRate;

    std::u16string language;
    result = desc.Word(section, "language", &language);
    if (result != HD_OK)
        return result;
    if (language.empty()) {
        audio.language = kDefaultLanguage;
        return HD_OK;
    }
    // Exactly two units are needed, as each fills one byte, the first in the high one: "en"
    // becomes 0x656E.
    if (language.size() != 2)
        return kHdDescErrLanguage;
    audio.language = ((language[0] & 0xFFu) << 8) | (language[1] & 0xFFu);
    return HD_OK;
}

// The parsed numbers are 32 bits wide. Without this test a value such as 256 would turn into 0
// when it is narrowed to a byte.
bool ColourInRange(const uint32_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (values[i] > 255)
            return false;
    return true;
}

// Fills every entry of the palette, whether the description has a key for it or not. Keys count
// from 1 and slots from 0, so key 2 goes to bytes 3 to 5.
HdResult ReadDomainPalette(const Desc& desc, const std::string& section, uint32_t depth,
                           HdDvdSubpictureAttributes* spu) {
    const uint32_t entries = depth == 2 ? 16 : 256;
    for (uint32_t i = 1; i <= entries; ++i) {
        std::u16string raw;
        // An entry without a key becomes black with alpha 128. At depth 2 only three numbers are
        // parsed, so the 128 always stays and passes the range check below.
        uint32_t rgba[4] = {0, 0, 0, 128};
        if (desc.Raw(section, Numbered("%scolortable%u", "", i), 32, &raw)) {
            const HdResult result =
                depth == 2 ? ParseDescList(At(raw), 3, rgba) : ParseDescListOptionalLast(At(raw), 4, rgba);
            if (result != HD_OK)
                return result;
            if (!ColourInRange(rgba, 4))
                return kHdDescErrColour;
        }
        if (depth == 2) {
            Bt601Colour(rgba[0], rgba[1], rgba[2], &spu->palette16[(i - 1) * 3]);
        } else {
            Bt601Colour(rgba[0], rgba[1], rgba[2], &spu->palette256[(i - 1) * 3]);
            spu->alpha256[i - 1] = static_cast<uint8_t>(rgba[3]);
        }
    }
    // The pixel map belongs to the 16-colour form only; at depth 8 it keeps its reset value.
    if (depth == 2) {
        static const uint8_t kMap[4] = {3, 2, 1, 0};
        std::memcpy(spu->pixelMap, kMap, sizeof kMap);
    }
    return HD_OK;
}

// Shared by title domains, which stop before the subpicture part, and menu domains, which need it.
// The domain is reset first, so nothing from an earlier read survives.
HdResult ReadDomain(const HdDvdProject& project, const Desc& desc, const std::string& section,
                    HdDvdDomainAttributes* domain, bool withSubpicture) {
    *domain = HdDvdDomainAttributes{};
    domain->subpictureStreams = withSubpicture ? 1 : 0;
    domain->playTime = desc.Int(section, "playtime");
    if (domain->playTime == 0)
        domain->playTime = 1;

    static const DescNamedValue kAspects[] = {{"4:3", 2}, {"16:9", 3}};
    HdResult result = desc.Choice(section, "videomode", kAspects, 2, kHdDescErrAspect, &domain->aspect);
    // Each step runs only while the result is still HD_OK, so the first error is the one returned
    // and the key noted last belongs to it.
    if (result == HD_OK)
        result = ReadResolution(desc, section, project.videoMode, &domain->pictureSize);
    static const DescNamedValue kCodings[] = {{"mpeg2", 1}, {"avc", 2}, {"vc1", 3}};
    if (result == HD_OK)
        result = desc.Choice(section, "vcoding", kCodings, 1, kHdDescErrVideoCoding, &domain->videoCoding);
    if (result == HD_OK)
        result = ReadAudio(desc, section, domain);
    if (result != HD_OK || !withSubpicture)
        return result;

    // Depth is given in bits per pixel, 2 when absent. Other depths are refused here because the
    // palette reader treats whatever is not 2 as 256 colours.
    uint32_t depth = desc.Int(section, "spudepth");
    if (depth == 0)
        depth = 2;
    if (depth != 2 && depth != 8)
        return kHdDescErrSpuDepth;
    HdDvdSubpictureAttributes& spu = domain->subpicture;
    const bool hd = IsHdDvdHdMode(project.videoMode);
    // Depth 8 gives 4 in all modes; depth 2 gives 1 in an HD mode and 0 otherwise. ReadMenuColours
    // later tells the two forms apart by the 4.
    spu.depthCode = depth == 8 ? 4 : hd ? 1 : 0;
    // Copies the size that ReadResolution stored above, so this must stay after that call.
    spu.pictureSize = domain->pictureSize;
    return ReadDomainPalette(desc, section, depth, &spu);
}

// Depth code 4 fills a full palette, any other code fills the small colour sets. The depth code
// comes from the menu's domain, which therefore has to be read first.
HdResult ReadMenuColours(const Desc& desc, const std::string& section, uint32_t depthCode, HdDvdMenu* menu) {
    if (depthCode == 4) {
        for (uint32_t i = 1; i <= 256; ++i) {
            std::u16string raw;
            // Alpha starts at 0 here, unlike in the domain palette: an entry without a key stays
            // at alpha 0, and 128 is set only once a key is found.
            uint32_t rgba[4] = {0, 0, 0, 0};
            if (desc.Raw(section, Numbered("%scolorvalue%u", "", i), 63, &raw)) {
                rgba[3] = 128;
                const HdResult result = ParseDescListOptionalLast(At(raw), 4, rgba);
                if (result != HD_OK)
                    return result;
                if (!ColourInRange(rgba, 4))
                    return kHdDescErrColour;
            }
            // The palette holds 256 colour triples in bytes 0 to 767 and then 256 alpha bytes up
            // to 1023. Entry 256 uses bytes 765 to 767 and 1023.
            Bt601Colour(rgba[0], rgba[1], rgba[2], &menu->palette[(i - 1) * 3]);
            menu->palette[768 + i - 1] = static_cast<uint8_t>(rgba[3]);
        }
        // The second half repeats the first, so this copy has to wait until all 256 entries are
        // stored. The colour sets below are doubled in the same way.
        std::memcpy(menu->palette + 1024, menu->palette, 1024);
        return HD_OK;
    }
    for (uint32_t j = 1; j <= 3; ++j) {
        std::u16string raw;
        // A set without a key is no error and keeps the bytes the menu already had.
        if (!desc.Raw(section, Numbered("%scolorset%u", "", j), 63, &raw))
            continue;
        uint32_t v[8] = {};
        const HdResult result = ParseDescList(At(raw), 8, v);
        if (result != HD_OK)
            return result;
        // Eight numbers pack into four bytes, two per byte with the first in the high half: 1 and
        // 15 give 0x1F. Only the low four bits of a number count.
        for (uint32_t p = 0; p < 4; ++p)
            menu->colourSets[(j - 1) * 4 + p] =
                static_cast<uint8_t>(((v[2 * p] & 0xF) << 4) | (v[2 * p + 1] & 0xF));
    }
    std::memcpy(menu->colourSets + 12, menu->colourSets, 12);
    return HD_OK;
}

// Turns hours, minutes, seconds and frames into one frame count. A missing key gives 11 frames.
HdResult ReadPlayTime(const Desc& desc, const std::string& section, uint32_t videoMode, HdDvdMenu* menu) {
    std::u16string raw;
    if (!desc.Raw(section, "playtime", 63, &raw)) {
        menu->playFrames = 11;
        return HD_OK;
    }
    uint32_t h = 0, m = 0, s = 0, f = 0;
    const HdResult result = ParseDescPlayTime(At(raw), &h, &m, &s, &f);
    if (result != HD_OK)
        return result;
    const uint64_t rate = 90000 / HdDvdFrameDuration(videoMode);
    // The sum is made in 64 bits so that the test below sees the true size. At a rate of 25, a
    // time of 10 seconds and 5 frames gives 10 * 25 + 5 = 255.
    const uint64_t frames = (uint64_t{h} * 3600 + uint64_t{m} * 60 + s) * rate + f;
    // A time too long to count in 32 bits would wrap to a short menu.
    if (frames > 0xFFFFFFFFu)
        return kDescErrNumberExpected;
    menu->playFrames = static_cast<uint32_t>(frames);
    return HD_OK;
}

// One corner of a button: within the picture (width x height) and the 11 bits of the highlight entry,
// and not before the corner it closes. Checked right after its read, so the key noted last is its own.
HdResult ReadButtonCorner(const Desc& desc, const std::string& section, const char* key, uint32_t limit,
                          uint32_t from, uint32_t* value) {
    *value = desc.Int(section, key);
    // Both limits are inclusive, and a corner may equal the one it closes. With a left edge of 100
    // and a width of 720, a right edge of 80 fails, and so does a missing one, since it reads as
    // 0.
    return *value > limit || *value > kHdDvdMaxButtonPosition || *value < from ? kHdDescErrButtonPosition
                                                                               : HD_OK;
}

HdResult ReadButton(const Desc& desc, const std::string& section, uint32_t width, uint32_t height,
                    HdDvdButton* button) {
    button->colourSet = desc.Int(section, "colorset");
    HdResult result = ReadButtonCorner(desc, section, "posleft", width, 0, &button->left);
    // The left edge is the lower bound for the right one, as the top is for the bottom, so each
    // opening corner has to be read first.
    if (result == HD_OK)
        result = ReadButtonCorner(desc, section, "posright", width, button->left, &button->right);
    if (result == HD_OK)
        result = ReadButtonCorner(desc, section, "postop", height, 0, &button->top);
    if (result == HD_OK)
        result = ReadButtonCorner(desc, section, "posbottom", height, button->top, &button->bottom);
    if (result != HD_OK)
        return result;
    button->linkLeft = desc.Int(section, "linkleft");
    button->linkRight = desc.Int(section, "linkright");
    button->linkUp = desc.Int(section, "linkup");
    button->linkDown = desc.Int(section, "linkdown");
    button->autoAction = desc.Int(section, "autoaction");
    const uint32_t actions = desc.Int(section, "actions");
    // Checked before the loop because the count indexes the fixed actions array.
    if (actions > kHdDvdMaxActions)
        return kHdDescErrActions;
    for (uint32_t k = 1; k <= actions; ++k) {
        std::u16string raw;
        // A gap in the numbered actions is an error: with "actions" at 3, all three keys must be
        // present and not empty.
        if (!desc.Raw(section, Numbered("%saction%u", "", k), 63, &raw))
            return kHdDescErrActions;
        const HdResult result = ReadCommand(raw, &button->actions[k - 1]);
        if (result != HD_OK)
            return result;
    }
    // Set last, so the count covers actions that have all been parsed.
    button->actionCount = actions;
    return HD_OK;
}

// The domain must be filled in before this call: its depth code selects the colour form and its
// picture size bounds the buttons.
HdResult ReadMenu(const HdDvdProject& project, const HdDvdDomainAttributes& domain, const Desc& desc,
                  const std::string& section, HdDvdMenu* menu) {
    HdResult result = desc.Path(section, "background", &menu->background);
    if (result != HD_OK)
        return result;
    // Both the background and the subpicture are required, and each has its own error.
    if (menu->background.empty())
        return kHdDescErrNoBackground;
    result = desc.Path(section, "subpicture", &menu->subpicture);
    if (result != HD_OK)
        return result;
    if (menu->subpicture.empty())
        return kHdDescErrNoSubpicture;

    static const DescNamedValue kMotion[] = {{"still", 0}, {"animated", 1}};
    uint32_t animated = 0;
    result = desc.Choice(section, "type", kMotion, 0, kHdDescErrMotion, &animated);
    if (result != HD_OK)
        return result;
    menu->motion = 0;
    menu->loopCount = 0;
    if (animated) {
        const uint32_t loop = desc.Int(section, "loop");
        // An animated menu with loop 0 or no loop key gets motion 0, the same as a still one. Loop
        // 1 gives motion 1; loop 5 gives motion 2 with a loopCount of 5.
        menu->motion = loop == 0 ? 0 : loop == 1 ? 1 : 2;
        if (loop > 1)
            menu->loopCount = loop;
    }
    // "title" and "root" are two words for the same type.
    static const DescNamedValue kTypes[] = {{"title", kHdDvdMenuTitle},       {"root", kHdDvdMenuTitle},
                                            {"subpic", kHdDvdMenuSubpicture}, {"audio", kHdDvdMenuAudio},
                                            {"angle", kHdDvdMenuAngle},       {"chapter", kHdDvdMenuChapter}};
    result = desc.Choice(section, "menutype", kTypes, kHdDvdMenuTitle, kHdDescErrMenuType, &menu->menuType);
    if (result == HD_OK)
        result = ReadMenuColours(desc, section, domain.subpicture.depthCode, menu);
    if (result != HD_OK)
        return result;

    const uint32_t buttons = desc.Int(section, "buttons");
    // The limit protects the buttons array, and the test follows the read directly so that the
    // noted key is still "buttons".
    if (buttons > kHdDvdMaxButtons)
        return kHdDescErrButtons;
    result = ReadPlayTime(desc, section, project.videoMode, menu);
    if (result != HD_OK)
        return result;
    menu->languageUnit = 0;
    // A size the mode does not know (an SD disc keeps the HD default code) leaves the 11-bit bound alone.
    uint32_t width = 0, height = 0;
    if (GetPictureSize(domain.pictureSize, project.videoMode, &width, &height, nullptr) != HD_OK || !width)
        width = height = kHdDvdMaxButtonPosition;
    for (uint32_t b = 1; b <= buttons; ++b) {
        // Each button has its own section, named after the menu's: button 3 of a menu section is
        // that name followed by _BTN3.
        result = ReadButton(desc, Numbered("%s_BTN%u", section, b), width, height, &menu->buttons[b - 1]);
        if (result != HD_OK)
            return result;
    }
    menu->buttonCount = buttons;
    return HD_OK;
}

// Accepts a start alone, or a start, a register value and a button. For "1500,2,3" these are 1500,
// 2 and 3. A missing key succeeds and changes nothing, which is why the caller resets the chapter
// beforehand.
HdResult ReadChapter(const Desc& desc, const std::string& section, uint32_t k, HdDvdChapter* chapter) {
    std::u16string raw;
    if (!desc.Raw(section, Numbered("%schapter%u", "", k), 63, &raw))
        return HD_OK;
    LPCWSTR cursor = At(raw);
    HdResult result = DescNumberField(&cursor, kDescComma, &chapter->start);
    if (result != HD_OK)
        return result;
    DescToken token;
    result = NextDescToken(&cursor, kDescComma, &token);
    // Without a comma the chapter ends here with its start only, and result is HD_OK. Once a comma
    // is found, both remaining numbers are read as required fields.
    if (result != HD_OK || token.kind != kTokComma)
        return result;
    result = DescNumberField(&cursor, kDescComma, &chapter->registerValue);
    if (result == HD_OK)
        result = DescExpect(&cursor, kTokComma, kDescComma);
    if (result == HD_OK)
        result = DescNumberField(&cursor, 0, &chapter->button);
    return result;
}

HdResult ReadTitleSet(const HdDvdProject& project, const Desc& desc, uint32_t number, HdDvdTitleSet* set) {
    const std::string section = Numbered("%sVTS_%u", "", number);
    // A skipped set comes back as a special result before anything is stored. ReadVmg takes it as
    // "leave the slot empty", and other callers must expect it too.
    if (desc.Int(section, "skipvts") != 0)
        return kHdDescSkipTitleSet;
    HdResult result = ReadDomain(project, desc, section, &set->titleDomain, false);
    if (result != HD_OK)
        return result;

    const uint32_t chapters = desc.Int(section, "chapters");
    if (chapters > kHdDvdMaxChapters)
        return kHdDescErrChapterCount;
    for (uint32_t k = 1; k <= chapters; ++k) {
        HdDvdChapter& chapter = set->chapters[k - 1];
        chapter = HdDvdChapter{};
        result = ReadChapter(desc, section, k, &chapter);
        if (result != HD_OK)
            return result;
        // A start of 0, written or missing, takes over the start before it, and this has to happen
        // before the order check. Starts 0, 1500 and a missing one give 0, 1500, 1500; a following
        // 900 is then an error. Equal starts are allowed.
        if (k >= 2 && chapter.start == 0)
            chapter.start = set->chapters[k - 2].start;
        // A chapter before the one before it would never start: the key just read is at fault.
        if (k >= 2 && chapter.start < set->chapters[k - 2].start)
            return kHdDescErrChapterOrder;
    }
    set->chapterCount = chapters;

    // Only the code is stored here; TitlePostCommand turns it into a jump once the number of title
    // sets is known.
    result = desc.Choice(section, "postcmd", kDescEndActions, kDescEndNone, kHdDescErrPostCommand,
                         &set->postCommand);
    if (result != HD_OK)
        return result;

    const std::string menuSection = section + "_MENU";
    set->skipMenu = desc.Int(menuSection, "skipmenu");
    set->menuCount = 0;
    // With the menus skipped, menuCount stays 0 and neither the menu domain nor the "menus" key is
    // read.
    if (set->skipMenu == 0) {
        result = ReadDomain(project, desc, menuSection, &set->menuDomain, true);
        if (result != HD_OK)
            return result;
        // The menu count is a key of the title set's own section, not of its menu section.
        const uint32_t menus = desc.Int(section, "menus");
        if (menus > kHdDvdMaxMenus)
            return kHdDescErrMenuCount;
        for (uint32_t m = 1; m <= menus; ++m) {
            result = ReadMenu(project, set->menuDomain, desc, Numbered("%s%u", menuSection, m),
                              &set->menus[m - 1]);
            if (result != HD_OK)
                return result;
        }
        set->menuCount = menus;
    }

    result = desc.Path(section, "source", &set->sources[0]);
    if (result != HD_OK)
        return result;
    // The first source is required, even for a set without menus.
    if (set->sources[0].empty())
        return kHdDescErrNoSource;
    for (uint32_t k = 1; k < kHdDvdMaxSources; ++k) {
        result = desc.Path(section, Numbered("%ssource%u", "", k), &set->sources[k]);
        if (result != HD_OK)
            return result;
        // The numbered sources end at the first missing key. With source1 absent, a source2 is not
        // read.
        if (set->sources[k].empty())
            break;
    }
    return desc.Path(section, "streamscanfile", &set->streamScanFile);
}

// Runs before all other readers because they depend on videoMode. The version is required and must
// have major number 2; the minor number is parsed but not compared.
HdResult ReadCommon(HdDvdProject* project, const Desc& desc) {
    std::u16string raw;
    if (!desc.Raw("COMMON", "version", 63, &raw))
        return kHdDescErrVersionMissing;
    uint32_t major = 0, minor = 0;
    HdResult result = ParseDescVersion(At(raw), &major, &minor);
    if (result != HD_OK)
        return result;
    if (major != 2)
        return kHdDescErrVersion;
    static const DescNamedValue kModes[] = {{"NTSC", kHdDvdModeNtsc},
                                            {"PAL", kHdDvdModePal},
                                            {"ENV60", kHdDvdModeEnv60},
                                            {"ENV50", kHdDvdModeEnv50}};
    return desc.Choice("COMMON", "mode", kModes, kHdDvdModeEnv50, kHdDescErrMode, &project->videoMode);
}

HdResult ReadVmg(HdDvdProject* project, const Desc& desc) {
    const uint32_t titleSets = desc.Int("VMG", "titlesets");
    if (titleSets == 0)
        return kHdDescErrNoTitleSets;
    if (titleSets > kHdDvdMaxTitleSets)
        return kHdDescErrTitleSetCount;
    // The count includes skipped sets, so the remaining ones keep their numbers.
    project->titleSetCount = titleSets;
    for (uint32_t n = 1; n <= titleSets; ++n) {
        std::unique_ptr<HdDvdTitleSet> set(new (std::nothrow) HdDvdTitleSet);
        if (!set)
            return HD_E_OUTOFMEMORY;
        // The set is read while still owned here and moves into the project only when it is
        // complete, so a failed or skipped one is freed by the unique_ptr.
        const HdResult result = ReadTitleSet(*project, desc, n, set.get());
        if (result == kHdDescSkipTitleSet)
            continue;
        if (result != HD_OK)
            return result;
        // Slots are indexed by the title set number, from 1. A skipped number leaves its slot as
        // it was.
        project->titleSets[n] = std::move(set);
    }
    // The VMG's own menus come after the title sets, so an error here leaves the sets already read
    // in the project.
    HdResult result = ReadDomain(*project, desc, "VMG_MENU", &project->vmg.menuDomain, true);
    if (result != HD_OK)
        return result;
    const uint32_t menus = desc.Int("VMG", "menus");
    if (menus > kHdDvdMaxMenus)
        return kHdDescErrMenuCount;
    for (uint32_t m = 1; m <= menus; ++m) {
        result = ReadMenu(*project, project->vmg.menuDomain, desc, Numbered("%sVMG_MENU%u", "", m),
                          &project->vmg.menus[m - 1]);
        if (result != HD_OK)
            return result;
    }
    project->vmg.menuCount = menus;
    return HD_OK;
}

} // namespace

// Gives a null pointer when the allocation fails, so the caller has to test it.
std::unique_ptr<HdDvdProject> NewHdDvdProject() {
    return std::unique_ptr<HdDvdProject>(new (std::nothrow) HdDvdProject);
}

HdResult ReadHdDvdDescription(HdDvdProject* project, const wchar_t* descriptionFile) {
    if (!project || !descriptionFile)
        return HD_E_INVALIDARG;
    try {
        const Desc desc(descriptionFile);
        HdResult result = ReadCommon(project, desc);
        if (result != HD_OK)
            return result;
        std::u16string raw;
        // Reset first, so a description without a first play command leaves the default action.
        project->firstPlay = HdDvdAction{};
        if (desc.Raw("FIRSTPLAY", "cmd", 64, &raw)) {
            result = ReadCommand(raw, &project->firstPlay);
            if (result != HD_OK)
                return result;
        }
        return ReadVmg(project, desc);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// The project supplies only the video mode here, so that must be set before the call. The section
// is used as given and may be any domain section.
HdResult ReadHdDvdDomain(const HdDvdProject* project, const wchar_t* file, const wchar_t* section,
                         HdDvdDomainAttributes* attributes, bool withSubpicture) {
    if (!project || !file || !section || !attributes)
        return HD_E_INVALIDARG;
    try {
        return ReadDomain(*project, Desc(file), WideToUtf8(section), attributes, withSubpicture);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// Takes attributes as ReadHdDvdDomain fills them with a subpicture. With other attributes the
// colours would be read in the wrong form and the buttons checked against the wrong picture size.
HdResult ReadHdDvdMenu(const HdDvdProject* project, const HdDvdDomainAttributes* domain, const wchar_t* file,
                       const wchar_t* section, HdDvdMenu* menu) {
    if (!project || !domain || !file || !section || !menu)
        return HD_E_INVALIDARG;
    try {
        return ReadMenu(*project, *domain, Desc(file), WideToUtf8(section), menu);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// The number only selects the section and is not compared with titleSetCount. A skipped set
// returns kHdDescSkipTitleSet with titleSet unchanged, so the caller must tell that result from a
// real error.
HdResult ReadHdDvdTitleSet(const HdDvdProject* project, const wchar_t* file, uint32_t number,
                           HdDvdTitleSet* titleSet) {
    if (!project || !file || !titleSet)
        return HD_E_INVALIDARG;
    try {
        return ReadTitleSet(*project, Desc(file), number, titleSet);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

} // namespace hdauthor
