// The mixer over a model: one mixer per wave output device with a speakers destination (volume,
// mute) whose wave-out source (volume, mute) sets the device's output gain, and a recording
// destination whose multiplexer picks the input device that WAVE_MAPPER records from. The
// description file of MOVANTO_AUDIO_MIXER adds lines to every mixer or leaves the built-in ones
// out (mixer_description.h).
#include "mixer_description.h"
#include "wave_common.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <tuple>

namespace win32::audio {
namespace {

// Top of the volume range. FillControl reports it as the upper bound and GainOf divides by it, so
// the two must stay the same for a full volume to mean gain 1.0.
constexpr DWORD kMaxValue = 65535;

// Control indexes: 0 speakers volume, 1 speakers mute, 2 wave-out volume, 3 wave-out mute, 4 the
// recording multiplexer, 5.. the input lines' volumes; those of described lines from kDescribed.
constexpr DWORD kDescribed = 0x8000;

// The index is unique within a mixer. It is the key of the stored values and the low 16 bits of
// the control id that callers see.
struct Control {
    DWORD index, type;
    std::string name;
};

struct Line {
    DWORD destination, source; // source ~0 for a destination
    // A destination's id is its own number, and a source's id is ((source + 1) << 16) |
    // destination. The + 1 keeps source 0 of destination 0 (0x10000) apart from destination 0
    // itself (0).
    DWORD id, type, connections;
    std::string name;
    std::vector<Control> controls;
    // For a recording line targetDevice is a position in the input device names. For a wave-out
    // line it is not used: mixerGetLineInfoA reports the mixer's own id instead.
    DWORD targetType, targetDevice;
};

bool IsList(DWORD type) {
    return (type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST;
}
bool IsSwitch(DWORD type) {
    return (type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_SWITCH;
}

// The on/off type belongs to the switch class too, so it has to be tested before the class. Other
// switches such as mute start at 0, lists at item 0, and the rest at full value.
DWORD DefaultValue(DWORD type) {
    if (type == MIXERCONTROL_CONTROLTYPE_ONOFF)
        return 1;
    return IsSwitch(type) || IsList(type) ? 0 : kMaxValue;
}

// Values of one mixer's controls by index; a control not set yet holds its default.
struct MixerState {
    std::map<DWORD, DWORD> values;
    // Looks the value up without inserting it, so reading a control leaves it unset and its
    // default still applies.
    DWORD Get(DWORD index, DWORD type) const {
        auto it = values.find(index);
        return it == values.end() ? DefaultValue(type) : it->second;
    }
};

// The lock guards the map and the states in it. A mixer's state is created by the first access
// through operator[], empty and therefore all defaults.
struct Model {
    std::mutex lock;
    std::map<UINT, MixerState> mixers;
};

// The model is created on first use and never freed, so it stays usable while static objects are
// being destroyed at exit.
Model& TheModel() {
    static auto* m = new Model;
    return *m;
}

// Sources take over the target type of their destination, so this choice also decides how
// mixerGetLineInfoA describes each source.
DWORD TargetOf(DWORD destinationType) {
    if (destinationType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
        return MIXERLINE_TARGETTYPE_WAVEIN;
    if (destinationType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS ||
        destinationType == MIXERLINE_COMPONENTTYPE_DST_HEADPHONES)
        return MIXERLINE_TARGETTYPE_WAVEOUT;
    return MIXERLINE_TARGETTYPE_UNDEFINED;
}

// The lines of a mixer in the mixer's order: each destination followed by its sources.
std::vector<Line> Lines(const std::vector<std::string>& inputNames) {
    // Builds the whole list anew on each call. Destinations and their sources are gathered in a
    // nested form first, because described lines may add sources to an earlier destination, and
    // are flattened at the end.
    const MixerDescription described = CurrentMixerDescription();
    struct Destination {
        Line line;
        std::vector<Line> sources;
    };
    std::vector<Destination> dests;
    auto addDestination = [&](DWORD type, const std::string& name, std::vector<Control> controls) {
        // The destination's number is its position in dests, which lets addSource find it by
        // index.
        const DWORD d = static_cast<DWORD>(dests.size());
        dests.push_back({{d, ~0u, d, type, 0, name, std::move(controls), TargetOf(type), 0}, {}});
    };
    auto addSource = [&](DWORD d, DWORD type, const std::string& name, std::vector<Control> controls,
                         DWORD device) {
        // The destination must already be in dests, so a described destination has to come before
        // its sources.
        Destination& dest = dests[d];
        // Sources are numbered per destination in the order they are added. The second source of
        // destination 1 has s = 1 and the id (2 << 16) | 1 = 0x20001.
        const DWORD s = static_cast<DWORD>(dest.sources.size());
        dest.sources.push_back(
            {d, s, ((s + 1) << 16) | d, type, 0, name, std::move(controls), dest.line.targetType, device});
        dest.line.connections = s + 1;
    };
    // The addSource calls here rely on the speakers being destination 0 and the recording line
    // destination 1. Described destinations therefore start at 2, or at 0 when the built-in lines
    // are left out.
    if (!described.bare) {
        addDestination(
            MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers",
            {{0, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume"}, {1, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute"}});
        addSource(
            0, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave",
            {{2, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume"}, {3, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute"}}, 0);
        addDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording",
                       {{4, MIXERCONTROL_CONTROLTYPE_MUX, "Mux"}});
        // Input i gets the volume control 5 + i and targets input device i. These volumes are
        // stored and read back, but GainOf does not use them.
        for (size_t i = 0; i < inputNames.size(); ++i)
            addSource(1, MIXERLINE_COMPONENTTYPE_SRC_LINE, inputNames[i],
                      {{static_cast<DWORD>(5 + i), MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume"}},
                      static_cast<DWORD>(i));
    }
    // The counter runs on across all described lines, so the third described control has index
    // 0x8002 whichever line holds it. Reordering the description changes which control a stored
    // value belongs to.
    DWORD next = kDescribed;
    for (const DescribedLine& l : described.lines) {
        std::vector<Control> controls;
        for (const DescribedControl& c : l.controls)
            controls.push_back({next++, c.type, c.name});
        if (l.source)
            addSource(l.destination, l.type, l.name, std::move(controls), l.device);
        else
            addDestination(l.type, l.name, std::move(controls));
    }
    std::vector<Line> lines;
    for (Destination& d : dests) {
        lines.push_back(std::move(d.line));
        for (Line& s : d.sources)
            lines.push_back(std::move(s));
    }
    return lines;
}

// A snapshot of one mixer. It serves as a local work copy in the calls and, when allocated by
// mixerOpen, as the object behind an HMIXER. The Line and Control pointers handed around point
// into its lines, so it must outlive them.
struct Mixer {
    UINT id;
    std::vector<std::string> inputs;
    std::vector<Line> lines;
};

// Holds the open HMIXER pointers, so that a handle can be checked before it is dereferenced.
HandleSet& Handles() {
    static auto* h = new HandleSet;
    return *h;
}

// The mixer an object names (a mixer id, an HMIXER, a wave-out id or handle).
bool Resolve(HMIXEROBJ object, DWORD flags, Mixer* out) {
    const UINT count = static_cast<UINT>(OutputDeviceNames().size());
    // For the id types the object pointer is the number itself; the handle cases below replace
    // this value.
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(object));
    switch (flags & MIXER_OBJECTF_TYPEMASK) {
    case MIXER_OBJECTF_HMIXER:
        // The membership test must come before the cast, since the caller may pass any value as a
        // handle. Only the id is taken from the open mixer; its lines are built again below, so a
        // handle sees the current devices.
        if (!Handles().Has(object))
            return false;
        id = reinterpret_cast<const Mixer*>(object)->id;
        break;
    case MIXER_OBJECTF_HWAVEOUT:
        if (waveOutGetID(reinterpret_cast<HWAVEOUT>(object), &id) != MMSYSERR_NOERROR)
            return false;
        break;
    case MIXER_OBJECTF_MIXER:
    case MIXER_OBJECTF_WAVEOUT:
        // The mapper stands for the first output device.
        if (id == WAVE_MAPPER)
            id = 0;
        break;
    default:
        return false;
    }
    // With no output devices count is 0, so every object is refused, and an open handle stops
    // resolving once its device number is past the end.
    if (id >= count)
        return false;
    out->id = id;
    out->inputs = InputDeviceNames();
    out->lines = Lines(out->inputs);
    return true;
}

// The mixer goes in the high half and the control index in the low half: the wave-out mute (3) of
// mixer 1 is 0x10003. Lookups compare the high half with the resolved mixer, so an id from another
// mixer is refused.
DWORD ControlId(UINT mixer, DWORD index) {
    return (static_cast<DWORD>(mixer) << 16) | index;
}

// Fills the rest with zeros and cuts the name to size - 1 bytes, so the result is always
// terminated. The size must be at least 1.
void CopyName(char* to, size_t size, const std::string& from) {
    memset(to, 0, size);
    memcpy(to, from.data(), std::min(from.size(), size - 1));
}

// The sources under a destination line, in the mixer's order.
std::vector<const Line*> SourcesOf(const Mixer& m, const Line& destination) {
    // The pointers refer to m.lines and hold as long as that vector is not changed.
    std::vector<const Line*> out;
    for (const Line& l : m.lines)
        if (l.source != ~0u && l.destination == destination.destination)
            out.push_back(&l);
    return out;
}

// The line and control of an index, or nulls.
std::pair<const Line*, const Control*> Find(const Mixer& m, DWORD index) {
    for (const Line& l : m.lines)
        for (const Control& c : l.controls)
            if (c.index == index)
                return {&l, &c};
    return {nullptr, nullptr};
}

void FillControl(const Mixer& m, const Line& line, const Control& control, MIXERCONTROLA* c) {
    memset(c, 0, sizeof *c);
    c->cbStruct = sizeof *c;
    c->dwControlID = ControlId(m.id, control.index);
    c->dwControlType = control.type;
    // Uniform means one value serves all channels; mixerSetControlDetails relies on this and reads
    // the first channel.
    c->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
    CopyName(c->szShortName, sizeof c->szShortName, control.name);
    CopyName(c->szName, sizeof c->szName, control.index == 4 ? "Recording Source" : control.name);
    // A list has as many items as its line has sources, so the recording multiplexer grows with
    // the input devices. Three sources give three items and a maximum of 2; no sources give 0 for
    // both.
    if (IsList(control.type)) {
        c->fdwControl |= MIXERCONTROL_CONTROLF_MULTIPLE;
        c->cMultipleItems = static_cast<DWORD>(SourcesOf(m, line).size());
        c->Bounds.s2.dwMaximum = c->cMultipleItems ? c->cMultipleItems - 1 : 0;
    } else if (IsSwitch(control.type)) {
        c->Bounds.s2.dwMaximum = 1;
    } else {
        c->Bounds.s2.dwMaximum = kMaxValue;
        c->Metrics.cSteps = 256;
    }
}

// The gain of a mixer's state: the built-in speakers and wave-out controls; without them (a bare
// description) their defaults stand.
float GainOf(const MixerState& v) {
    // Muting either stage gives 0. Otherwise the two volumes multiply: 32768 on the speakers and
    // 65535 on the wave-out line give about 0.5.
    const float speakers = v.Get(1, MIXERCONTROL_CONTROLTYPE_MUTE)
                               ? 0.0f
                               : static_cast<float>(v.Get(0, MIXERCONTROL_CONTROLTYPE_VOLUME)) / kMaxValue;
    const float wave = v.Get(3, MIXERCONTROL_CONTROLTYPE_MUTE)
                           ? 0.0f
                           : static_cast<float>(v.Get(2, MIXERCONTROL_CONTROLTYPE_VOLUME)) / kMaxValue;
    return speakers * wave;
}

// The output gains as the device threads read them: one atomic value per device, published by
// every change of a control, so that a device's callback never takes the model's lock. A device
// beyond the table has no mixer of its own and plays at full gain.
constexpr UINT kGainDevices = 64;
struct OutputGains {
    std::atomic<float> gain[kGainDevices];
    // Starts at 1.0, which is what GainOf returns for untouched controls, so a device plays at
    // full gain before any control is set.
    OutputGains() {
        for (auto& g : gain)
            g.store(1.0f, std::memory_order_relaxed);
    }
};
OutputGains& Gains() {
    static OutputGains gains;
    return gains;
}
// The device callbacks read these values, so the atomic must not fall back to a hidden lock.
static_assert(std::atomic<float>::is_always_lock_free);

// Called with the model's lock held, after the mixer's values changed.
void PublishGain(UINT mixerId, const MixerState& state) {
    if (mixerId < kGainDevices)
        Gains().gain[mixerId].store(GainOf(state), std::memory_order_release);
}

} // namespace

float OutputGain(UINT deviceId) {
    return deviceId < kGainDevices ? Gains().gain[deviceId].load(std::memory_order_acquire) : 1.0f;
}

// Reads the first mixer (object null is id 0). Without a mixer, an input device or a multiplexer
// with sources the answer is device 0.
UINT MappedInputDevice() {
    Mixer m;
    if (!Resolve(nullptr, MIXER_OBJECTF_MIXER, &m) || m.inputs.empty())
        return 0;
    // The first multiplexer of a recording destination picks the source line, and the line its
    // input device.
    for (const Line& l : m.lines) {
        // Destinations are marked by source ~0; sources and playback destinations are passed over.
        if (l.source != ~0u || l.type != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
            continue;
        for (const Control& c : l.controls) {
            if (c.type != MIXERCONTROL_CONTROLTYPE_MUX)
                continue;
            const std::vector<const Line*> sources = SourcesOf(m, l);
            if (sources.empty())
                return 0;
            DWORD item;
            {
                // The lock is held just for the lookup; the lines are this call's own copy and
                // need none.
                Model& model = TheModel();
                std::lock_guard<std::mutex> g(model.lock);
                item = model.mixers[m.id].Get(c.index, c.type);
            }
            // Multiplexers list their items in reverse order of the source lines.
            item = std::min<DWORD>(item, static_cast<DWORD>(sources.size() - 1));
            // With three sources item 0 is sources[2] and item 2 is sources[0], so an untouched
            // multiplexer (item 0) picks the last source. The clamp above covers a choice stored
            // while there were more sources.
            const DWORD device = sources[sources.size() - 1 - item]->targetDevice;
            // A described line may name a device that is not present, so its number is cut to the
            // last input device.
            return std::min<UINT>(device, static_cast<UINT>(m.inputs.size() - 1));
        }
    }
    return 0;
}

} // namespace win32::audio

using namespace win32::audio;

UINT mixerGetNumDevs() {
    return static_cast<UINT>(OutputDeviceNames().size());
}

MMRESULT mixerGetDevCapsA(UINT_PTR mixerId, LPMIXERCAPSA caps, UINT size) {
    if (!caps || size == 0)
        return MMSYSERR_INVALPARAM;
    Mixer m;
    // The argument may be a handle or a plain id, so the set of open handles decides which way it
    // is resolved.
    const bool handle = Handles().Has(reinterpret_cast<void*>(mixerId));
    if (!Resolve(reinterpret_cast<HMIXEROBJ>(mixerId), handle ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER,
                 &m))
        return MMSYSERR_BADDEVICEID;
    MIXERCAPSA c{};
    c.wMid = 1;
    c.wPid = 3;
    c.vDriverVersion = 0x0100;
    FillCapsName(c.szPname, OutputDeviceNames()[m.id]);
    c.cDestinations = static_cast<DWORD>(
        std::count_if(m.lines.begin(), m.lines.end(), [](const Line& l) { return l.source == ~0u; }));
    // Copies no more than the caller's size, so a shorter record is accepted and receives the
    // leading fields.
    memcpy(caps, &c, std::min<size_t>(size, sizeof c));
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(LPHMIXER mixer, UINT mixerId, DWORD_PTR, DWORD_PTR, DWORD flags) {
    if (!mixer)
        return MMSYSERR_INVALPARAM;
    // Line and control change notices are not sent: the model changes only through these calls.
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_NULL)
        return MMSYSERR_NOTSUPPORTED;
    Mixer m;
    // The number may also name a device by handle, as the flags say; the failure code then follows
    // the kind of object given.
    if (!Resolve(reinterpret_cast<HMIXEROBJ>(static_cast<uintptr_t>(mixerId)), flags & MIXER_OBJECTF_TYPEMASK,
                 &m))
        return (flags & MIXER_OBJECTF_HANDLE) ? MMSYSERR_INVALHANDLE : MMSYSERR_BADDEVICEID;
    // The heap copy belongs to the handle until mixerClose deletes it.
    auto* h = new Mixer(m);
    Handles().Add(h);
    *mixer = reinterpret_cast<HMIXER>(h);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    if (!Handles().Has(mixer))
        return MMSYSERR_INVALHANDLE;
    // The handle leaves the set before the object is deleted, so a later Has on it fails instead
    // of reaching freed memory.
    Handles().Remove(mixer);
    delete reinterpret_cast<Mixer*>(mixer);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetID(HMIXEROBJ object, UINT* mixerId, DWORD flags) {
    if (!mixerId)
        return MMSYSERR_INVALPARAM;
    Mixer m;
    if (!Resolve(object, flags, &m))
        return MMSYSERR_INVALHANDLE;
    *mixerId = m.id;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags) {
    if (!line || line->cbStruct < sizeof(MIXERLINEA))
        return MMSYSERR_INVALPARAM;
    Mixer m;
    if (!Resolve(object, flags & MIXER_OBJECTF_TYPEMASK, &m))
        return MMSYSERR_INVALHANDLE;
    // The search goes in mixer order and stops at the first match, so a component type shared by
    // several lines, such as the input lines, answers with the first of them.
    const Line* found = nullptr;
    for (const Line& l : m.lines) {
        switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
        case MIXER_GETLINEINFOF_DESTINATION:
            if (l.source == ~0u && l.destination == line->dwDestination)
                found = &l;
            break;
        case MIXER_GETLINEINFOF_SOURCE:
            if (l.source != ~0u && l.destination == line->dwDestination && l.source == line->dwSource)
                found = &l;
            break;
        case MIXER_GETLINEINFOF_LINEID:
            if (l.id == line->dwLineID)
                found = &l;
            break;
        case MIXER_GETLINEINFOF_COMPONENTTYPE:
            if (l.type == line->dwComponentType)
                found = &l;
            break;
        default:
            return MMSYSERR_INVALFLAG;
        }
        if (found)
            break;
    }
    if (!found)
        return MIXERR_INVALLINE;
    // The request fields live in the same record as the answer. The search must be finished before
    // the record is cleared, and the caller's size is put back afterwards.
    const DWORD size = line->cbStruct;
    memset(line, 0, sizeof *line);
    line->cbStruct = size;
    line->dwDestination = found->destination;
    // A destination's internal ~0 is not shown; it reports 0 and is told apart by the missing
    // source flag.
    line->dwSource = found->source == ~0u ? 0 : found->source;
    line->dwLineID = found->id;
    line->fdwLine = MIXERLINE_LINEF_ACTIVE | (found->source != ~0u ? MIXERLINE_LINEF_SOURCE : 0);
    line->dwComponentType = found->type;
    line->cChannels = 2;
    line->cConnections = found->connections;
    line->cControls = static_cast<DWORD>(found->controls.size());
    CopyName(line->szShortName, sizeof line->szShortName, found->name);
    CopyName(line->szName, sizeof line->szName, found->name);
    line->Target.dwType = found->targetType;
    // All playback lines of a mixer target its own output device, while a recording line names an
    // input device.
    line->Target.dwDeviceID = found->targetType == MIXERLINE_TARGETTYPE_WAVEOUT ? m.id : found->targetDevice;
    line->Target.wMid = 1;
    line->Target.wPid = found->targetType == MIXERLINE_TARGETTYPE_WAVEOUT ? 1 : 2;
    line->Target.vDriverVersion = 0x0100;
    if (found->targetType == MIXERLINE_TARGETTYPE_WAVEOUT)
        FillCapsName(line->Target.szPname, OutputDeviceNames()[m.id]);
    else if (!m.inputs.empty())
        FillCapsName(line->Target.szPname,
                     m.inputs[std::min<size_t>(found->targetDevice, m.inputs.size() - 1)]);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags) {
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || !controls->pamxctrl ||
        controls->cbmxctrl < sizeof(MIXERCONTROLA))
        return MMSYSERR_INVALPARAM;
    Mixer m;
    if (!Resolve(object, flags & MIXER_OBJECTF_TYPEMASK, &m))
        return MMSYSERR_INVALHANDLE;
    // Steps by the caller's record size, which may be larger than MIXERCONTROLA.
    auto at = [&](DWORD k) {
        return reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<char*>(controls->pamxctrl) +
                                                k * controls->cbmxctrl);
    };
    switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL: {
        auto line = std::find_if(m.lines.begin(), m.lines.end(),
                                 [&](const Line& l) { return l.id == controls->dwLineID; });
        if (line == m.lines.end())
            return MIXERR_INVALLINE;
        // The caller must ask for exactly as many controls as the line has, as reported in
        // cControls by mixerGetLineInfoA. A line without controls is refused as well.
        if (controls->cControls != line->controls.size() || controls->cControls == 0)
            return MMSYSERR_INVALPARAM;
        for (DWORD k = 0; k < controls->cControls; ++k)
            FillControl(m, *line, line->controls[k], at(k));
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
        // Splits the id that ControlId made; a high half of another mixer yields null pointers and
        // so MIXERR_INVALCONTROL.
        const DWORD index = controls->dwControlID & 0xFFFF;
        const auto [line, control] =
            (controls->dwControlID >> 16) == m.id ? Find(m, index) : std::pair<const Line*, const Control*>();
        if (!line)
            return MIXERR_INVALCONTROL;
        FillControl(m, *line, *control, at(0));
        // The caller knew just the control, so its line's id is written back.
        controls->dwLineID = line->id;
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
        auto line = std::find_if(m.lines.begin(), m.lines.end(),
                                 [&](const Line& l) { return l.id == controls->dwLineID; });
        if (line == m.lines.end())
            return MIXERR_INVALLINE;
        // If a line has several controls of the type, the first is returned.
        for (const Control& control : line->controls)
            if (control.type == controls->dwControlType) {
                FillControl(m, *line, control, at(0));
                return MMSYSERR_NOERROR;
            }
        return MIXERR_INVALCONTROL;
    }
    default:
        return MMSYSERR_INVALFLAG;
    }
}

namespace {

// Checks a details request against its control; answers its line and control.
MMRESULT CheckDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS d, DWORD flags, Mixer* m, const Line** line,
                      const Control** control, MIXERCONTROLA* record) {
    // Shared by the get and set calls, which rely on its results: on success the line and control
    // point into *m, and the record holds the control's bounds and item count.
    if (!d || d->cbStruct < sizeof(MIXERCONTROLDETAILS) || !d->paDetails)
        return MMSYSERR_INVALPARAM;
    if (!Resolve(object, flags & MIXER_OBJECTF_TYPEMASK, m))
        return MMSYSERR_INVALHANDLE;
    std::tie(*line, *control) = (d->dwControlID >> 16) == m->id ? Find(*m, d->dwControlID & 0xFFFF)
                                                                : std::pair<const Line*, const Control*>();
    if (!*line)
        return MIXERR_INVALCONTROL;
    FillControl(*m, **line, **control, record);
    if (d->cChannels < 1 || d->cChannels > 2)
        return MMSYSERR_INVALPARAM;
    // The count is 0 for controls that are not lists, and their cMultipleItems from the caller is
    // then not checked. For a list it must match exactly, since it fixes the layout of the
    // caller's array.
    const DWORD items = record->cMultipleItems;
    if (items && d->cMultipleItems != items)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS d, DWORD flags) {
    Mixer m;
    const Line* line = nullptr;
    const Control* control = nullptr;
    MIXERCONTROLA c;
    if (MMRESULT r = CheckDetails(object, d, flags, &m, &line, &control, &c))
        return r;
    // Controls that are not lists count as one item, so the same index arithmetic works for both
    // kinds.
    const DWORD items = std::max<DWORD>(c.cMultipleItems, 1);
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        if (!c.cMultipleItems || d->cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXTA))
            return MMSYSERR_INVALPARAM;
        const std::vector<const Line*> sources = SourcesOf(m, *line);
        for (DWORD k = 0; k < items; ++k) {
            // Texts are written once per item, not once per channel, at steps of the caller's
            // record size.
            auto* t = reinterpret_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(static_cast<char*>(d->paDetails) +
                                                                       k * d->cbDetails);
            const Line* source = sources[items - 1 - k]; // reverse order of the source lines
            t->dwParam1 = source->id;
            t->dwParam2 = source->type;
            CopyName(t->szName, sizeof t->szName, source->name);
        }
        return MMSYSERR_NOERROR;
    }
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    if (d->cbDetails < sizeof(DWORD))
        return MMSYSERR_INVALPARAM;
    Model& model = TheModel();
    std::lock_guard<std::mutex> g(model.lock);
    const DWORD value = model.mixers[m.id].Get(control->index, control->type);
    // The array holds all items of the first channel, then those of the second. With three items,
    // item 1 of the second channel is at slot 1 * 3 + 1 = 4.
    auto put = [&](DWORD k, DWORD v) {
        for (DWORD ch = 0; ch < d->cChannels; ++ch)
            memcpy(static_cast<char*>(d->paDetails) + (ch * items + k) * d->cbDetails, &v, sizeof v);
    };
    if (IsList(control->type)) {
        // The model keeps the number of the chosen item, which is spread out here as one flag per
        // item: a value of 1 in a list of three reads 0, 1, 0.
        for (DWORD k = 0; k < items; ++k)
            put(k, k == value ? 1 : 0);
    } else {
        put(0, value);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS d, DWORD flags) {
    Mixer m;
    const Line* line = nullptr;
    const Control* control = nullptr;
    MIXERCONTROLA c;
    if (MMRESULT r = CheckDetails(object, d, flags, &m, &line, &control, &c))
        return r;
    if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_NOTSUPPORTED;
    if (d->cbDetails < sizeof(DWORD))
        return MMSYSERR_INVALPARAM;
    // Reads slot k of the first channel; values given for a second channel are ignored. memcpy
    // avoids any demand on the alignment of the caller's buffer.
    auto get = [&](DWORD k) {
        DWORD v;
        memcpy(&v, static_cast<const char*>(d->paDetails) + k * d->cbDetails, sizeof v);
        return v;
    };
    DWORD value;
    if (IsList(control->type)) {
        // A multiplexer or single-select control selects exactly one item.
        DWORD chosen = ~0u, set = 0;
        // Turns the flags back into an item number: 0, 0, 1 stores 2, while 0, 0, 0 and 1, 1, 0
        // are refused.
        for (DWORD k = 0; k < c.cMultipleItems; ++k)
            if (get(k)) {
                chosen = k;
                ++set;
            }
        if (set != 1)
            return MIXERR_INVALVALUE;
        value = chosen;
    } else {
        // One value for all channels (the controls are uniform): the first channel's.
        value = get(0);
        // The limit comes from FillControl: 1 for switches and 65535 for volumes. The check comes
        // before the model is touched, so a refused value changes nothing.
        if (value > c.Bounds.s2.dwMaximum)
            return MIXERR_INVALVALUE;
    }
    Model& model = TheModel();
    // Held until the gain is published, so two threads setting controls cannot leave an older gain
    // in the table than the values stored.
    std::lock_guard<std::mutex> g(model.lock);
    MixerState& state = model.mixers[m.id];
    state.values[control->index] = value;
    // Runs for any control; one that GainOf does not read simply publishes the same gain again.
    PublishGain(m.id, state);
    return MMSYSERR_NOERROR;
}
