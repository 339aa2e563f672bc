#pragma once

// Where embedded controls come from. One provider is installed for the process; the
// default one knows no module and no class, so on this system there is no Flash control
// and its hosts take their "not installed" path. Only tests install another (and put
// the default back afterwards).
#include "platform/com/Com.h"

#include <string>

namespace platform {

class IFlashControlProvider {
public:
    virtual ~IFlashControlProvider() = default;

    // The module offered under that name, or null.
    virtual HMODULE LoadModule(const std::u16string& name) = 0;
    // An export of a module this provider gave, or null.
    virtual FARPROC GetExport(HMODULE module, const char* name) = 0;
    // Gives back one load of a module this provider gave.
    virtual BOOL FreeModule(HMODULE module) = 0;
    // A new object of a class registered with the system, asked for riid.
    virtual HRESULT CreateRegisteredInstance(REFCLSID clsid, IComUnknown* outer, REFIID riid, void** object) = 0;
};

class CNoFlashControlProvider final : public IFlashControlProvider {
public:
    HMODULE LoadModule(const std::u16string& name) override;
    FARPROC GetExport(HMODULE module, const char* name) override;
    BOOL FreeModule(HMODULE module) override;
    HRESULT CreateRegisteredInstance(REFCLSID clsid, IComUnknown* outer, REFIID riid, void** object) override;
};

// Null puts the default provider back. The caller keeps the provider alive while it is
// installed.
void SetFlashControlProvider(IFlashControlProvider* provider);
IFlashControlProvider& GetFlashControlProvider();

} // namespace platform
