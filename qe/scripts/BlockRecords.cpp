/*
 * Searches commands records of varying size, each reached only through the one before it, so first
 * must be a record's start and count must not exceed the records there.
 */
#include "qe/scripts/BlockRecords.h"

namespace qe::scripts::dump {

const uint8_t* FindCommands(const uint8_t* first, uint32_t count, const zj::core::CKeyString& item)
{
    const uint8_t* at = first;
    for (uint32_t i = 0; i < count; ++i, at = CCommandsRecordView(at).Next()) {
        if (CCommandsRecordView(at).ActiveObject().CompareText(zj::core::CKeyString::kNarrow, item.GetText()) == 0)
            return at;
    }
    return nullptr;
}

} // namespace qe::scripts::dump
