/*
 * Turns HLSL source text into an SProgramText tree by recursive descent. The lexer cuts the
 * characters into tokens, and the parser holds one current token and picks a rule from it. A rule
 * leaves the current token on the first one it did not use, so callers and callees can be chained
 * without handing tokens around. Constructs outside the subset are recognised on purpose, so that
 * the error can name them. Errors go to Fail with a source location, and the code after such a
 * call relies on it not returning. Whether names exist and operand types fit is not decided here.
 */
#include "platform/d3dx9/HlslSyntax.h"

#include "platform/d3dx9/ShaderCode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace platform::hlsl {

// Zero columns is the mark for "not a type"; void has one column, so callers must test columns and
// not the base to tell the two apart. The match is exact and case-sensitive.
SType TypeFromName(const std::string& name)
{
    if (name == "bool")
        return {EBase::Bool, 1, 1};
    if (name == "int")
        return {EBase::Int, 1, 1};
    if (name == "float")
        return {EBase::Float, 1, 1};
    // "float3" has six characters and its last one gives the width: '3' - '0' = 3 columns in one
    // row. "float1" and "float5" fall through to the zero-column result.
    if (name.size() == 6 && name.compare(0, 5, "float") == 0 && name[5] >= '2' && name[5] <= '4')
        return {EBase::Float, 1, name[5] - '0'};
    if (name == "float3x3")
        return {EBase::Float, 3, 3};
    if (name == "sampler2D" || name == "sampler")
        return {EBase::Sampler, 1, 1};
    if (name == "void")
        return {EBase::Void, 1, 1};
    return {EBase::Void, 0, 0};
}

// The pattern also matches some supported names, such as "float3" and "float3x3", so a true result
// means "unsupported" just where TypeFromName has already said no.
bool IsOtherTypeName(const std::string& name)
{
    // Static, so that the expression is built once, on the first call. regex_match needs the whole
    // name to fit: "half4" matches, "half4color" does not.
    static const std::regex kTypes(
        "(half|float|int|bool|double|uint|dword|min16float|min10float|min16int|min12int|min16uint)([1-4](x[1-4])?)?|"
        "matrix|vector|string|sampler(1D|3D|CUBE|_state)|SamplerState|texture|[Tt]exture(1D|2D|3D|Cube)(Array)?");
    return std::regex_match(name, kTypes);
}

namespace {

enum class EToken { End, Name, Number, Punct };

// For Punct, text is the operator's spelling, and the parser compares against it. value and
// integer carry meaning for Number tokens. A default token is the End token, with empty text.
struct SToken {
    EToken kind = EToken::End;
    std::string text;
    float value = 0.0f;
    bool integer = false;
    SLocation at;
};

// Works on a range given by pointer and length, so the source needs no terminating zero, but it
// must outlive the lexer. The state is a few plain members, which makes a copy a cheap way to look
// ahead.
class CLexer {
public:
    CLexer(const char* source, std::size_t length) : m_p(source), m_end(source + length) {}

    SToken Next();

private:
    void SkipSpace();
    // Beyond the end this yields '\0', which matches no character the callers look for, so they
    // can test the next characters without a bounds check of their own.
    char Peek(std::size_t ahead = 0) const { return m_p + ahead < m_end ? m_p[ahead] : '\0'; }
    void Advance();
    SToken Number(SLocation at);

    const char* m_p;
    const char* m_end;
    SLocation m_at;
    bool m_lineStart = true;
};

// Moves one byte and keeps the location in step, which is why the lexer never changes m_p
// directly. It reads the current byte, so m_p must be before m_end. A tab counts as one column.
void CLexer::Advance()
{
    if (*m_p == '\n') {
        ++m_at.line;
        m_at.column = 1;
        m_lineStart = true;
    } else {
        ++m_at.column;
    }
    ++m_p;
}

// Loops because blanks and comments can follow each other in any order; it returns at the first
// character that is neither, or at the end.
void CLexer::SkipSpace()
{
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            Advance();
        } else if (c == '/' && Peek(1) == '/') {
            // Stops in front of the newline, which the next round of the outer loop takes as a
            // blank.
            while (m_p < m_end && *m_p != '\n')
                Advance();
        } else if (c == '/' && Peek(1) == '*') {
            // Kept so that an unterminated comment is reported where it opens and not at the end
            // of the source.
            const SLocation at = m_at;
            Advance();
            Advance();
            while (m_p < m_end && !(*m_p == '*' && Peek(1) == '/'))
                Advance();
            if (m_p >= m_end)
                Fail(at, "unterminated comment");
            Advance();
            Advance();
        } else {
            return;
        }
    }
}

// Reads digits, an optional fraction, an optional exponent and an optional suffix. A sign in front
// is not part of the number: "-1" becomes a minus token and the literal 1.
SToken CLexer::Number(SLocation at)
{
    const char* start = m_p;
    bool integer = true;
    while (m_p < m_end && std::isdigit(static_cast<unsigned char>(*m_p)))
        Advance();
    if (m_p < m_end && *m_p == '.') {
        integer = false;
        Advance();
        while (m_p < m_end && std::isdigit(static_cast<unsigned char>(*m_p)))
            Advance();
    }
    // The exponent is taken if a digit really follows. In "2e-3" digits is 2, so "e-" is skipped
    // and "3" read; in "2e" nothing is taken, and the 'e' then fails the check at the end.
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        const char sign = Peek(1);
        const std::size_t digits = (sign == '+' || sign == '-') ? 2 : 1;
        if (std::isdigit(static_cast<unsigned char>(Peek(digits)))) {
            integer = false;
            for (std::size_t i = 0; i < digits; ++i)
                Advance();
            while (m_p < m_end && std::isdigit(static_cast<unsigned char>(*m_p)))
                Advance();
        }
    }
    // Cut before the suffix is passed, so "1.5f" gives the text "1.5". The suffix still makes the
    // literal a non-integer: "2f" has integer false.
    const std::string text(start, m_p);
    if (m_p < m_end && (*m_p == 'f' || *m_p == 'F' || *m_p == 'h' || *m_p == 'H')) {
        integer = false;
        Advance();
    }
    // Without this check "12abc" would split into a number and a name. It reports "invalid number
    // '12a'", and "0x10" ends here too, as '0x'.
    if (m_p < m_end && (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == '_'))
        Fail(at, "invalid number '" + text + *m_p + "'");
    SToken token{EToken::Number, text, std::strtof(text.c_str(), nullptr), integer, at};
    return token;
}

// The location is taken after blanks and comments are skipped, so it points at the token itself.
// At the end of the source each further call returns End again.
SToken CLexer::Next()
{
    SkipSpace();
    SToken token;
    token.at = m_at;
    if (m_p >= m_end)
        return token;
    const char c = *m_p;
    if (c == '#') {
        Advance();
        std::string word = "#";
        while (m_p < m_end && (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == '_')) {
            word += *m_p;
            Advance();
        }
        Fail(token.at, "unsupported preprocessor directive '" + word + "'");
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        const char* start = m_p;
        while (m_p < m_end && (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == '_'))
            Advance();
        token.kind = EToken::Name;
        token.text.assign(start, m_p);
        return token;
    }
    // A dot begins a number if a digit follows, as in ".5"; otherwise it stays punctuation for a
    // swizzle.
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1)))))
        return Number(token.at);
    // Tried before the single characters, so that "<=" does not become "<" and "=". Pairs the
    // grammar refuses, such as "<<", are listed too, which lets the parser name the whole operator
    // in its error.
    static const char* const kPairs[] = {"+=", "-=", "*=", "/=", "%=", "++", "--", "==", "!=", "<=", ">=", "&&", "||",
        "<<", ">>", "&=", "|=", "^=", "::"};
    token.kind = EToken::Punct;
    for (const char* pair : kPairs) {
        if (c == pair[0] && Peek(1) == pair[1]) {
            token.text = pair;
            Advance();
            Advance();
            return token;
        }
    }
    // The range test has to come before strchr, which would find the string's own terminator for a
    // zero byte and accept it.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F || !std::strchr("{}()[];,.:?=+-*/%<>!&|^~", c))
        Fail(token.at, c == '"' ? "unsupported string literal" : "invalid character");
    token.text = std::string(1, c);
    Advance();
    return token;
}

// Keeps exactly one token of lookahead in m_token. The constructor reads the first token, so a
// lexical error at the very start is already raised there.
class CParser {
public:
    CParser(const char* source, std::size_t length) : m_lexer(source, length) { Shift(); }

    SProgramText Program();

private:
    // Overwrites the current token, so text or a location needed later must be copied before the
    // call.
    void Shift() { m_token = m_lexer.Next(); }
    // The kind is compared as well as the text, which keeps names, numbers and the End token from
    // passing as punctuation.
    bool Is(const char* punct) const { return m_token.kind == EToken::Punct && m_token.text == punct; }
    bool IsName(const char* name) const { return m_token.kind == EToken::Name && m_token.text == name; }
    void Expect(const char* punct);
    std::string ExpectName(const char* what);
    [[noreturn]] void Unexpected();

    SType ParseType(bool allowVoid);
    void TopLevel(SProgramText& program);
    void Uniform(SProgramText& program, SType type, std::string name, SLocation at);
    void Sampler(SProgramText& program);
    void Function(SProgramText& program, SType type, std::string name, SLocation at);
    SParam Param();
    std::string Semantic(SLocation* at);

    std::unique_ptr<SStmt> Statement();
    std::unique_ptr<SStmt> Block();
    std::unique_ptr<SStmt> Simple(bool allowDecl); // declaration, assignment, ++/-- or expression
    std::unique_ptr<SStmt> If(SLocation at);
    std::unique_ptr<SStmt> For(SLocation at);

    std::unique_ptr<SExpr> Expression();
    std::unique_ptr<SExpr> Ternary();
    std::unique_ptr<SExpr> Binary(int level);
    std::unique_ptr<SExpr> Unary();
    std::unique_ptr<SExpr> Postfix();
    std::unique_ptr<SExpr> Primary();
    std::unique_ptr<SExpr> Braces();

    void Enter(SLocation at);
    void Leave() { --m_depth; }

    CLexer m_lexer;
    SToken m_token;
    // Number of open nested constructs, shared by statements, expressions and brace lists, so that
    // mixing them cannot get round the limit.
    int m_depth = 0;
};

// Bounds the recursion of the parser and with it the use of the call stack. The increment comes
// before the test, so a depth equal to kMaxNesting still passes. On success each Enter needs its
// Leave.
void CParser::Enter(SLocation at)
{
    if (++m_depth > static_cast<int>(shadercode::kMaxNesting))
        Fail(at, "nesting deeper than 64 levels");
}

// End has no text to quote, so it gets a message of its own.
void CParser::Unexpected()
{
    if (m_token.kind == EToken::End)
        Fail(m_token.at, "unexpected end of source");
    Fail(m_token.at, "syntax error: unexpected '" + m_token.text + "'");
}

void CParser::Expect(const char* punct)
{
    if (!Is(punct)) {
        if (m_token.kind == EToken::End)
            Fail(m_token.at, std::string("expected '") + punct + "' before end of source");
        Fail(m_token.at, std::string("expected '") + punct + "' before '" + m_token.text + "'");
    }
    Shift();
}

std::string CParser::ExpectName(const char* what)
{
    if (m_token.kind != EToken::Name)
        Fail(m_token.at, std::string("expected ") + what);
    std::string name = m_token.text;
    Shift();
    return name;
}

// Separates three failures: a known HLSL type outside the subset, a name that is no type, and a
// token that is not a name. A void that is not allowed counts as unsupported, not unknown.
SType CParser::ParseType(bool allowVoid)
{
    const SType type = TypeFromName(m_token.text);
    if (m_token.kind != EToken::Name || type.columns == 0 || (type.base == EBase::Void && !allowVoid)) {
        if (m_token.kind == EToken::Name && (IsOtherTypeName(m_token.text) || m_token.text == "void"))
            Fail(m_token.at, "unsupported type '" + m_token.text + "'");
        if (m_token.kind == EToken::Name)
            Fail(m_token.at, "unknown type '" + m_token.text + "'");
        Unexpected();
    }
    Shift();
    return type;
}

// The loop ends because TopLevel either consumes tokens or fails.
SProgramText CParser::Program()
{
    SProgramText program;
    while (m_token.kind != EToken::End)
        TopLevel(program);
    return program;
}

// A function and a global constant both begin with a type and a name, so the choice waits for the
// token after the name: "(" means a function.
void CParser::TopLevel(SProgramText& program)
{
    const SLocation at = m_token.at;
    if (m_token.kind != EToken::Name)
        Unexpected();
    // Checked before types, so that "static float x" is refused as a construct and not reported as
    // an unknown type 'static'.
    static const char* const kConstructs[] = {"struct", "cbuffer", "tbuffer", "technique", "technique10", "pass",
        "typedef", "static", "const", "extern", "shared", "volatile", "inline", "namespace", "class", "interface"};
    for (const char* construct : kConstructs)
        if (m_token.text == construct)
            Fail(at, "unsupported construct '" + m_token.text + "'");
    if (IsName("uniform")) {
        Shift();
        if (TypeFromName(m_token.text).base == EBase::Sampler && m_token.kind == EToken::Name) {
            Sampler(program);
            return;
        }
        // After "uniform" a function is no longer possible: "uniform float4 f()" goes to Uniform
        // and fails there at the "(".
        const SType type = ParseType(false);
        const SLocation nameAt = m_token.at;
        Uniform(program, type, ExpectName("a name"), nameAt);
        return;
    }
    if (TypeFromName(m_token.text).base == EBase::Sampler && m_token.kind == EToken::Name) {
        Sampler(program);
        return;
    }
    const SType type = ParseType(true);
    const SLocation nameAt = m_token.at;
    std::string name = ExpectName("a name");
    if (Is("("))
        Function(program, type, std::move(name), nameAt);
    else if (type.base == EBase::Void)
        Fail(at, "unsupported type 'void'");
    else
        Uniform(program, type, std::move(name), nameAt);
}

// Entered with the name already consumed. The optional parts have a fixed order: array size, then
// initialiser.
void CParser::Uniform(SProgramText& program, SType type, std::string name, SLocation at)
{
    SUniform uniform;
    uniform.at = at;
    uniform.type = type;
    uniform.name = std::move(name);
    if (Is("[")) {
        Shift();
        // The size must be a single integer literal from 1 to 65535: "[4]" passes, while "[4.0]"
        // and "[0]" are refused. Values in this range are exact in a float, so the cast loses
        // nothing.
        if (m_token.kind != EToken::Number || !m_token.integer || m_token.value < 1 || m_token.value > 65535)
            Fail(m_token.at, "array size must be a positive integer constant");
        uniform.arraySize = static_cast<int>(m_token.value);
        Shift();
        Expect("]");
        if (Is("["))
            Fail(m_token.at, "unsupported multi-dimensional array");
    }
    if (Is(":")) {
        const SLocation bindAt = m_token.at;
        Shift();
        if (IsName("register"))
            Fail(bindAt, "unsupported register binding for constant '" + uniform.name + "'");
        Fail(bindAt, "unsupported semantic on constant '" + uniform.name + "'");
    }
    if (Is("=")) {
        Shift();
        uniform.init = Is("{") ? Braces() : Expression();
    }
    Expect(";");
    // order keeps the declaration order across constants and samplers, which live in separate
    // vectors. The name is copied here before the next line moves the uniform away.
    program.order.push_back(uniform.name);
    program.uniforms.push_back(std::move(uniform));
}

// Entered with the sampler type still as the current token, which the first Shift drops.
void CParser::Sampler(SProgramText& program)
{
    Shift();
    SSampler sampler;
    sampler.at = m_token.at;
    sampler.name = ExpectName("a name");
    if (Is(":")) {
        Shift();
        if (!IsName("register"))
            Fail(m_token.at, "expected 'register'");
        Shift();
        Expect("(");
        const SLocation regAt = m_token.at;
        const std::string reg = ExpectName("a sampler register");
        // First the form is checked, an 's' with digits after it, and then the range, so "t0" is
        // called invalid but "s2" unsupported. One digit, 0 or 1, is accepted; "s00" fails on its
        // length.
        if (reg.size() < 2 || (reg[0] != 's' && reg[0] != 'S') ||
            !std::all_of(reg.begin() + 1, reg.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            Fail(regAt, "invalid sampler register '" + reg + "'");
        if (reg.size() > 2 || reg[1] > '1')
            Fail(regAt, "unsupported sampler register '" + reg + "'");
        sampler.reg = reg[1] - '0';
        Expect(")");
    }
    if (Is("="))
        Fail(m_token.at, "unsupported sampler state block");
    Expect(";");
    program.order.push_back(sampler.name);
    program.samplers.push_back(std::move(sampler));
}

// Upper-cases the name, so "texcoord0" and "TEXCOORD0" come out the same. The location handed back
// is that of the name, not of the colon.
std::string CParser::Semantic(SLocation* at)
{
    Expect(":");
    *at = m_token.at;
    std::string semantic = ExpectName("a semantic");
    std::transform(semantic.begin(), semantic.end(), semantic.begin(),
        [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return semantic;
}

SParam CParser::Param()
{
    SParam param;
    if (IsName("in") || IsName("out") || IsName("inout")) {
        param.direction = IsName("in") ? EDirection::In : IsName("out") ? EDirection::Out : EDirection::InOut;
        Shift();
    } else if (IsName("uniform")) {
        Fail(m_token.at, "unsupported uniform parameter");
    }
    param.type = ParseType(false);
    param.at = m_token.at;
    param.name = ExpectName("a parameter name");
    if (Is(":"))
        param.semantic = Semantic(&param.semanticAt);
    return param;
}

// A comma must be followed by another parameter, so a trailing one fails. An empty list is written
// "()", as "(void)" is refused by the parameter's type.
void CParser::Function(SProgramText& program, SType type, std::string name, SLocation at)
{
    SFunction function;
    function.at = at;
    function.result = type;
    function.name = std::move(name);
    Expect("(");
    if (!Is(")")) {
        function.params.push_back(Param());
        while (Is(",")) {
            Shift();
            function.params.push_back(Param());
        }
    }
    Expect(")");
    if (Is(":"))
        function.semantic = Semantic(&function.semanticAt);
    // The body is required, so a prototype such as "float4 f();" stops here with an unexpected
    // ';'.
    if (!Is("{"))
        Unexpected();
    function.body = Block();
    program.functions.push_back(std::move(function));
}

std::unique_ptr<SStmt> CParser::Block()
{
    auto block = std::make_unique<SStmt>();
    block->kind = EStmt::Block;
    block->at = m_token.at;
    Enter(m_token.at);
    Expect("{");
    while (!Is("}")) {
        if (m_token.kind == EToken::End)
            Unexpected();
        block->body.push_back(Statement());
    }
    Shift();
    Leave();
    return block;
}

// Keywords are sorted out before Simple, which would take an unknown word for the start of an
// expression.
std::unique_ptr<SStmt> CParser::Statement()
{
    const SLocation at = m_token.at;
    if (Is("{"))
        return Block();
    if (Is(";")) {
        Shift();
        auto empty = std::make_unique<SStmt>();
        empty->kind = EStmt::Empty;
        empty->at = at;
        return empty;
    }
    if (m_token.kind == EToken::Name) {
        static const char* const kStatements[] = {"while", "do", "break", "continue", "discard", "switch", "case",
            "default", "goto"};
        for (const char* word : kStatements)
            if (m_token.text == word)
                Fail(at, "unsupported statement '" + m_token.text + "'");
        if (IsName("struct") || IsName("static") || IsName("const") || IsName("typedef"))
            Fail(at, "unsupported construct '" + m_token.text + "'");
        if (IsName("if"))
            return If(at);
        if (IsName("for"))
            return For(at);
        if (IsName("return")) {
            Shift();
            auto ret = std::make_unique<SStmt>();
            ret->kind = EStmt::Return;
            ret->at = at;
            // "return;" leaves lhs null, which is how it differs from a return with a value.
            if (!Is(";"))
                ret->lhs = Expression();
            Expect(";");
            return ret;
        }
    }
    auto simple = Simple(true);
    Expect(";");
    return simple;
}

// Stops in front of the terminator, because a statement ends with ";" but the step of a for loop
// ends with ")". Whether the left side can be assigned to is not checked here.
std::unique_ptr<SStmt> CParser::Simple(bool allowDecl)
{
    auto stmt = std::make_unique<SStmt>();
    stmt->at = m_token.at;
    if (allowDecl && m_token.kind == EToken::Name && TypeFromName(m_token.text).columns != 0 && m_token.text != "void") {
        // A type name starts a declaration unless it is a constructor call.
        const SType type = TypeFromName(m_token.text);
        const SLocation typeAt = m_token.at;
        Shift();
        if (Is("("))
            Fail(typeAt, "expression has no effect");
        if (type.base == EBase::Sampler || type.IsMatrix())
            Fail(typeAt, "unsupported local type '" + std::string(type.base == EBase::Sampler ? "sampler" : "float3x3") + "'");
        stmt->kind = EStmt::Decl;
        stmt->declType = type;
        // The statement's location moves from the type to the declared name.
        stmt->at = m_token.at;
        stmt->name = ExpectName("a name");
        if (Is("["))
            Fail(m_token.at, "unsupported local array '" + stmt->name + "'");
        if (Is(":"))
            Fail(m_token.at, "unsupported semantic on local '" + stmt->name + "'");
        if (Is("=")) {
            Shift();
            if (Is("{"))
                Fail(m_token.at, "unsupported initialiser list for local '" + stmt->name + "'");
            stmt->rhs = Expression();
        }
        if (Is(","))
            Fail(m_token.at, "unsupported declaration list");
        return stmt;
    }
    // "half4 x" declares with a type the subset lacks.
    if (allowDecl && m_token.kind == EToken::Name && IsOtherTypeName(m_token.text)) {
        // Looks one token further on a copy, so m_lexer does not move. Words such as "texture" may
        // also be variables: "texture = x" goes on as an expression, and just a name after the
        // word makes it a declaration.
        CLexer ahead = m_lexer;
        if (ahead.Next().kind == EToken::Name)
            Fail(m_token.at, "unsupported type '" + m_token.text + "'");
    }
    if (Is("++") || Is("--")) {
        stmt->kind = EStmt::IncDec;
        stmt->op = m_token.text;
        Shift();
        stmt->lhs = Postfix();
        return stmt;
    }
    // The left side is read before the kind of statement is known. Expression has no rule for "=",
    // so it stops there, which also means that "a = b = c" fails at the second "=".
    auto lhs = Expression();
    if (Is("=") || Is("+=") || Is("-=") || Is("*=") || Is("/=")) {
        stmt->kind = EStmt::Assign;
        stmt->op = m_token.text;
        Shift();
        stmt->lhs = std::move(lhs);
        stmt->rhs = Expression();
        return stmt;
    }
    if (Is("%=") || Is("&=") || Is("|=") || Is("^="))
        Fail(m_token.at, "unsupported operator '" + m_token.text + "'");
    if (Is("++") || Is("--")) {
        stmt->kind = EStmt::IncDec;
        stmt->op = m_token.text;
        Shift();
        stmt->lhs = std::move(lhs);
        return stmt;
    }
    stmt->kind = EStmt::Expr;
    stmt->lhs = std::move(lhs);
    return stmt;
}

// The condition goes to rhs, the branch to body[0] and an else branch, if present, to body[1]. An
// inner if takes the else first, so it binds to the nearest one. Leave comes after the else
// branch, so each "else if" in a chain adds a nesting level.
std::unique_ptr<SStmt> CParser::If(SLocation at)
{
    Enter(at);
    Shift();
    auto stmt = std::make_unique<SStmt>();
    stmt->kind = EStmt::If;
    stmt->at = at;
    Expect("(");
    stmt->rhs = Expression();
    Expect(")");
    stmt->body.push_back(Statement());
    if (IsName("else")) {
        Shift();
        stmt->body.push_back(Statement());
    }
    Leave();
    return stmt;
}

// body has three fixed slots: initialiser, step and loop body. A missing part is stored as null to
// keep the positions, so "for (;;)" gives null, null and the body, with a null rhs as condition.
std::unique_ptr<SStmt> CParser::For(SLocation at)
{
    Enter(at);
    Shift();
    auto stmt = std::make_unique<SStmt>();
    stmt->kind = EStmt::For;
    stmt->at = at;
    Expect("(");
    if (Is(";")) {
        stmt->body.push_back(nullptr);
    } else {
        stmt->body.push_back(Simple(true));
    }
    Expect(";");
    if (!Is(";"))
        stmt->rhs = Expression();
    Expect(";");
    if (Is(")"))
        stmt->body.push_back(nullptr);
    else
        stmt->body.push_back(Simple(false));
    Expect(")");
    stmt->body.push_back(Statement());
    Leave();
    return stmt;
}

std::unique_ptr<SExpr> MakeExpr(EExpr kind, SLocation at, std::string text = {})
{
    auto expr = std::make_unique<SExpr>();
    expr->kind = kind;
    expr->at = at;
    expr->text = std::move(text);
    return expr;
}

// Operator chains are parsed in loops but make deep trees, which every later pass walks
// recursively: their depth is bounded too.
constexpr int kMaxExpressionDepth = 256;

// Must run after the children are attached, and none of them may be null. In "a + b + c" the
// second "+" holds the first one as its child and so ends up one deeper, although no nesting level
// was entered.
std::unique_ptr<SExpr> Deepened(std::unique_ptr<SExpr> expr)
{
    for (const auto& child : expr->children)
        expr->depth = std::max(expr->depth, child->depth + 1);
    if (expr->depth > kMaxExpressionDepth)
        Fail(expr->at, "expression too complex");
    return expr;
}

std::unique_ptr<SExpr> CParser::Expression()
{
    return Ternary();
}

// Children are condition, true branch and false branch. The false branch is parsed by Ternary
// itself, so "a ? b : c ? d : e" groups as "a ? b : (c ? d : e)".
std::unique_ptr<SExpr> CParser::Ternary()
{
    auto condition = Binary(0);
    if (!Is("?"))
        return condition;
    const SLocation at = m_token.at;
    Enter(at);
    Shift();
    auto expr = MakeExpr(EExpr::Ternary, at, "?");
    expr->children.push_back(std::move(condition));
    expr->children.push_back(Expression());
    Expect(":");
    expr->children.push_back(Ternary());
    Leave();
    return Deepened(std::move(expr));
}

// Binary levels from the loosest: || && (== !=) (< > <= >=) (+ -) (* /).
std::unique_ptr<SExpr> CParser::Binary(int level)
{
    // Shorter rows are filled up with null pointers, hence the null test in the loop over
    // candidates.
    static const char* const kLevels[][4] = {
        {"||", nullptr}, {"&&", nullptr}, {"==", "!=", nullptr}, {"<", ">", "<=", ">="}, {"+", "-", nullptr},
        {"*", "/", nullptr}};
    constexpr int kCount = 6;
    if (level == kCount)
        return Unary();
    auto left = Binary(level + 1);
    for (;;) {
        // These operators have no level of their own. Left alone, "a % b" would end the expression
        // and give a vague error about a missing token.
        if (m_token.kind == EToken::Punct &&
            (m_token.text == "%" || m_token.text == "&" || m_token.text == "|" || m_token.text == "^" ||
                m_token.text == "<<" || m_token.text == ">>"))
            Fail(m_token.at, "unsupported operator '" + m_token.text + "'");
        const char* op = nullptr;
        for (const char* candidate : kLevels[level])
            if (candidate && Is(candidate))
                op = candidate;
        if (!op)
            return left;
        auto expr = MakeExpr(EExpr::Binary, m_token.at, op);
        Shift();
        expr->children.push_back(std::move(left));
        // The right operand comes from the next tighter level and the loop wraps what is on the
        // left: "8 - 4 - 2" becomes "(8 - 4) - 2", and in "a + b * c" the product is read whole
        // before "+" gets its node.
        expr->children.push_back(Binary(level + 1));
        left = Deepened(std::move(expr));
    }
}

// Recurses to allow "!-x", and counts nesting for that reason. The operand is a whole postfix
// expression, so "-a.x" negates the swizzle.
std::unique_ptr<SExpr> CParser::Unary()
{
    if (Is("-") || Is("!") || Is("+")) {
        const SLocation at = m_token.at;
        const std::string op = m_token.text;
        Enter(at);
        Shift();
        auto operand = Unary();
        Leave();
        // A plus sign leaves no trace in the tree.
        if (op == "+")
            return operand;
        auto expr = MakeExpr(EExpr::Unary, at, op);
        expr->children.push_back(std::move(operand));
        return Deepened(std::move(expr));
    }
    if (Is("~") || Is("++") || Is("--"))
        Fail(m_token.at, "unsupported operator '" + m_token.text + "'");
    return Postfix();
}

// Each suffix wraps what was read so far, so "a[1].xy" becomes a Swizzle over an Index. An Index
// holds the indexed expression first and the index second; the letters of a swizzle are not
// checked here.
std::unique_ptr<SExpr> CParser::Postfix()
{
    auto expr = Primary();
    for (;;) {
        if (Is("[")) {
            auto index = MakeExpr(EExpr::Index, m_token.at);
            Enter(m_token.at);
            Shift();
            index->children.push_back(std::move(expr));
            index->children.push_back(Expression());
            Expect("]");
            Leave();
            expr = Deepened(std::move(index));
        } else if (Is(".")) {
            const SLocation at = m_token.at;
            Shift();
            auto swizzle = MakeExpr(EExpr::Swizzle, at, ExpectName("a swizzle"));
            swizzle->children.push_back(std::move(expr));
            expr = Deepened(std::move(swizzle));
        } else {
            return expr;
        }
    }
}

std::unique_ptr<SExpr> CParser::Primary()
{
    const SLocation at = m_token.at;
    if (m_token.kind == EToken::Number) {
        auto literal = MakeExpr(EExpr::Literal, at, m_token.text);
        literal->value = m_token.value;
        literal->integer = m_token.integer;
        Shift();
        return literal;
    }
    if (Is("(")) {
        Enter(at);
        Shift();
        if (m_token.kind == EToken::Name && TypeFromName(m_token.text).columns != 0)
            Fail(at, "unsupported cast to '" + m_token.text + "'");
        // Parentheses get no node: the shape of the tree already holds the grouping.
        auto inner = Expression();
        Expect(")");
        Leave();
        return inner;
    }
    if (m_token.kind != EToken::Name)
        Unexpected();
    std::string name = m_token.text;
    Shift();
    if (name == "true" || name == "false") {
        auto literal = MakeExpr(EExpr::Literal, at, name);
        literal->value = name == "true" ? 1.0f : 0.0f;
        literal->integer = true;
        // Number literals get no type here, only their value and integer flag; true and false are
        // marked as Bool at once.
        literal->type = {EBase::Bool, 1, 1};
        return literal;
    }
    if (!Is("("))
        return MakeExpr(EExpr::Name, at, std::move(name));
    // Constructors take this path too: "float3(1, 2, 3)" is a Call with the text "float3" and
    // three children.
    auto call = MakeExpr(EExpr::Call, at, std::move(name));
    Enter(at);
    Shift();
    if (!Is(")")) {
        call->children.push_back(Expression());
        while (Is(",")) {
            Shift();
            call->children.push_back(Expression());
        }
    }
    Expect(")");
    Leave();
    return Deepened(std::move(call));
}

// Lists may nest, be empty or end with a comma: "{1, 2,}" has two children. The nesting is kept in
// the tree and not flattened.
std::unique_ptr<SExpr> CParser::Braces()
{
    auto list = MakeExpr(EExpr::Braces, m_token.at);
    Enter(m_token.at);
    Expect("{");
    while (!Is("}")) {
        list->children.push_back(Is("{") ? Braces() : Expression());
        // Without a comma the list must end, so "{1 2}" fails at the Expect below.
        if (!Is(","))
            break;
        Shift();
    }
    Expect("}");
    Leave();
    return Deepened(std::move(list));
}

} // namespace

// The parsing state lives in the local parser, so nothing carries over from one source to the
// next.
SProgramText Parse(const char* source, std::size_t length)
{
    CParser parser(source, length);
    return parser.Program();
}

} // namespace platform::hlsl
