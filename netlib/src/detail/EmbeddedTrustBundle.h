#pragma once

#include <cstddef>

namespace netlib::detail {

// The system CA bundle as it was when netlib was built (a generated source file).
extern const char kEmbeddedTrustBundle[];
extern const size_t kEmbeddedTrustBundleSize;

} // namespace netlib::detail
