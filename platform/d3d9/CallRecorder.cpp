/*
 * Stores formatted call records in call order; taking them leaves an empty list and does not
 * change whether recording is on.
 */
#include "platform/d3d9/CallRecorder.h"

#include <utility>

namespace platform::d3d9 {

std::vector<d3d9test::SCallRecord> CCallRecorder::Take()
{
    return std::exchange(m_records, {});
}

void CCallRecorder::Add(const char* name, HRESULT result, std::string arguments)
{
    m_records.push_back({name, std::move(arguments), result});
}

} // namespace platform::d3d9
