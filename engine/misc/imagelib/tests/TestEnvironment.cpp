// The engine log of this test program goes into the program's own temporary folder;
// it is pointed there before anything else asks for the log.
#include "engine/diag/tests/ProcessLog.h"

namespace {

[[maybe_unused]] const zj::test::CProcessLog& kLog = zj::test::CProcessLog::Get();

} // namespace
