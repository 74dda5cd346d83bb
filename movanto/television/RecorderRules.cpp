/*
 * Turns plain values into the recorder's decisions: modes, usage keys, start flags, and when a
 * take starts or stops. The functions share no state and call no clock or disk, so the caller
 * passes in the time and the measured space and acts on the result. Units differ between them:
 * supervision counts in milliseconds, recorded time in seconds.
 */
#include "television/RecorderRules.h"

// Timeshift has no digital counterpart here and stays as asked.
int32_t StoredRecorderMode(int32_t asked, bool digitalSource) {
    if (asked == kRecorderRecordAnalog && digitalSource)
        return kRecorderRecordDigital;
    if (asked == kRecorderLiveAnalog && digitalSource)
        return kRecorderLiveDigital;
    return asked;
}

ModeMinutes CountModeMinutes(int32_t oldMode, int32_t newMode, int64_t secondsInOldMode, bool hasTuner) {
    ModeMinutes m;
    // 59 seconds count nothing, 150 seconds count 2 minutes; the remainder is dropped.
    if (secondsInOldMode < 60)
        return m;
    const bool toLive = newMode == kRecorderOff || IsLiveRecorderMode(newMode);
    const bool toOther = newMode == kRecorderPlayback || newMode == kRecorderRecordAnalog ||
                         newMode == kRecorderTimeshift || newMode == kRecorderRecordDigital ||
                         newMode == kRecorderMediaCentre;
    // Leaving a live mode counts for another live mode too, while leaving a recording mode counts
    // only towards off or live.
    if (IsLiveRecorderMode(oldMode) && (toLive || toOther)) {
        m.usageKey = oldMode == kRecorderLiveDigital ? "UseVCR_previewminutes_Digital"
                                                     : "UseVCR_previewminutes_Analog";
        m.deviceKey = "VCR_PreviewMinutes";
    } else if (IsRecordingRecorderMode(oldMode) && toLive) {
        // Timeshift is one mode for both kinds of source, so the tuner decides the key.
        if (oldMode == kRecorderTimeshift)
            m.usageKey =
                hasTuner ? "UseVCR_recordminutes_TimeshiftDigital" : "UseVCR_recordminutes_TimeshiftAnalog";
        else
            m.usageKey = oldMode == kRecorderRecordAnalog ? "UseVCR_recordminutes_NormalAnalog"
                                                          : "UseVCR_recordminutes_NormalDigital";
        m.deviceKey =
            oldMode == kRecorderTimeshift ? "VCR_RecordMinutes_Timeshift" : "VCR_RecordMinutes_Normal";
    } else {
        return m;
    }
    m.minutes = static_cast<int32_t>(secondsInOldMode / 60);
    return m;
}

uint32_t CaptureStartFlags(bool timeshift, int32_t dontShowPreview, int32_t deviceFlags) {
    if (timeshift)
        return 0x184;
    // 0x87 needs both a zero dontShowPreview and device bit 0x4.
    return dontShowPreview == 0 && (deviceFlags & 0x4) ? 0x87 : 0x86;
}

const char* RecordUsageKey(bool digital, int32_t tunerKind, bool hasChannel, uint32_t channelFlags) {
    if (digital) {
        switch (tunerKind) {
        case 1:
            return "UseVCR_record_DVBC";
        case 2:
            return "UseVCR_record_DVBS";
        case 3:
            return "UseVCR_record_DVBT";
        default:
            return "";
        }
    }
    if (!hasChannel)
        return "";
    // Tested first, so a channel with both bits set counts as Composite.
    if (channelFlags & 0x2)
        return "UseVCR_record_Composite";
    if (channelFlags & 0x1)
        return "UseVCR_record_SVHS";
    return "UseVCR_record_TVTuner";
}

SupervisionStep DecideSupervision(const TimerTakeTimes& take, int64_t now, bool captureRuns, bool stopPending,
                                  int32_t fastRecordMinutes, bool hasTuner) {
    SupervisionStep step;
    if (!take.hasStart) {
        step.stop = true;
        return step;
    }
    // A take without an end, one already over, or a capture running with no stop pending can only
    // be stopped, never prepared or started. With an end equal to now, neither happens on this
    // tick.
    if (!take.hasEnd || take.end <= now || (captureRuns && !stopPending)) {
        if (take.hasEnd)
            step.stop = take.end < now;
        else
            step.stop = fastRecordMinutes != 0 && take.start + int64_t(fastRecordMinutes) * 60000 < now;
        return step;
    }
    // The lead is at most 8 seconds, so a start always comes with prepare. With a tuner, a take 30
    // seconds ahead is only prepared; at 8 seconds it also starts.
    if (take.start < now + 60000) {
        step.prepare = true;
        step.start = take.start <= now + TimerLeadSeconds(hasTuner) * 1000;
    }
    return step;
}

RecordingProgressOutcome DecideRecordingProgress(const RecordingProgressInput& in, int64_t measuredFree) {
    RecordingProgressOutcome out;
    out.freeBytes = in.freeAtStart - in.written;
    if (out.freeBytes < 0x6400000) {
        // A negative measuredFree keeps the estimate, so a first call can pass -1 and learn from
        // measureAgain whether to ask the disk.
        out.measureAgain = true;
        if (measuredFree >= 0)
            out.freeBytes = measuredFree;
    }
    const int64_t reserve = in.onSystemDrive ? kRecorderSystemReserveBytes : kRecorderReserveBytes;
    // Off the system drive the reserve is 25 MiB: 60 MiB free less 40 MiB of exporter output
    // leaves 20 MiB and stops the recording.
    out.stopForDisk = out.freeBytes - in.exporterWritten < reserve;
    out.stopForLength = in.recordedSeconds > kRecorderLongestSeconds;
    return out;
}

int64_t RecordedSeconds(const TimerTakeTimes& take, int64_t now, bool /*hasTuner*/,
                        int64_t controllerDuration100ns) {
    // The take starts at its programmed time; the lead recorded before it shows as zero.
    if (take.hasStart)
        return now > take.start ? now - take.start : 0;
    return controllerDuration100ns / 10000000;
}

bool RecorderCloseEndsProgram(bool requested, bool runsAsRecorder, int32_t captureOptionFlags,
                              bool directToDisc) {
    if (!requested)
        return false;
    const bool followUp = (captureOptionFlags & (0x8 | 0x10 | 0x20)) != 0 || directToDisc;
    // A follow-up step holds the program open only when runsAsRecorder is set; otherwise a
    // requested close goes through.
    return !(runsAsRecorder && followUp);
}
