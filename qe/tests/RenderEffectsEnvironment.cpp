// The scene tests' render effects library: one effect, "green" (states only: the colour
// opaque green).
#include "engine/graphics/tests/RenderEffectsTestEnvironment.h"

namespace {

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new zj::graphics::test::CRenderEffectsEnvironment(
        "<effect id=\"green\" class=\"basic\" color=\"#255 0 255 0\"/>"));

} // namespace
