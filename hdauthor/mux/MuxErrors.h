// Codes of the multiplexers and their stream inputs.
#pragma once

#include "api/HdErrors.h"

namespace hdauthor {

inline constexpr HdResult kMuxErrNullArg = HdCode401(87); // 0x04010057
inline constexpr HdResult kMuxErrLayer2 = HdNegative(HdCode401(3001));
inline constexpr HdResult kMuxErrSampleRate = HdNegative(HdCode401(3002));
inline constexpr HdResult kMuxErrEndOfVideo = HdCode401(3004);
inline constexpr HdResult kMuxErrDolby = HdNegative(HdCode401(3005));
inline constexpr HdResult kMuxErrLpcmType = HdCode401(3006);
inline constexpr HdResult kMuxErrNotEnoughData = HdCode401(3008);
inline constexpr HdResult kMuxErrStreamKind = HdCode401(3009);
inline constexpr HdResult kMuxErrVideoDescription = HdNegative(HdCode401(3010));
inline constexpr HdResult kMuxErrTooManyStreams = HdCode401(3011);
inline constexpr HdResult kMuxErrSecondVideo = HdCode401(3012);
inline constexpr HdResult kMuxErrNoVideo = HdCode401(3013);
inline constexpr HdResult kMuxErrWaveHeader = HdCode401(3014);
inline constexpr HdResult kMuxErrWaveNotPcm = HdCode401(3015);
inline constexpr HdResult kMuxErrQueueOverflow = HdCode401(3017);
inline constexpr HdResult kMuxErrOpenFile = HdCode401(3019);
inline constexpr HdResult kMuxStatusConfigured = HdCode401(3098);
inline constexpr HdResult kMuxStatusPcmDone = HdCode401(3099);
inline constexpr HdResult kMuxErrNalTooLong = HdCode401(3101);
inline constexpr HdResult kMuxErrMpegAudioOnBluray = HdCode403(5038);

} // namespace hdauthor
