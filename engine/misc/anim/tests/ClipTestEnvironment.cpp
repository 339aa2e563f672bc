// The engine log of these tests goes to the process's own temporary root, where the
// tests read their warnings back; it is set up before any test logs.
#include "engine/diag/tests/ProcessLog.h"

#include <gtest/gtest.h>

namespace {

class CClipTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zj::test::CProcessLog::Get(); }
};

[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new CClipTestEnvironment);

} // namespace
