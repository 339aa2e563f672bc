#pragma once

// The syntax tree of the HLSL subset, the parser that builds it and the error that
// stops a compilation.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform::hlsl {

struct SLocation {
    int line = 1;
    int column = 1;
};

struct SCompileError {
    SLocation at;
    std::string text;
};

[[noreturn]] inline void Fail(SLocation at, std::string text)
{
    throw SCompileError{at, std::move(text)};
}

enum class EBase { Void, Bool, Int, Float, Sampler };

struct SType {
    EBase base = EBase::Void;
    int rows = 1;    // 3 for float3x3
    int columns = 1; // components of a vector

    bool IsMatrix() const { return rows > 1; }
    bool IsNumeric() const { return base == EBase::Bool || base == EBase::Int || base == EBase::Float; }
    bool operator==(const SType& o) const { return base == o.base && rows == o.rows && columns == o.columns; }
};

struct SSymbol;

enum class EExpr { Literal, Name, Index, Swizzle, Unary, Binary, Ternary, Call, Braces };

struct SExpr {
    EExpr kind;
    SLocation at;
    std::string text; // name, operator, swizzle or callee
    float value = 0.0f;
    bool integer = false; // an integer literal
    std::vector<std::unique_ptr<SExpr>> children;
    int depth = 1; // of the tree below and including this node
    // Filled by the checker.
    SType type;
    SSymbol* symbol = nullptr;
    bool varying = false;
};

enum class EStmt { Block, Decl, Assign, IncDec, If, For, Return, Expr, Empty };

struct SStmt {
    EStmt kind;
    SLocation at;
    std::string op;              // assignment or ++/--
    SType declType;              // Decl
    std::string name;            // Decl
    std::unique_ptr<SExpr> lhs;  // Assign, IncDec; the expression of Expr and Return
    std::unique_ptr<SExpr> rhs;  // Assign; Decl initialiser; If and For condition
    std::vector<std::unique_ptr<SStmt>> body; // Block; If: then, else; For: init, step, body
    SSymbol* symbol = nullptr;   // Decl
    int depth = 0;               // the scope depth the statement sits at
};

struct SUniform {
    SLocation at;
    SType type;
    std::string name;
    int arraySize = 0; // 0: not an array
    std::unique_ptr<SExpr> init;
};

struct SSampler {
    SLocation at;
    std::string name;
    int reg = -1; // -1: assigned in declaration order
};

enum class EDirection { In, Out, InOut };

struct SParam {
    SLocation at;
    SType type;
    std::string name;
    std::string semantic; // upper case
    SLocation semanticAt;
    EDirection direction = EDirection::In;
};

struct SFunction {
    SLocation at;
    SType result;
    std::string name;
    std::vector<SParam> params;
    std::string semantic;
    SLocation semanticAt;
    std::unique_ptr<SStmt> body;
};

struct SProgramText {
    std::vector<SUniform> uniforms;
    std::vector<SSampler> samplers;
    std::vector<SFunction> functions;
    std::vector<std::string> order; // uniform and sampler names in declaration order
};

SProgramText Parse(const char* source, std::size_t length);

// The type a name spells; Void for a name that is no type of the subset.
SType TypeFromName(const std::string& name);
// Whether a name looks like an HLSL type the subset lacks (half, float4x4, ...).
bool IsOtherTypeName(const std::string& name);

} // namespace platform::hlsl
