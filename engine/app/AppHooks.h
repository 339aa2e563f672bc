#pragma once

// The application frame's calls into services that are completed elsewhere (the asset
// factories, localised strings, fonts, Flash movies), gathered in one table. Each
// service fills its own entries when it is built; an empty entry is skipped. Tests fill
// them with recorders, and may observe the frame's construction and shutdown steps and
// replace its sleep.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zj::core {

// The asset factories in the order they are created.
enum class EFactory : uint8_t { Strings, Graphics, AlphaMasks, Sounds, Videos, Fonts, Particles, Clips, Gui, Files, Shaders, Count };

struct CFactoryHook {
    std::function<void()> create;
    std::function<void()> destroy;
};

struct CAppHooks {
    // The entries of the services that exist already are filled.
    CAppHooks();

    std::array<CFactoryHook, static_cast<size_t>(EFactory::Count)> factories;
    // Replaces string references ("$" and digits) of a text by localised strings.
    std::function<std::u16string(const std::u16string&)> expandStringRefs;
    // Makes every loaded font refresh itself.
    std::function<void()> refreshFonts;
    // Pauses (true) or resumes every Flash movie.
    std::function<void(bool)> pauseAllFlash;
    // Called with the name of each construction and shutdown step before it runs.
    std::function<void(const char*)> trace;
    // Sleeps the main thread; the standard sleep when empty.
    std::function<void(uint32_t milliseconds)> sleep;
};

CAppHooks& GetAppHooks();

} // namespace zj::core
