/*
 * Drives a sound card's mixer through the Windows mixer API: it finds lines, sets volumes and
 * mutes, chooses the recording source and keeps the control values in the registry. Opening a
 * device builds one list per destination, with the destination's own line first and its sources
 * after it, and every line owns its controls. A request runs from the mixer to a line, from there
 * to a control, and ends in one write to the device. Each control reads its state when it is
 * built, and these saved values, not later settings, go into the registry. Searches hand out
 * pointers into the lists, valid as long as the mixer object. Choosing a recording source only
 * remembers the line; the device is switched when the record volume is set.
 */
#include "audio/WindowsMixer.h"

#include "core/Exceptions.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kSpeakers = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
constexpr DWORD kRecording = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
// The widest name field in use; NameMatches sizes its buffer by it.
constexpr size_t kProductNameBytes = 32;
constexpr size_t kShortNameBytes = MIXER_SHORT_NAME_CHARS;
// One stored control: its short name and a 32-bit value, 20 bytes together.
constexpr size_t kControlBytes = kShortNameBytes + 4;
// Marks the bytes of the settings blob that no line or control fills, so that the same state gives
// the same blob.
constexpr BYTE kFiller = 0xAB;

// A fixed-size name field as text (the system's records need not terminate it).
template <size_t N> std::string Text(const CHAR (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

bool Contains(const std::string& text, const std::string& part) {
    return FindStringNoCase(text.c_str(), part.c_str()) != nullptr;
}

// The name zero-padded to size bytes (cut when longer).
void PutName(BYTE* at, size_t size, const std::string& name) {
    memset(at, 0, size);
    memcpy(at, name.data(), std::min(name.size(), size));
}

// Compares the whole padded field, so a name that is merely the beginning of another does not
// match. size must not exceed kProductNameBytes.
bool NameMatches(const BYTE* at, size_t size, const std::string& name) {
    BYTE padded[kProductNameBytes];
    PutName(padded, size, name);
    return memcmp(at, padded, size) == 0;
}

HMIXEROBJ Object(HMIXER mixer) {
    return reinterpret_cast<HMIXEROBJ>(mixer);
}

// "Software\<company>\<internal name>\VCRMixer", empty when the version resource lacks a name.
std::string SettingsKey() {
    const CString company = GetVersionInfoString("CompanyName");
    const CString internal = GetVersionInfoString("InternalName");
    if (company.IsEmpty() || internal.IsEmpty())
        return std::string();
    return std::string("Software\\") + static_cast<const char*>(company) + "\\" +
           static_cast<const char*>(internal) + "\\VCRMixer";
}

} // namespace

// ---- CMixerControl ------------------------------------------------------------------------------

CMixerControl::CMixerControl(HMIXER mixer, const MIXERCONTROLA& control)
    : m_mixer(mixer), m_control(control) {
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = m_control.dwControlID;
    // One channel addresses the control as a whole, so that a written value applies to all its
    // channels alike.
    d.cChannels = 1;
    if (IsList()) {
        // A list has no single number to save: -1 stands for the selection found at the start,
        // which is kept separately and written again by Set(-1).
        m_savedValue = -1;
        m_initialSelection.assign(m_control.cMultipleItems, MIXERCONTROLDETAILS_BOOLEAN{0});
        if (m_initialSelection.empty())
            return;
        d.cMultipleItems = m_control.cMultipleItems;
        d.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
        d.paDetails = m_initialSelection.data();
        if (mixerGetControlDetailsA(Object(m_mixer), &d,
                                    MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE))
            m_initialSelection.clear(); // nothing to restore
    } else if (IsSwitch()) {
        d.cbDetails = sizeof m_boolean;
        d.paDetails = &m_boolean;
        mixerGetControlDetailsA(Object(m_mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
        m_savedValue = m_boolean ? 1 : 0;
    } else if (IsFader()) {
        d.cbDetails = sizeof m_unsigned;
        d.paDetails = &m_unsigned;
        mixerGetControlDetailsA(Object(m_mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
        // From the minimum, and no division by an empty range.
        const DWORD low = m_control.Bounds.s2.dwMinimum, high = m_control.Bounds.s2.dwMaximum;
        // The clamp keeps value - low from wrapping below zero, and the inner maximum gives it a
        // valid range even when a driver reports its bounds reversed. In a range of 1000 to 3000
        // the raw value 1500 is saved as 25 percent. The 64-bit product cannot overflow for a
        // range that fills 32 bits.
        const DWORD value = std::clamp(m_unsigned, low, std::max(low, high));
        m_savedValue = high > low ? static_cast<long>(uint64_t(value - low) * 100 / (high - low)) : 0;
    }
}

// The class sits in the high bits of the type, so mute and on/off controls are both switches, and
// volume controls and plain faders are both faders.
bool CMixerControl::IsSwitch() const {
    return (Type() & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_SWITCH;
}
bool CMixerControl::IsFader() const {
    return (Type() & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_FADER;
}
bool CMixerControl::IsList() const {
    return (Type() & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST;
}

// Replaces the saved value without writing to the device. What fits depends on the kind: only -1
// for a list, 0 or 1 for a switch, a percentage for the rest. A misfit leaves the old value in
// place.
bool CMixerControl::TakeSavedValue(long value) {
    const bool fits = IsList()     ? value == -1
                      : IsSwitch() ? (value == 0 || value == 1)
                                   : (value >= 0 && value <= 100);
    if (fits)
        m_savedValue = value;
    return fits;
}

// The single way to the device for all kinds of control. size is that of one item, and items is 0
// for anything but a list. Without a mixer the answer is 1, a nonzero code like any other failure,
// so callers can compare with MMSYSERR_NOERROR alone.
MMRESULT CMixerControl::Write(void* details, DWORD size, DWORD items) {
    if (!m_mixer)
        return 1;
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = m_control.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = items;
    d.cbDetails = size;
    d.paDetails = details;
    return mixerSetControlDetails(Object(m_mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

// The meaning of value follows the kind: on or off for a switch, percent for a fader, the number
// of a source line or -1 for a list. The name is used for lists only. The saved value is not
// changed.
MMRESULT CMixerControl::Set(long value, const char* name) {
    if (IsSwitch()) {
        m_boolean = value ? 1 : 0;
        return Write(&m_boolean, sizeof m_boolean, 0);
    }
    if (IsFader()) {
        // The maximum is never taken below the minimum, as the unsigned difference would wrap.
        // From 1000 to 3000, 25 percent is written as 1500.
        const DWORD low = m_control.Bounds.s2.dwMinimum, high = std::max(low, m_control.Bounds.s2.dwMaximum);
        const long percent = std::clamp(value, 0L, 100L);
        // Integer arithmetic truncates exactly (100 % is the maximum, not one below).
        m_unsigned = static_cast<DWORD>(uint64_t(high - low) * static_cast<uint64_t>(percent) / 100 + low);
        return Write(&m_unsigned, sizeof m_unsigned, 0);
    }
    if (!IsList())
        return 1;
    const DWORD items = m_control.cMultipleItems;
    if (value == -1) {
        // If the selection could not be read at the start, the vector is empty, the sizes differ
        // and nothing is written.
        if (m_initialSelection.size() != items || items == 0)
            return 1;
        std::vector<MIXERCONTROLDETAILS_BOOLEAN> selection = m_initialSelection;
        return Write(selection.data(), sizeof(MIXERCONTROLDETAILS_BOOLEAN), items);
    }
    if (value < 0 || static_cast<DWORD>(value) >= items)
        return 1;
    // Mixers list their items in reverse order of the source lines.
    DWORD chosen = items - static_cast<DWORD>(value) - 1;
    // With 4 items, source 0 is first looked for at item 3. If that item's text does not contain
    // the name, the list runs in the same order as the sources and item 0 is taken. When the texts
    // cannot be read, the reversed position stands.
    if (name && m_mixer) {
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(items);
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = m_control.dwControlID;
        d.cChannels = 1;
        d.cMultipleItems = items;
        d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
        d.paDetails = texts.data();
        if (mixerGetControlDetailsA(Object(m_mixer), &d,
                                    MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT) ==
                MMSYSERR_NOERROR &&
            !Contains(Text(texts[chosen].szName), name))
            chosen = static_cast<DWORD>(value);
    }
    // The whole array is written, so every other item is explicitly switched off.
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> selection(items, MIXERCONTROLDETAILS_BOOLEAN{0});
    selection[chosen].fValue = 1;
    return Write(selection.data(), sizeof(MIXERCONTROLDETAILS_BOOLEAN), items);
}

// ---- CMixerLine ---------------------------------------------------------------------------------

CMixerLine::CMixerLine(HMIXER mixer, const MIXERLINEA& line) : m_mixer(mixer), m_line(line) {
    // A line without controls stays in the list all the same; its setters find nothing and answer
    // 1.
    if (!m_mixer || m_line.cControls == 0)
        return;
    std::vector<MIXERCONTROLA> records(m_line.cControls);
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = m_line.dwLineID;
    lc.cControls = m_line.cControls;
    lc.cbmxctrl = sizeof(MIXERCONTROLA);
    lc.pamxctrl = records.data();
    if (mixerGetLineControlsA(Object(m_mixer), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL))
        return;
    // Each control reads its current value from the device while it is constructed, before any
    // setter of this class can change it.
    for (const MIXERCONTROLA& r : records)
        m_controls.push_back(std::make_unique<CMixerControl>(m_mixer, r));
}

// Compares the exact type, not the class, and returns the first hit. The line keeps ownership.
CMixerControl* CMixerLine::FindControl(DWORD type) const {
    for (const auto& c : m_controls)
        if (c->Type() == type)
            return c.get();
    return nullptr;
}

MMRESULT CMixerLine::SetVolume(long percent) {
    CMixerControl* c = FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
    if (!c)
        c = FindControl(MIXERCONTROL_CONTROLTYPE_FADER);
    return c ? c->Set(percent, nullptr) : 1;
}

// Answers with the saved percentage, not with a fresh reading, so a SetVolume in between does not
// show. -1 means that the line has no volume control.
long CMixerLine::GetVolume() const {
    const CMixerControl* c = FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
    if (!c)
        c = FindControl(MIXERCONTROL_CONTROLTYPE_FADER);
    return c ? c->SavedValue() : -1;
}

// An on/off switch works the other way round, so muting writes 0 to it. A line with neither switch
// is muted through its volume, and unmuting sets that to 100. Callers that want a certain volume
// must therefore unmute first and set the volume afterwards.
MMRESULT CMixerLine::SetMute(bool flag) {
    if (CMixerControl* c = FindControl(MIXERCONTROL_CONTROLTYPE_MUTE))
        return c->Set(flag ? 1 : 0, nullptr);
    if (CMixerControl* c = FindControl(MIXERCONTROL_CONTROLTYPE_ONOFF))
        return c->Set(flag ? 0 : 1, nullptr);
    return SetVolume(flag ? 0 : 100);
}

// Only a destination has a list to select from, so a source line answers 1. The source's number
// gives the position and its short name lets Set find out in which direction the list runs.
MMRESULT CMixerLine::SelectSource(const CMixerLine& source) {
    if (IsSource())
        return 1;
    CMixerControl* c = FindControl(MIXERCONTROL_CONTROLTYPE_SINGLESELECT);
    if (!c)
        c = FindControl(MIXERCONTROL_CONTROLTYPE_MUX);
    if (!c)
        return 1;
    return c->Set(static_cast<long>(source.Record().dwSource), Text(source.Record().szShortName).c_str());
}

void CMixerLine::RestoreAll() {
    for (const auto& c : m_controls)
        c->Restore();
}

// ---- CMixer -------------------------------------------------------------------------------------

CMixer::CMixer(UINT mixerId) {
    Open(mixerId);
}

// Takes the first device whose name is equal to the given one, case included. Without a match
// nothing is opened and the line lists stay empty.
CMixer::CMixer(const char* productName) {
    if (!productName)
        return;
    const UINT count = mixerGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        MIXERCAPSA caps{};
        if (mixerGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            Text(caps.szPname) == productName) {
            Open(id);
            return;
        }
    }
}

// m_mixer is set only after both calls have succeeded, so a handle that is not null implies valid
// capabilities. If the second call fails, the handle is closed here, because the destructor would
// not know of it.
void CMixer::Open(UINT mixerId) {
    HMIXER h = nullptr;
    if (mixerOpen(&h, mixerId, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
        return;
    if (mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(h), &m_caps, sizeof m_caps) != MMSYSERR_NOERROR) {
        mixerClose(h);
        m_caps = MIXERCAPSA{};
        return;
    }
    m_mixer = h;
    BuildLines();
}

// The index in m_lines is the destination's number, which GetRecordSourceName passes on to its
// caller. A destination that cannot be read therefore keeps an empty slot instead of being left
// out, and every search has to skip empty slots before looking at entry 0.
void CMixer::BuildLines() {
    m_lines.resize(m_caps.cDestinations);
    for (DWORD d = 0; d < m_caps.cDestinations; ++d) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        if (mixerGetLineInfoA(Object(m_mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION))
            continue; // an empty destination: no lines to search or store
        m_lines[d].push_back(std::make_unique<CMixerLine>(m_mixer, line));
        // An all-ones count is not a number of sources; looping over it would ask for four billion
        // lines.
        const DWORD connections = line.cConnections == static_cast<DWORD>(-1) ? 0 : line.cConnections;
        for (DWORD c = 0; c < connections; ++c) {
            MIXERLINEA source{};
            source.cbStruct = sizeof source;
            source.dwDestination = d;
            source.dwSource = c;
            // A mixer that claims more connections than it answers ends the list here.
            if (mixerGetLineInfoA(Object(m_mixer), &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE))
                break;
            m_lines[d].push_back(std::make_unique<CMixerLine>(m_mixer, source));
        }
    }
}

CMixer::~CMixer() {
    // The order matters: the controls write through the open handle, so they are restored first,
    // then destroyed, and the handle is closed last.
    RestoreAll();
    m_lines.clear();
    if (m_mixer)
        mixerClose(m_mixer);
}

void CMixer::RestoreAll() {
    for (auto& destination : m_lines)
        for (auto& line : destination)
            line->RestoreAll();
}

// The pointer leads into this object's own record and must not be used after the mixer is gone.
const char* CMixer::GetDeviceName() const {
    return m_mixer ? m_caps.szPname : nullptr;
}

namespace {
// Passes when the type has all the bits of the mask, so a mask of 0 accepts every destination. The
// searches use this for their second, wider round.
bool MatchesMask(const MIXERLINEA& destination, DWORD mask) {
    return (destination.dwComponentType & mask) == mask;
}
bool Searchable(const MIXERLINEA& destination, DWORD mask) {
    return MatchesMask(destination, mask) && destination.cConnections != static_cast<DWORD>(-1);
}
} // namespace

// Entry 0 of each list is the destination itself and is not counted.
int CMixer::GetRecordSourceCount() const {
    int count = 0;
    for (const auto& destination : m_lines)
        if (!destination.empty() && MatchesMask(destination[0]->Record(), kRecording))
            count += static_cast<int>(destination.size() - 1);
    return count;
}

// index goes in as a running number from 0 across all recording destinations and comes back as a
// position: the line's place shifted by 4 bits, with the destination in the low bits. The third
// source of destination 1 returns 0x31. A found source gives at least 16, as entry 0 is left out,
// so the 0 for an unknown number cannot be confused with one.
const char* CMixer::GetRecordSourceName(int* index) const {
    if (!index)
        return nullptr;
    int left = *index;
    for (size_t d = 0; d < m_lines.size(); ++d) {
        const auto& destination = m_lines[d];
        if (destination.empty() || !MatchesMask(destination[0]->Record(), kRecording))
            continue;
        for (size_t l = 1; l < destination.size(); ++l)
            if (left-- == 0) {
                *index = static_cast<int>((l << 4) | d);
                return destination[l]->Name();
            }
    }
    *index = 0;
    return nullptr;
}

const char* CMixer::GetSelectedRecordSourceName() const {
    return m_recordSource ? m_recordSource->ShortName() : nullptr;
}

// The name is a preference, not a condition. The first round wants the type and the name in both
// the short and the full text; the second takes the first line of the type. Entry 0 is searched as
// well, which is how the callers find a destination's own line by its type.
CMixerLine* CMixer::FindLineByType(DWORD componentType, DWORD destinationMask, const char* name) const {
    if (name) {
        const std::string part(name);
        for (const auto& destination : m_lines) {
            if (destination.empty() || !Searchable(destination[0]->Record(), destinationMask))
                continue;
            for (const auto& line : destination)
                if (line->Record().dwComponentType == componentType &&
                    Contains(Text(line->Record().szShortName), part) &&
                    Contains(Text(line->Record().szName), part))
                    return line.get();
        }
    }
    for (const auto& destination : m_lines) {
        if (destination.empty() || !Searchable(destination[0]->Record(), destinationMask))
            continue;
        for (const auto& line : destination)
            if (line->Record().dwComponentType == componentType)
                return line.get();
    }
    return nullptr;
}

// Here a hit in either name is enough, unlike in FindLineByType. Mode 1 also accepts the first or
// last three characters in the short name: "Line In" gives "Lin" and " In". Lines are tested one
// after another, so in mode 1 a loose hit on an early line wins over a full hit on a later one,
// and mode 0 should be tried first.
CMixerLine* CMixer::FindLineByName(const char* name, DWORD destinationMask, int mode) const {
    if (!name)
        return nullptr;
    const std::string part(name);
    const std::string head = part.substr(0, 3), tail = part.size() > 3 ? part.substr(part.size() - 3) : part;
    for (const auto& destination : m_lines) {
        if (destination.empty() || !Searchable(destination[0]->Record(), destinationMask))
            continue;
        for (const auto& line : destination) {
            const std::string shortName = Text(line->Record().szShortName);
            if (Contains(shortName, part) || Contains(Text(line->Record().szName), part))
                return line.get();
            if (mode == 1 && (Contains(shortName, head) || Contains(shortName, tail)))
                return line.get();
        }
    }
    return nullptr;
}

// Looks for the playback line that belongs to the recording source. The order runs from strict to
// loose: full name, then name fragments among the speakers, the same for all destinations, and
// finally the component type. If nothing is found, the previous monitor line stays.
void CMixer::FindMonitorLine() {
    if (!m_recordSource)
        return;
    const std::string name = Text(m_recordSource->Record().szShortName);
    CMixerLine* found = nullptr;
    for (DWORD mask : {kSpeakers, 0u})
        for (int mode : {0, 1})
            if (!found)
                found = FindLineByName(name.c_str(), mask, mode);
    for (DWORD mask : {kSpeakers, 0u})
        if (!found)
            found = FindLineByType(m_recordSource->Record().dwComponentType, mask, name.c_str());
    if (found)
        m_monitorLine = found;
}

// The answer is 1 whether or not the name was found; an unknown name leaves the earlier choice in
// force.
int CMixer::SelectRecordSource(const char* name) {
    if (name && *name)
        if (CMixerLine* line = FindLineByName(name, kRecording, 0)) {
            m_recordSource = line;
            FindMonitorLine();
        }
    return 1;
}

// The buffer is input and output: the wanted name goes in, the short name of the line found comes
// out. It must have room for kShortNameBytes + 1 bytes even if the name passed in is shorter. An
// empty name searches for "tuner" and then "tv". When nothing matches, the buffer and the current
// source stay as they were.
int CMixer::SelectTunerSource(char* buffer) {
    if (!buffer)
        return 1;
    const std::string given(buffer, strnlen(buffer, 128));
    CMixerLine* line = nullptr;
    if (given.empty()) {
        line = FindLineByName("tuner", kRecording, 0);
        if (!line)
            line = FindLineByName("tv", kRecording, 0);
    } else {
        line = FindLineByName(given.c_str(), kRecording, 0);
    }
    if (!line)
        return 1;
    m_recordSource = line;
    // One byte more than the longest short name is cleared, so the result is terminated even when
    // all 16 characters are used.
    memset(buffer, 0, kShortNameBytes + 1);
    const std::string shortName = Text(line->Record().szShortName);
    memcpy(buffer, shortName.data(), std::min(shortName.size(), kShortNameBytes));
    FindMonitorLine();
    return 1;
}

// ---- Levels -------------------------------------------------------------------------------------

namespace {
// Falls back to the first destination's own line on a device that has no line of the speaker type.
CMixerLine* MasterLine(const CMixer& mixer,
                       const std::vector<std::vector<std::unique_ptr<CMixerLine>>>& lines) {
    if (CMixerLine* speakers = mixer.FindLineByType(kSpeakers, 0, nullptr))
        return speakers;
    return !lines.empty() && !lines[0].empty() ? lines[0][0].get() : nullptr;
}
// In order of preference; the searches finish with one type before they try the next.
constexpr DWORD kLineTypes[] = {MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_COMPONENTTYPE_SRC_ANALOG,
                                MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY};
} // namespace

MMRESULT CMixer::SetMasterVolume(long percent) {
    CMixerLine* line = MasterLine(*this, m_lines);
    if (!line)
        return 1;
    // Has to precede the volume: on a line without a mute switch, unmuting sets the volume to 100
    // and would overwrite the wanted percentage.
    line->SetMute(false);
    return line->SetVolume(percent);
}

MMRESULT CMixer::SetMasterMute(bool flag) {
    CMixerLine* line = MasterLine(*this, m_lines);
    return line ? line->SetMute(flag) : 1;
}

long CMixer::GetMasterVolume() const {
    const CMixerLine* line = MasterLine(*this, m_lines);
    return line ? line->GetVolume() : -1;
}

// Each type is tried under firstMask and then under any destination. If firstMask is already 0,
// the second round would repeat the first, so the loop leaves it out.
CMixerLine* CMixer::FindLineInSearch(const DWORD* types, size_t count, DWORD firstMask) const {
    for (size_t k = 0; k < count; ++k)
        for (DWORD mask : {firstMask, 0u}) {
            if (CMixerLine* line = FindLineByType(types[k], mask, "line"))
                return line;
            if (mask == 0)
                break;
        }
    return nullptr;
}

// The monitor line found for the chosen recording source wins; the general search runs only when
// there is none.
CMixerLine* CMixer::LineInLine() {
    return m_monitorLine ? m_monitorLine : FindLineInSearch(kLineTypes, std::size(kLineTypes), kSpeakers);
}

// On mixers where the speakers have a selection list, selecting the line is what makes it audible.
// Where there is no such list or it refuses, the line is unmuted instead. A null line, as a failed
// search returns it, answers 1.
MMRESULT CMixer::SetMonitoredVolume(CMixerLine* line, long percent) {
    if (!line)
        return 1;
    CMixerLine* speakers = FindLineByType(kSpeakers, 0, nullptr);
    if (!speakers || speakers->SelectSource(*line) != MMSYSERR_NOERROR)
        line->SetMute(false);
    return line->SetVolume(percent);
}

MMRESULT CMixer::SetMonitoredMute(CMixerLine* line, bool flag) {
    if (!line)
        return 1;
    CMixerLine* speakers = FindLineByType(kSpeakers, 0, nullptr);
    if (speakers && speakers->SelectSource(*line) == MMSYSERR_NOERROR)
        return MMSYSERR_NOERROR;
    return line->SetMute(flag);
}

MMRESULT CMixer::SetLineInVolume(long percent) {
    return SetMonitoredVolume(LineInLine(), percent);
}
MMRESULT CMixer::SetLineInMute(bool flag) {
    return SetMonitoredMute(LineInLine(), flag);
}
MMRESULT CMixer::SetWaveOutVolume(long percent) {
    return SetMonitoredVolume(FindLineByType(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, nullptr), percent);
}
MMRESULT CMixer::SetWaveOutMute(bool flag) {
    return SetMonitoredMute(FindLineByType(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, nullptr), flag);
}

MMRESULT CMixer::SetRecordVolume(long percent) {
    // Without a chosen source, the first line input of the recording destination is used for this
    // call only; m_recordSource is not set.
    CMixerLine* source = m_recordSource;
    if (!source)
        for (DWORD type : kLineTypes)
            if (!source)
                source = FindLineByType(type, kRecording, "line");
    if (!source)
        return 1;
    // Selecting the source on the recording destination's list is what makes it the input.
    CMixerLine* recording = FindLineByType(kRecording, 0, nullptr);
    if (!recording || recording->SelectSource(*source) != MMSYSERR_NOERROR)
        source->SetMute(false);
    return source->SetVolume(percent);
}

MMRESULT CMixer::SetRecordMasterVolume(long percent) {
    CMixerLine* recording = FindLineByType(kRecording, 0, nullptr);
    if (!recording)
        return 1;
    recording->SetMute(false);
    return recording->SetVolume(percent);
}

// ---- Settings -----------------------------------------------------------------------------------

namespace {
// A line with three controls takes 16 + 3 * 20 = 76 bytes.
size_t LineBytes(const CMixerLine& line) {
    return kShortNameBytes + kControlBytes * line.Controls().size();
}
} // namespace

// Follows from the device's lines and controls alone, so a blob stored for another layout usually
// shows by its length. A destination line with two controls and one source with three make 32 + 56
// + 76 = 164 bytes.
size_t CMixer::BlobSize() const {
    size_t size = kProductNameBytes;
    for (const auto& destination : m_lines)
        for (const auto& line : destination)
            size += LineBytes(*line);
    return size;
}

// The product name comes first, then the destinations in order, each with its lines from last to
// first and so its own line at the end. start keeps to the full size of each destination while at
// moves within it. ReadSettingsBlob walks the same layout, so a change here has to be made there
// too.
std::vector<BYTE> CMixer::BuildSettingsBlob() const {
    std::vector<BYTE> blob(BlobSize(), kFiller);
    PutName(blob.data(), kProductNameBytes, Text(m_caps.szPname));
    size_t start = kProductNameBytes;
    for (const auto& destination : m_lines) {
        size_t at = start;
        for (auto it = destination.rbegin(); it != destination.rend(); ++it) {
            const CMixerLine& line = **it;
            PutName(&blob[at], kShortNameBytes, Text(line.Record().szShortName));
            // The name just written is kept, but at is not advanced.
            if (line.Controls().empty())
                break; // the rest of this destination keeps the filler
            at += kShortNameBytes;
            for (const auto& control : line.Controls()) {
                PutName(&blob[at], kShortNameBytes, Text(control->Record().szShortName));
                // Stored with the lowest byte first: 50 becomes 32 00 00 00, and the -1 of a list
                // becomes four FF bytes.
                const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(control->SavedValue()));
                for (int b = 0; b < 4; ++b)
                    blob[at + kShortNameBytes + b] = static_cast<BYTE>(value >> (8 * b));
                at += kControlBytes;
            }
        }
        // Counts all lines, including those skipped by an early break above, so the next
        // destination starts at its fixed place.
        for (const auto& line : destination)
            start += LineBytes(*line);
    }
    return blob;
}

// A wrong size or product name refuses the blob as a whole with 1. After that the answer is 0 even
// if single parts do not match. Only the saved values change; nothing is written to the device
// here.
int CMixer::ReadSettingsBlob(const BYTE* blob, size_t size) {
    if (!m_mixer || !blob || size != BlobSize() ||
        !NameMatches(blob, kProductNameBytes, Text(m_caps.szPname)))
        return 1;
    // Every destination and line starts where the layout puts it, so that a mismatch ends only
    // its own part of the blob.
    size_t start = kProductNameBytes;
    for (const auto& destination : m_lines) {
        size_t at = start;
        for (const auto& line : destination)
            start += LineBytes(*line);
        for (auto it = destination.rbegin(); it != destination.rend(); ++it) {
            CMixerLine& line = **it;
            // A line without controls ended the writing of this destination, so the reading has to
            // end there as well.
            if (line.Controls().empty() ||
                !NameMatches(&blob[at], kShortNameBytes, Text(line.Record().szShortName)))
                break;
            // c walks through the controls while at already points to the next line. A control
            // whose name differs thus ends only its own line, and the next one is still read from
            // the right place.
            size_t c = at + kShortNameBytes;
            at += LineBytes(line);
            for (const auto& control : line.Controls()) {
                if (!NameMatches(&blob[c], kShortNameBytes, Text(control->Record().szShortName)))
                    break;
                const BYTE* v = &blob[c + kShortNameBytes];
                const int32_t value = static_cast<int32_t>(uint32_t(v[0]) | uint32_t(v[1]) << 8 |
                                                           uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24);
                control->TakeSavedValue(value); // a value the control cannot hold is ignored
                c += kControlBytes;
            }
        }
    }
    return 0;
}

void CMixer::SaveSettings() const {
    const std::string key = SettingsKey();
    // Without a mixer there is nothing to keep, and nothing overwrites what an earlier run kept.
    if (key.empty() || !m_mixer)
        return;
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
        return;
    // The blob takes the controls' saved values, from construction or the last load, not what the
    // setters have written since.
    const std::vector<BYTE> blob = BuildSettingsBlob();
    RegSetValueExA(h, "", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
    RegCloseKey(h);
}

// A version resource without the needed names raises an exception here, even without a mixer,
// while SaveSettings just returns. Every other obstacle answers 1 and leaves the saved values
// alone.
int CMixer::LoadSettings() {
    const std::string key = SettingsKey();
    if (key.empty())
        THROW_INFO_EXCEPTION(E_FAIL);
    if (!m_mixer)
        return 1;
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 1;
    // The buffer has exactly the size that fits the present device. A longer stored value makes
    // the query fail, a shorter one is caught by the size comparison below.
    std::vector<BYTE> blob(BlobSize());
    DWORD type = REG_NONE, size = static_cast<DWORD>(blob.size());
    const LONG r = RegQueryValueExA(h, "", nullptr, &type, blob.data(), &size);
    // Closed before the result is examined, so that no return path keeps the key open.
    RegCloseKey(h);
    if (r != ERROR_SUCCESS || type != REG_BINARY || size != blob.size())
        return 1;
    return ReadSettingsBlob(blob.data(), blob.size());
}
