/*
 * Keeps classes in a vector in order of registration, and windows in a map keyed by the serial
 * number that is also their HWND value. Class names are compared through the one ASCII fold below.
 * A window holds a copy of its class, so class and window are tied by name alone. The table owns
 * its windows, and a pointer from Add or Find stays good until Remove or Clear.
 */
#include "platform/window/WindowTable.h"

#include <algorithm>

namespace platform::window {

namespace {

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameClassName(const std::u16string& a, const std::u16string& b)
{
    // The sizes must match first, since std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

std::uintptr_t SerialOf(HWND handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

} // namespace

ATOM CWindowTable::RegisterClass(const CWindowClass& windowClass)
{
    if (FindClass(windowClass.name) != nullptr)
        return 0;
    const ATOM atom = m_nextAtom++;
    m_classes.emplace_back(atom, windowClass);
    return atom;
}

bool CWindowTable::UnregisterClass(const std::u16string& name, DWORD* error)
{
    const auto found = std::find_if(m_classes.begin(), m_classes.end(),
        [&](const auto& entry) { return SameClassName(entry.second.name, name); });
    if (found == m_classes.end()) {
        *error = ERROR_CLASS_DOES_NOT_EXIST;
        return false;
    }
    // Every check comes before the erase, so a refused call leaves the table as it was.
    for (const auto& [serial, window] : m_windows) {
        if (SameClassName(window->windowClass.name, name)) {
            *error = ERROR_CLASS_HAS_WINDOWS;
            return false;
        }
    }
    m_classes.erase(found);
    return true;
}

// The pointer goes into the vector: registering or unregistering a class can leave it dangling.
const CWindowClass* CWindowTable::FindClass(const std::u16string& name) const
{
    for (const auto& entry : m_classes) {
        if (SameClassName(entry.second.name, name))
            return &entry.second;
    }
    return nullptr;
}

CWindow& CWindowTable::Add(const CWindowClass& windowClass)
{
    const std::uintptr_t serial = m_nextSerial++;
    auto window = std::make_unique<CWindow>();
    window->handle = reinterpret_cast<HWND>(serial);
    window->windowClass = windowClass;
    CWindow& added = *window;
    m_windows.emplace(serial, std::move(window));
    return added;
}

CWindow* CWindowTable::Find(HWND handle)
{
    const auto found = m_windows.find(SerialOf(handle));
    return found == m_windows.end() ? nullptr : found->second.get();
}

CWindow* CWindowTable::FindNative(NativeWindow native)
{
    for (auto& [serial, window] : m_windows) {
        // The map is ordered by serial, so 0 yields the oldest window still alive.
        if (native == 0 || window->native == native)
            return window.get();
    }
    return nullptr;
}

void CWindowTable::Remove(HWND handle)
{
    m_windows.erase(SerialOf(handle));
}

std::vector<HWND> CWindowTable::GetHandles() const
{
    std::vector<HWND> handles;
    for (const auto& [serial, window] : m_windows)
        handles.push_back(window->handle);
    return handles;
}

void CWindowTable::Clear()
{
    // The counters are not reset, so handles from before the call still find nothing.
    m_classes.clear();
    m_windows.clear();
}

} // namespace platform::window
