// The constant table lists every declared constant with its registers, and its setters
// write the stage's float registers.
#include "CompileHelpers.h"
#include "platform/d3d9/tests/DeviceFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace d3dx9tests {
namespace {

// Compiles one pixel program whose globals mix an array, scalars, vectors, a matrix and samplers,
// then checks how its constant table describes them and what the table's setters store. SetUp
// fills the device's first 32 pixel float registers with 7, tests write through handles found by
// name, and Register reads the device back, so a register still holding four 7s was not written.
// Float registers follow declaration order: weights 0 to 3, size 4, tex_scale 5, blend_color 6,
// mask_view 7 to 9, flag 10, threshold 11.
const char* const kSource = R"(
float3 weights[4];
int size = 2;
float2 tex_scale;
float4 blend_color = {0.1, 0.2, 0.3, 0.4};
float3x3 mask_view;
sampler2D masked : register(s1);
bool flag;
float threshold;
sampler2D drawn;
float4 main(float2 t : TEXCOORD0) : COLOR
{
    return tex2D(drawn, t) + tex2D(masked, t);
}
)";

// One expected entry, compared field by field with D3DXCONSTANT_DESC. index and count are in
// registers, while rows and columns describe a single element.
struct SExpectedDesc {
    const char* name;
    D3DXREGISTER_SET set;
    UINT index, count;
    D3DXPARAMETER_CLASS parameterClass;
    D3DXPARAMETER_TYPE type;
    UINT rows, columns, elements;
};

// SetUp runs again before each test, so the registers hold 7 again whatever an earlier test wrote.
class CConstantTableTest : public d3d9tests::CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(4, 4);
        m_compiled = CompileText(kSource, "ps_3_0");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a program
        // that did not compile.
        ASSERT_EQ(m_compiled.result, S_OK) << m_compiled.errors;
        m_table = m_compiled.table;
        // Known contents, so that writes and what they leave alone both show.
        std::vector<float> fill(4 * 32, 7.0f);
        // The last argument counts registers of four floats, not floats, hence the 4 * 32 values
        // above.
        m_device->SetPixelShaderConstantF(0, fill.data(), 32);
    }

    std::array<float, 4> Register(UINT index)
    {
        std::array<float, 4> value{};
        // EXPECT is needed here because gtest's ASSERT macros only work in functions that return
        // void.
        EXPECT_EQ(m_device->GetPixelShaderConstantF(index, value.data(), 1), D3D_OK);
        return value;
    }

    // The null parent searches the top-level constants. An unknown name gives a null handle, which
    // the setters refuse, so a misspelt name fails a test's S_OK assertion.
    D3DXHANDLE Handle(const char* name) { return m_table->GetConstantByName(nullptr, name); }

    SCompiled m_compiled;
    // Holds no reference of its own: ReferenceCounts expects the first AddRef to return 2. It must
    // not be used after m_compiled gives up its table.
    ID3DXConstantTable* m_table = nullptr;
};

using R = std::array<float, 4>;

TEST_F(CConstantTableTest, ListsEveryConstantInDeclarationOrder)
{
    // masked claims s1, so drawn gets sampler register 0 although it is declared last. Samplers
    // are numbered apart from floats: flag sits right after mask_view, at 7 + 3 = 10. Constants
    // that main never reads are listed too.
    const SExpectedDesc expected[] = {
        {"weights", D3DXRS_FLOAT4, 0, 4, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 4},
        {"size", D3DXRS_FLOAT4, 4, 1, D3DXPC_SCALAR, D3DXPT_INT, 1, 1, 1},
        {"tex_scale", D3DXRS_FLOAT4, 5, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 2, 1},
        {"blend_color", D3DXRS_FLOAT4, 6, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1},
        {"mask_view", D3DXRS_FLOAT4, 7, 3, D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 3, 3, 1},
        {"masked", D3DXRS_SAMPLER, 1, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1},
        {"flag", D3DXRS_FLOAT4, 10, 1, D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 1},
        {"threshold", D3DXRS_FLOAT4, 11, 1, D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 1},
        {"drawn", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1},
    };
    D3DXCONSTANTTABLE_DESC table{};
    ASSERT_EQ(m_table->GetDesc(&table), S_OK);
    EXPECT_EQ(table.Constants, std::size(expected));
    // The high word 0xFFFF marks a pixel shader and the low word 0x0300 is version 3.0, matching
    // ps_3_0.
    EXPECT_EQ(table.Version, 0xFFFF0300u);
    for (const SExpectedDesc& e : expected) {
        SCOPED_TRACE(e.name);
        const D3DXHANDLE handle = Handle(e.name);
        ASSERT_NE(handle, nullptr);
        D3DXCONSTANT_DESC desc{};
        // Goes in as the room in desc and comes back as the number of descriptions, so it is set
        // again before each call.
        UINT count = 1;
        ASSERT_EQ(m_table->GetConstantDesc(handle, &desc, &count), S_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_STREQ(desc.Name, e.name);
        EXPECT_EQ(desc.RegisterSet, e.set);
        EXPECT_EQ(desc.RegisterIndex, e.index);
        EXPECT_EQ(desc.RegisterCount, e.count);
        EXPECT_EQ(desc.Class, e.parameterClass);
        EXPECT_EQ(desc.Type, e.type);
        EXPECT_EQ(desc.Rows, e.rows);
        EXPECT_EQ(desc.Columns, e.columns);
        EXPECT_EQ(desc.Elements, e.elements);
        // Only these two have an initialiser in kSource; the others must report a null default,
        // not a block of zeros.
        const bool hasDefault = std::string(e.name) == "size" || std::string(e.name) == "blend_color";
        EXPECT_EQ(desc.DefaultValue != nullptr, hasDefault);
    }
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    ASSERT_EQ(m_table->GetConstantDesc(Handle("blend_color"), &desc, &count), S_OK);
    const float* defaults = static_cast<const float*>(desc.DefaultValue);
    EXPECT_FLOAT_EQ(defaults[0], 0.1f);
    EXPECT_FLOAT_EQ(defaults[3], 0.4f);
}

TEST_F(CConstantTableTest, UnknownNamesAndParentsGiveNull)
{
    EXPECT_EQ(Handle("nothing"), nullptr);
    // Names match whole constants only: an element of an array has no handle of its own.
    EXPECT_EQ(Handle("weights[0]"), nullptr);
    // size exists at the top level, but not inside weights, so giving a parent rules it out.
    EXPECT_EQ(m_table->GetConstantByName(Handle("weights"), "size"), nullptr);
    EXPECT_EQ(Handle(""), nullptr);
}

TEST_F(CConstantTableTest, SettersWriteTheRegistersOfTheElements)
{
    // Float3 elements are packed three floats each; the last one runs out after one.
    const float taps[7] = {1, 2, 3, 4, 5, 6, 8};
    // Seven floats fill two elements and one component of a third. The rest of a register that is
    // touched becomes 0, while register 3 keeps its fill.
    ASSERT_EQ(m_table->SetFloatArray(m_device, Handle("weights"), taps, 7), S_OK);
    EXPECT_EQ(Register(0), (R{1, 2, 3, 0}));
    EXPECT_EQ(Register(1), (R{4, 5, 6, 0}));
    EXPECT_EQ(Register(2), (R{8, 0, 0, 0}));
    EXPECT_EQ(Register(3), (R{7, 7, 7, 7})); // not reached
    // Floats past the constant are ignored: tex_scale takes two.
    const float many[6] = {0.5f, 0.25f, 9, 9, 9, 9};
    ASSERT_EQ(m_table->SetFloatArray(m_device, Handle("tex_scale"), many, 6), S_OK);
    EXPECT_EQ(Register(5), (R{0.5f, 0.25f, 0, 0}));
    EXPECT_EQ(Register(6), (R{7, 7, 7, 7}));
    // A float3x3 takes nine floats in row order, one row per register.
    const float matrix[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(m_table->SetFloatArray(m_device, Handle("mask_view"), matrix, 9), S_OK);
    EXPECT_EQ(Register(7), (R{1, 2, 3, 0}));
    EXPECT_EQ(Register(8), (R{4, 5, 6, 0}));
    EXPECT_EQ(Register(9), (R{7, 8, 9, 0}));
    // Ints and bools are held as exact floats.
    ASSERT_EQ(m_table->SetInt(m_device, Handle("size"), 169), S_OK);
    EXPECT_EQ(Register(4), (R{169, 0, 0, 0}));
    // An int constant drops the fraction, so 2.75 is stored as 2.
    ASSERT_EQ(m_table->SetFloat(m_device, Handle("size"), 2.75f), S_OK);
    EXPECT_EQ(Register(4), (R{2, 0, 0, 0}));
    // A bool constant stores any non-zero value as 1, so 5 does not survive.
    ASSERT_EQ(m_table->SetInt(m_device, Handle("flag"), 5), S_OK);
    EXPECT_EQ(Register(10), (R{1, 0, 0, 0}));
    ASSERT_EQ(m_table->SetFloat(m_device, Handle("threshold"), 0.5f), S_OK);
    EXPECT_EQ(Register(11), (R{0.5f, 0, 0, 0}));
    const D3DXVECTOR4 colour{0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(m_table->SetVector(m_device, Handle("blend_color"), &colour), S_OK);
    EXPECT_EQ(Register(6), (R{0.25f, 0.5f, 0.75f, 1.0f}));
    // Only x and y fit a float2; z and w are written as 0 rather than copied from the vector.
    ASSERT_EQ(m_table->SetVector(m_device, Handle("tex_scale"), &colour), S_OK);
    EXPECT_EQ(Register(5), (R{0.25f, 0.5f, 0, 0}));
}

TEST_F(CConstantTableTest, SetDefaultsWritesTheInitialisers)
{
    ASSERT_EQ(m_table->SetDefaults(m_device), S_OK);
    EXPECT_EQ(Register(4), (R{2, 0, 0, 0}));
    EXPECT_EQ(Register(6), (R{0.1f, 0.2f, 0.3f, 0.4f}));
    // tex_scale has no initialiser, so SetDefaults leaves its register alone instead of clearing
    // it.
    EXPECT_EQ(Register(5), (R{7, 7, 7, 7}));
}

TEST_F(CConstantTableTest, VertexTablesWriteVertexRegisters)
{
    SCompiled vertex = CompileText("float4 offset; float4 main(float4 p : POSITION) : POSITION { return p + offset; }", "vs_3_0");
    ASSERT_EQ(vertex.result, S_OK) << vertex.errors;
    const float offset[4] = {3, 4, 0, 0};
    ASSERT_EQ(vertex.table->SetFloatArray(m_device, vertex.table->GetConstantByName(nullptr, "offset"), offset, 4), S_OK);
    std::array<float, 4> value{};
    ASSERT_EQ(m_device->GetVertexShaderConstantF(0, value.data(), 1), D3D_OK);
    EXPECT_EQ(value, (R{3, 4, 0, 0}));
    // offset has index 0 as well, but in the vertex stage's own registers, so pixel register 0
    // keeps its fill.
    EXPECT_EQ(Register(0), (R{7, 7, 7, 7}));
}

TEST_F(CConstantTableTest, InvalidCalls)
{
    const float value = 1;
    const D3DXVECTOR4 vector{1, 2, 3, 4};
    // Three handles with two devices make six pairs. One is valid, and the other five must be
    // refused by all four setters: a null device, a null handle, or a sampler, which has no float
    // register.
    for (const D3DXHANDLE handle : {Handle("threshold"), static_cast<D3DXHANDLE>(nullptr), Handle("drawn")}) {
        IDirect3DDevice9* const devices[] = {nullptr, m_device};
        for (IDirect3DDevice9* device : devices) {
            if (device && handle == Handle("threshold"))
                continue; // the one valid combination
            EXPECT_EQ(m_table->SetFloat(device, handle, value), D3DERR_INVALIDCALL);
            EXPECT_EQ(m_table->SetFloatArray(device, handle, &value, 1), D3DERR_INVALIDCALL);
            EXPECT_EQ(m_table->SetInt(device, handle, 1), D3DERR_INVALIDCALL);
            EXPECT_EQ(m_table->SetVector(device, handle, &vector), D3DERR_INVALIDCALL);
        }
    }
    // A name string that is not one of the table's handles is refused as well.
    EXPECT_EQ(m_table->SetFloat(m_device, "threshold", value), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_table->SetDefaults(nullptr), D3DERR_INVALIDCALL);
    // Refused calls must also leave the register of threshold untouched.
    EXPECT_EQ(Register(11), (R{7, 7, 7, 7}));
}

TEST_F(CConstantTableTest, ReferenceCounts)
{
    EXPECT_EQ(m_table->AddRef(), 2u);
    EXPECT_EQ(m_table->Release(), 1u);
}

} // namespace
} // namespace d3dx9tests
