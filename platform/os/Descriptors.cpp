/*
 * Wraps mmap, munmap and the descriptor limit calls, reporting failure through the return value
 * and errno.
 */
#include "platform/os/Descriptors.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/resource.h>

namespace platform::os {

const uint8_t* MapDescriptor(int descriptor, uint64_t size)
{
    if (size == 0) {
        errno = EINVAL;
        return nullptr;
    }
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for the caller.
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    return view == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(view);
}

// The size must be the one given to MapDescriptor; a null view is ignored.
void UnmapView(const uint8_t* view, uint64_t size)
{
    if (view != nullptr)
        munmap(const_cast<uint8_t*>(view), size);
}

bool RaiseDescriptorLimit(uint64_t count)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    // Leaves early so that a higher limit is never lowered to count.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= count)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < count) {
        errno = EPERM;
        return false;
    }
    // Only the soft limit changes; the hard one goes back as it was read.
    limit.rlim_cur = count;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace platform::os
