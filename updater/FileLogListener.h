#pragma once

#include "updater/LogListener.h"

#include <string>

namespace updater {

// Appends every rendered record to a log file, followed by an empty line, with CR LF
// line ends. The file is opened and closed for each record.
class SproutFileLogListener : public SproutBaseLogListener {
public:
    explicit SproutFileLogListener(const std::string& fileName = "updater.log");
    ~SproutFileLogListener() override;

    void Write(const std::string& text) override;
    const std::string& FileName() const { return m_fileName; }

private:
    std::string m_fileName;
};

} // namespace updater
