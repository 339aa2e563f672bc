#pragma once

// The base of every platform plug-in and application-event receiver.
namespace game::api {

class IPlugin {
public:
    // Once per frame, on the main thread.
    virtual void Update() = 0;
    virtual ~IPlugin() = default;
};

} // namespace game::api
