/*
 * Answers a small set of COM and module-loading calls by forwarding them to one process-wide
 * control provider. Each forwarded call fetches the provider afresh, so a module handle must be
 * used and freed while the provider that gave it is still installed. The device enumerator class
 * is the exception: it is created directly, whichever provider is set. Initialisation only keeps a
 * per-thread count, which none of the other calls here check.
 */
#include "platform/com/Com.h"

#include "platform/com/ControlProvider.h"
#include "platform/com/MMDevice.h"

#include <atomic>

namespace platform {

namespace {

thread_local int t_comInitCount = 0;

CNoFlashControlProvider& DefaultProvider()
{
    static CNoFlashControlProvider provider;
    return provider;
}

// Null stands for the default provider; the pointer is not owned.
std::atomic<IFlashControlProvider*> g_provider{nullptr};

} // namespace

HMODULE CNoFlashControlProvider::LoadModule(const std::u16string&)
{
    return nullptr;
}

FARPROC CNoFlashControlProvider::GetExport(HMODULE, const char*)
{
    return nullptr;
}

BOOL CNoFlashControlProvider::FreeModule(HMODULE)
{
    return FALSE;
}

HRESULT CNoFlashControlProvider::CreateRegisteredInstance(REFCLSID, IComUnknown*, REFIID, void** object)
{
    if (object != nullptr)
        *object = nullptr;
    return REGDB_E_CLASSNOTREG;
}

void SetFlashControlProvider(IFlashControlProvider* provider)
{
    g_provider.store(provider);
}

IFlashControlProvider& GetFlashControlProvider()
{
    IFlashControlProvider* provider = g_provider.load();
    return provider != nullptr ? *provider : DefaultProvider();
}

HRESULT CoInitialize(void*)
{
    // The old count is compared: from 0 this returns S_OK and leaves 1, from 1 it returns S_FALSE
    // and leaves 2.
    return t_comInitCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitializeEx(void* reserved, DWORD)
{
    return CoInitialize(reserved);
}

void CoUninitialize()
{
    if (t_comInitCount > 0)
        --t_comInitCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IComUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // Other bits may accompany the in-process one: a context of 5 passes, 4 alone does not.
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    if (clsid == CLSID_MMDeviceEnumerator)
        return outer != nullptr ? CLASS_E_NOAGGREGATION : CreateDeviceEnumerator(riid, object);
    const HRESULT result = GetFlashControlProvider().CreateRegisteredInstance(clsid, outer, riid, object);
    // Clears whatever a failing provider left behind, so the caller sees null.
    if (FAILED(result))
        *object = nullptr;
    return result;
}

HMODULE LoadLibraryW(const OLECHAR* name)
{
    HMODULE module = name != nullptr ? GetFlashControlProvider().LoadModule(name) : nullptr;
    if (module == nullptr)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    FARPROC function = module != nullptr && name != nullptr ? GetFlashControlProvider().GetExport(module, name) : nullptr;
    if (function == nullptr)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return function;
}

BOOL FreeLibrary(HMODULE module)
{
    return module != nullptr ? GetFlashControlProvider().FreeModule(module) : FALSE;
}

} // namespace platform
