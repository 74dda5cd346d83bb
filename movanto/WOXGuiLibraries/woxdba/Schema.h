// The schema of the media database: its creation and upkeep on a connection.
#pragma once

class CDBAccess;

namespace woxdba {
// Creates what is missing of the schema; raises the kit's exception on failure.
void VerifyDBObjects(CDBAccess& access);
// Drops the run-time objects (DYN_ names) a previous run left behind.
void CleanupDynamicObjects(CDBAccess& access);
// The null-enabled unique constraints' rows passed through their update triggers once more.
void UpdateNullEnabledUniques(CDBAccess& access);
} // namespace woxdba
