/*
 * Fills the table through which the application frame reaches the asset factories, fonts, Flash
 * movies and localised strings. Building the table creates none of these services: it only stores
 * calls, which the application runs later in its own order at start and shutdown. The trace and
 * sleep entries stay empty here. One table, built on first use, is shared by the whole process.
 */
#include "engine/app/AppHooks.h"

#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/ClipsFactory.h"
#include "engine/graphics/Flash.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/VideosFactory.h"
#include "engine/gui/GuiFactory.h"
#include "engine/res/FilesFactory.h"
#include "engine/res/StringsFactory.h"
#include "engine/sound/openal/SoundsFactory.h"

namespace zj::core {

CAppHooks::CAppHooks()
{
    // The enumerator picks the slot, so the order of these assignments has no effect on the order
    // in which factories are created or destroyed.
    factories[static_cast<size_t>(EFactory::Graphics)] = {[] { zj::res::CreateGraphicsFactory(); },
        [] { zj::res::DestroyGraphicsFactory(); }};
    factories[static_cast<size_t>(EFactory::AlphaMasks)] = {[] { zj::res::CreateAlphamasksFactory(); },
        [] { zj::res::DestroyAlphamasksFactory(); }};
    pauseAllFlash = &zj::graphics::CFlash::PauseAll;
    factories[static_cast<size_t>(EFactory::Files)] = {[] { zj::res::CreateFilesFactory(); },
        [] { zj::res::DestroyFilesFactory(); }};
    factories[static_cast<size_t>(EFactory::Shaders)] = {[] { zj::res::CreateShadersFactory(); },
        [] { zj::res::DestroyShadersFactory(); }};
    factories[static_cast<size_t>(EFactory::Sounds)] = {[] { zj::res::CreateSoundsFactory(); },
        [] { zj::res::DestroySoundsFactory(); }};
    factories[static_cast<size_t>(EFactory::Videos)] = {[] { zj::res::CreateVideosFactory(); },
        [] { zj::res::DestroyVideosFactory(); }};
    factories[static_cast<size_t>(EFactory::Strings)] = {[] { zj::res::CreateStringsFactory(); },
        [] { zj::res::DestroyStringsFactory(); }};
    factories[static_cast<size_t>(EFactory::Fonts)] = {[] { zj::res::CreateFontsFactory(); },
        [] { zj::res::DestroyFontsFactory(); }};
    // The factory is looked up at each call, not captured, because this entry is filled before the
    // factory exists and remains after it is destroyed; without one the call does nothing.
    refreshFonts = [] {
        if (zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory())
            fonts->RebuildRegisteredFonts();
    };
    factories[static_cast<size_t>(EFactory::Gui)] = {[] { zj::res::CreateGuiFactory(); },
        [] { zj::res::DestroyGuiFactory(); }};
    factories[static_cast<size_t>(EFactory::Particles)] = {[] { zj::res::CreateParticlesFactory(); },
        [] { zj::res::DestroyParticlesFactory(); }};
    factories[static_cast<size_t>(EFactory::Clips)] = {[] { zj::res::CreateClipsFactory(); },
        [] { zj::res::DestroyClipsFactory(); }};
    // Without a strings factory a text keeps its references.
    expandStringRefs = [](const std::u16string& text) {
        zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
        return strings != nullptr ? strings->ExpandStringRefs(text) : text;
    };
}

CAppHooks& GetAppHooks()
{
    // Built on the first call and handed out by mutable reference, so an entry replaced by one
    // caller is seen by all later ones.
    static CAppHooks hooks;
    return hooks;
}

} // namespace zj::core
