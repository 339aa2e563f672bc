#pragma once

#include "engine/core/SettingsGroup.h"
#include "engine/fs/Path.h"

namespace zj::core {

// Reading settings files into a settings tree: the document element becomes a child of
// the group, elements become nodes, attributes become attributes, texts are not read.
// A file that cannot be mapped or parsed gives false and an error in the log; the nodes
// made before the error stay.
class CSettings {
public:
    // Through the default file access list (the shared data folder before the working folder).
    static bool LoadXml(CSettingsGroup& group, const zj::fs::CPath& path);
    // Through the file manager directly, so the path is the file's own.
    static bool LoadXmlFile(CSettingsGroup& group, const zj::fs::CPath& path);
};

} // namespace zj::core
