#pragma once

namespace netlib {

// The HTTP pool number of an owner that needs a pool of its own, from its address:
// always above 0, since pool 0 is shared by other clients, and the same for the same
// address. Two owners may fold onto one number; they then share one worker thread.
int PoolNumberOf(const void* owner);

} // namespace netlib
