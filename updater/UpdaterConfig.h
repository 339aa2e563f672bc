#pragma once

#include "updater/XmlDocument.h"

#include <string>

namespace updater {

// One loaded configuration file: a document whose root holds one element per key,
// the value being the element's text (or its attribute "value").
class UpdaterConfig {
public:
    // Loads the file; a missing or unreadable one gives an empty "root".
    explicit UpdaterConfig(const std::string& path);
    UpdaterConfig(const UpdaterConfig&) = delete;
    UpdaterConfig& operator=(const UpdaterConfig&) = delete;

    // The value of the element the "/"-separated path names below the root: its
    // attribute "value" when it has one, else its text; empty when there is none.
    std::string GetValue(const std::string& elementPath) const;
    // Makes or overwrites the root's child of that name (the whole name, "/" included):
    // its text becomes the value, its attributes and children stay. A name that is no
    // XML name changes nothing (false).
    bool SetValue(const std::string& name, const std::string& text);
    // Writes the document to its path as UTF-8; false when that failed.
    bool Save();

    const std::string& Path() const { return m_path; }
    XmlDocument& Document() { return m_document; }
    // Null when the file's document element had no end and nothing was set since.
    XmlElement* Root() const { return m_root; }

private:
    XmlDocument m_document;
    XmlElement* m_root = nullptr;
    std::string m_path;
};

// The process's record for the path, loaded on the first request; every later request
// for the same path text gives the same record.
UpdaterConfig& GetUpdaterConfig(const std::string& path);

} // namespace updater
