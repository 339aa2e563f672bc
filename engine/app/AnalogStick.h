#pragma once

// An analogue input polled every frame: each axis either moves the system cursor by its
// deflection or, in key mode, presses and releases a key at its thresholds.
#include <cstdint>

namespace zj::gui {
class CWidgetManagerBase;
}

namespace zj::core {

class CSystemIntegration;

struct CAnalogAxis {
    float speed = 0;
    float threshold = 0;
    uint32_t negativeKey = 0;
    uint32_t positiveKey = 0;
    bool enabled = false;
    bool keyMode = false;
    bool negativeDown = false;
    bool positiveDown = false;

    // The cursor movement for a deflection over a frame of deltaMs (at most 100 counts);
    // in key mode the key changes go to the manager and the movement is 0.
    float Poll(float deflection, int32_t deltaMs, zj::gui::CWidgetManagerBase& manager);
};

class CAnalogStick {
public:
    // Polls both axes and moves the system cursor by the sum of their movements.
    void Poll(int32_t deltaMs, zj::gui::CWidgetManagerBase& manager, CSystemIntegration* shell);

    float x = 0;
    float y = 0;
    CAnalogAxis axisX;
    CAnalogAxis axisY;
};

} // namespace zj::core
