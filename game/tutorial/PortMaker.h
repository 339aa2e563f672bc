#pragma once

// The one maker of a port kind over its place (a level scene, a map window), set at
// start-up by the code that binds the real classes and by tests.
#include <functional>
#include <memory>
#include <utility>

namespace game::tutorial {

template <class Port, class Place>
class CPortMaker {
public:
    using Maker = std::function<std::unique_ptr<Port>(Place*)>;

    static void Set(Maker maker) { Current() = std::move(maker); }
    // Null for a null place or while no maker is set.
    static std::unique_ptr<Port> Make(Place* place) { return place && Current() ? Current()(place) : nullptr; }

private:
    static Maker& Current()
    {
        static Maker maker;
        return maker;
    }
};

} // namespace game::tutorial
