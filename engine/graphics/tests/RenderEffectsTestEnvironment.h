#pragma once

// The process's render effects library is made once and reads
// "properties/render_effects.xml" from the working folder of that moment. A test binary
// registers this environment with the effects it needs, so that before any test runs the
// library is made from them and every test, alone or all together, sees the same library.
#include "engine/graphics/RenderEffectLibrary.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace zj::graphics::test {

class CRenderEffectsEnvironment : public ::testing::Environment {
public:
    // effects: the <effect> elements of the library.
    explicit CRenderEffectsEnvironment(std::string effects) : m_effects(std::move(effects)) {}

    void SetUp() override
    {
        std::string folder = (std::filesystem::temp_directory_path() / "zj-effects-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        std::filesystem::create_directories(folder + "/properties");
        std::ofstream(folder + "/properties/render_effects.xml")
            << "<?xml version=\"1.0\"?><RenderEffects>" << m_effects << "</RenderEffects>";
        {
            platform::os::test::CScopedCurrentFolder restore;
            ASSERT_EQ(::chdir(folder.c_str()), 0);
            CRenderEffectLibrary::Instance();
        }
        std::filesystem::remove_all(folder);
    }

private:
    std::string m_effects;
};

} // namespace zj::graphics::test
