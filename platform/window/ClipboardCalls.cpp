// The clipboard, which holds UTF-16 text, and the global memory it is exchanged in.
#include "platform/window/GlobalMemory.h"
#include "platform/window/TextCodec.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowSystem.h"

#include <cstring>
#include <string>

namespace platform {

namespace {

using window::CWindowSystem;
using window::GetGlobalMemory;

// Guards the calls that need an open clipboard and sets the last error for them, so that they can
// simply return their own failure value.
bool RequireOpen()
{
    if (!CWindowSystem::Instance().clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    return true;
}

// The text of a block, up to its terminator or its end.
std::u16string TextOfBlock(HGLOBAL memory)
{
    // Division drops an odd last byte: a block of 7 bytes holds 3 units.
    const SIZE_T units = GlobalSize(memory) / sizeof(char16_t);
    const auto* text = static_cast<const char16_t*>(GlobalLock(memory));
    if (text == nullptr)
        return {};
    std::u16string result;
    // The bound is tested before the unit is read, so a block without a terminator is not read
    // past its end.
    for (SIZE_T i = 0; i < units && text[i] != 0; ++i)
        result.push_back(text[i]);
    GlobalUnlock(memory);
    return result;
}

HGLOBAL BlockOfText(const std::u16string& text)
{
    // Room for the terminator is included, and c_str() supplies it for the copy: "ab" takes 6
    // bytes.
    const SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    // A failed allocation needs no check of its own, since locking a null handle finds no block
    // and gives null.
    void* data = GlobalLock(memory);
    if (data == nullptr)
        return nullptr;
    std::memcpy(data, text.c_str(), bytes);
    GlobalUnlock(memory);
    return memory;
}

// The clipboard owns the block it holds, and the block it replaces is freed here. Putting the same
// block in again must not free it, hence the comparison. GlobalFree cannot be used for this, as it
// refuses the clipboard's block.
void ReplaceData(HGLOBAL memory)
{
    CWindowSystem& system = CWindowSystem::Instance();
    if (system.clipboardData != nullptr && system.clipboardData != memory)
        GetGlobalMemory().Free(system.clipboardData);
    system.clipboardData = memory;
}

} // namespace

// A null owner is accepted, but a non-null one must be a known window. A second open fails until
// CloseClipboard, even for the same owner.
BOOL OpenClipboard(HWND owner)
{
    CWindowSystem& system = CWindowSystem::Instance();
    if (owner != nullptr && system.FindWindow(owner) == nullptr)
        return FALSE;
    if (system.clipboardOpen) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    system.clipboardOpen = true;
    system.clipboardOwner = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!RequireOpen())
        return FALSE;
    // The data block stays, so a handle got while the clipboard was open remains valid until the
    // block is replaced.
    CWindowSystem::Instance().clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!RequireOpen())
        return FALSE;
    ReplaceData(nullptr);
    return CWindowSystem::Instance().Backend().SetClipboardText(std::string()) ? TRUE : FALSE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    return format == CF_UNICODETEXT && CWindowSystem::Instance().Backend().HasClipboardText() ? TRUE : FALSE;
}

// Reads the back end's text afresh and puts it in a new block each time. The block belongs to the
// clipboard, not the caller, and the handle of an earlier call is freed by the next successful
// read.
HANDLE GetClipboardData(UINT format)
{
    if (!RequireOpen())
        return nullptr;
    std::string text;
    if (format != CF_UNICODETEXT || !CWindowSystem::Instance().Backend().GetClipboardText(&text))
        return nullptr;
    HGLOBAL memory = BlockOfText(window::Utf8ToUtf16(text));
    ReplaceData(memory);
    return memory;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    if (!RequireOpen())
        return nullptr;
    // A size of 0 also stands for an unknown handle, as no block of 0 bytes is ever allocated.
    if (format != CF_UNICODETEXT || GlobalSize(memory) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!CWindowSystem::Instance().Backend().SetClipboardText(window::Utf16ToUtf8(TextOfBlock(memory))))
        return nullptr;
    // Ownership passes to the clipboard only here, after the back end took the text; on the
    // earlier returns the caller's block is not taken over.
    ReplaceData(memory);
    return memory;
}

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes)
{
    HGLOBAL memory = GetGlobalMemory().Alloc(bytes);
    if (memory == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

void* GlobalLock(HGLOBAL memory)
{
    void* data = GetGlobalMemory().Lock(memory);
    if (data == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return data;
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    // FALSE is also the normal result when the last lock goes, so an older error is cleared lest
    // it be taken for this call's.
    SetLastError(ERROR_SUCCESS);
    return GetGlobalMemory().Unlock(memory) ? TRUE : FALSE;
}

// Null means freed; a refused handle is handed back. The clipboard's own block is refused because
// ReplaceData will free it.
HGLOBAL GlobalFree(HGLOBAL memory)
{
    if (memory == CWindowSystem::Instance().clipboardData || !GetGlobalMemory().Free(memory)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    return GetGlobalMemory().Size(memory);
}

} // namespace platform
