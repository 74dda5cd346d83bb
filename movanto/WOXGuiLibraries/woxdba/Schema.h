// The schema of the media database: its creation and upkeep on a connection.
#pragma once

class CDBAccess;

namespace woxdba {
// Creates what is missing of the schema; raises the kit's exception on failure.
void VerifyDBObjects(CDBAccess& access);
// The first connection's check at start-up: the run-time objects (DYN_ names) a previous run
// left behind dropped (when asked), the verification, then the calling user looked up. As long
// as nothing is written all of it reads in one read-only transaction: the engine writes its
// header and transaction pages, synchronously, for every transaction it starts and ends.
void CheckAtStart(CDBAccess& access, bool cleanup);
// The null-enabled unique constraints' rows passed through their update triggers once more.
void UpdateNullEnabledUniques(CDBAccess& access);
} // namespace woxdba
