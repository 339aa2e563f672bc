/*
 * Registers a sink with the platform logger on construction and removes it on destruction. Write
 * and Texts take the sink's mutex, so records may arrive from other threads while a test reads.
 * Contains searches a copy, with the lock released.
 */
#include "netlib/tests/support/LogCapture.h"

namespace netlib::testing {

CLogCapture::CLogCapture(uint32_t mask)
{
    gemk::log::Logger::Instance().AddSink(m_Sink, mask);
}

CLogCapture::~CLogCapture()
{
    gemk::log::Logger::Instance().RemoveSink(m_Sink);
}

void CLogCapture::CSink::Write(const gemk::log::Record&, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    texts.push_back(text);
}

std::vector<std::string> CLogCapture::Texts() const
{
    std::lock_guard<std::mutex> lock(m_Sink->mutex);
    return m_Sink->texts;
}

bool CLogCapture::Contains(const std::string& part) const
{
    for (const std::string& text : Texts()) {
        if (text.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace netlib::testing
