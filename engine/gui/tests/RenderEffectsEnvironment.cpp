// The widget tests' render effects library: one effect, "tint".
#include "engine/graphics/tests/RenderEffectsTestEnvironment.h"

namespace {

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new zj::graphics::test::CRenderEffectsEnvironment(
        "<effect id=\"tint\" class=\"colorize\" blend_color=\"#255 255 0 0\"/>"));

} // namespace
