#pragma once

namespace gemk {

// The library's banner: name, version, source branch and revision, and build time. The
// text is fixed at build time and lives as long as the process; any thread may call this.
const char* GetVersionString();

} // namespace gemk
