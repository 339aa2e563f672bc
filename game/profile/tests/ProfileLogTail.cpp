/*
 * Registers the private log file with googletest during static initialisation.
 */
#include "ProfileLogTail.h"

namespace game::test {
namespace {

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new zj::test::CPrivateLogFile("profile-log"));

} // namespace
} // namespace game::test
