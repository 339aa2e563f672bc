#pragma once

#include <string>
#include <vector>

namespace updater {

// Unpacks a ZIP archive into a folder (created when missing). Folders must be listed
// before the files in them. Entries that would land outside the folder (absolute, a
// drive prefix, ".." leading out) and symbolic links are skipped. Permission bits of
// entries made on Unix are kept without setuid, setgid, sticky, group and world write; other
// entries get 0644 and folders 0755. False at the first entry that cannot be unpacked
// completely (including a checksum error, and a name that is not UTF-8); what was
// written stays, writtenFiles, when given, lists every file written, and failedEntry,
// when given, gets the name of the entry that failed (empty when none was read).
bool Unzip(const std::string& archivePath, const std::string& folderPath,
           std::vector<std::string>* writtenFiles = nullptr, std::string* failedEntry = nullptr);

} // namespace updater
