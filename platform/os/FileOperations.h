#pragma once

#include "platform/os/File.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Changes of single files and folders, and free space, for file managers that keep the
// Windows meaning of these operations. Paths are UTF-8, either separator. Failures leave
// errno set (GetLastError).
namespace platform::os {

// Creates one folder with mode 0700; fails when it exists already or its parent is missing.
bool CreateFolder(const std::string& path);

// Removes an empty folder; a symbolic link to a folder is unlinked instead, so its target
// is never touched (as removing a folder link does on Windows).
bool RemoveFolderOrLink(const std::string& path);

// Sets the length of an open file, cutting it or extending it with zeros.
bool SetFileLength(const CFile& file, uint64_t length);

// Copies a file's bytes and permission bits (never group or other write) onto target,
// replacing it. The copy is written to a fresh file in the target's folder and renamed
// over the target, so a failed copy leaves the target as it was and copying a file onto
// itself loses nothing. A folder is not copied.
bool CopyFileReplacing(const std::string& source, const std::string& target);

// Renames, replacing an existing target; across file systems (EXDEV) a file is copied
// and its source deleted, while a folder fails. Both folders are synced after a move.
bool MoveFileReplacing(const std::string& source, const std::string& target);

// The call that MoveFileReplacing, RenameFile and WriteFileDurably rename with. Tests put in one that fails with EXDEV;
// nullptr puts rename(2) back. Returns the call that was set before.
using RenameCall = int (*)(const char* source, const char* target);
RenameCall SetRenameCall(RenameCall call);

// Replaces the file at path with the bytes so that, whatever moment the process or the
// machine stops at, the path holds the old content or the new one, whole. The bytes go to
// a unique temporary in the same folder, made only where nothing stands (never through a
// link) with the given mode; it is synced, renamed over the path, and the folder is synced.
// On failure the path is untouched, the temporary is gone and errno tells why.
bool WriteFileDurably(const std::string& path, const void* data, size_t size, unsigned mode = 0600);

// The steps of WriteFileDurably a test may stop a process at.
enum class EDurableStep { Synced, Renamed };
// Called after each step with the temporary's name; tests only, nullptr for none.
using DurableStepHook = void (*)(EDurableStep step, const std::string& temporary);
DurableStepHook SetDurableStepHook(DurableStepHook hook);
// Gives the random part of a temporary's name; tests only, nullptr puts the random one back.
using TemporarySuffixCall = std::string (*)();
TemporarySuffixCall SetTemporarySuffixCall(TemporarySuffixCall call);

} // namespace platform::os
