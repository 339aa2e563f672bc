#pragma once

#include "engine/fs/Path.h"
#include "platform/os/File.h"

#include <cstdint>

namespace zj::fs {

// One entry of a listing: the listed folder joined with the name, in the folder's kind.
struct FileEntry {
    CPath path;
    uint32_t flags = 0;
};

inline constexpr uint32_t kFileEntryFolder = 1u << 0;

// The record behind a file handle of the file manager: one descriptor, -1 when invalid.
// Callers treat a pointer to it as an opaque handle; null means no file.
struct FileDescription {
    platform::os::CFile file;
};

// One whole-file mapping: the read-only view, its length, and the file it maps.
struct MemMappingDescription {
    const uint8_t* view = nullptr;
    uint64_t length = 0;
    FileDescription* file = nullptr;
};

} // namespace zj::fs
