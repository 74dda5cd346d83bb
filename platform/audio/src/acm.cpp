// The Audio Compression Manager's metrics. The devices here take PCM and float only, with no
// codec installed, so the largest format record is the extensible form (WAVEFORMATEX and its
// 22 further bytes), which a caller may always pass.
#include <msacm.h>

namespace {
constexpr DWORD kExtensibleFormatBytes = sizeof(WAVEFORMATEX) + 22;
} // namespace

MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID output) {
    if (!output)
        return MMSYSERR_INVALPARAM;
    if (object)
        return MMSYSERR_INVALHANDLE;
    auto* value = static_cast<DWORD*>(output);
    switch (metric) {
    case ACM_METRIC_MAX_SIZE_FORMAT:
        *value = kExtensibleFormatBytes;
        return MMSYSERR_NOERROR;
    case ACM_METRIC_COUNT_DRIVERS:
    case ACM_METRIC_COUNT_CODECS:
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
