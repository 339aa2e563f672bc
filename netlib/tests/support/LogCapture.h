/*
 * Pairs a log sink with the object that registers it, handing the collected texts out by value.
 */
#pragma once

// Collects the platform log's records for as long as it lives.

#include "gemkplatform/src/common/Logger.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace netlib::testing {

class CLogCapture {
public:
    explicit CLogCapture(uint32_t mask);
    ~CLogCapture();
    // A copy would share the sink, and the first destructor to run would remove it for both.
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<std::string> Texts() const;
    bool Contains(const std::string& part) const;

private:
    class CSink : public gemk::log::Sink {
    public:
        void Write(const gemk::log::Record& record, const std::string& text) override;
        mutable std::mutex mutex;
        std::vector<std::string> texts;
    };

    // Shared because the logger is given this same sink; it is created before the constructor body
    // registers it.
    std::shared_ptr<CSink> m_Sink = std::make_shared<CSink>();
};

} // namespace netlib::testing
