/*
 * Turns the text of one shader into loader bytecode plus a description of its constants, or into a
 * single positioned error text. Compile drives a single-use generator: global declarations get
 * their registers first, then the entry function is resolved and type-checked, analysed for values
 * that differ between pixels, and turned into instructions. Resolving writes types, symbols and
 * scope depths into the syntax tree, and code generation relies on them without checking again, so
 * that order has to stay. Temps are handed out like a stack: a statement gives back its expression
 * temps when it ends, while a declared local keeps its temp until its block closes. Last, header,
 * literal pool and instructions are joined and the jump targets shifted to match.
 */
#include "platform/d3dx9/HlslCompiler.h"

#include "platform/d3dx9/HlslSyntax.h"
#include "platform/d3dx9/ShaderCode.h"
#include "platform/d3d9/ShaderProgram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace platform::hlsl {
namespace {

using namespace shadercode;

// The kind decides which register file a name is read from: constants for a Uniform, temps for a
// Local, and for a Param either the input register or a temp, depending on whether it is written.
// A Sampler has no readable value and is accepted only as the first argument of tex2D.
enum class ESymbol { Uniform, Sampler, Local, Param };

} // namespace

// Declared outside the unnamed namespaces because statements and expressions of the syntax tree
// point to it. The generator owns the symbols through m_symbols, so a pointer stored in the tree
// stays valid after the scope that held the name is popped.
struct SSymbol {
    ESymbol kind = ESymbol::Local;
    std::string name;
    SType type;
    // Zero marks a name that is not an array, so register counts use max(1, arraySize).
    int arraySize = 0;
    DWORD reg = 0;    // first constant register, temp register or sampler number
    // One for scalars and vectors, three for a float3x3. Element 2 of a matrix array starting at
    // register 4 therefore begins at 4 + 2 * 3 = 10.
    DWORD stride = 1; // registers per element
    DWORD io = 0;     // input and output register of a parameter
    EDirection direction = EDirection::In;
    // The number of scopes open at the declaration: 1 for a parameter, 2 for a local in the
    // outermost block of the entry. MarkVarying compares it with the depth of an if to tell
    // whether the variable was declared outside that if.
    int depth = 0;
    // Starts true for parameters. For locals it only ever changes from false to true, which is
    // what lets the repeated analysis in AnalyseVarying come to an end.
    bool varying = false;
    bool written = false; // a parameter that is never written is read from its input
};

namespace {

std::string TypeName(const SType& type)
{
    switch (type.base) {
    case EBase::Void: return "void";
    case EBase::Sampler: return "sampler2D";
    case EBase::Bool: return type.columns == 1 ? "bool" : "bool" + std::to_string(type.columns);
    case EBase::Int: return type.columns == 1 ? "int" : "int" + std::to_string(type.columns);
    case EBase::Float:
        if (type.IsMatrix())
            return "float3x3";
        return type.columns == 1 ? "float" : "float" + std::to_string(type.columns);
    }
    return "void";
}

// Only improves the error text: a call to one of these names is reported as an unsupported
// intrinsic instead of an undeclared identifier. tex2D, dot and mul are absent because ResolveCall
// handles them before it asks here.
bool IsIntrinsicName(const std::string& name)
{
    static const char* const kNames[] = {"abs", "acos", "all", "any", "asin", "atan", "atan2", "ceil", "clamp", "clip",
        "cos", "cosh", "cross", "ddx", "ddy", "degrees", "determinant", "distance", "exp", "exp2", "faceforward",
        "floor", "fmod", "frac", "frexp", "fwidth", "isfinite", "isinf", "isnan", "ldexp", "length", "lerp", "lit",
        "log", "log10", "log2", "max", "min", "modf", "noise", "normalize", "pow", "radians", "reflect", "refract",
        "round", "rsqrt", "saturate", "sign", "sin", "sincos", "sinh", "smoothstep", "sqrt", "step", "tan", "tanh",
        "tex1D", "tex1Dbias", "tex1Dgrad", "tex1Dlod", "tex1Dproj", "tex2Dbias", "tex2Dgrad", "tex2Dlod", "tex2Dproj",
        "tex3D", "tex3Dbias", "tex3Dgrad", "tex3Dlod", "tex3Dproj", "texCUBE", "texCUBEbias", "texCUBEgrad",
        "texCUBElod", "texCUBEproj", "transpose", "trunc", "asfloat", "asint", "asuint", "mad", "rcp", "dst"};
    for (const char* known : kNames)
        if (name == known)
            return true;
    return false;
}

SType Promote(const SType& a, const SType& b)
{
    // Bool counts as Int in arithmetic, so bool + bool is an int. std::max picks the later
    // enumerator, so the result depends on the order in which EBase lists its members.
    SType type;
    type.base = std::max(a.base == EBase::Bool ? EBase::Int : a.base, b.base == EBase::Bool ? EBase::Int : b.base);
    // A scalar takes the width of the other side, and two vectors meet at the narrower one: float
    // with float3 gives 3 columns, float4 with float2 gives 2.
    type.columns = a.columns == 1 ? b.columns : b.columns == 1 ? a.columns : std::min(a.columns, b.columns);
    return type;
}

// Describes where a value can be read, not the value itself. Names, swizzles and constant indexes
// only build or adjust one of these and emit nothing; the fields are packed into operand words
// when an instruction uses them.
struct SValue {
    DWORD file = kFileTemp;
    DWORD index = 0;
    // Maps each component of the value to a component of the register. Entries from columns up
    // carry no meaning, and OperandSwizzle replaces them when the operand is written.
    std::array<std::uint8_t, 4> swizzle{0, 1, 2, 3};
    int columns = 1;
    DWORD extra = 0; // the second operand word of a relative constant
    bool matrix = false;
};

struct SProfile {
    bool pixel;
    DWORD major;
    // The number of constant registers that all uniforms together may take; Globals rejects a
    // program that needs more.
    DWORD limit;
};

std::optional<SProfile> ProfileFromName(const std::string& name)
{
    if (name == "ps_2_0")
        return SProfile{true, 2, 32};
    if (name == "ps_3_0")
        return SProfile{true, 3, kPixelShaderFloatConstants};
    if (name == "vs_2_0")
        return SProfile{false, 2, kVertexShaderFloatConstants};
    if (name == "vs_3_0")
        return SProfile{false, 3, kVertexShaderFloatConstants};
    return std::nullopt;
}

// Constant folding of initialisers and literal constructors.
std::optional<std::vector<float>> Fold(const SExpr& expr)
{
    // Answers the values as one flat list, or nullopt as soon as any part is not constant. Names,
    // swizzles, comparisons and ternaries do not fold. Callers use that answer to choose between a
    // literal and generated code, so nullopt is not an error by itself.
    switch (expr.kind) {
    case EExpr::Literal: return std::vector<float>{expr.value};
    case EExpr::Unary: {
        auto inner = Fold(*expr.children[0]);
        if (!inner || expr.text != "-")
            return std::nullopt;
        for (float& f : *inner)
            f = -f;
        return inner;
    }
    case EExpr::Binary: {
        auto a = Fold(*expr.children[0]);
        auto b = Fold(*expr.children[1]);
        // Sides must have equal length unless one is a single value, which is then applied to each
        // element: 2 * float3(1, 2, 3) folds to 2, 4, 6.
        if (!a || !b || (a->size() != b->size() && a->size() != 1 && b->size() != 1))
            return std::nullopt;
        const std::size_t n = std::max(a->size(), b->size());
        std::vector<float> out(n);
        for (std::size_t i = 0; i < n; ++i) {
            const float x = (*a)[a->size() == 1 ? 0 : i];
            const float y = (*b)[b->size() == 1 ? 0 : i];
            if (expr.text == "+")
                out[i] = x + y;
            else if (expr.text == "-")
                out[i] = x - y;
            else if (expr.text == "*")
                out[i] = x * y;
            else if (expr.text == "/")
                out[i] = x / y;
            else
                return std::nullopt;
        }
        return out;
    }
    case EExpr::Call:
    case EExpr::Braces: {
        if (expr.kind == EExpr::Call) {
            // A call folds only when it is a constructor; TypeFromName reports zero columns for a
            // name that is no type, so a call such as dot(...) stops here.
            const SType type = TypeFromName(expr.text);
            if (type.columns == 0 || type.base == EBase::Sampler || type.base == EBase::Void)
                return std::nullopt;
        }
        // Nested lists and constructors are flattened in order, so {{1, 2}, {3, 4}} becomes 1, 2,
        // 3, 4. The count is checked here for constructors only; for a braced list Globals
        // compares it with the size of the declaration.
        std::vector<float> out;
        for (const auto& child : expr.children) {
            auto part = Fold(*child);
            if (!part)
                return std::nullopt;
            out.insert(out.end(), part->begin(), part->end());
        }
        if (expr.kind == EExpr::Call) {
            const SType type = TypeFromName(expr.text);
            const std::size_t n = static_cast<std::size_t>(type.rows * type.columns);
            // A single value fills the whole type, so float3(0.5) gives three times 0.5; any other
            // count has to match exactly.
            if (out.size() == 1)
                out.assign(n, out[0]);
            if (out.size() != n)
                return std::nullopt;
            if (type.base == EBase::Int)
                for (float& f : out)
                    f = std::trunc(f);
        }
        return out;
    }
    default: return std::nullopt;
    }
}

// Serves one compile of one entry point. The calls must run in the order Globals, Entry, Finish:
// Entry looks names up among the globals, and Finish writes the register counts that the other two
// collected.
class CGenerator {
public:
    CGenerator(SProgramText& program, const SProfile& profile) : m_program(program), m_profile(profile) {}

    void Globals(SCompileOutput& out);
    void Entry(const std::string& name);
    void Finish(SCompileOutput& out);

private:
    // Checking and name resolution.
    void Resolve(SStmt& stmt);
    void ResolveExpr(SExpr& expr);
    void ResolveCall(SExpr& expr);
    void ResolveTarget(SExpr& target, SLocation at);
    void CheckConvert(const SType& from, const SType& to, SLocation at);
    // Scope depth comes from the size of m_scopes, so each PushScope needs its PopScope before the
    // next sibling statement is resolved.
    SSymbol* Lookup(const std::string& name);
    SSymbol* Declare(SSymbol symbol, SLocation at);
    void PushScope() { m_scopes.emplace_back(); }
    void PopScope() { m_scopes.pop_back(); }

    // Which values differ between pixels.
    void AnalyseVarying();
    // innerIf is the depth of the innermost enclosing if whose condition varies, or -1 when there
    // is none.
    bool MarkVarying(SStmt& stmt, int innerIf);
    bool ExprVarying(SExpr& expr);
    void CheckLoops(const SStmt& stmt);
    static bool Returns(const SStmt& stmt);

    // Code.
    void Gen(const SStmt& stmt);
    void GenBlock(const std::vector<std::unique_ptr<SStmt>>& body, std::size_t from);
    void GenFor(const SStmt& stmt);
    void GenReturn(const SStmt& stmt);
    // The type of value is passed separately because an SValue knows its width but not whether it
    // is an int, a bool or a float.
    void GenStore(const SExpr& target, SValue value, const SType& valueType);
    SValue GenExpr(const SExpr& expr);
    SValue GenBinary(const SExpr& expr);
    SValue GenCall(const SExpr& expr);
    SValue GenConstructor(const SExpr& expr, const SType& type);
    SValue GenIndex(const SExpr& expr);
    SValue Convert(SValue value, const SType& from, const SType& to);
    SValue Literal(std::array<float, 4> values, int columns);
    SValue Splat(float value) { return Literal({value, value, value, value}, 1); }
    SValue NewTemp(int columns);
    // A temp for the result of one instruction over operands computed from mark up:
    // they are dead once it has read them, so their temps are reused.
    SValue ResultTemp(DWORD mark, int columns)
    {
        m_nextTemp = mark;
        return NewTemp(columns);
    }
    void Emit(DWORD op, const SValue* dst, DWORD mask, std::initializer_list<SValue> sources, std::initializer_list<DWORD> raws = {});
    void EmitMove(const SValue& dst, const std::vector<int>& components, const SValue& source);
    SValue Row(const SValue& matrix, DWORD row) const;

    // Held by reference and annotated in place, so the parsed program must outlive the generator.
    SProgramText& m_program;
    SProfile m_profile;
    // Each symbol has its own allocation because the tree, the scopes and m_params keep raw
    // pointers that must survive growth of this vector.
    std::vector<std::unique_ptr<SSymbol>> m_symbols;
    std::map<std::string, SSymbol*> m_globals;
    std::vector<std::map<std::string, SSymbol*>> m_scopes;
    std::vector<std::string> m_functionNames;
    SFunction* m_entry = nullptr;
    std::vector<SSymbol*> m_params;
    // Holds instructions only, without header or literals. Jump targets count from its start until
    // Finish shifts them.
    std::vector<DWORD> m_code;
    std::size_t m_instructions = 0; // instructions in m_code
    CLoopCost m_loopCost;            // the same count of loop repeats as the loader's
    std::vector<std::array<float, 4>> m_literals;
    DWORD m_constants = 0;
    DWORD m_samplers = 0;
    // The first free temp. Code lowers it to release temps, so a value obtained above the new mark
    // must not be read after the next allocation.
    DWORD m_nextTemp = 0;
    // The highest count ever reached, written to the header as the number of temps the program
    // needs. It does not go down when temps are released.
    DWORD m_maxTemps = 0;
    SLocation m_at; // the statement being generated, for register errors
    // The last instruction when it wrote an expression temp, so that a store of its
    // value can write the target directly.
    std::size_t m_lastAt = 0;
    long m_lastTemp = -1;
    DWORD m_lastMask = 0;
    DWORD m_exprFloor = 0; // temps from here up are the statement's expression temps
};

// --- globals -------------------------------------------------------------------------

void CGenerator::Globals(SCompileOutput& out)
{
    // Collected only so that ResolveCall can name a call of a user function as unsupported rather
    // than undeclared.
    for (const SFunction& function : m_program.functions)
        m_functionNames.push_back(function.name);
    std::map<std::string, const SUniform*> uniforms;
    std::map<std::string, const SSampler*> samplers;
    for (const SUniform& uniform : m_program.uniforms)
        uniforms[uniform.name] = &uniform;
    for (const SSampler& sampler : m_program.samplers)
        samplers[sampler.name] = &sampler;
    // Registers in declaration order; the first declaration past the limit is blamed.
    DWORD needed = 0;
    std::optional<SLocation> overflow;
    for (const SUniform& uniform : m_program.uniforms) {
        // The sum runs on after the limit is passed, so the message can give the full need. With a
        // limit of 32, a float4 array of 30 followed by a float3x3 needs 33, and the float3x3 is
        // blamed.
        needed += static_cast<DWORD>(uniform.type.rows) * static_cast<DWORD>(std::max(1, uniform.arraySize));
        if (needed > m_profile.limit && !overflow)
            overflow = uniform.at;
    }
    if (overflow)
        Fail(*overflow, "too many constant registers for " + std::string(m_profile.pixel ? "ps_" : "vs_") +
                std::to_string(m_profile.major) + "_0 (" + std::to_string(needed) + " needed, " +
                std::to_string(m_profile.limit) + " available)");
    // Explicit registers are claimed before any are assigned. Without this pass, a sampler without
    // a register followed by one bound to s0 would take s0 itself; with it, the first gets s1.
    bool used[kMaxSamplers] = {false, false};
    for (const SSampler& sampler : m_program.samplers) {
        if (sampler.reg < 0)
            continue;
        if (used[sampler.reg])
            Fail(sampler.at, "sampler register 's" + std::to_string(sampler.reg) + "' used twice");
        used[sampler.reg] = true;
    }
    DWORD reg = 0;
    // Walks the declarations of both kinds in source order, so that the constants come out in the
    // order in which GetConstant has to number them.
    for (const std::string& name : m_program.order) {
        SSymbol symbol;
        symbol.name = name;
        SConstantInfo info;
        info.name = name;
        SLocation at;
        if (const auto found = uniforms.find(name); found != uniforms.end()) {
            const SUniform& uniform = *found->second;
            at = uniform.at;
            symbol.kind = ESymbol::Uniform;
            symbol.type = uniform.type;
            symbol.arraySize = uniform.arraySize;
            symbol.reg = reg;
            symbol.stride = static_cast<DWORD>(uniform.type.rows);
            const UINT elements = static_cast<UINT>(std::max(1, uniform.arraySize));
            info.registerIndex = reg;
            info.registerCount = symbol.stride * elements;
            reg += info.registerCount;
            info.parameterClass = uniform.type.IsMatrix() ? D3DXPC_MATRIX_ROWS
                : uniform.type.columns > 1                ? D3DXPC_VECTOR
                                                          : D3DXPC_SCALAR;
            info.type = uniform.type.base == EBase::Bool ? D3DXPT_BOOL
                : uniform.type.base == EBase::Int        ? D3DXPT_INT
                                                         : D3DXPT_FLOAT;
            info.rows = static_cast<UINT>(uniform.type.rows);
            info.columns = static_cast<UINT>(uniform.type.columns);
            info.elements = elements;
            if (uniform.init) {
                // An initialiser must supply rows * columns * elements values: a float3 array of 4
                // wants 12. One single value is spread over all of them.
                const std::size_t wanted = static_cast<std::size_t>(info.rows) * info.columns * elements;
                auto values = Fold(*uniform.init);
                if (!values)
                    Fail(uniform.init->at, "initialiser of '" + name + "' is not a constant");
                if (values->size() == 1)
                    values->assign(wanted, (*values)[0]);
                if (values->size() != wanted)
                    Fail(uniform.init->at, "initialiser of '" + name + "' has " + std::to_string(values->size()) +
                            " values, " + std::to_string(wanted) + " expected");
                if (uniform.type.base == EBase::Int)
                    for (float& f : *values)
                        f = std::trunc(f);
                if (uniform.type.base == EBase::Bool)
                    for (float& f : *values)
                        f = f != 0.0f ? 1.0f : 0.0f;
                info.hasDefault = true;
                info.defaults = std::move(*values);
            }
        } else {
            const SSampler& sampler = *samplers.at(name);
            at = sampler.at;
            int number = sampler.reg;
            if (number < 0) {
                number = !used[0] ? 0 : !used[1] ? 1 : -1;
                if (number < 0)
                    Fail(sampler.at, "too many samplers: only s0 and s1 are available");
                used[number] = true;
            }
            symbol.kind = ESymbol::Sampler;
            symbol.type = {EBase::Sampler, 1, 1};
            symbol.reg = static_cast<DWORD>(number);
            // This is the highest number plus one, not a count of samplers: a lone sampler on s1
            // gives 2.
            m_samplers = std::max(m_samplers, symbol.reg + 1);
            info.set = D3DXRS_SAMPLER;
            info.registerIndex = symbol.reg;
            info.registerCount = 1;
            info.parameterClass = D3DXPC_OBJECT;
            info.type = D3DXPT_SAMPLER2D;
        }
        // The lookup maps hold one entry per name, so a name declared twice shows up here, when
        // the order list reaches it again. The same test catches a uniform and a sampler that
        // share a name.
        if (m_globals.count(name))
            Fail(at, "redefinition of '" + name + "'");
        m_symbols.push_back(std::make_unique<SSymbol>(symbol));
        m_globals[name] = m_symbols.back().get();
        out.constants.push_back(std::move(info));
    }
    m_constants = reg;
}

// --- checking ------------------------------------------------------------------------

SSymbol* CGenerator::Lookup(const std::string& name)
{
    // Searches from the innermost scope outwards and the globals last, so an inner declaration
    // hides an outer one and a local may hide a uniform.
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope)
        if (const auto found = scope->find(name); found != scope->end())
            return found->second;
    const auto found = m_globals.find(name);
    return found == m_globals.end() ? nullptr : found->second;
}

SSymbol* CGenerator::Declare(SSymbol symbol, SLocation at)
{
    auto& scope = m_scopes.back();
    // Only the current scope is searched, since reusing the name of an outer scope is shadowing
    // and not an error.
    if (scope.count(symbol.name))
        Fail(at, "redefinition of '" + symbol.name + "'");
    symbol.depth = static_cast<int>(m_scopes.size());
    m_symbols.push_back(std::make_unique<SSymbol>(std::move(symbol)));
    SSymbol* made = m_symbols.back().get();
    scope[made->name] = made;
    return made;
}

void CGenerator::CheckConvert(const SType& from, const SType& to, SLocation at)
{
    // A scalar converts to any width and a wider vector drops its trailing components, but a
    // vector cannot grow: float4 to float3 passes, float2 to float3 fails. Matrices do not convert
    // at all, not even to their own type.
    if (!from.IsNumeric() || from.IsMatrix() || (from.columns != 1 && from.columns < to.columns))
        Fail(at, "cannot convert from '" + TypeName(from) + "' to '" + TypeName(to) + "'");
}

SLocation StartOf(const SExpr& expr);

void CGenerator::ResolveTarget(SExpr& target, SLocation at)
{
    SExpr* base = &target;
    if (target.kind == EExpr::Swizzle) {
        base = target.children[0].get();
        const std::string& s = target.text;
        // Writing v.xx would give one component two values, so each letter may occur once in a
        // target even though it may repeat when read.
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s.find(s[i], i + 1) != std::string::npos)
                Fail(target.at, "swizzle '" + s + "' cannot be written: a component repeats");
    }
    // Handled before the general test below so that writing to an element of a uniform array gets
    // the message about uniforms.
    if (base->kind == EExpr::Index && base->children[0]->kind == EExpr::Name) {
        SSymbol* symbol = Lookup(base->children[0]->text);
        if (symbol && symbol->kind == ESymbol::Uniform)
            Fail(at, "cannot assign to uniform '" + symbol->name + "'");
    }
    if (base->kind != EExpr::Name)
        Fail(at, "expression cannot be assigned to");
    ResolveExpr(target);
    if (base->symbol->kind == ESymbol::Uniform)
        Fail(at, "cannot assign to uniform '" + base->symbol->name + "'");
    // Entry reads this after the whole body is resolved, to decide which parameters need a temp.
    // The flag is set on locals too, where nothing depends on it.
    base->symbol->written = true;
}

void CGenerator::Resolve(SStmt& stmt)
{
    stmt.depth = static_cast<int>(m_scopes.size());
    switch (stmt.kind) {
    case EStmt::Block:
        PushScope();
        for (auto& child : stmt.body)
            Resolve(*child);
        PopScope();
        return;
    case EStmt::Decl: {
        // The initialiser is resolved before the name is declared, so in float x = x; the right
        // side refers to an outer x, or fails if there is none.
        if (stmt.rhs) {
            ResolveExpr(*stmt.rhs);
            CheckConvert(stmt.rhs->type, stmt.declType, stmt.rhs->at);
        }
        SSymbol symbol;
        symbol.kind = ESymbol::Local;
        symbol.name = stmt.name;
        symbol.type = stmt.declType;
        stmt.symbol = Declare(std::move(symbol), stmt.at);
        return;
    }
    case EStmt::Assign:
        ResolveTarget(*stmt.lhs, StartOf(*stmt.lhs));
        ResolveExpr(*stmt.rhs);
        CheckConvert(stmt.rhs->type, stmt.lhs->type, stmt.rhs->at);
        return;
    case EStmt::IncDec:
        ResolveTarget(*stmt.lhs, StartOf(*stmt.lhs));
        return;
    case EStmt::If:
        ResolveExpr(*stmt.rhs);
        if (!stmt.rhs->type.IsNumeric() || stmt.rhs->type.columns != 1 || stmt.rhs->type.IsMatrix())
            Fail(stmt.rhs->at, "condition must be a scalar");
        for (auto& child : stmt.body)
            Resolve(*child);
        return;
    case EStmt::For:
        // The loop gets a scope of its own, so a variable declared in its first part is visible in
        // condition, step and body and gone afterwards. The body slots are fixed: 0 is the
        // initialiser, 1 the step, 2 the loop body, and the first two may be null.
        PushScope();
        stmt.depth = static_cast<int>(m_scopes.size());
        if (stmt.body[0])
            Resolve(*stmt.body[0]);
        if (stmt.rhs) {
            ResolveExpr(*stmt.rhs);
            if (!stmt.rhs->type.IsNumeric() || stmt.rhs->type.columns != 1 || stmt.rhs->type.IsMatrix())
                Fail(stmt.rhs->at, "condition must be a scalar");
        }
        if (stmt.body[1])
            Resolve(*stmt.body[1]);
        Resolve(*stmt.body[2]);
        PopScope();
        return;
    case EStmt::Return:
        if (m_entry->result.base == EBase::Void) {
            if (stmt.lhs)
                Fail(stmt.at, "void function '" + m_entry->name + "' returns a value");
        } else {
            if (!stmt.lhs)
                Fail(stmt.at, "function '" + m_entry->name + "' must return a value");
            ResolveExpr(*stmt.lhs);
            CheckConvert(stmt.lhs->type, m_entry->result, stmt.lhs->at);
        }
        return;
    case EStmt::Expr:
        ResolveExpr(*stmt.lhs);
        return;
    case EStmt::Empty:
        return;
    }
}

void CGenerator::ResolveExpr(SExpr& expr)
{
    // Children come first because most node types are derived from theirs. Call and Index are left
    // out: the Name case rejects samplers and unindexed arrays, and those are exactly what tex2D
    // and an index expression have as their first child.
    for (auto& child : expr.children)
        if (expr.kind != EExpr::Call && expr.kind != EExpr::Index)
            ResolveExpr(*child);
    switch (expr.kind) {
    case EExpr::Literal:
        // A literal that already has type bool keeps it; the others become int or float by how
        // they were written.
        if (expr.type.base != EBase::Bool)
            expr.type = {expr.integer ? EBase::Int : EBase::Float, 1, 1};
        return;
    case EExpr::Name: {
        SSymbol* symbol = Lookup(expr.text);
        if (!symbol)
            Fail(expr.at, "undeclared identifier '" + expr.text + "'");
        if (symbol->kind == ESymbol::Sampler)
            Fail(expr.at, "sampler '" + expr.text + "' can only be used by tex2D");
        if (symbol->arraySize > 0)
            Fail(expr.at, "array '" + expr.text + "' used without an index");
        expr.symbol = symbol;
        expr.type = symbol->type;
        return;
    }
    case EExpr::Index: {
        SExpr& base = *expr.children[0];
        if (base.kind != EExpr::Name)
            Fail(expr.at, "only uniform arrays can be indexed");
        SSymbol* symbol = Lookup(base.text);
        if (!symbol)
            Fail(base.at, "undeclared identifier '" + base.text + "'");
        if (symbol->arraySize == 0)
            Fail(expr.at, symbol->type.IsMatrix() ? "unsupported matrix indexing" : "'" + base.text + "' is not an array");
        base.symbol = symbol;
        base.type = symbol->type;
        SExpr& index = *expr.children[1];
        ResolveExpr(index);
        if ((index.type.base != EBase::Int && index.type.base != EBase::Bool) || index.type.columns != 1)
            Fail(index.at, "array index must be an int");
        // Only an index that folds can be checked now. Others are computed at run time, and
        // GenIndex puts the array size into their operand.
        if (const auto folded = Fold(index); folded && ((*folded)[0] < 0 || (*folded)[0] >= static_cast<float>(symbol->arraySize)))
            Fail(index.at, "array index out of bounds");
        expr.type = symbol->type;
        return;
    }
    case EExpr::Swizzle: {
        const SType base = expr.children[0]->type;
        if (!base.IsNumeric() || base.IsMatrix())
            Fail(expr.at, "invalid swizzle '" + expr.text + "' on '" + TypeName(base) + "'");
        const std::string& s = expr.text;
        const bool xyzw = s.find_first_not_of("xyzw") == std::string::npos;
        const bool rgba = s.find_first_not_of("rgba") == std::string::npos;
        // All letters must come from one set: xy and rg are fine, xg is not.
        if (s.empty() || s.size() > 4 || (!xyzw && !rgba))
            Fail(expr.at, "invalid swizzle '" + s + "'");
        for (char c : s) {
            // The position in the set is the component number, so z is 2 and fails on a float2. A
            // scalar accepts x repeated, as in s.xxx.
            const int component = static_cast<int>(std::strchr(xyzw ? "xyzw" : "rgba", c) - (xyzw ? "xyzw" : "rgba"));
            if (component >= base.columns)
                Fail(expr.at, "invalid swizzle '" + s + "' on '" + TypeName(base) + "'");
        }
        expr.type = {base.base, 1, static_cast<int>(s.size())};
        return;
    }
    case EExpr::Unary: {
        const SType operand = expr.children[0]->type;
        if (!operand.IsNumeric() || operand.IsMatrix())
            Fail(expr.at, "unsupported operand of '" + expr.text + "'");
        // The width stays as it is. Logical not gives bool, while a minus on a bool gives int.
        expr.type = operand;
        if (expr.text == "!")
            expr.type.base = EBase::Bool;
        else if (operand.base == EBase::Bool)
            expr.type.base = EBase::Int;
        return;
    }
    case EExpr::Binary: {
        const SType a = expr.children[0]->type;
        const SType b = expr.children[1]->type;
        if (a.IsMatrix() || b.IsMatrix())
            Fail(expr.at, "unsupported matrix operation '" + expr.text + "'");
        if (!a.IsNumeric() || !b.IsNumeric())
            Fail(expr.at, "unsupported operands of '" + expr.text + "'");
        expr.type = Promote(a, b);
        const std::string& op = expr.text;
        // Every operator besides the four arithmetic ones compares or combines truth values and
        // yields bool, at the width Promote found.
        if (op != "+" && op != "-" && op != "*" && op != "/")
            expr.type.base = EBase::Bool;
        return;
    }
    case EExpr::Ternary: {
        const SType c = expr.children[0]->type;
        const SType a = expr.children[1]->type;
        const SType b = expr.children[2]->type;
        if (!c.IsNumeric() || c.IsMatrix() || !a.IsNumeric() || !b.IsNumeric() || a.IsMatrix() || b.IsMatrix())
            Fail(expr.at, "unsupported operands of '?:'");
        expr.type = Promote(a, b);
        // Promote turns two bools into int, so the shared base type is put back here and a choice
        // between two bools stays a bool.
        if (a.base == b.base)
            expr.type.base = a.base;
        // The selection works per component, so the condition must be a scalar, which is widened,
        // or cover each component of the result.
        if (c.columns != 1 && c.columns < expr.type.columns)
            Fail(expr.at, "condition of '?:' has too few components");
        return;
    }
    case EExpr::Call:
        ResolveCall(expr);
        return;
    case EExpr::Braces:
        Fail(expr.at, "initialiser lists are only allowed for constants");
    }
}

void CGenerator::ResolveCall(SExpr& expr)
{
    const std::string& name = expr.text;
    const SType type = TypeFromName(name);
    const auto args = expr.children.size();
    // A type name used as a function is a constructor. Components are counted over all arguments,
    // so float4(v.xyz, 1) has 3 + 1 = 4 and fits. A lone scalar is accepted for any width and is
    // repeated.
    if (type.columns != 0 && type.base != EBase::Void && type.base != EBase::Sampler) {
        if (type.IsMatrix())
            Fail(expr.at, "unsupported constructor 'float3x3'");
        int components = 0;
        for (auto& child : expr.children) {
            ResolveExpr(*child);
            if (!child->type.IsNumeric() || child->type.IsMatrix())
                Fail(child->at, "unsupported argument of '" + name + "'");
            components += child->type.columns;
        }
        if (!(args == 1 && components == 1) && components != type.columns)
            Fail(expr.at, "'" + name + "' takes " + std::to_string(type.columns) + " components, " +
                    std::to_string(components) + " given");
        expr.type = type;
        return;
    }
    if (IsOtherTypeName(name) && !IsIntrinsicName(name) && name != "tex2D")
        Fail(expr.at, "unsupported type '" + name + "'");
    if (name == "tex2D") {
        if (args != 2)
            Fail(expr.at, "tex2D takes 2 arguments, " + std::to_string(args) + " given");
        SExpr& sampler = *expr.children[0];
        // The sampler argument is looked up by hand and not passed to ResolveExpr, which refuses
        // sampler names.
        SSymbol* symbol = sampler.kind == EExpr::Name ? Lookup(sampler.text) : nullptr;
        if (sampler.kind == EExpr::Name && !symbol)
            Fail(sampler.at, "undeclared identifier '" + sampler.text + "'");
        if (!symbol || symbol->kind != ESymbol::Sampler)
            Fail(sampler.at, "the first argument of tex2D must be a sampler");
        sampler.symbol = symbol;
        ResolveExpr(*expr.children[1]);
        const SType coord = expr.children[1]->type;
        if (!coord.IsNumeric() || coord.IsMatrix() || coord.columns < 2)
            Fail(expr.children[1]->at, "the coordinate of tex2D must have two components");
        expr.type = {EBase::Float, 1, 4};
        return;
    }
    if (name == "dot" || name == "mul") {
        if (args != 2)
            Fail(expr.at, name + " takes 2 arguments, " + std::to_string(args) + " given");
        for (auto& child : expr.children)
            ResolveExpr(*child);
        const SType a = expr.children[0]->type;
        const SType b = expr.children[1]->type;
        if (name == "dot") {
            if (!a.IsNumeric() || !b.IsNumeric() || a.IsMatrix() || b.IsMatrix())
                Fail(expr.at, "unsupported arguments of 'dot'");
            expr.type = {EBase::Float, 1, 1};
            return;
        }
        // The vector has to come first and have at least three components; a fourth one is
        // ignored, as GenCall reads just the first three.
        if (!a.IsNumeric() || a.IsMatrix() || a.columns < 3 || !b.IsMatrix())
            Fail(expr.at, "unsupported form of 'mul': only mul(float3, float3x3) is available");
        expr.type = {EBase::Float, 1, 3};
        return;
    }
    if (std::find(m_functionNames.begin(), m_functionNames.end(), name) != m_functionNames.end())
        Fail(expr.at, "unsupported call of user function '" + name + "'");
    if (IsIntrinsicName(name))
        Fail(expr.at, "unsupported intrinsic '" + name + "'");
    Fail(expr.at, "undeclared identifier '" + name + "'");
}

// --- varying values ------------------------------------------------------------------

bool CGenerator::ExprVarying(SExpr& expr)
{
    bool varying = false;
    for (auto& child : expr.children)
        varying = ExprVarying(*child) || varying;
    if (expr.kind == EExpr::Name && expr.symbol && expr.symbol->varying)
        varying = true;
    if (expr.kind == EExpr::Call && expr.text == "tex2D")
        varying = true;
    expr.varying = varying;
    return varying;
}

SSymbol* TargetSymbol(const SExpr& target)
{
    return target.kind == EExpr::Swizzle ? target.children[0]->symbol : target.symbol;
}

// Marks the locals that can differ between pixels; answers whether any changed.
bool CGenerator::MarkVarying(SStmt& stmt, int innerIf)
{
    bool changed = false;
    const auto mark = [&](SSymbol* symbol, bool value) {
        // Assigning a constant also makes a variable varying when a varying if decides whether the
        // assignment happens. For an if at depth 2, x declared beside it at depth 2 is marked by {
        // x = 1; }, while a local declared inside that block at depth 3 is not.
        if ((value || innerIf >= symbol->depth) && !symbol->varying) {
            symbol->varying = true;
            changed = true;
        }
    };
    switch (stmt.kind) {
    case EStmt::Block:
        for (auto& child : stmt.body)
            changed = MarkVarying(*child, innerIf) || changed;
        break;
    case EStmt::Decl:
        if (stmt.rhs)
            mark(stmt.symbol, ExprVarying(*stmt.rhs));
        break;
    case EStmt::Assign: {
        // A compound assignment keeps part of the old value, so the target's own state counts too;
        // a plain one depends on the right side alone.
        const bool value = ExprVarying(*stmt.rhs) || (stmt.op != "=" && ExprVarying(*stmt.lhs));
        mark(TargetSymbol(*stmt.lhs), value);
        break;
    }
    case EStmt::IncDec:
        mark(TargetSymbol(*stmt.lhs), ExprVarying(*stmt.lhs));
        break;
    case EStmt::If: {
        // A varying condition replaces the enclosing depth with its own, which is at least as
        // large; a uniform condition passes the outer one on.
        const int inner = ExprVarying(*stmt.rhs) ? stmt.depth : innerIf;
        for (auto& child : stmt.body)
            changed = MarkVarying(*child, inner) || changed;
        break;
    }
    case EStmt::For:
        for (auto& child : stmt.body)
            if (child)
                changed = MarkVarying(*child, innerIf) || changed;
        if (stmt.rhs)
            ExprVarying(*stmt.rhs);
        break;
    case EStmt::Return:
    case EStmt::Expr:
        if (stmt.lhs)
            ExprVarying(*stmt.lhs);
        break;
    case EStmt::Empty: break;
    }
    return changed;
}

// Where an expression begins in the text, for errors about it as a whole.
SLocation StartOf(const SExpr& expr)
{
    // These nodes record the position of their operator or suffix, so the start is found by
    // following the leftmost child: for a + b < c it is the position of a.
    const bool leftFirst = expr.kind == EExpr::Binary || expr.kind == EExpr::Ternary || expr.kind == EExpr::Swizzle ||
        expr.kind == EExpr::Index;
    return leftFirst ? StartOf(*expr.children[0]) : expr.at;
}

void CGenerator::CheckLoops(const SStmt& stmt)
{
    if (stmt.kind == EStmt::For && stmt.rhs && stmt.rhs->varying)
        Fail(StartOf(*stmt.rhs), "loop condition depends on a per-pixel value");
    for (const auto& child : stmt.body)
        if (child)
            CheckLoops(*child);
}

void CGenerator::AnalyseVarying()
{
    // One pass is not enough when a value flows backwards round a loop. With a = b; b = uv.x; in a
    // loop body, the first pass marks b after a has been looked at, and the second marks a. Each
    // repeat needs at least one newly marked symbol, so this ends.
    while (MarkVarying(*m_entry->body, -1)) {
    }
    // Must follow the repeated passes, since the flag on a loop condition is final only when no
    // symbol changes any more.
    CheckLoops(*m_entry->body);
}

bool CGenerator::Returns(const SStmt& stmt)
{
    // A block returns if any of its statements does, and an if only when it has both branches and
    // both return. A loop does not count, because its body may run zero times.
    switch (stmt.kind) {
    case EStmt::Return: return true;
    case EStmt::Block:
        return std::any_of(stmt.body.begin(), stmt.body.end(), [](const auto& child) { return Returns(*child); });
    case EStmt::If: return stmt.body.size() == 2 && Returns(*stmt.body[0]) && Returns(*stmt.body[1]);
    default: return false;
    }
}

// --- the entry -----------------------------------------------------------------------

int InputOf(const std::string& semantic, bool pixel)
{
    // The register numbers differ by stage: COLOR0 is input 2 for a pixel entry and 1 for a vertex
    // entry. For vertex parameters the same number also selects the output register in GenReturn.
    // -1 means the semantic is not known for the stage.
    if (pixel) {
        if (semantic == "VPOS")
            return 0;
        if (semantic == "TEXCOORD" || semantic == "TEXCOORD0")
            return 1;
        if (semantic == "COLOR" || semantic == "COLOR0")
            return 2;
        if (semantic == "COLOR1")
            return 3;
        return -1;
    }
    if (semantic == "POSITION" || semantic == "POSITION0")
        return 0;
    if (semantic == "COLOR" || semantic == "COLOR0")
        return 1;
    if (semantic == "COLOR1")
        return 2;
    if (semantic == "TEXCOORD" || semantic == "TEXCOORD0")
        return 3;
    return -1;
}

void CGenerator::Entry(const std::string& name)
{
    for (SFunction& function : m_program.functions)
        if (function.name == name && !m_entry)
            m_entry = &function;
    // The first function with the name is taken. No source position belongs to a missing entry, so
    // the error points at 1:1.
    if (!m_entry)
        Fail({1, 1}, "entry point '" + name + "' not found");
    SFunction& entry = *m_entry;
    const bool pixel = m_profile.pixel;
    if (pixel && entry.result.base == EBase::Void)
        Fail(entry.at, "pixel entry '" + name + "' must return a colour");
    if (entry.result.base != EBase::Void) {
        if (entry.result.IsMatrix() || entry.result.base != EBase::Float)
            Fail(entry.at, "unsupported return type '" + TypeName(entry.result) + "'");
        if (entry.semantic.empty())
            Fail(entry.at, "missing semantic for the return value of '" + name + "'");
        const bool known = pixel ? (entry.semantic == "COLOR" || entry.semantic == "COLOR0")
                                 : (entry.semantic == "POSITION" || entry.semantic == "POSITION0");
        if (!known)
            Fail(entry.semanticAt, "unknown semantic '" + entry.semantic + "'");
    }
    PushScope();
    for (const SParam& param : entry.params) {
        if (param.semantic.empty())
            Fail(param.at, "missing semantic for parameter '" + param.name + "'");
        const int io = InputOf(param.semantic, pixel);
        if (io < 0)
            Fail(param.semanticAt, "unknown semantic '" + param.semantic + "'");
        if (pixel && param.direction != EDirection::In)
            Fail(param.at, "unsupported output parameter '" + param.name + "' of a pixel entry");
        if (param.type.IsMatrix() || param.type.base != EBase::Float)
            Fail(param.at, "unsupported parameter type '" + TypeName(param.type) + "'");
        SSymbol symbol;
        symbol.kind = ESymbol::Param;
        symbol.name = param.name;
        symbol.type = param.type;
        symbol.io = static_cast<DWORD>(io);
        symbol.direction = param.direction;
        // Every parameter is treated as different from pixel to pixel, or from vertex to vertex,
        // and all varying locals derive from these and from tex2D.
        symbol.varying = true;
        m_params.push_back(Declare(std::move(symbol), param.at));
    }
    Resolve(*entry.body);
    AnalyseVarying();
    if (entry.result.base != EBase::Void && !Returns(*entry.body))
        Fail(entry.at, "not all paths return a value");

    // Written parameters live in temps: inputs are copied in, outputs out at every return.
    for (SSymbol* param : m_params) {
        // An input that nothing assigns to is read straight from its input register and costs
        // neither a temp nor a move. This needs the written flags, so it cannot run before
        // Resolve.
        if (param->direction == EDirection::In && !param->written)
            continue;
        const SValue temp = NewTemp(4);
        param->reg = temp.index;
        SValue input;
        input.file = kFileInput;
        input.index = param->io;
        input.columns = 4;
        Emit(kOpMov, &temp, 0xF, {input});
    }
    // The parameter temps lie below all temps of the body and stay reserved throughout, since any
    // return may copy them to the outputs.
    const DWORD paramTemps = m_nextTemp;
    m_at = entry.body->at;
    GenBlock(entry.body->body, 0);
    m_nextTemp = paramTemps;
    // A void entry may run off its end, so a return is appended to copy the output parameters and
    // stop the program.
    if (entry.result.base == EBase::Void) {
        SStmt implicit;
        implicit.kind = EStmt::Return;
        GenReturn(implicit);
    }
    PopScope();
}

void CGenerator::Finish(SCompileOutput& out)
{
    std::vector<DWORD>& code = out.code;
    // The header is zeroed first and its fields are filled by index; the checksum word stays zero
    // until everything else is in place.
    code.assign(kHeaderWords, 0);
    code[kHeaderMagic] = kMagic;
    code[kHeaderVersion] = kVersion;
    code[kHeaderProfile] = MakeProfile(m_profile.pixel ? kPixelStage : kVertexStage, m_profile.major);
    code[kHeaderTemps] = m_maxTemps;
    code[kHeaderConstants] = m_constants;
    code[kHeaderSamplers] = m_samplers;
    code[kHeaderLiterals] = static_cast<DWORD>(m_literals.size());
    for (const auto& literal : m_literals)
        for (float f : literal) {
            DWORD word;
            std::memcpy(&word, &f, sizeof(word));
            code.push_back(word);
        }
    // The instructions start after the header and four words per literal, so with 3 literals each
    // jump target moves up by kHeaderWords + 12.
    const DWORD base = static_cast<DWORD>(code.size());
    // Jump targets were written relative to the instructions; move them past the pool.
    for (std::size_t pos = 0; pos < m_code.size();) {
        // Instructions have different lengths, so the walk takes the length from the shape table:
        // one word for the opcode, two per operand, then the raw words. Only the loop opcodes hold
        // a target there; the raw word of a texture read is a sampler number and must stay as it
        // is.
        const DWORD op = m_code[pos] & 0xFF;
        const SOpcodeShape& shape = kShapes[op];
        const std::size_t operands = (shape.destination ? 1 : 0) + shape.sources;
        const std::size_t raw = pos + 1 + 2 * operands;
        if (op == kOpLoop || op == kOpBreakZ || op == kOpEndLoop)
            m_code[raw] += base;
        pos = raw + shape.raws;
    }
    code.insert(code.end(), m_code.begin(), m_code.end());
    code.push_back(kEndToken);
    // Emit checks a running size without header and end token; this is the exact test on the
    // finished program.
    if (code.size() > kMaxLength)
        Fail({1, 1}, "program too long");
    // The length has to be stored before the checksum is taken over the program, and nothing may
    // change a word after that.
    code[kHeaderLength] = static_cast<DWORD>(code.size());
    code[kHeaderChecksum] = Checksum(code.data(), code.size());
    out.pixel = m_profile.pixel;
    // The high half names the stage and the next byte the major version: ps_2_0 gives 0xFFFF0200
    // and vs_3_0 gives 0xFFFE0300.
    out.version = (m_profile.pixel ? 0xFFFF0000u : 0xFFFE0000u) | (m_profile.major << 8);
}

// --- code ----------------------------------------------------------------------------

DWORD OperandSwizzle(const SValue& value)
{
    // Packs two bits per component and repeats the last valid one beyond the width. A scalar thus
    // reaches all four lanes, and a two-component xy becomes x, y, y, y, which is 0x54.
    DWORD swizzle = 0;
    for (int c = 0; c < 4; ++c) {
        const int from = std::min(c, value.columns - 1);
        swizzle |= static_cast<DWORD>(value.swizzle[from]) << (2 * c);
    }
    return swizzle;
}

void CGenerator::Emit(DWORD op, const SValue* dst, DWORD mask, std::initializer_list<SValue> sources,
    std::initializer_list<DWORD> raws)
{
    if (m_code.size() + m_literals.size() * 4 > kMaxLength)
        Fail(m_at, "program too long");
    // Remembers the instruction as a candidate for EmitMove only if it writes an expression temp.
    // Temps below m_exprFloor are locals or parameters, whose writes must stay where they are.
    m_lastTemp = dst && dst->file == kFileTemp && dst->index >= m_exprFloor ? static_cast<long>(dst->index) : -1;
    m_lastAt = m_code.size();
    m_lastMask = mask;
    ++m_instructions;
    // An instruction is the opcode with the write mask from bit 8 up, then two words for the
    // destination if there is one, two per source, then the raw words. Finish steps through the
    // code by this layout.
    m_code.push_back(op | (dst ? mask << 8 : 0));
    if (dst) {
        m_code.push_back(OperandWord(dst->file, kIdentitySwizzle, dst->index));
        m_code.push_back(0);
    }
    for (const SValue& source : sources) {
        m_code.push_back(OperandWord(source.file, OperandSwizzle(source), source.index));
        m_code.push_back(source.extra);
    }
    for (DWORD raw : raws)
        m_code.push_back(raw);
}

SValue CGenerator::NewTemp(int columns)
{
    if (m_nextTemp >= kMaxTemps)
        Fail(m_at, "too many temporary registers");
    SValue value;
    value.index = m_nextTemp++;
    value.columns = columns;
    m_maxTemps = std::max(m_maxTemps, m_nextTemp);
    return value;
}

SValue CGenerator::Literal(std::array<float, 4> values, int columns)
{
    std::size_t index = 0;
    // Equal literals share a pool entry. The comparison is by bits, so 0.0 and -0.0 stay apart. A
    // scalar is stored in all four lanes and so shares its entry with a float4 of the same value.
    while (index < m_literals.size() && std::memcmp(m_literals[index].data(), values.data(), sizeof(values)) != 0)
        ++index;
    if (index == m_literals.size()) {
        if (m_literals.size() >= kMaxLiterals)
            Fail(m_at, "too many literals");
        m_literals.push_back(values);
    }
    SValue value;
    value.file = kFileLiteral;
    value.index = static_cast<DWORD>(index);
    value.columns = columns;
    return value;
}

SValue Widen(SValue value, int columns)
{
    // A scalar is repeated by copying its swizzle entry, so v.y widened to three reads y, y, y.
    // For vectors only the width changes; callers pass one at least as wide as they ask for.
    if (value.columns == 1)
        for (int c = 1; c < 4; ++c)
            value.swizzle[c] = value.swizzle[0];
    value.columns = columns;
    return value;
}

DWORD MaskOf(int columns)
{
    // One bit per component from x upwards: 3 columns give 7.
    return (1u << columns) - 1;
}

// Writes the components of source, in order, to the listed components of dst.
void CGenerator::EmitMove(const SValue& dst, const std::vector<int>& components, const SValue& source)
{
    // The value was just computed into a temp of its own: that instruction writes dst.
    bool direct = source.file == kFileTemp && static_cast<long>(source.index) == m_lastTemp &&
        source.columns == static_cast<int>(components.size()) && m_lastMask == MaskOf(source.columns);
    // The components must line up one to one as well. For v.yx = a + b the sum is in the wrong
    // order for the target, so a move is emitted.
    for (std::size_t i = 0; direct && i < components.size(); ++i)
        direct = components[i] == static_cast<int>(i) && source.swizzle[i] == i;
    if (direct) {
        // The destination operand directly follows the opcode word. So x = a + b; becomes one add
        // into x, and the temp is not written at all. Clearing m_lastTemp keeps a later store from
        // redirecting the same instruction again.
        m_code[m_lastAt + 1] = OperandWord(dst.file, kIdentitySwizzle, dst.index);
        m_lastTemp = -1;
        return;
    }
    SValue remapped = source;
    DWORD mask = 0;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const int from = std::min(static_cast<int>(i), source.columns - 1);
        // The source is rearranged to sit in the lanes being written: v.yz = a.xy puts x into lane
        // y and y into lane z, with mask 6. The lanes left out get a copy of a used entry, so the
        // operand does not name unrelated components.
        remapped.swizzle[components[i]] = source.swizzle[from];
        mask |= 1u << components[i];
    }
    remapped.columns = 4;
    for (int c = 0; c < 4; ++c)
        if (!(mask & (1u << c)))
            remapped.swizzle[c] = remapped.swizzle[components[0]];
    Emit(kOpMov, &dst, mask, {remapped});
    m_lastTemp = -1;
}

SValue CGenerator::Convert(SValue value, const SType& from, const SType& to)
{
    // Width first, then kind. Float to int truncates, and int or float to bool compares with zero;
    // int or bool to float needs no instruction, since the registers hold floats already.
    value = Widen(value, to.columns);
    if (to.base == EBase::Int && from.base == EBase::Float) {
        const SValue temp = NewTemp(to.columns);
        Emit(kOpTrunc, &temp, MaskOf(to.columns), {value});
        return temp;
    }
    if (to.base == EBase::Bool && from.base != EBase::Bool) {
        const SValue temp = NewTemp(to.columns);
        Emit(kOpNe, &temp, MaskOf(to.columns), {value, Splat(0.0f)});
        return temp;
    }
    return value;
}

SValue CGenerator::Row(const SValue& matrix, DWORD row) const
{
    SValue value = matrix;
    // Works for constants and relative operands alike: for the latter the index is the base
    // register, and the run-time offset in extra is added to each row in the same way.
    value.index += row;
    value.columns = 3;
    value.matrix = false;
    return value;
}

SValue CGenerator::GenIndex(const SExpr& expr)
{
    const SSymbol& symbol = *expr.children[0]->symbol;
    SValue value;
    value.columns = symbol.type.columns;
    value.matrix = symbol.type.IsMatrix();
    // A constant index is settled here: element 2 of a float3x3 array at register 4 reads from 4 +
    // 2 * 3 = 10. ResolveExpr has already checked it against the array size.
    if (const auto folded = Fold(*expr.children[1])) {
        value.file = kFileConstant;
        value.index = symbol.reg + static_cast<DWORD>((*folded)[0]) * symbol.stride;
        return value;
    }
    SValue index = GenExpr(*expr.children[1]);
    // The relative operand has room for a temp number only, so an index that lives in a constant,
    // literal or input register is copied to a temp first.
    if (index.file != kFileTemp) {
        const SValue temp = NewTemp(1);
        Emit(kOpMov, &temp, 1, {index});
        index = temp;
    }
    value.file = kFileRelative;
    value.index = symbol.reg;
    // Bits 0 to 7 hold the index temp, 8 and 9 its component, 10 to 15 the stride, and the array
    // size starts at 16. Temp 5, component x, stride 1 and 8 elements give 0x80405.
    value.extra = index.index | (static_cast<DWORD>(index.swizzle[0]) << 8) | (symbol.stride << 10) |
        (static_cast<DWORD>(symbol.arraySize) << 16);
    return value;
}

SValue CGenerator::GenBinary(const SExpr& expr)
{
    const std::string& op = expr.text;
    const SExpr& left = *expr.children[0];
    const SExpr& right = *expr.children[1];
    const int columns = Promote(left.type, right.type).columns;
    // Marks where the operand temps begin so the result can reuse them. For a * b + c * d with
    // four locals in 0 to 3, the products go to 4 and 5 and the sum back to 4, so the peak stays
    // at six temps.
    const DWORD mark = m_nextTemp;
    const SValue a = Widen(GenExpr(left), columns);
    const SValue b = Widen(GenExpr(right), columns);
    const SValue temp = ResultTemp(mark, columns);
    const DWORD mask = MaskOf(columns);
    static const std::map<std::string, DWORD> kOps = {{"+", kOpAdd}, {"-", kOpSub}, {"*", kOpMul}, {"/", kOpDiv},
        {"<", kOpLt}, {"<=", kOpLe}, {"==", kOpEq}, {"!=", kOpNe}, {"&&", kOpAnd}, {"||", kOpOr}};
    // There are no greater-than opcodes: a > b is emitted as b < a, with both sides still
    // evaluated from left to right. Both sides of && and || are evaluated as well; nothing is
    // skipped.
    if (op == ">")
        Emit(kOpLt, &temp, mask, {b, a});
    else if (op == ">=")
        Emit(kOpLe, &temp, mask, {b, a});
    else
        Emit(kOps.at(op), &temp, mask, {a, b});
    // The divide works on floats, so an int quotient has to lose its fraction: 7 / 2 gives 3.5 and
    // then 3.
    if (op == "/" && expr.type.base == EBase::Int)
        Emit(kOpTrunc, &temp, mask, {temp});
    return temp;
}

SValue CGenerator::GenConstructor(const SExpr& expr, const SType& type)
{
    if (const auto folded = Fold(expr)) {
        std::array<float, 4> values{};
        // Unused lanes repeat the last value, so float2(1, 2) is pooled as 1, 2, 2, 2.
        for (int c = 0; c < 4; ++c)
            values[c] = (*folded)[std::min<std::size_t>(c, folded->size() - 1)];
        return Literal(values, type.columns);
    }
    if (expr.children.size() == 1 && expr.children[0]->type.columns == 1)
        return Convert(GenExpr(*expr.children[0]), expr.children[0]->type, type);
    // Reserved before the arguments are generated, so the temps they use lie above it and cannot
    // overwrite parts already stored.
    const SValue temp = NewTemp(type.columns);
    int position = 0;
    for (const auto& child : expr.children) {
        // Only the kind is converted here and the argument keeps its own width; position tracks
        // where its components land. In float4(v.xy, s, 1), v.xy fills 0 and 1, s goes to 2 and
        // the literal to 3.
        const SValue part = Convert(GenExpr(*child), child->type, {type.base, 1, child->type.columns});
        std::vector<int> components;
        for (int c = 0; c < child->type.columns; ++c)
            components.push_back(position + c);
        EmitMove(temp, components, part);
        position += child->type.columns;
    }
    return temp;
}

SValue CGenerator::GenCall(const SExpr& expr)
{
    const SType type = TypeFromName(expr.text);
    if (type.columns != 0)
        return GenConstructor(expr, type);
    const DWORD mark = m_nextTemp;
    if (expr.text == "tex2D") {
        const SValue coord = GenExpr(*expr.children[1]);
        const SValue temp = ResultTemp(mark, 4);
        Emit(kOpTex, &temp, 0xF, {coord}, {expr.children[0]->symbol->reg});
        return temp;
    }
    const SValue a = GenExpr(*expr.children[0]);
    const SValue b = GenExpr(*expr.children[1]);
    if (expr.text == "dot") {
        // The narrower vector sets the number of components, so dot(float4, float3) uses kOpDp3.
        const int n = std::min(expr.children[0]->type.columns, expr.children[1]->type.columns);
        const SValue temp = ResultTemp(mark, 1);
        const DWORD op = n == 1 ? kOpMul : n == 2 ? kOpDp2 : n == 3 ? kOpDp3 : kOpDp4;
        Emit(op, &temp, 1, {a, b});
        return temp;
    }
    // mul(v, M): the row vector v.xyz times the rows of M.
    const SValue temp = NewTemp(3);
    const auto component = [&](int c) {
        // Repeats one component of the vector over all lanes, so each step scales a full row of
        // the matrix and adds it to the sum so far.
        SValue splat = a;
        splat.swizzle = {a.swizzle[c], a.swizzle[c], a.swizzle[c], a.swizzle[c]};
        return splat;
    };
    Emit(kOpMul, &temp, 7, {component(0), Row(b, 0)});
    Emit(kOpMad, &temp, 7, {component(1), Row(b, 1), temp});
    Emit(kOpMad, &temp, 7, {component(2), Row(b, 2), temp});
    return temp;
}

SValue CGenerator::GenExpr(const SExpr& expr)
{
    switch (expr.kind) {
    case EExpr::Literal: return Splat(expr.value);
    case EExpr::Name: {
        const SSymbol& symbol = *expr.symbol;
        SValue value;
        value.file = symbol.kind == ESymbol::Uniform ? kFileConstant : kFileTemp;
        value.index = symbol.reg;
        // Must match the test in Entry: a parameter skipped there has no temp, and its reg was
        // never set.
        if (symbol.kind == ESymbol::Param && symbol.direction == EDirection::In && !symbol.written) {
            value.file = kFileInput;
            value.index = symbol.io;
        }
        value.columns = symbol.type.columns;
        value.matrix = symbol.type.IsMatrix();
        return value;
    }
    case EExpr::Index: return GenIndex(expr);
    case EExpr::Swizzle: {
        const SValue base = GenExpr(*expr.children[0]);
        SValue value = base;
        const char* letters = expr.text.find_first_not_of("xyzw") == std::string::npos ? "xyzw" : "rgba";
        // Swizzles combine by reading through the inner one: in v.zyx.xy the result is z, y. The
        // reads come from base and not from value, whose entries are being overwritten in the
        // loop.
        for (std::size_t i = 0; i < expr.text.size(); ++i)
            value.swizzle[i] = base.swizzle[std::strchr(letters, expr.text[i]) - letters];
        value.columns = static_cast<int>(expr.text.size());
        return value;
    }
    case EExpr::Unary: {
        const DWORD mark = m_nextTemp;
        const SValue operand = GenExpr(*expr.children[0]);
        const SValue temp = ResultTemp(mark, operand.columns);
        if (expr.text == "!")
            Emit(kOpNot, &temp, MaskOf(operand.columns), {operand});
        else
            Emit(kOpMul, &temp, MaskOf(operand.columns), {operand, Splat(-1.0f)});
        return temp;
    }
    case EExpr::Binary: return GenBinary(expr);
    case EExpr::Ternary: {
        const int columns = expr.type.columns;
        const DWORD mark = m_nextTemp;
        // Both alternatives are computed in full and the select picks per component, so neither
        // side is skipped.
        const SValue c = Widen(GenExpr(*expr.children[0]), columns);
        const SValue a = Widen(GenExpr(*expr.children[1]), columns);
        const SValue b = Widen(GenExpr(*expr.children[2]), columns);
        const SValue temp = ResultTemp(mark, columns);
        Emit(kOpSel, &temp, MaskOf(columns), {c, a, b});
        return temp;
    }
    case EExpr::Call: return GenCall(expr);
    case EExpr::Braces: break;
    }
    Fail(expr.at, "unsupported expression");
}

void CGenerator::GenStore(const SExpr& target, SValue value, const SType& valueType)
{
    const SExpr& base = target.kind == EExpr::Swizzle ? *target.children[0] : target;
    // The destination file stays at its default, a temp. That holds because ResolveTarget admits
    // only locals and written parameters, and both live in temps.
    SValue dst;
    dst.index = base.symbol->reg;
    std::vector<int> components;
    if (target.kind == EExpr::Swizzle) {
        const char* letters = target.text.find_first_not_of("xyzw") == std::string::npos ? "xyzw" : "rgba";
        for (char c : target.text)
            components.push_back(static_cast<int>(std::strchr(letters, c) - letters));
    } else {
        for (int c = 0; c < base.symbol->type.columns; ++c)
            components.push_back(c);
    }
    // The width comes from the components being written, not from the variable: v.xy = f converts
    // f to two components.
    const SType targetType{base.symbol->type.base, 1, static_cast<int>(components.size())};
    value = Convert(value, valueType, targetType);
    EmitMove(dst, components, value);
}

void CGenerator::GenReturn(const SStmt& stmt)
{
    if (stmt.lhs) {
        const SValue value = Convert(GenExpr(*stmt.lhs), stmt.lhs->type, m_entry->result);
        SValue out;
        out.file = kFileOutput;
        out.index = 0;
        std::vector<int> components;
        for (int c = 0; c < m_entry->result.columns; ++c)
            components.push_back(c);
        EmitMove(out, components, value);
    }
    // Runs at every return, since the program stops there and the outputs must hold the current
    // values of the parameter temps by then.
    for (const SSymbol* param : m_params) {
        if (param->direction == EDirection::In)
            continue;
        SValue out;
        out.file = kFileOutput;
        out.index = param->io;
        SValue temp;
        temp.index = param->reg;
        temp.columns = 4;
        Emit(kOpMov, &out, MaskOf(param->type.columns), {temp});
    }
    Emit(kOpRet, nullptr, 0, {});
}

void CGenerator::GenBlock(const std::vector<std::unique_ptr<SStmt>>& body, std::size_t from)
{
    const DWORD locals = m_nextTemp;
    for (std::size_t i = from; i < body.size(); ++i)
        if (body[i])
            Gen(*body[i]);
    // Frees the temps of the block's locals, so sibling blocks share the same registers.
    m_nextTemp = locals;
}

void CGenerator::GenFor(const SStmt& stmt)
{
    // Taken before the initialiser, so that the loop variable's temp is released only after the
    // whole loop is done.
    const DWORD locals = m_nextTemp;
    if (stmt.body[0])
        Gen(*stmt.body[0]);
    const std::size_t loop = m_code.size();
    const std::size_t opener = m_instructions;
    // The raw word is a placeholder for the position after the loop, which is not known until the
    // end instruction has been written.
    Emit(kOpLoop, nullptr, 0, {}, {0});
    m_loopCost.Open();
    // Zero can stand for no condition, because the loop opener comes first and the raw word of a
    // break therefore cannot be at position 0.
    std::size_t breakRaw = 0;
    if (stmt.rhs) {
        const DWORD top = m_nextTemp;
        const SValue condition = GenExpr(*stmt.rhs);
        Emit(kOpBreakZ, nullptr, 0, {condition}, {0});
        breakRaw = m_code.size() - 1;
        m_nextTemp = top;
    }
    Gen(*stmt.body[2]);
    // The step is generated after the body, although it stands before it in the source and in the
    // tree.
    if (stmt.body[1])
        Gen(*stmt.body[1]);
    // The opener takes two words, opcode and raw, so loop + 2 is the start of the condition, or of
    // the body when there is no condition. The loop thus tests again on every round.
    Emit(kOpEndLoop, nullptr, 0, {}, {static_cast<DWORD>(loop + 2)});
    // Counts what follows the opener, up to and including the end instruction. If the opener was
    // number 10 and the count is now 17, that is 17 - 1 - 10 = 6. The budget is tested once the
    // outermost loop closes, when the cost of the whole nest is known.
    const std::uint64_t cost = m_loopCost.Close(m_instructions - 1 - opener);
    if (m_loopCost.Outermost() && cost > kRunBudget)
        Fail(stmt.at, "loop nest may repeat " + std::to_string(cost) + " instructions, over the budget of " +
                          std::to_string(kRunBudget) + " per run");
    const DWORD after = static_cast<DWORD>(m_code.size());
    m_code[loop + 1] = after;
    if (breakRaw)
        m_code[breakRaw] = after;
    m_nextTemp = locals;
}

void CGenerator::Gen(const SStmt& stmt)
{
    m_at = stmt.at;
    const DWORD top = m_nextTemp;
    m_exprFloor = top;
    // Forgets the previous statement's last instruction, so a store in this one cannot redirect
    // it. Temp numbers repeat between statements, so a stale number could match by chance.
    m_lastTemp = -1;
    switch (stmt.kind) {
    case EStmt::Block: GenBlock(stmt.body, 0); return;
    case EStmt::Decl: {
        // The local takes its temp before the initialiser is generated, which leaves the
        // expression temps above it. Raising m_exprFloor past it marks it as a variable, and the
        // early return keeps it reserved until GenBlock resets the counter.
        const SValue temp = NewTemp(stmt.declType.columns);
        stmt.symbol->reg = temp.index;
        const DWORD locals = m_nextTemp;
        m_exprFloor = locals;
        if (stmt.rhs) {
            SExpr name;
            name.kind = EExpr::Name;
            name.symbol = stmt.symbol;
            GenStore(name, GenExpr(*stmt.rhs), stmt.rhs->type);
        } else {
            // A local without initialiser starts as zero in all four components. The move is part
            // of the code, so inside a loop it is cleared again on each round.
            Emit(kOpMov, &temp, 0xF, {Splat(0.0f)});
        }
        m_nextTemp = locals;
        return;
    }
    case EStmt::Assign: {
        const SExpr& rhs = *stmt.rhs;
        if (stmt.op == "+=" && rhs.kind == EExpr::Binary && rhs.text == "*") {
            // x += a * b in one multiply-add.
            const int columns = stmt.lhs->type.columns;
            const SValue a = Widen(GenExpr(*rhs.children[0]), columns);
            const SValue b = Widen(GenExpr(*rhs.children[1]), columns);
            const SValue current = GenExpr(*stmt.lhs);
            const SValue temp = NewTemp(columns);
            Emit(kOpMad, &temp, MaskOf(columns), {a, b, current});
            SType type = Promote(stmt.lhs->type, rhs.type);
            // The temp has the width of the target, while Promote may answer another: a float
            // target with a float3 product would give 3 columns. The base type is kept from
            // Promote, so a float product added to an int is still truncated by GenStore.
            type.columns = columns;
            GenStore(*stmt.lhs, temp, type);
            break;
        }
        SValue value = GenExpr(rhs);
        SType type = rhs.type;
        if (stmt.op != "=") {
            const SType lhs = stmt.lhs->type;
            const int columns = lhs.columns;
            const SValue current = GenExpr(*stmt.lhs);
            const SValue temp = NewTemp(columns);
            static const std::map<std::string, DWORD> kOps = {{"+=", kOpAdd}, {"-=", kOpSub}, {"*=", kOpMul}, {"/=", kOpDiv}};
            Emit(kOps.at(stmt.op), &temp, MaskOf(columns), {Widen(current, columns), Widen(value, columns)});
            type = Promote(lhs, type);
            type.columns = columns;
            value = temp;
        }
        GenStore(*stmt.lhs, value, type);
        break;
    }
    case EStmt::IncDec: {
        const SType lhs = stmt.lhs->type;
        const SValue current = GenExpr(*stmt.lhs);
        const SValue temp = NewTemp(lhs.columns);
        // With the redirect in EmitMove, i++ ends up as a single add that reads and writes the
        // variable's own temp.
        Emit(stmt.op == "++" ? kOpAdd : kOpSub, &temp, MaskOf(lhs.columns), {current, Splat(1.0f)});
        GenStore(*stmt.lhs, temp, lhs);
        break;
    }
    case EStmt::If: {
        const SValue condition = GenExpr(*stmt.rhs);
        Emit(kOpIf, nullptr, 0, {condition});
        // The condition has been consumed by the if instruction, so both branches can start again
        // from the same temp.
        m_nextTemp = top;
        Gen(*stmt.body[0]);
        m_nextTemp = top;
        if (stmt.body.size() == 2) {
            Emit(kOpElse, nullptr, 0, {});
            Gen(*stmt.body[1]);
        }
        Emit(kOpEndIf, nullptr, 0, {});
        break;
    }
    case EStmt::For: GenFor(stmt); break;
    case EStmt::Return: GenReturn(stmt); break;
    case EStmt::Expr: GenExpr(*stmt.lhs); break;
    case EStmt::Empty: break;
    }
    // Releases the expression temps of every statement that breaks out of the switch; declarations
    // and blocks return earlier and manage the counter themselves.
    m_nextTemp = top;
}

} // namespace

// Reports a compile error through ok and error rather than by an exception; exceptions of other
// types pass through. entry and profile must not be null, as strings are built from them, while
// source is bounded by length.
SCompileOutput Compile(const char* source, std::size_t length, const char* entry, const char* profile)
{
    SCompileOutput out;
    try {
        const auto chosen = ProfileFromName(profile);
        if (!chosen)
            Fail({1, 1}, "unknown profile '" + std::string(profile) + "'");
        if (length == 0)
            Fail({1, 1}, "empty source");
        if (length > kMaxSourceBytes)
            Fail({1, 1}, "source larger than 1 MiB");
        // Must be declared before the generator, which keeps a reference to it and writes into its
        // tree.
        SProgramText program = Parse(source, length);
        CGenerator generator(program, *chosen);
        generator.Globals(out);
        generator.Entry(entry);
        generator.Finish(out);
        out.ok = true;
    } catch (const SCompileError& error) {
        // Globals may have filled in constants before the error came up, so everything is reset
        // and a failed compile carries only its message, such as 3:7: error: undeclared identifier
        // 'x'.
        out = SCompileOutput{};
        out.error = std::to_string(error.at.line) + ":" + std::to_string(error.at.column) + ": error: " + error.text;
    }
    return out;
}

} // namespace platform::hlsl
