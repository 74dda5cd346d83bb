// The mixer over a model: one mixer per wave output device with a speakers destination (volume,
// mute) whose wave-out source (volume, mute) sets the device's output gain, and a recording
// destination whose multiplexer picks the input device that WAVE_MAPPER records from.
#include "wave_common.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace win32::audio {
namespace {

constexpr DWORD kMaxValue = 65535;

// Controls of one mixer: index 0 speakers volume, 1 speakers mute, 2 wave-out volume, 3 wave-out
// mute, 4 the recording multiplexer, 5.. the input lines' volumes.
struct MixerState {
    DWORD values[5] = {kMaxValue, 0, kMaxValue, 0, 0};
    std::vector<DWORD> inputVolumes;
};

struct Model {
    std::mutex lock;
    std::map<UINT, MixerState> mixers;
};

Model& TheModel() {
    static auto* m = new Model;
    return *m;
}

MixerState& State(UINT mixer, size_t inputs) {
    MixerState& s = TheModel().mixers[mixer];
    s.inputVolumes.resize(inputs, kMaxValue);
    return s;
}

struct Line {
    DWORD destination, source; // source ~0 for a destination
    DWORD id, type, connections;
    std::string name;
    std::vector<DWORD> controls; // indexes into the mixer's controls
    DWORD targetType, targetDevice;
};

// The lines of a mixer, in the mixer's order.
std::vector<Line> Lines(size_t inputs, const std::vector<std::string>& inputNames) {
    std::vector<Line> lines;
    lines.push_back({0,
                     ~0u,
                     0x00000000u,
                     MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                     1,
                     "Speakers",
                     {0, 1},
                     MIXERLINE_TARGETTYPE_WAVEOUT,
                     0});
    lines.push_back({0,
                     0,
                     0x00010000u,
                     MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                     0,
                     "Wave",
                     {2, 3},
                     MIXERLINE_TARGETTYPE_WAVEOUT,
                     0});
    lines.push_back({1,
                     ~0u,
                     0x00000001u,
                     MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
                     static_cast<DWORD>(inputs),
                     "Recording",
                     {4},
                     MIXERLINE_TARGETTYPE_WAVEIN,
                     0});
    for (size_t i = 0; i < inputs; ++i)
        lines.push_back({1,
                         static_cast<DWORD>(i),
                         static_cast<DWORD>(((i + 1) << 16) | 1),
                         MIXERLINE_COMPONENTTYPE_SRC_LINE,
                         0,
                         inputNames[i],
                         {static_cast<DWORD>(5 + i)},
                         MIXERLINE_TARGETTYPE_WAVEIN,
                         static_cast<DWORD>(i)});
    return lines;
}

struct Mixer {
    UINT id;
    std::vector<std::string> inputs;
    std::vector<Line> lines;
};

HandleSet& Handles() {
    static auto* h = new HandleSet;
    return *h;
}

// The mixer an object names (a mixer id, an HMIXER, a wave-out id or handle).
bool Resolve(HMIXEROBJ object, DWORD flags, Mixer* out) {
    const UINT count = static_cast<UINT>(OutputDeviceNames().size());
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(object));
    switch (flags & MIXER_OBJECTF_TYPEMASK) {
    case MIXER_OBJECTF_HMIXER:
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
        if (id == WAVE_MAPPER)
            id = 0;
        break;
    default:
        return false;
    }
    if (id >= count)
        return false;
    out->id = id;
    out->inputs = InputDeviceNames();
    out->lines = Lines(out->inputs.size(), out->inputs);
    return true;
}

DWORD ControlId(UINT mixer, DWORD index) {
    return (static_cast<DWORD>(mixer) << 16) | index;
}

void CopyName(char* to, size_t size, const std::string& from) {
    memset(to, 0, size);
    memcpy(to, from.data(), std::min(from.size(), size - 1));
}

void FillControl(const Mixer& m, DWORD index, MIXERCONTROLA* c) {
    memset(c, 0, sizeof *c);
    c->cbStruct = sizeof *c;
    c->dwControlID = ControlId(m.id, index);
    const bool mute = index == 1 || index == 3;
    if (index == 4) {
        c->dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
        c->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
        c->cMultipleItems = static_cast<DWORD>(m.inputs.size());
        c->Bounds.s2.dwMaximum = c->cMultipleItems ? c->cMultipleItems - 1 : 0;
        CopyName(c->szShortName, sizeof c->szShortName, "Mux");
        CopyName(c->szName, sizeof c->szName, "Recording Source");
    } else if (mute) {
        c->dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
        c->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
        c->Bounds.s2.dwMaximum = 1;
        CopyName(c->szShortName, sizeof c->szShortName, "Mute");
        CopyName(c->szName, sizeof c->szName, "Mute");
    } else {
        c->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        c->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
        c->Bounds.s2.dwMaximum = kMaxValue;
        c->Metrics.cSteps = 256;
        CopyName(c->szShortName, sizeof c->szShortName, "Volume");
        CopyName(c->szName, sizeof c->szName, "Volume");
    }
}

// The line a control belongs to, or null.
const Line* LineOfControl(const Mixer& m, DWORD index) {
    for (const Line& l : m.lines)
        if (std::find(l.controls.begin(), l.controls.end(), index) != l.controls.end())
            return &l;
    return nullptr;
}

} // namespace

float OutputGain(UINT deviceId) {
    Model& model = TheModel();
    std::lock_guard<std::mutex> g(model.lock);
    auto it = model.mixers.find(deviceId);
    if (it == model.mixers.end())
        return 1.0f;
    const DWORD* v = it->second.values;
    const float speakers = v[1] ? 0.0f : static_cast<float>(v[0]) / kMaxValue;
    const float wave = v[3] ? 0.0f : static_cast<float>(v[2]) / kMaxValue;
    return speakers * wave;
}

UINT MappedInputDevice() {
    const size_t inputs = InputDeviceNames().size();
    Model& model = TheModel();
    std::lock_guard<std::mutex> g(model.lock);
    auto it = model.mixers.find(0);
    if (it == model.mixers.end() || inputs == 0)
        return 0;
    // Multiplexers list their items in reverse order of the source lines.
    const DWORD item = std::min<DWORD>(it->second.values[4], static_cast<DWORD>(inputs - 1));
    return static_cast<UINT>(inputs - 1 - item);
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
    const bool handle = Handles().Has(reinterpret_cast<void*>(mixerId));
    if (!Resolve(reinterpret_cast<HMIXEROBJ>(mixerId), handle ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER,
                 &m))
        return MMSYSERR_BADDEVICEID;
    MIXERCAPSA c{};
    c.wMid = 1;
    c.wPid = 3;
    c.vDriverVersion = 0x0100;
    FillCapsName(c.szPname, OutputDeviceNames()[m.id]);
    c.cDestinations = 2;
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
    if (!Resolve(reinterpret_cast<HMIXEROBJ>(static_cast<uintptr_t>(mixerId)), flags & MIXER_OBJECTF_TYPEMASK,
                 &m))
        return (flags & MIXER_OBJECTF_HANDLE) ? MMSYSERR_INVALHANDLE : MMSYSERR_BADDEVICEID;
    auto* h = new Mixer(m);
    Handles().Add(h);
    *mixer = reinterpret_cast<HMIXER>(h);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    if (!Handles().Has(mixer))
        return MMSYSERR_INVALHANDLE;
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
    const DWORD size = line->cbStruct;
    memset(line, 0, sizeof *line);
    line->cbStruct = size;
    line->dwDestination = found->destination;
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
        if (controls->cControls != line->controls.size() || controls->cControls == 0)
            return MMSYSERR_INVALPARAM;
        for (DWORD k = 0; k < controls->cControls; ++k)
            FillControl(m, line->controls[k], at(k));
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
        const DWORD index = controls->dwControlID & 0xFFFF;
        const Line* line = (controls->dwControlID >> 16) == m.id ? LineOfControl(m, index) : nullptr;
        if (!line)
            return MIXERR_INVALCONTROL;
        FillControl(m, index, at(0));
        controls->dwLineID = line->id;
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
        auto line = std::find_if(m.lines.begin(), m.lines.end(),
                                 [&](const Line& l) { return l.id == controls->dwLineID; });
        if (line == m.lines.end())
            return MIXERR_INVALLINE;
        for (DWORD index : line->controls) {
            MIXERCONTROLA c;
            FillControl(m, index, &c);
            if (c.dwControlType == controls->dwControlType) {
                memcpy(at(0), &c, sizeof c);
                return MMSYSERR_NOERROR;
            }
        }
        return MIXERR_INVALCONTROL;
    }
    default:
        return MMSYSERR_INVALFLAG;
    }
}

namespace {

// Checks a details request against its control; answers the control's index.
MMRESULT CheckDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS d, DWORD flags, Mixer* m, DWORD* index,
                      MIXERCONTROLA* control) {
    if (!d || d->cbStruct < sizeof(MIXERCONTROLDETAILS) || !d->paDetails)
        return MMSYSERR_INVALPARAM;
    if (!Resolve(object, flags & MIXER_OBJECTF_TYPEMASK, m))
        return MMSYSERR_INVALHANDLE;
    *index = d->dwControlID & 0xFFFF;
    if ((d->dwControlID >> 16) != m->id || !LineOfControl(*m, *index))
        return MIXERR_INVALCONTROL;
    FillControl(*m, *index, control);
    if (d->cChannels < 1 || d->cChannels > 2)
        return MMSYSERR_INVALPARAM;
    const DWORD items = control->cMultipleItems;
    if (items && d->cMultipleItems != items)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS d, DWORD flags) {
    Mixer m;
    DWORD index = 0;
    MIXERCONTROLA c;
    if (MMRESULT r = CheckDetails(object, d, flags, &m, &index, &c))
        return r;
    const DWORD items = std::max<DWORD>(c.cMultipleItems, 1);
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        if (!c.cMultipleItems || d->cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXTA))
            return MMSYSERR_INVALPARAM;
        for (DWORD k = 0; k < items; ++k) {
            auto* t = reinterpret_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(static_cast<char*>(d->paDetails) +
                                                                       k * d->cbDetails);
            const DWORD source = items - 1 - k; // reverse order of the source lines
            t->dwParam1 = static_cast<DWORD>(((source + 1) << 16) | 1);
            t->dwParam2 = MIXERLINE_COMPONENTTYPE_SRC_LINE;
            CopyName(t->szName, sizeof t->szName, m.inputs[source]);
        }
        return MMSYSERR_NOERROR;
    }
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    if (d->cbDetails < sizeof(DWORD))
        return MMSYSERR_INVALPARAM;
    Model& model = TheModel();
    std::lock_guard<std::mutex> g(model.lock);
    MixerState& s = State(m.id, m.inputs.size());
    auto put = [&](DWORD k, DWORD v) {
        for (DWORD ch = 0; ch < d->cChannels; ++ch)
            memcpy(static_cast<char*>(d->paDetails) + (ch * items + k) * d->cbDetails, &v, sizeof v);
    };
    if (index == 4) {
        for (DWORD k = 0; k < items; ++k)
            put(k, k == s.values[4] ? 1 : 0);
    } else {
        put(0, index < 5 ? s.values[index] : s.inputVolumes[index - 5]);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS d, DWORD flags) {
    Mixer m;
    DWORD index = 0;
    MIXERCONTROLA c;
    if (MMRESULT r = CheckDetails(object, d, flags, &m, &index, &c))
        return r;
    if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_NOTSUPPORTED;
    if (d->cbDetails < sizeof(DWORD))
        return MMSYSERR_INVALPARAM;
    auto get = [&](DWORD k) {
        DWORD v;
        memcpy(&v, static_cast<const char*>(d->paDetails) + k * d->cbDetails, sizeof v);
        return v;
    };
    Model& model = TheModel();
    std::lock_guard<std::mutex> g(model.lock);
    MixerState& s = State(m.id, m.inputs.size());
    if (index == 4) {
        // A multiplexer selects exactly one item.
        DWORD chosen = ~0u, set = 0;
        for (DWORD k = 0; k < c.cMultipleItems; ++k)
            if (get(k)) {
                chosen = k;
                ++set;
            }
        if (set != 1)
            return MIXERR_INVALVALUE;
        s.values[4] = chosen;
        return MMSYSERR_NOERROR;
    }
    // One value for all channels (the controls are uniform): the first channel's.
    const DWORD v = get(0);
    if (v > c.Bounds.s2.dwMaximum)
        return MIXERR_INVALVALUE;
    if (index < 5)
        s.values[index] = v;
    else
        s.inputVolumes[index - 5] = v;
    return MMSYSERR_NOERROR;
}
