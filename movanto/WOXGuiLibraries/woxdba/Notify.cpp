/*
 * Writes, creates and drops the triggers on T_Files by which a reader or a view learns of changes.
 * CChangeTriggers::Make asks a callback for each body, runs the statements on the caller's
 * transaction and registers the event names with the receiver. ReadTriggerBody and ViewTriggerBody
 * supply the bodies. DropChangeTriggers undoes the work in a transaction of its own, and the
 * trigger records are forgotten only once that has committed or the retries are used up.
 */
#include "Notify.h"

#include "DBAccess.h"
#include "DBErrors.h"
#include "DBWork.h"
#include "SchemaCatalogue.h"
#include "VersionMark.h"

#include <cstring>
#include <sstream>

namespace woxdba {

using namespace woxdbcol;

namespace {

const char* KindWord(int kind) {
    return kind == kChangeInsert ? "INS" : kind == kChangeUpdate ? "UPD" : "DEL";
}

// The index into m_triggers: insert 0, update 1, and every other value 2, the slot of deletions.
int Slot(int kind) {
    return kind == kChangeInsert ? 0 : kind == kChangeUpdate ? 1 : 2;
}

// The set of a table's columns, empty for an unknown name. A column with a negative bit has no
// place in a column set and is passed over.
CWOXDBCol TableColumns(const char* table) {
    CWOXDBCol set;
    for (size_t t = 0; t < kTableCount; ++t) {
        if (std::strcmp(kTables[t].name, table) != 0)
            continue;
        for (size_t c = 0; c < kTables[t].count; ++c)
            if (kTables[t].columns[c].bit >= 0)
                set.set(static_cast<size_t>(kTables[t].columns[c].bit));
    }
    return set;
}

// Position 8000 places the trigger behind those of the same event with lower numbers. TEMP
// receives the selected id or gives a branch something to do, as the bodies need a variable there.
constexpr const char* kBodyHead = " POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n";

} // namespace

CReadEventTrigger::CReadEventTrigger(const std::string& prefix, int kind) {
    m_event = prefix + "_" + KindWord(kind) + "_Event";
    m_trigger = prefix + "_" + KindWord(kind) + "_Trigger";
}

void CReadEventTrigger::Create(IBPP::Statement& st, const std::string& body) {
    m_body = body;
    const std::string sql = "CREATE TRIGGER " + m_trigger + " FOR T_Files ACTIVE " + m_body;
    dbtrace::Line(4, "CTrigger::Create: " + sql);
    st->ExecuteImmediate(sql);
    st->ExecuteImmediate("COMMENT ON TRIGGER " + m_trigger + " IS " +
                         IBPP::Quoted(FormatVersionMark(MakeVersionMark(1, ""))));
    // Set last, so Drop passes over a trigger whose statements threw.
    m_created = true;
}

// m_created stays set, so when the transaction fails, DropChangeTriggers can issue the same DROP
// again.
void CReadEventTrigger::Drop(IBPP::Statement& st) {
    if (!m_created)
        return;
    dbtrace::Line(4, "CTrigger::Drop: DROP TRIGGER " + m_trigger);
    st->ExecuteImmediate("DROP TRIGGER " + m_trigger + ";");
}

CWOXDBCol WatchedFileColumns(const CWOXDBCol& columns, const CWOXDBCol& conditionColumns) {
    // A row shows another album when its C_RefAlbumID changes, so the reference stands in for the
    // joined columns; artist, genre and extension work alike.
    CWOXDBCol watched = columns;
    if ((watched & TableColumns("T_Album")).any())
        watched |= C_RefAlbumID;
    if ((watched & TableColumns("T_Artist")).any())
        watched |= C_RefArtistID;
    if ((watched & TableColumns("T_Genre")).any())
        watched |= C_RefGenreID;
    if ((watched & TableColumns("T_Extension")).any())
        watched |= C_RefExtensionID;
    watched |= conditionColumns;
    // OLD and NEW hold only columns of T_Files, so the joined tables' own columns are taken out
    // again.
    watched &= TableColumns("T_Files");
    return watched;
}

std::string ReadTriggerBody(int kind, const std::string& event, CBaseCondition& condition,
                            const CWOXDBCol& columns) {
    std::ostringstream body;
    if (kind == kChangeUpdate) {
        body << "BEFORE UPDATE" << kBodyHead;
        const CWOXDBCol watched = WatchedFileColumns(columns, condition.GetColumns());
        // Each watched column gets an IF of its own.
        for (size_t p = 0; p < watched.size(); ++p) {
            if (!watched.test(p))
                continue;
            if (const ColumnDef* def = FindColumn(CWOXDBCol(p)))
                body << "if( NEW." << def->name << " IS DISTINCT FROM OLD." << def->name
                     << ") THEN POST_EVENT '" << event << "';\n";
        }
        body << " END;";
        return body.str();
    }
    // The predicate's values are written in: a trigger's definition takes no parameters. The
    // tables of the condition's columns are joined, as its predicate names their columns.
    std::ostringstream predicate;
    CBoundValues values;
    condition.GetFromWhereString(predicate, nullptr, values);
    const bool insert = kind == kChangeInsert;
    // The SELECT must be able to find the row: after an insert it is there, and before a delete it
    // still is.
    body << (insert ? "AFTER INSERT" : "BEFORE DELETE") << kBodyHead
         << "\t\t\tFOR SELECT C_FileID FROM T_Files ";
    CColCollection(condition.GetColumns()).GetJoinString(body);
    body << " WHERE C_FileID=" << (insert ? "NEW" : "OLD") << ".C_FileID AND ("
         << WriteLiterals(predicate.str(), values) << ") INTO :TEMP\n\t\t\tDO POST_EVENT '" << event
         << "';\n END;";
    return body.str();
}

std::string ViewTriggerBody(int kind, const std::string& event) {
    std::string body;
    if (kind == kChangeUpdate) {
        // The quiet case comes first and assigns TEMP only to fill the THEN branch; everything
        // else posts. With a NULL time or flags on either side NOT (a = b) is unknown, so the IF
        // fails and the event is posted.
        body = std::string("BEFORE UPDATE") + kBodyHead +
               "\t\t\tIF ((NOT OLD.C_MEDIACREATIONTM = NEW.C_MEDIACREATIONTM) AND\n"
               "\t\t\t\t(NOT OLD.C_FileFlags = NEW.C_FileFlags)";
        // A plain "=" is unknown for two NULLs, so a reference that stays NULL is counted as
        // unchanged explicitly.
        for (const char* ref : {"C_RefAlbumID", "C_RefArtistID", "C_RefGenreID", "C_LocAudioID"})
            body += std::string(" AND\n\t\t\t\t(OLD.") + ref + " = NEW." + ref + " OR (OLD." + ref +
                    " IS NULL AND NEW." + ref + " IS NULL))";
        body += ") THEN TEMP=1; ELSE POST_EVENT '" + event + "';\n\t\tEND;";
        return body;
    }
    return std::string(kind == kChangeInsert ? "AFTER INSERT" : "BEFORE DELETE") + kBodyHead +
           "\t\t\tPOST_EVENT '" + event + "';\n\t\tEND;";
}

void CChangeTriggers::Make(const std::string& prefix, unsigned kinds, IBPP::Statement& st, CDBEvent& receiver,
                           const IBPP::Database& db, const BodyFor& body) {
    for (int kind : {kChangeInsert, kChangeUpdate, kChangeDelete}) {
        if (!(kinds & static_cast<unsigned>(kind)))
            continue;
        // The trigger is stored only after Create succeeded, and its event registered after that.
        // If Create throws, this slot keeps what it held and the earlier kinds stay in theirs.
        auto trigger = std::make_unique<CReadEventTrigger>(prefix, kind);
        trigger->Create(st, body(kind, trigger->EventName()));
        m_triggers[Slot(kind)] = std::move(trigger);
        receiver.AddEvent(m_triggers[Slot(kind)]->EventName(), db);
    }
}

void CChangeTriggers::Drop(IBPP::Statement& st) {
    for (auto& trigger : m_triggers)
        if (trigger)
            trigger->Drop(st);
}

void CChangeTriggers::Forget() {
    for (auto& trigger : m_triggers)
        trigger.reset();
}

const CReadEventTrigger* CChangeTriggers::Of(int kind) const {
    return m_triggers[Slot(kind)].get();
}

// With retries 20 there are up to 21 attempts, each with a new CDBWork. A database exception is
// traced and not passed on, which the destructor of CRead needs.
void DropChangeTriggers(CChangeTriggers& triggers, int retries, const char* what,
                        const std::function<void(IBPP::Statement&)>& extra) {
    CDBRetryState state;
    for (int attempt = 0;; ++attempt) {
        try {
            CDBWork work(true);
            triggers.Drop(work.st);
            if (extra)
                extra(work.st);
            work.Commit();
            // Only after the commit: had it failed, the records would be needed for the next
            // attempt.
            triggers.Forget();
            return;
        } catch (const IBPP::Exception& e) {
            dbtrace::Line(2, std::string(what) + " " + dbtrace::Describe(e));
            HandleDBException(e, state); // its verdict does not end the loop
            if (attempt >= retries) {
                // After the last attempt the records go although the database may still hold the
                // triggers.
                triggers.Forget();
                return;
            }
        }
    }
}

} // namespace woxdba
