/*
 * Appends each log text to a file, opening and closing it for every write.
 */
#include "updater/FileLogListener.h"

#include "platform/os/File.h"

namespace updater {

SproutFileLogListener::SproutFileLogListener(const std::string& fileName) : m_fileName(fileName)
{
    SetFields({3, 5, 9});
    SetMaxSeverity(kSeverityInfo);
    SetMaxLevel(10000);
}

SproutFileLogListener::~SproutFileLogListener()
{
    Unregister();
}

void SproutFileLogListener::Write(const std::string& text)
{
    // The text and a line end, every line feed written as CR LF.
    std::string lines;
    // Room for about one line feed in sixteen characters, plus the final line end; "a\nb" becomes
    // "a\r\nb\r\n".
    lines.reserve(text.size() + text.size() / 16 + 2);
    for (char c : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    lines += "\r\n";
    using namespace platform::os;
    CFile file;
    // If the file cannot be opened, this text is dropped and the next write tries again.
    if (!file.Open(m_fileName, kOpenWrite | kOpenCreate | kOpenAppend, 0644))
        return;
    file.Write(lines.data(), static_cast<uint32_t>(lines.size()));
    file.Close();
}

} // namespace updater
