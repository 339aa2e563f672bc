#pragma once

#include "engine/core/KeyString.h"
#include "engine/core/ResultCodes.h"
#include "engine/fs/DataBlock.h"

namespace zj::fs {

// What the game packs need of the resource manager, which sits above the file system:
// register a binary package held in memory, and unregister it again. The resource
// manager installs itself when it is created.
class IPackageRegistry {
public:
    virtual ~IPackageRegistry() = default;

    // Registers the package in block (not loaded) and copies its id (width 1) into
    // *outId; the package reads from block for as long as it stays registered.
    virtual core::Result RegisterPackageData(const CDataBlock& block, core::CKeyString* outId) = 0;
    // Unregisters the package id without forcing it; kErrorPackageNotRegistered when no
    // package has the id.
    virtual core::Result UnregisterPackageId(const core::CKeyString& id) = 0;
};

// The process-wide registry; null while none is installed.
void SetPackageRegistry(IPackageRegistry* registry);
IPackageRegistry* GetPackageRegistry();

} // namespace zj::fs
