#pragma once

// New random GUIDs, as the system's CoCreateGuid makes them: 16 bytes from the kernel's
// random source (getrandom(2)) with the version-4 and variant bits set.
#include "platform/com/ComTypes.h"

#include <functional>

namespace platform {

// S_OK with a new GUID; E_FAIL (0x80004005), *guid untouched, when the system gives no
// random bytes; E_POINTER for a null guid.
HRESULT CoCreateGuid(GUID* guid);

namespace test {

// Answers every CoCreateGuid of the process while it lives, in place of the random
// source: a fixed GUID, or a failure. Scopes nest; the previous one is put back at the end.
class CScopedGuidSource {
public:
    using Source = std::function<HRESULT(GUID* guid)>;

    explicit CScopedGuidSource(Source source);
    // Every call answers guid.
    static Source Fixed(const GUID& guid);
    // Every call fails with E_FAIL.
    static Source Failing();
    ~CScopedGuidSource();
    CScopedGuidSource(const CScopedGuidSource&) = delete;
    CScopedGuidSource& operator=(const CScopedGuidSource&) = delete;

private:
    Source m_previous;
};

} // namespace test

} // namespace platform
