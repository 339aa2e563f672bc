#pragma once

// The COM run-time calls and module loading of embedded controls. Nothing is ever loaded
// from disk: a module name resolves only to a module that the process's control provider
// (ControlProvider.h) offers, and CoCreateInstance asks the provider for the classes
// "registered with the system".
#include "platform/com/ComInterfaces.h"
#include "platform/os/LastError.h"

namespace platform {

// Counted per thread: S_OK for the first call of a thread, S_FALSE after.
HRESULT CoInitialize(void* reserved);
// CoInitialize with a threading model, which changes nothing here; the same count.
HRESULT CoInitializeEx(void* reserved, DWORD model);
// Undoes one CoInitialize of this thread; nothing when there is none.
void CoUninitialize();
// The provider's registered class, for in-process servers only; REGDB_E_CLASSNOTREG
// when it has none. CLSID_MMDeviceEnumerator (MMDevice.h) is answered here, for every
// provider. *object is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, IComUnknown* outer, DWORD context, REFIID riid, void** object);

// Exports are cast to their own signature before the call.
using FARPROC = void (*)();
// The signature of a control module's "DllGetClassObject" export.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);

// Null with last error 126 when no provider offers the name.
HMODULE LoadLibraryW(const OLECHAR* name);
// Null with last error 127 for an export the module lacks.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

} // namespace platform
