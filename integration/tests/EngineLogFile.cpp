/*
 * Registers a global environment for the engine log and reads that log back. A tail remembers the
 * log's length when made; its queries reread the whole log and look only past that point.
 */
#include "integration/tests/EngineLogFile.h"

#include "engine/diag/tests/PrivateLogFile.h"

namespace integration::test {

namespace {

// Opened before the first test; an application made later finds it open.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new zj::test::CPrivateLogFile("integration-log"));

using zj::test::CPrivateLogFile;

} // namespace

CEngineLogTail::CEngineLogTail() : m_start(CPrivateLogFile::ReadAll().size()) {}

std::string CEngineLogTail::Text() const
{
    const std::string all = CPrivateLogFile::ReadAll();
    return all.size() > m_start ? all.substr(m_start) : std::string();
}

size_t CEngineLogTail::Count(const std::string& text) const
{
    const std::string log = Text();
    size_t count = 0;
    // The search goes on behind the whole match, so "aa" counts once in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

} // namespace integration::test
