/*
 * Keeps one process-wide pointer per factory interface, so that lower layers can call the
 * factories above them. Registering replaces the previous pointer, and neither service is owned or
 * deleted here.
 */
#include "engine/graphics/FactoryServices.h"

namespace zj::graphics {

namespace {

IGraphicsFactoryService* g_graphicsFactory = nullptr;
IShadersFactoryService* g_shadersFactory = nullptr;

} // namespace

void RegisterGraphicsFactoryService(IGraphicsFactoryService* service) { g_graphicsFactory = service; }

IGraphicsFactoryService* GetGraphicsFactoryService() { return g_graphicsFactory; }

void RegisterShadersFactoryService(IShadersFactoryService* service) { g_shadersFactory = service; }

IShadersFactoryService* GetShadersFactoryService() { return g_shadersFactory; }

} // namespace zj::graphics
