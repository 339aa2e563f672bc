#pragma once

#include "gemkplatform/src/common/Logger.h"
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "gemkplatform/tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gemk::testing {

constexpr uint32_t kAllLevels = log::Level::Error | log::Level::Warning | log::Level::Info | log::Level::Check;

// A record's named parameters, as a sink sees them.
using Params = std::vector<std::pair<std::string, std::string>>;

// The text of a native path as the manager's paths hold it.
inline std::string Real(const std::string& native)
{
    return filesystem::Path(native).GetUtf8String();
}

// A desktop file manager over a private tree.
class CManagerTest : public ::testing::Test {
protected:
    filesystem::Path At(const std::string& name) const { return filesystem::Path(tree / name); }

    CTempTree tree;
    filesystem::FileManager<1> manager;
};

} // namespace gemk::testing
