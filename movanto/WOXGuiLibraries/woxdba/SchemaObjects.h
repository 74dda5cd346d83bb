// The server objects of the schema beside its tables: collations, generators, exceptions,
// external functions, and the procedures and triggers that carry a version mark.
#pragma once

#include <cstddef>

namespace woxdba {

struct Generator {
    const char* name;
    bool setStart;
    int start;
};
struct DBExceptionDef {
    const char* name;
    const char* message;
};
struct ExternalFunction {
    const char* name;
    const char* declaration;
};
// A procedure (table null) or trigger; the body is everything after the name (procedures) or
// after the ACTIVE keyword (triggers).
struct VersionedObject {
    int version;
    const char* name;
    const char* description;
    const char* table;
    const char* body;
};

struct IndexDef {
    const char* name;
    const char* table;
    const char* columns;
};
struct ConstraintDef {
    enum Kind { PrimaryKey, Unique, UniqueNullEnabled, ForeignKey };
    const char* name;
    Kind kind;
    const char* table;
    const char* definition; // what follows the kind
    int version;            // above 0: kept as a version mark on the constraint's index
};

extern const char* const kCollations[15];
extern const IndexDef kIndexes[6];
extern const ConstraintDef kConstraints[60];
extern const Generator kGenerators[16];
extern const DBExceptionDef kExceptions[9];
extern const ExternalFunction kFunctions[5];
extern const VersionedObject kProcedures[];
extern const size_t kProcedureCount;
extern const VersionedObject kTriggers[];
extern const size_t kTriggerCount;

} // namespace woxdba
