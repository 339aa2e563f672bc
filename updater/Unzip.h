#pragma once

#include <string>
#include <vector>

namespace updater {

// Unpacks a ZIP archive into a folder (created when missing). Folders must be listed
// before the files in them. Entries that would land outside the folder (absolute, a
// drive prefix, ".." leading out) and symbolic links are skipped. Permission bits of
// entries made on Unix are kept without setuid, setgid, sticky and world-write; other
// entries get 0644 and folders 0755. False at the first entry that cannot be unpacked
// completely (including a checksum error); what was written stays, and writtenFiles,
// when given, lists every file written.
bool Unzip(const std::string& archivePath, const std::string& folderPath,
           std::vector<std::string>* writtenFiles = nullptr);

} // namespace updater
