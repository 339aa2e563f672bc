#pragma once

namespace qe::scripts {

// A new random identifier as text: the parts of a new GUID (Data1, Data2, Data3 and the
// eight bytes of Data4) each written as unpadded lower-case hexadecimal, 11 to 32
// characters, logged on channel "GUID". The text lives in a static buffer that the next
// call overwrites. When the system makes no GUID it is empty and the failure is logged.
const char* GenerateGuidString();

} // namespace qe::scripts
