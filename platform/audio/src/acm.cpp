// The Audio Compression Manager: the list of drivers (the program's function drivers, newest
// first, then the manager's own), the streams opened on them and the calls that forward to the
// driver a stream belongs to.
#include <msacm.h>
#include <msacmdrv.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Keeps the added function drivers in a list under a mutex and turns the stream calls into driver
// messages. Opening offers the two formats to the drivers in turn; the first to accept is stored
// in the stream with its id, and sizing, converting and closing then go straight to it without the
// list. Drivers are called from a snapshot, outside the lock. A caller opens a stream, prepares a
// header, converts, unprepares and closes; the prepared mark lives in the header itself, and a
// stream's handle is its address.
struct Driver {
    DRIVERPROC proc;
    DWORD_PTR id; // what DRV_OPEN answered
    HACMDRIVERID handle;
};

// An open stream. Its own copies of proc and driverId let it reach its driver after that driver
// has left g_Drivers. The instance points into the two vectors, so a Stream must not be copied,
// nor the vectors resized, once it is open.
struct Stream {
    DRIVERPROC proc;
    DWORD_PTR driverId;
    ACMDRVSTREAMINSTANCE instance;
    std::vector<uint8_t> source; // copies of the formats the instance points at
    std::vector<uint8_t> destination;
};

// Guards g_Drivers and g_NextDriverHandle. No driver is called while it is held, so a driver may
// itself call into the manager; locking a std::mutex twice on one thread is not allowed.
std::mutex g_Lock;
std::vector<Driver> g_Drivers; // added drivers, newest first
// Starts at 1 because a handle of 0 would be null, which acmDriverRemove refuses.
uintptr_t g_NextDriverHandle = 1;

// Bytes of a format record with its extension. For PCM, cbSize is ignored, so a stray value there
// does not enlarge the copy.
size_t FormatBytes(const WAVEFORMATEX* f) {
    return f->wFormatTag == WAVE_FORMAT_PCM ? sizeof(WAVEFORMATEX) : sizeof(WAVEFORMATEX) + f->cbSize;
}

// Every driver in asking order, the manager's own last.
std::vector<std::pair<DRIVERPROC, DWORD_PTR>> DriversInOrder() {
    std::lock_guard<std::mutex> guard(g_Lock);
    std::vector<std::pair<DRIVERPROC, DWORD_PTR>> list;
    for (const Driver& d : g_Drivers)
        list.emplace_back(d.proc, d.id);
    // The built-in driver does not use its id, so the 1 has no effect. Its place at the end lets
    // an added driver take over a format that both decode.
    list.emplace_back(acmBuiltInDriverProc, 1);
    return list;
}

Stream* StreamOf(HACMSTREAM handle) {
    return reinterpret_cast<Stream*>(handle);
}

} // namespace

MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID output) {
    if (!output)
        return MMSYSERR_INVALPARAM;
    if (object)
        return MMSYSERR_INVALHANDLE;
    auto* value = static_cast<DWORD*>(output);
    switch (metric) {
    case ACM_METRIC_MAX_SIZE_FORMAT: {
        // Starting from the plain record gives an answer even when no driver replies; a driver
        // that refuses the message is passed over.
        DWORD largest = sizeof(WAVEFORMATEX);
        for (const auto& [proc, id] : DriversInOrder()) {
            DWORD size = 0;
            if (proc(id, nullptr, ACMDM_DRIVER_DETAILS, reinterpret_cast<LPARAM>(&size), 0) ==
                MMSYSERR_NOERROR)
                largest = std::max(largest, size);
        }
        *value = largest;
        return MMSYSERR_NOERROR;
    }
    // The manager's own driver is not in g_Drivers and is added to the count: two added drivers
    // give 3.
    case ACM_METRIC_COUNT_DRIVERS:
    case ACM_METRIC_COUNT_CODECS: {
        std::lock_guard<std::mutex> guard(g_Lock);
        *value = static_cast<DWORD>(g_Drivers.size() + 1);
        return MMSYSERR_NOERROR;
    }
    case ACM_METRIC_COUNT_CONVERTERS:
    case ACM_METRIC_COUNT_FILTERS:
    case ACM_METRIC_COUNT_DISABLED:
    case ACM_METRIC_COUNT_HARDWARE:
        *value = 0;
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

MMRESULT acmDriverAddA(HACMDRIVERID* id, HINSTANCE, LPARAM lParam, DWORD, DWORD flags) {
    if (!id || !lParam)
        return MMSYSERR_INVALPARAM;
    *id = nullptr;
    // ACM_DRIVERADDF_FUNCTION is two bits and both must be set, hence the comparison with the
    // whole mask: flags of 1 are refused, 3 and 0xB pass.
    if ((flags & ACM_DRIVERADDF_FUNCTION) != ACM_DRIVERADDF_FUNCTION ||
        (flags & ~(ACM_DRIVERADDF_FUNCTION | ACM_DRIVERADDF_GLOBAL)) != 0)
        return MMSYSERR_INVALFLAG;
    auto proc = reinterpret_cast<DRIVERPROC>(lParam);
    if (proc(0, nullptr, DRV_LOAD, 0, 0) == 0)
        return MMSYSERR_NOTENABLED;
    const LRESULT opened = proc(0, nullptr, DRV_OPEN, 0, 0);
    // The answer to DRV_OPEN becomes the id of later messages, so 0 means refusal. DRV_FREE then
    // balances the DRV_LOAD that succeeded.
    if (opened == 0) {
        proc(0, nullptr, DRV_FREE, 0, 0);
        return MMSYSERR_NOTENABLED;
    }
    std::lock_guard<std::mutex> guard(g_Lock);
    Driver d{proc, static_cast<DWORD_PTR>(opened), reinterpret_cast<HACMDRIVERID>(g_NextDriverHandle++)};
    g_Drivers.insert(g_Drivers.begin(), d);
    *id = d.handle;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverRemove(HACMDRIVERID id, DWORD flags) {
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    Driver removed{};
    {
        std::lock_guard<std::mutex> guard(g_Lock);
        auto it =
            std::find_if(g_Drivers.begin(), g_Drivers.end(), [&](const Driver& d) { return d.handle == id; });
        if (!id || it == g_Drivers.end())
            return MMSYSERR_INVALHANDLE;
        removed = *it;
        g_Drivers.erase(it);
    }
    // The entry has left the list, so new snapshots no longer offer this driver when it is told to
    // close. DRV_CLOSE carries the id from DRV_OPEN; DRV_FREE gets 0, as DRV_LOAD did.
    removed.proc(removed.id, nullptr, DRV_CLOSE, 0, 0);
    removed.proc(0, nullptr, DRV_FREE, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT acmFormatTagDetailsA(HACMDRIVER driver, LPACMFORMATTAGDETAILSA details, DWORD flags) {
    if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return MMSYSERR_INVALPARAM;
    if (driver)
        return MMSYSERR_INVALHANDLE;
    if (flags == ACM_FORMATTAGDETAILSF_FORMATTAG) {
        // Each driver gets the caller's own record here, so one that refuses has to leave it
        // unchanged for the next.
        for (const auto& [proc, id] : DriversInOrder())
            if (proc(id, nullptr, ACMDM_FORMATTAG_DETAILS, reinterpret_cast<LPARAM>(details), flags) ==
                MMSYSERR_NOERROR)
                return MMSYSERR_NOERROR;
        return ACMERR_NOTPOSSIBLE;
    }
    if (flags == ACM_FORMATTAGDETAILSF_INDEX) {
        // The n-th tag over all drivers, each driver counting its own from 0.
        DWORD wanted = details->dwFormatTagIndex;
        // Each tag found counts wanted down by one, across drivers. With one added driver of a
        // single tag, index 1 passes that tag (wanted becomes 0), ends the driver at its refusal
        // of i = 1, and lands on the built-in driver's first tag.
        for (const auto& [proc, id] : DriversInOrder()) {
            for (DWORD i = 0;; ++i) {
                ACMFORMATTAGDETAILSA probe = *details;
                probe.dwFormatTagIndex = i;
                if (proc(id, nullptr, ACMDM_FORMATTAG_DETAILS, reinterpret_cast<LPARAM>(&probe), flags) !=
                    MMSYSERR_NOERROR)
                    break;
                if (wanted-- == 0) {
                    // The driver saw its own index; the caller gets the overall one back.
                    probe.dwFormatTagIndex = details->dwFormatTagIndex;
                    *details = probe;
                    return MMSYSERR_NOERROR;
                }
            }
        }
        return ACMERR_NOTPOSSIBLE;
    }
    return MMSYSERR_INVALFLAG;
}

MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, LPWAVEFORMATEX source,
                       LPWAVEFORMATEX destination, void* filter, DWORD_PTR callback, DWORD_PTR instance,
                       DWORD flags) {
    const bool query = (flags & ACM_STREAMOPENF_QUERY) != 0;
    if (stream)
        *stream = nullptr;
    // A missing place for the handle is accepted for a query, which yields no stream.
    if (!source || !destination || (!stream && !query))
        return MMSYSERR_INVALPARAM;
    if (driver)
        return MMSYSERR_INVALHANDLE;
    if (filter || callback || instance || (flags & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME)))
        return MMSYSERR_INVALFLAG;
    auto* s = new (std::nothrow) Stream{};
    if (!s)
        return MMSYSERR_NOMEM;
    // The driver may keep using the formats for the stream's whole life, so it gets copies and the
    // caller may drop its records after the call.
    s->source.assign(reinterpret_cast<uint8_t*>(source),
                     reinterpret_cast<uint8_t*>(source) + FormatBytes(source));
    s->destination.assign(reinterpret_cast<uint8_t*>(destination),
                          reinterpret_cast<uint8_t*>(destination) + FormatBytes(destination));
    s->instance.cbStruct = sizeof(ACMDRVSTREAMINSTANCE);
    s->instance.pwfxSrc = reinterpret_cast<LPWAVEFORMATEX>(s->source.data());
    s->instance.pwfxDst = reinterpret_cast<LPWAVEFORMATEX>(s->destination.data());
    s->instance.fdwOpen = flags;
    s->instance.has = reinterpret_cast<HACMSTREAM>(s);
    for (const auto& [proc, id] : DriversInOrder()) {
        // Cleared for each driver, so that state left by one that refused does not reach the next.
        s->instance.dwDriver = 0;
        if (proc(id, nullptr, ACMDM_STREAM_OPEN, reinterpret_cast<LPARAM>(&s->instance), 0) !=
            MMSYSERR_NOERROR)
            continue;
        // A query sends no ACMDM_STREAM_CLOSE. The driver sees the flag in fdwOpen and must not
        // leave state behind for it.
        if (query) {
            delete s;
            return MMSYSERR_NOERROR;
        }
        s->proc = proc;
        s->driverId = id;
        *stream = reinterpret_cast<HACMSTREAM>(s);
        return MMSYSERR_NOERROR;
    }
    delete s;
    // Any refusal ends up here, whatever its code: a driver's own error is not passed on.
    return ACMERR_NOTPOSSIBLE;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (flags)
        return MMSYSERR_INVALFLAG;
    Stream* s = StreamOf(stream);
    // The driver goes first, because its state hangs on the instance that the delete destroys. Its
    // answer is ignored.
    s->proc(s->driverId, nullptr, ACMDM_STREAM_CLOSE, reinterpret_cast<LPARAM>(&s->instance), 0);
    delete s;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, LPDWORD output, DWORD flags) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!output)
        return MMSYSERR_INVALPARAM;
    if (flags & ~ACM_STREAMSIZEF_DESTINATION)
        return MMSYSERR_INVALFLAG;
    Stream* s = StreamOf(stream);
    // The known count goes into one length field and the driver fills the other. The caller's
    // output stays 0 if the driver fails.
    ACMDRVSTREAMSIZE size{sizeof(ACMDRVSTREAMSIZE), flags, 0, 0};
    if (flags & ACM_STREAMSIZEF_DESTINATION)
        size.cbDstLength = input;
    else
        size.cbSrcLength = input;
    *output = 0;
    const LRESULT r = s->proc(s->driverId, nullptr, ACMDM_STREAM_SIZE, reinterpret_cast<LPARAM>(&s->instance),
                              reinterpret_cast<LPARAM>(&size));
    if (r != MMSYSERR_NOERROR)
        return static_cast<MMRESULT>(r);
    *output = (flags & ACM_STREAMSIZEF_DESTINATION) ? size.cbSrcLength : size.cbDstLength;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER) || !header->pbSrc || !header->pbDst)
        return MMSYSERR_INVALPARAM;
    if (flags)
        return MMSYSERR_INVALFLAG;
    // Preparing is a mark that acmStreamConvert asks for; the driver is not told and nothing is
    // locked or allocated.
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (flags)
        return MMSYSERR_INVALFLAG;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags) {
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    if (flags & ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END))
        return MMSYSERR_INVALFLAG;
    Stream* s = StreamOf(stream);
    // The driver works on a record of its own, with the used lengths starting at 0, so a driver
    // that fails without setting them reports nothing used or made.
    ACMDRVSTREAMHEADER h{};
    h.cbStruct = sizeof(h);
    h.pbSrc = header->pbSrc;
    h.cbSrcLength = header->cbSrcLength;
    h.pbDst = header->pbDst;
    h.cbDstLength = header->cbDstLength;
    h.fdwConvert = flags;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    const LRESULT r = s->proc(s->driverId, nullptr, ACMDM_STREAM_CONVERT,
                              reinterpret_cast<LPARAM>(&s->instance), reinterpret_cast<LPARAM>(&h));
    // Capped at the lengths given, so a driver's excessive count does not send the caller past its
    // buffers. The done mark is set on failure too; the result code tells the two apart.
    header->cbSrcLengthUsed = std::min(h.cbSrcLengthUsed, header->cbSrcLength);
    header->cbDstLengthUsed = std::min(h.cbDstLengthUsed, header->cbDstLength);
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return static_cast<MMRESULT>(r);
}
