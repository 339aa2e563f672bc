#pragma once

// Plays a captured frame on a software device of its own, through the device's public
// calls, as often as asked; each play starts from the capture's first pixels.
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/testing/FrameCapture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3d9test {

// Windowed parameters of a back buffer of that size and format, as the engine fills them.
D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8);
// A windowed software device with a back buffer of the size and format that presents to
// no window, and its Direct3D object.
HRESULT CreateHeadlessDevice(UINT width, UINT height, D3DFORMAT format, IDirect3D9** direct3d, IDirect3DDevice9** device);
// The render target's pixels as BGRA8, its width per row; empty when they cannot be read.
std::vector<std::uint32_t> ReadBackSurface(IDirect3DDevice9* device, IDirect3DSurface9* target);

class CFrameReplayer {
public:
    CFrameReplayer() = default;
    ~CFrameReplayer();
    CFrameReplayer(const CFrameReplayer&) = delete;
    CFrameReplayer& operator=(const CFrameReplayer&) = delete;

    // Creates the device, the textures and the targets of the capture, which must
    // outlive the replayer; false with the reason when one cannot be made.
    bool Prepare(const SFrameCapture& capture, std::string* error);
    // Draws the frame and ends it as the game does, with a present.
    void Play();
    // The back buffer as BGRA8, width per row.
    std::vector<std::uint32_t> ReadBack();

    IDirect3DDevice9* GetDevice() const { return m_device; }

private:
    void ApplyTarget(const SCaptureCall& call);
    void ApplyStates(const std::vector<std::uint32_t>& states);
    void Restore(IDirect3DTexture9* content);

    const SFrameCapture* m_capture = nullptr;
    IDirect3D9* m_direct3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_backBuffer = nullptr;
    std::vector<IDirect3DTexture9*> m_textures;      // one per capture texture
    std::vector<IDirect3DTexture9*> m_targetTextures; // per target id; null for the back buffer
    std::vector<IDirect3DSurface9*> m_targets;        // per target id
};

} // namespace platform::d3d9test
