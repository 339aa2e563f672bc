#pragma once

#include "gemkplatform/src/filesystem/Path.h"

#include <pugixml.hpp>

namespace downloadmgr {

// The content item manager's state file, "config.xml", with the ".tmp" companion that
// always holds the last complete save: read once at start, written after each change.
class State {
public:
    // The state file; the companion is the same text with ".tmp" appended.
    void SetPath(const gemk::filesystem::Path& path);

    // Leaves the document empty when neither file exists; falls back to the companion
    // when the state file is empty, larger than 4 MiB or does not parse.
    void Load(pugi::xml_document& document) const;
    // Writes the companion, then the state file, each through the durable writer.
    void Save(const pugi::xml_document& document) const;

private:
    gemk::filesystem::Path m_Path;
    gemk::filesystem::Path m_TempPath;
};

} // namespace downloadmgr
