/*
 * Assembles the text of check records, whole for a plain condition but only the opening part for a
 * comparison.
 */
#include "gemkplatform/src/common/Log.h"

namespace gemk::log::detail {

Record ConditionRecord(const Site& site, const char* message, const char* condition)
{
    Record record(Level::Check, site);
    record.Message(message);
    record << "(Expected:" << condition;
    record.Message(")");
    return record;
}

// The parenthesis before "Expected:" is still open on return, so the caller must append the actual
// values and close it.
void StartComparison(Record& record, const char* message, const char* lhs, const char* op, const char* rhs)
{
    record.Message(message);
    record << "(Expected:" << "(";
    record.Message(lhs).Message(")");
    record << op << "(";
    record.Message(rhs).Message(")").Message(", actual:");
}

} // namespace gemk::log::detail
