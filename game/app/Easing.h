#pragma once

// The classic easing equations: t is the time since the start, b the start value, c the
// change and d the duration. The eleven kinds are stateless; one shared instance of each
// lives for the whole program.
namespace game::fx::tween {

class Easing {
public:
    virtual float EaseIn(float t, float b, float c, float d) const = 0;
    virtual float EaseOut(float t, float b, float c, float d) const = 0;
    virtual float EaseInOut(float t, float b, float c, float d) const = 0;

protected:
    // Never deleted through the base: the instances are the shared ones.
    ~Easing() = default;
};

#define ZJ_DECLARE_EASING(Name)                                                                                        \
    class Name final : public Easing {                                                                                 \
    public:                                                                                                            \
        float EaseIn(float t, float b, float c, float d) const override;                                               \
        float EaseOut(float t, float b, float c, float d) const override;                                              \
        float EaseInOut(float t, float b, float c, float d) const override;                                            \
    };

ZJ_DECLARE_EASING(Linear)
ZJ_DECLARE_EASING(Sine)
ZJ_DECLARE_EASING(Quint)
ZJ_DECLARE_EASING(Quart)
ZJ_DECLARE_EASING(Quad)
ZJ_DECLARE_EASING(Expo)
ZJ_DECLARE_EASING(Elastic)
ZJ_DECLARE_EASING(Cubic)
ZJ_DECLARE_EASING(Circ)
ZJ_DECLARE_EASING(Bounce)
ZJ_DECLARE_EASING(Back)

#undef ZJ_DECLARE_EASING

// The indices that layouts and tweens use.
enum EasingIndex : short {
    kEasingLinear = 0,
    kEasingSine = 1,
    kEasingQuint = 2,
    kEasingQuart = 3,
    kEasingQuad = 4,
    kEasingExpo = 5,
    kEasingElastic = 6,
    kEasingCubic = 7,
    kEasingCirc = 8,
    kEasingBounce = 9,
    kEasingBack = 10,
};
constexpr int kEasingCount = 11;

enum EaseMode : short {
    kEaseIn = 0,
    kEaseOut = 1,
    kEaseInOut = 2,
};

// The shared instance of an index; Cubic for an index outside 0..10.
const Easing& GetEasing(int index);

// "linear" .. "back" to their index (exact, case-sensitive); any other text gives cubic.
short EasingFromName(const char* name);
// "ease_in", "ease_out", "ease_in_out" to their mode; any other text gives ease in.
short EaseModeFromName(const char* name);

} // namespace game::fx::tween
