// The shaders factory: custom and asset shaders, the default shaders and resets.
#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/BuiltinShaders.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ShaderAssetDesc.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zj::graphics {
namespace {

using namespace platform;
using namespace zj::graphics::test;
using zj::res::MakeKey;

using zj::test::Logged;

const char* const kProgram = "float4 tint; float4 main() : COLOR { return tint; }";

// Entry and version stay empty, so the program compiles as main with the default version.
CShaderSource Fragment(const char* text)
{
    CShaderSource source;
    source.fragmentSource = text;
    return source;
}

// A heap block holding text without a terminator, as packages and mappings give it.
zj::fs::CDataBlock HeapBlock(const std::string& text)
{
    // The eight extra bytes are not part of the block. A reader that ran on to a terminator would
    // hand them to the compiler and the load would fail.
    auto* bytes = new uint8_t[text.size() + 8];
    std::memcpy(bytes, text.data(), text.size());
    std::memcpy(bytes + text.size(), "@#garbage", 8); // past the block's end
    // The kind has to match the new[] above, and the size leaves out both the garbage and any
    // terminator.
    return zj::fs::CDataBlock{bytes, static_cast<uint32_t>(text.size()), zj::fs::kBlockHeapArray};
}

class CShadersFactoryTest : public CRendererTest {
protected:
    // Members are built before this body runs, so m_factory is already in place when the device
    // starts.
    CShadersFactoryTest()
    {
        RegisterShaderProgramLoader(&GetShaderCodeLoader());
        StartWindowed(32, 32, 32, 32);
    }

    // A "Shader" asset of the id with the two sources as its blocks.
    zj::core::Result NewAsset(const char* id, const std::string& vertex, const std::string& fragment,
        const char* type = "Shader")
    {
        auto* desc = new zj::res::CShaderAssetDesc(MakeKey(type), MakeKey(id), nullptr);
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 2;
        data->blocks[0] = vertex.empty() ? zj::fs::CDataBlock{} : HeapBlock(vertex);
        data->blocks[1] = HeapBlock(fragment);
        // The data moves into the factory, and the description is passed as a raw pointer that is
        // not used here again.
        return m_factory.OnNewResource(desc, std::move(data));
    }

    uint32_t Compiles() const { return GetD3D9Device().GetCompileCount(); }

    zj::res::CShadersFactory m_factory;
};

TEST_F(CShadersFactoryTest, ACustomShaderCompilesOnceAndIsHandedOutAgain)
{
    const uint32_t before = Compiles();
    auto first = m_factory.LoadCustomShader(MakeKey("custom"), Fragment(kProgram)).lock();
    auto second = m_factory.LoadCustomShader(MakeKey("custom"), Fragment(kProgram)).lock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The second request finds the id and returns the existing shader without compiling its
    // source.
    EXPECT_EQ(Compiles(), before + 1);
    // Custom shaders carry the reload flag, unlike the asset shaders checked further down; an
    // empty id is refused and gives an expired pointer.
    EXPECT_TRUE(first->IsReload());
    EXPECT_TRUE(m_factory.IsLoaded(MakeKey("custom")));
    EXPECT_TRUE(m_factory.LoadCustomShader(MakeKey(""), Fragment(kProgram)).expired());
}

TEST_F(CShadersFactoryTest, ABuiltInRecordCompilesUnderItsId)
{
    // The lookup result is dereferenced at once, so the id must be one that has a built-in source.
    auto blur = m_factory.LoadCustomShader(MakeKey(kBlurShaderId), *FindBuiltinShaderSource(kBlurShaderId)).lock();
    ASSERT_NE(blur, nullptr);
    EXPECT_NE(blur->GetPixelShaderObject(), nullptr);
    EXPECT_NE(blur->GetPixelConstantTable()->GetConstantByName(nullptr, "weights"), nullptr);
}

TEST_F(CShadersFactoryTest, ACustomShaderThatDoesNotCompileIsLoggedAndEmpty)
{
    const std::string line = "[res][3]: Can not load custom shader";
    const size_t before = Logged(line);
    // The body returns nothing although main must give a colour, so the compile fails. The failed
    // shader is not kept under its id.
    EXPECT_TRUE(m_factory.LoadCustomShader(MakeKey("broken"), Fragment("float4 main() : COLOR { }")).expired());
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_FALSE(m_factory.IsLoaded(MakeKey("broken")));
}

TEST_F(CShadersFactoryTest, CustomShadersStayWhenReleasedAndAssetShadersGo)
{
    auto custom = m_factory.LoadCustomShader(MakeKey("custom"), Fragment(kProgram));
    // Releasing a custom shader reports not found although it is loaded: this call applies to
    // asset shaders, and the factory keeps the others.
    EXPECT_EQ(m_factory.ReleaseResource(MakeKey("custom")), zj::core::kErrorAssetNotFound);
    EXPECT_FALSE(custom.expired());
    ASSERT_EQ(NewAsset("asset", "", kProgram), zj::core::kResultOk);
    auto weak = m_factory.GetShader(MakeKey("asset"));
    // From here the factory and kept share the shader. The release drops the factory's reference,
    // so the shader and its device object last until kept is reset.
    std::shared_ptr<CD3D9Shader> kept = weak.lock();
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsReload());
    EXPECT_EQ(m_factory.ReleaseResource(MakeKey("asset")), zj::core::kResultOk);
    EXPECT_FALSE(m_factory.IsLoaded(MakeKey("asset")));
    EXPECT_FALSE(weak.expired()); // the shared reference taken before keeps it
    EXPECT_NE(kept->GetPixelShaderObject(), nullptr);
    kept.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(m_factory.ReleaseResource(MakeKey("asset")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_factory.ReleaseResource(MakeKey("")), zj::core::kErrorAssetNotFound);
}

TEST_F(CShadersFactoryTest, ReleaseAllMakesTheDefaultsAnewAndResetsTheRenderState)
{
    // The default shaders are made on first request and then kept: two requests for the textured
    // one and one for the simple one give a count of 2.
    const std::shared_ptr<CShader> textured = m_factory.GetDefaultTexturedShader();
    EXPECT_EQ(m_factory.GetDefaultTexturedShader(), textured);
    EXPECT_EQ(textured->GetId().GetText(), std::string("__default_textured_shader__"));
    EXPECT_EQ(m_factory.GetDefaultSimpleShader()->GetId().GetText(), std::string("__default_simple_shader__"));
    EXPECT_EQ(m_factory.GetShaderCount(), 2u);
    // Bound so that ReleaseAll has something to clear from the state stack; a shader left there
    // would outlive the factory's list.
    m_renderer.SetShader(textured);
    ASSERT_EQ(m_factory.ReleaseAll(), zj::core::kResultOk);
    EXPECT_EQ(m_factory.GetShaderCount(), 0u);
    EXPECT_EQ(m_renderer.GetStateStack().PeekShader(), nullptr);
    // textured still holds the old object, so its address cannot be reused and the comparison
    // really proves a new one was made.
    EXPECT_NE(m_factory.GetDefaultTexturedShader(), textured);
}

TEST_F(CShadersFactoryTest, ResetShadersReleasesObjectsAndKeepsTheCode)
{
    // The second round gets the same custom shader back, with the object that the first round
    // restored, so both values of the flag start from the same state.
    for (const bool keepDevice : {true, false}) {
        SCOPED_TRACE(keepDevice);
        auto shader = m_factory.LoadCustomShader(MakeKey("custom"), Fragment(kProgram)).lock();
        ASSERT_NE(shader->GetPixelShaderObject(), nullptr);
        const uint32_t compiles = Compiles();
        m_factory.ResetShaders(keepDevice);
        // Only the device object is gone; the kept code is enough to make it again, and the
        // compile count stays as it was.
        EXPECT_EQ(shader->GetPixelShaderObject(), nullptr);
        EXPECT_TRUE(shader->HasPixelCode());
        shader->RestoreDeviceObjects();
        EXPECT_NE(shader->GetPixelShaderObject(), nullptr);
        EXPECT_EQ(Compiles(), compiles);
    }
}

TEST_F(CShadersFactoryTest, NewResourcesOfAssets)
{
    // Sources are read by their block size: the bytes after them are not part of them.
    ASSERT_EQ(NewAsset("both", "float4 main(float4 p : POSITION) : POSITION { return p; }", kProgram),
        zj::core::kResultOk);
    auto both = m_factory.GetShader(MakeKey("both")).lock();
    ASSERT_NE(both, nullptr);
    EXPECT_NE(both->GetVertexShaderObject(), nullptr);
    EXPECT_NE(both->GetPixelShaderObject(), nullptr);
    // The id is taken, so the new asset is rejected whatever its source holds.
    EXPECT_EQ(NewAsset("both", "", kProgram), zj::core::kErrorIdNotUnique);
    // A source that does not compile is reported with the same code as a missing asset, and
    // nothing stays registered under the id.
    EXPECT_EQ(NewAsset("broken", "", "float4 main() : COLOR { return nothing; }"), zj::core::kErrorAssetNotFound);
    EXPECT_FALSE(m_factory.IsLoaded(MakeKey("broken")));
    const std::string line = "[res][3]: CShadersFactory::OnNewResource called with invalid asset: odd";
    const size_t before = Logged(line);
    // A wrong asset type is refused even though its blocks hold a good program, and the log line
    // names the id.
    EXPECT_EQ(NewAsset("odd", "", kProgram, "File"), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(line), before + 1);
}

TEST_F(CShadersFactoryTest, DescriptionsOnlyForShaderAssets)
{
    const auto profile = MakeKey("xj");
    // The caller owns the returned description, hence the unique_ptr; for a type other than Shader
    // the factory returns null.
    std::unique_ptr<zj::res::CXmlAssetDesc> desc(m_factory.CreateDescription(MakeKey("a"), profile, MakeKey("Shader")));
    ASSERT_NE(dynamic_cast<zj::res::CShaderAssetDesc*>(desc.get()), nullptr);
    EXPECT_EQ(std::string(desc->GetType().GetText()), "Shader");
    EXPECT_EQ(m_factory.CreateDescription(MakeKey("a"), profile, MakeKey("File")), nullptr);
    zj::res::CAssetIdList list;
    EXPECT_EQ(m_factory.GetDependencies(&list, MakeKey("a")), zj::core::kResultOk);
    // The null data pointer is accepted: for a shader this step reports success without needing
    // any data.
    EXPECT_EQ(m_factory.PrepareDataForPackaginge(desc.get(), nullptr, false), zj::core::kResultOk);
}

TEST_F(CShadersFactoryTest, TheFactoryIsTheRenderersShadersService)
{
    // Building the factory is enough to register it as the service; the test makes no call for
    // that.
    EXPECT_EQ(GetShadersFactoryService(), &m_factory);
    {
        zj::res::CShadersFactory* made = zj::res::CreateShadersFactory();
        // A second create returns the existing object, so one destroy is enough for both calls.
        EXPECT_EQ(zj::res::CreateShadersFactory(), made);
        zj::res::DestroyShadersFactory();
    }
}

} // namespace
} // namespace zj::graphics
