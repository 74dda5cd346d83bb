// The retry loop of public database operations: a fresh state, the attempt, the dispatcher's
// decision on a failure of the engine. Failures the library raised itself end the loop with
// their own code.
#pragma once

#include "DBAccess.h"
#include "DBErrors.h"

#include <cstdint>

namespace woxdba {

// The connection keeps the text of the failure an operation gave up on, for its caller to show.
void KeepErrorText(const IBPP::Exception& e);

template <class Attempt> int32_t WithRetries(Attempt attempt) {
    CDBRetryState state;
    for (;;) {
        try {
            return attempt();
        } catch (const CIBPPExtensionException& e) {
            dbtrace::Line(3, dbtrace::Describe(e));
            KeepErrorText(e);
            return e.EngineCode();
        } catch (const IBPP::Exception& e) {
            dbtrace::Line(2, dbtrace::Describe(e));
            if (HandleDBException(e, state) && state.CountRetry())
                continue;
            KeepErrorText(e);
            return state.result ? state.result : dbresult::General;
        }
    }
}

} // namespace woxdba
