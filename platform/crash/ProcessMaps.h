#pragma once

#include <cstddef>
#include <cstdint>

// The process's memory map as the kernel lists it in /proc/self/maps. Everything here
// is safe inside a signal handler: no allocation, only the caller's buffers.
namespace platform::crash {

struct MapsEntry {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t offset = 0; // of the mapping in its file
    bool readable = false;
    bool executable = false;
    const char* path = nullptr; // into the listing, not terminated; empty for anonymous memory
    size_t pathLength = 0;
};

// One line, without its line feed; false when it is no mapping line.
bool ParseMapsLine(const char* begin, const char* end, MapsEntry* entry);

// A mapped file that has an executable mapping.
struct ModuleRange {
    uint64_t base = 0; // where the file's first byte is mapped
    uint64_t end = 0;  // end of its last mapping
    const char* path = nullptr;
    size_t pathLength = 0;
};

// The files of the listing that have an executable mapping, in address order; at most
// capacity of them. A file's run of consecutive mappings is one module.
size_t CollectModules(const char* text, size_t length, ModuleRange* modules, size_t capacity);

// The mapping that holds address; false when none does.
bool FindMapping(const char* text, size_t length, uint64_t address, MapsEntry* entry);

// Reads /proc/self/maps into buffer; a listing that does not fit is cut after its last
// whole line. The bytes kept.
size_t ReadProcessMaps(char* buffer, size_t capacity);

} // namespace platform::crash
