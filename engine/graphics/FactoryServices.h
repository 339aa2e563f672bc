#pragma once

// What the renderer and the surfaces ask of the graphics and shaders factories, which
// sit above them. Each factory implements its interface and registers itself when it
// is created (and unregisters with null when destroyed). While none is registered
// every call takes its quiet branch: nothing is released or restored, no surface is
// found, no budget is kept, a surface whose use count reaches 0 stays with its owner,
// and there is no default shader, so the fixed pipeline draws.
#include "engine/core/ResultCodes.h"
#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <memory>

namespace zj::graphics {

class CSurface;
class CShader;

class IGraphicsFactoryService {
public:
    virtual ~IGraphicsFactoryService() = default;

    // Unloads the device textures of the render-target surfaces only.
    virtual void ReleaseRenderTargetTextures() = 0;
    // Unloads the device texture of every surface.
    virtual void ReleaseAllTextures() = 0;
    // The surface whose device texture is texture, or null.
    virtual CSurface* FindSurfaceByTexture(const platform::IDirect3DTexture9* texture) = 0;
    // The texture budget; adding may unload other surfaces.
    virtual void AddTextureBytes(uint32_t bytes) = 0;
    virtual void SubtractTextureBytes(uint32_t bytes) = 0;
    // Gives a surface its device texture and pixels back.
    virtual zj::core::Result RestoreSurface(CSurface* surface) = 0;
    // Takes a surface whose use count fell to 0, to destroy it later.
    virtual void QueueSurfaceForRelease(CSurface* surface) = 0;
};

class IShadersFactoryService {
public:
    virtual ~IShadersFactoryService() = default;

    virtual std::shared_ptr<CShader> GetDefaultTexturedShader() = 0;
    virtual std::shared_ptr<CShader> GetDefaultSimpleShader() = 0;
    // Releases the shaders' device objects; keepDevice false at shutdown and mode switches.
    virtual void ResetShaders(bool keepDevice) = 0;
};

// Process-wide registrations (main thread); the service must outlive its registration.
void RegisterGraphicsFactoryService(IGraphicsFactoryService* service);
IGraphicsFactoryService* GetGraphicsFactoryService();
void RegisterShadersFactoryService(IShadersFactoryService* service);
IShadersFactoryService* GetShadersFactoryService();

} // namespace zj::graphics
