/*
 * Builds a command record in memory, laid out like a stored one, for callers that have no record
 * to point at.
 */
#include "qe/scripts/NamedCommandRecord.h"

#include "qe/scripts/ScriptDumpFormat.h"

#include <cstring>

namespace qe::scripts {

static_assert(kNamedCommandRecordSize == dump::kNamedCommandSize);

bool BuildNamedCommandRecord(uint8_t (&buffer)[kNamedCommandRecordSize], std::string_view name,
                             std::string_view argumentName, std::string_view argumentValue)
{
    std::memset(buffer, 0, sizeof buffer);
    // All three lengths are checked before the first store, so a failure leaves no half-written
    // record.
    for (const std::string_view text : {name, argumentName, argumentValue}) {
        if (text.size() >= dump::kKeyCapacity)
            return false;
    }
    dump::StoreU32(buffer, kNamedCommandRecordSize);
    dump::StoreU32(buffer + 4, dump::kNamed);
    dump::StoreKey(buffer + dump::kCommandNameAt, name);
    dump::StoreU32(buffer + dump::kCommandArgumentCountAt, 1);
    dump::StoreKey(buffer + dump::kCommandArgumentsAt, argumentName);
    // The argument is a pair of keys: the value starts kKeySize bytes after the name.
    dump::StoreKey(buffer + dump::kCommandArgumentsAt + dump::kKeySize, argumentValue);
    return true;
}

} // namespace qe::scripts
