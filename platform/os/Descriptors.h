#pragma once

#include <cstdint>

// Operations on open descriptors that the engine's file manager keeps in its own records.
namespace platform::os {

// Maps size bytes of an open descriptor read-only from its start. Null on failure
// (the last error is set); a size of 0 cannot be mapped. The view is never written.
const uint8_t* MapDescriptor(int descriptor, uint64_t size);
// Unmaps a view of MapDescriptor; the descriptor stays open.
void UnmapView(const uint8_t* view, uint64_t size);

// Raises the soft limit of open descriptors to at least count, within the hard limit.
// True when the soft limit is at least count afterwards.
bool RaiseDescriptorLimit(uint64_t count);

} // namespace platform::os
