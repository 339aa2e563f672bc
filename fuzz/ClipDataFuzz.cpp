// Clip data blocks: checked, and when accepted every record walked.
#include "engine/misc/anim/ClipData.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

// Copies the input to aligned memory, since the header and records are read in place through cast
// pointers. No record is touched until validation passes; the walk then ends at a null next
// record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zj::fuzz::CAlignedCopy copy(data, size);
    if (!zj::misc::anim::ValidateClipData(copy.Data(), copy.Size()))
        return 0;
    const auto* header = reinterpret_cast<const zj::misc::anim::ClipDataHeader*>(copy.Data());
    for (const auto* record = zj::misc::anim::FirstClipRecord(header); record != nullptr;
         record = zj::misc::anim::NextClipRecord(record))
        zj::fuzz::Touch(record, sizeof(*record));
    return 0;
}
