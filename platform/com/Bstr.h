#pragma once

// Counted UTF-16 strings as COM passes them.
#include "platform/com/ComTypes.h"

namespace platform {

// A copy of the terminated text; null for null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// length characters of text (uninitialised when text is null) and a terminator.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Characters, 0 for null.
UINT SysStringLen(BSTR text);

} // namespace platform
