/*
 * Loads shader programs compiled to DWORD buffers and runs them on the CPU, up to 64 pixels or a
 * single vertex per run. LoadCode checks the header and checksum, then CValidator decodes the
 * words into instructions and turns word-offset jumps into instruction indices. RunPixels and
 * RunVertex spread their inputs over the lanes of a per-thread SRunState, let Run step through the
 * instructions, and copy the output registers back. Branches do not split a run: a lane mask
 * decides which lanes an instruction may write. Run indexes registers and stacks without checking
 * them, so new opcodes or operand forms need their limits enforced in CValidator.
 */
#include "platform/d3dx9/ShaderInterpreter.h"

#include "platform/d3dx9/D3DX9Shader.h"
#include "platform/d3dx9/ShaderCode.h"

#include "platform/os/DebugOutput.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

using namespace shadercode;

constexpr std::uint32_t kLanes = 64;

// The last four fields matter just for kFileRelative, where index is the register of the array's
// first element and the element number comes from a temp at run time.
struct SOperand {
    DWORD file = kFileTemp;
    DWORD index = 0;
    std::array<std::uint8_t, 4> swizzle{0, 1, 2, 3};
    DWORD relTemp = 0;
    DWORD relComponent = 0;
    DWORD stride = 0;
    DWORD count = 0;
};

struct SInstruction {
    DWORD op = 0;
    DWORD mask = 0;
    SOperand dst;
    SOperand src[3];
    DWORD need = 0;   // the source components the operation reads
    DWORD raw = 0;    // sampler number
    DWORD target = 0; // instruction index of a jump; for If and Else where an empty mask goes
};

// The counts are the limits CValidator checks operands against, so they must be set before
// decoding starts. literals holds four floats per literal. code carries no end token: reaching its
// size ends a run.
struct SProgramShape {
    DWORD stage = 0;
    DWORD temps = 0;
    DWORD constants = 0;
    DWORD samplers = 0;
    DWORD inputs = 0; // bit k: input register k is read
    std::vector<float> literals;
    std::vector<SInstruction> code;
};

using Lane = float[kLanes];
using Vec = Lane[4];

// Registers of one run over up to kLanes lanes.
struct SRunState {
    std::vector<float> temps; // temps x 4 x kLanes
    Vec inputs[kInputCount];
    Vec outputs[kOutputCount];
    // One slot per source operand, so that a mad with three constants does not overwrite one of
    // them with the next.
    Vec scratch[3];
    // Results land here before Write copies them, so a destination may also be a source: mov
    // r0.xy, r0.yx reads both old components before either changes.
    Vec result;
    // -1 for an active lane and 0 for an idle one; all bits are set so that & and ~ combine masks
    // directly.
    std::int32_t mask[kLanes];
    bool full = true; // every lane of the run is active
    // The mask as it was before each open If, with that If's condition in condStack; Else is the
    // saved mask and not the condition. CValidator caps Ifs and loops together at kMaxNesting,
    // which bounds these stacks and loopCounters.
    std::int32_t maskStack[kMaxNesting][kLanes];
    std::int32_t condStack[kMaxNesting][kLanes];
    DWORD loopCounters[kMaxNesting];
    std::uint64_t repeated = 0; // what the back-jumps of this run have charged

    float* Temp(DWORD reg, DWORD component) { return temps.data() + (reg * 4 + component) * kLanes; }
};

// The shape stays unchanged after construction and the registers live in per-thread state, so
// several threads can run one program at the same time.
class CCodeProgram : public IShaderProgram {
public:
    explicit CCodeProgram(SProgramShape shape) : m_shape(std::move(shape)) {}

    bool HasVertexEntry() const override { return m_shape.stage == kVertexStage; }
    bool HasPixelEntry() const override { return m_shape.stage == kPixelStage; }

    void RunVertex(const SShaderConstants& constants, const SVertexRegisters& in, SVertexRegisters* out) const override;
    void RunPixels(const SPixelSpanInputs& inputs, const SShaderConstants& constants, const CShaderSampler& sampler,
        SShaderVec4* color0) const override;

private:
    void Run(SRunState& state, std::uint32_t lanes, const SShaderConstants& constants,
        const CShaderSampler* sampler) const;
    void Fetch(SRunState& state, const SOperand& operand, int slot, DWORD need, std::uint32_t lanes,
        const SShaderConstants& constants, const float* (&out)[4]) const;
    void Write(SRunState& state, const SInstruction& ins) const;
    SRunState& StateFor() const;
    void ReportBudget() const;

    SProgramShape m_shape;
    mutable std::atomic<bool> m_reported{false};
};

// One line per program, however many runs meet the budget.
void CCodeProgram::ReportBudget() const
{
    // The exchange reads and sets the flag in one step, so of several threads meeting the budget
    // together just one sees false and writes the line.
    if (m_reported.exchange(true))
        return;
    char line[160];
    const int n = std::snprintf(line, sizeof(line),
        "shader program: a run met the budget of %llu repeated instructions; its loops end there\n",
        static_cast<unsigned long long>(kRunBudget));
    // snprintf returns the length it wanted, which can exceed the buffer, so the count is capped
    // at what was really stored.
    os::WriteDebugOutput(line, static_cast<std::size_t>(std::min<int>(n, sizeof(line) - 1)));
}

SRunState& CCodeProgram::StateFor() const
{
    // One state serves all programs on a thread, so a run must finish before another starts on the
    // same thread. The storage grows to the largest program seen: 64 temps take 64 * 4 * 64 =
    // 16384 floats. It must not be resized during a run, as Fetch hands out pointers into it.
    thread_local SRunState state;
    const std::size_t words = static_cast<std::size_t>(m_shape.temps) * 4 * kLanes;
    if (state.temps.size() < words)
        state.temps.resize(words);
    return state;
}

// Lane loops, each out of line with unaliased parameters so that it vectorises.
template <class TOp>
__attribute__((noinline)) void LanesOf(float* __restrict r, const float* __restrict x, const float* __restrict y, TOp op)
{
    // The count is fixed at kLanes even for a shorter batch; the surplus lanes compute values that
    // are not copied out.
    for (std::uint32_t i = 0; i < kLanes; ++i)
        r[i] = op(x[i], y[i]);
}

template <class TOp>
__attribute__((noinline)) void LanesOf(float* __restrict r, const float* __restrict x, const float* __restrict y,
    const float* __restrict z, TOp op)
{
    for (std::uint32_t i = 0; i < kLanes; ++i)
        r[i] = op(x[i], y[i], z[i]);
}

__attribute__((noinline)) void FillLanes(float* __restrict r, float value)
{
    for (std::uint32_t i = 0; i < kLanes; ++i)
        r[i] = value;
}

__attribute__((noinline)) void SelectLanes(float* __restrict d, const float* __restrict r, const std::int32_t* __restrict mask)
{
    for (std::uint32_t i = 0; i < kLanes; ++i)
        d[i] = mask[i] ? r[i] : d[i];
}

float ConstantAt(const SShaderConstants& constants, DWORD limit, DWORD reg, DWORD component)
{
    // A register the caller supplied no value for reads as 0. If the program declares 12 constants
    // and the caller passes 8, c9 passes validation but yields 0 here.
    return reg < limit ? constants.floats[reg * 4 + component] : 0.0f;
}

// Points out at the lanes of each needed component; constants and literals are spread
// over the slot's scratch lanes first.
void CCodeProgram::Fetch(SRunState& state, const SOperand& operand, int slot, DWORD need, std::uint32_t lanes,
    const SShaderConstants& constants, const float* (&out)[4]) const
{
    // CValidator knew just the declared count; the number of registers really supplied is known
    // per run, so the smaller of the two applies.
    const DWORD limit = std::min(m_shape.constants, constants.floatCount);
    switch (operand.file) {
    case kFileTemp:
        for (int c = 0; c < 4; ++c)
            out[c] = state.Temp(operand.index, operand.swizzle[c]);
        return;
    case kFileInput:
        for (int c = 0; c < 4; ++c)
            out[c] = state.inputs[operand.index][operand.swizzle[c]];
        return;
    case kFileConstant:
    case kFileLiteral:
        for (int c = 0; c < 4; ++c) {
            // out[c] stays unset for a component outside need, so an operation may read no more
            // components than the need computed for it by CValidator.
            if (!(need & (1u << c)))
                continue;
            const float value = operand.file == kFileConstant
                ? ConstantAt(constants, limit, operand.index, operand.swizzle[c])
                : m_shape.literals[operand.index * 4 + operand.swizzle[c]];
            FillLanes(state.scratch[slot][c], value);
            out[c] = state.scratch[slot][c];
        }
        return;
    default: { // relative: an index outside the array reads (0, 0, 0, 0)
        const float* index = state.Temp(operand.relTemp, operand.relComponent);
        const auto element = [&](float f, int c) {
            // The range test comes before the cast because converting a negative, too large or NaN
            // float to DWORD is undefined; NaN fails both comparisons. The cast truncates: with
            // index 10, stride 3 and count 4, f = 2.7 selects element 2, register 16.
            const bool inside = f >= 0.0f && f < static_cast<float>(operand.count);
            return inside ? ConstantAt(constants, limit, operand.index + static_cast<DWORD>(f) * operand.stride, operand.swizzle[c])
                          : 0.0f;
        };
        // A loop counter indexes the same element in every lane.
        bool uniform = true;
        // Idle lanes may hold a different index without spoiling the fast path, since Write
        // discards what they would load.
        for (std::uint32_t i = 1; i < lanes; ++i)
            uniform = uniform && (index[i] == index[0] || !state.mask[i]);
        for (int c = 0; c < 4; ++c) {
            out[c] = state.scratch[slot][c];
            if (!(need & (1u << c)))
                continue;
            float* lane = state.scratch[slot][c];
            if (uniform) {
                FillLanes(lane, element(index[0], c));
                continue;
            }
            for (std::uint32_t i = 0; i < lanes; ++i)
                lane[i] = element(index[i], c);
        }
        return;
    }
    }
}

void CCodeProgram::Write(SRunState& state, const SInstruction& ins) const
{
    for (int c = 0; c < 4; ++c) {
        if (!(ins.mask & (1u << c)))
            continue;
        float* d = ins.dst.file == kFileTemp ? state.Temp(ins.dst.index, c) : state.outputs[ins.dst.index][c];
        const float* r = state.result[c];
        // With every live lane active the whole array can be copied; the lanes past a short batch
        // are overwritten too, which does no harm as they are not read back.
        if (state.full) {
            std::memcpy(d, r, kLanes * sizeof(float));
            continue;
        }
        SelectLanes(d, r, state.mask);
    }
}

template <class TOp>
void Elementwise(SRunState& state, const float* const (&a)[4], const float* const (&b)[4], DWORD need, TOp op)
{
    for (int c = 0; c < 4; ++c)
        if (need & (1u << c))
            LanesOf(state.result[c], a[c], b[c], op);
}

bool AllLanes(const std::int32_t* mask, std::uint32_t lanes)
{
    // Looks at the live lanes alone. Otherwise a batch of 22 would count as partly masked
    // throughout and lose the plain copy in Write.
    for (std::uint32_t i = 0; i < lanes; ++i)
        if (!mask[i])
            return false;
    return true;
}

bool AnyLane(const std::int32_t* mask, std::uint32_t lanes)
{
    for (std::uint32_t i = 0; i < lanes; ++i)
        if (mask[i])
            return true;
    return false;
}

void CCodeProgram::Run(SRunState& state, std::uint32_t lanes, const SShaderConstants& constants,
    const CShaderSampler* sampler) const
{
    // Lanes past the batch start idle and stay so, because later masks are built by narrowing this
    // one or restoring a saved copy.
    for (std::uint32_t i = 0; i < kLanes; ++i)
        state.mask[i] = i < lanes ? -1 : 0;
    state.full = true;
    int depth = 0; // entries of maskStack
    int loops = 0;
    state.repeated = 0;
    const float* s[3][4];
    const std::size_t size = m_shape.code.size();
    for (std::size_t pc = 0; pc < size;) {
        const SInstruction& ins = m_shape.code[pc];
        const SOpcodeShape& shape = kShapes[ins.op];
        for (int k = 0; k < shape.sources; ++k)
            Fetch(state, ins.src[k], k, ins.need, lanes, constants, s[k]);
        const float* const (&a)[4] = s[0];
        const float* const (&b)[4] = s[1];
        // Advanced before the switch, so a jump simply overwrites pc, and EndLoop sees the index
        // after itself when it charges the budget.
        ++pc;
        switch (ins.op) {
        case kOpMov:
            for (int c = 0; c < 4; ++c)
                if (ins.need & (1u << c))
                    std::memcpy(state.result[c], a[c], kLanes * sizeof(float));
            break;
        case kOpAdd: Elementwise(state, a, b, ins.need, [](float x, float y) { return x + y; }); break;
        case kOpSub: Elementwise(state, a, b, ins.need, [](float x, float y) { return x - y; }); break;
        case kOpMul: Elementwise(state, a, b, ins.need, [](float x, float y) { return x * y; }); break;
        case kOpDiv: Elementwise(state, a, b, ins.need, [](float x, float y) { return x / y; }); break;
        case kOpLt: Elementwise(state, a, b, ins.need, [](float x, float y) { return x < y ? 1.0f : 0.0f; }); break;
        case kOpLe: Elementwise(state, a, b, ins.need, [](float x, float y) { return x <= y ? 1.0f : 0.0f; }); break;
        case kOpEq: Elementwise(state, a, b, ins.need, [](float x, float y) { return x == y ? 1.0f : 0.0f; }); break;
        case kOpNe: Elementwise(state, a, b, ins.need, [](float x, float y) { return x != y ? 1.0f : 0.0f; }); break;
        case kOpAnd:
            Elementwise(state, a, b, ins.need, [](float x, float y) { return x != 0.0f && y != 0.0f ? 1.0f : 0.0f; });
            break;
        case kOpOr:
            Elementwise(state, a, b, ins.need, [](float x, float y) { return x != 0.0f || y != 0.0f ? 1.0f : 0.0f; });
            break;
        case kOpMad:
            for (int c = 0; c < 4; ++c)
                if (ins.need & (1u << c))
                    LanesOf(state.result[c], a[c], b[c], s[2][c], [](float x, float y, float z) { return x * y + z; });
            break;
        case kOpSel:
            for (int c = 0; c < 4; ++c)
                if (ins.need & (1u << c))
                    LanesOf(state.result[c], a[c], b[c], s[2][c], [](float x, float y, float z) { return x != 0.0f ? y : z; });
            break;
        case kOpNot:
            for (int c = 0; c < 4; ++c)
                if (ins.need & (1u << c))
                    LanesOf(state.result[c], a[c], a[c], [](float x, float) { return x == 0.0f ? 1.0f : 0.0f; });
            break;
        case kOpTrunc:
            for (int c = 0; c < 4; ++c)
                if (ins.need & (1u << c))
                    LanesOf(state.result[c], a[c], a[c], [](float x, float) { return std::trunc(x); });
            break;
        case kOpDp2:
        case kOpDp3:
        case kOpDp4: {
            // The width follows from the opcode order: kOpDp3 - kOpDp2 + 2 = 3. Reordering these
            // three opcodes would break this and the need mask in CValidator.
            const int n = static_cast<int>(ins.op - kOpDp2) + 2;
            for (std::uint32_t i = 0; i < kLanes; ++i) {
                float sum = 0.0f;
                for (int c = 0; c < n; ++c)
                    sum += a[c][i] * b[c][i];
                // The sum goes to all four components so that any write mask finds it.
                for (int c = 0; c < 4; ++c)
                    state.result[c][i] = sum;
            }
            break;
        }
        case kOpTex:
            if (sampler) {
                sampler->SampleLanes(ins.raw, lanes, a[0], a[1], state.mask, state.result[0], state.result[1],
                    state.result[2], state.result[3]);
            } else {
                // Without a sampler, as in a vertex run, a texture read gives (0, 0, 0, 1).
                FillLanes(state.result[0], 0.0f);
                FillLanes(state.result[1], 0.0f);
                FillLanes(state.result[2], 0.0f);
                FillLanes(state.result[3], 1.0f);
            }
            break;
        case kOpIf:
            // The mask is saved before it is narrowed; Else and EndIf rebuild from this copy.
            std::memcpy(state.maskStack[depth], state.mask, sizeof(state.mask));
            for (std::uint32_t i = 0; i < kLanes; ++i) {
                state.condStack[depth][i] = a[0][i] != 0.0f ? -1 : 0;
                state.mask[i] &= i < lanes ? state.condStack[depth][i] : 0;
            }
            ++depth;
            state.full = AllLanes(state.mask, lanes);
            // The target is the matching Else or EndIf itself, not the instruction after it,
            // because that instruction must still run to switch or restore the mask.
            if (!AnyLane(state.mask, lanes))
                pc = ins.target;
            continue;
        case kOpElse:
            // Lanes that returned in the first branch are already gone from the saved mask, so
            // they do not come back here although their condition was true.
            for (std::uint32_t i = 0; i < kLanes; ++i)
                state.mask[i] = state.maskStack[depth - 1][i] & ~state.condStack[depth - 1][i];
            state.full = AllLanes(state.mask, lanes);
            if (!AnyLane(state.mask, lanes))
                pc = ins.target;
            continue;
        case kOpEndIf:
            --depth;
            std::memcpy(state.mask, state.maskStack[depth], sizeof(state.mask));
            state.full = AllLanes(state.mask, lanes);
            continue;
        case kOpLoop:
            state.loopCounters[loops++] = 0;
            continue;
        case kOpBreakZ: {
            // The first active lane decides for the whole run: all lanes leave the loop together.
            // With no active lane left the loop ends as well, so lanes that have returned do not
            // keep it turning.
            std::uint32_t first = 0;
            while (first < lanes && !state.mask[first])
                ++first;
            if (first == lanes || a[0][first] == 0.0f) {
                --loops;
                pc = ins.target;
            }
            continue;
        }
        case kOpEndLoop:
            // Counts finished passes, so a body runs at most 255 times, with 254 back-jumps.
            if (++state.loopCounters[loops - 1] >= kLoopLimit) {
                --loops;
                continue;
            }
            // The back-jump repeats the body: over the budget, the run ends with what
            // it has written so far.
            state.repeated += pc - ins.target;
            // pc is already past the EndLoop, so a Loop at 4 with its EndLoop at 14 charges 15 - 5
            // = 10 per back-jump, 2540 at most. The check is needed although the loader bounds
            // each nest: two successive loops of length 200 cost up to 50800 each and pass singly,
            // but exceed 65536 together.
            if (state.repeated > kRunBudget) {
                ReportBudget();
                return;
            }
            pc = ins.target;
            continue;
        case kOpRet:
            // The active lanes are done: they leave every enclosing mask.
            for (std::uint32_t i = 0; i < kLanes; ++i) {
                // Clearing the current mask alone would not do, since the next EndIf would restore
                // the returned lanes from the stack.
                const std::int32_t keep = ~state.mask[i];
                for (int d = 0; d < depth; ++d)
                    state.maskStack[d][i] &= keep;
                state.mask[i] = 0;
            }
            // maskStack[0] is the widest saved mask, so if it has no lane left, neither has any
            // inner one. At depth 0 all remaining lanes return at once.
            if (depth == 0 || !AnyLane(state.maskStack[0], lanes))
                return;
            // No lane is active until an Else or EndIf brings others back, so writes up to there
            // must go through the mask.
            state.full = false;
            continue;
        default:
            continue;
        }
        // Reached by the operations that leave a value in state.result; control instructions
        // continue the loop instead.
        Write(state, ins);
    }
}

void CCodeProgram::RunPixels(const SPixelSpanInputs& inputs, const SShaderConstants& constants,
    const CShaderSampler& sampler, SShaderVec4* color0) const
{
    SRunState& state = StateFor();
    const SShaderVec4* sources[kInputCount] = {inputs.vpos, inputs.texcoord0, inputs.color0, inputs.color1};
    // Long spans are cut into batches: 150 pixels run as 64, 64 and 22.
    for (UINT start = 0; start < inputs.count; start += kLanes) {
        const std::uint32_t lanes = std::min<std::uint32_t>(kLanes, inputs.count - start);
        for (DWORD k = 0; k < kInputCount; ++k) {
            // The source array of a register the program does not read is not touched, which also
            // saves transposing it.
            if (!(m_shape.inputs & (1u << k)))
                continue;
            for (std::uint32_t i = 0; i < lanes; ++i) {
                const SShaderVec4& v = sources[k][start + i];
                state.inputs[k][0][i] = v.x;
                state.inputs[k][1][i] = v.y;
                state.inputs[k][2][i] = v.z;
                state.inputs[k][3][i] = v.w;
            }
        }
        // The state is reused between batches, so without this a component the program leaves
        // unwritten would show the colour of an earlier run. Output 0 suffices, as CValidator
        // allows pixel programs no other.
        for (int c = 0; c < 4; ++c)
            std::fill(state.outputs[0][c], state.outputs[0][c] + lanes, 0.0f);
        Run(state, lanes, constants, &sampler);
        for (std::uint32_t i = 0; i < lanes; ++i)
            color0[start + i] = {state.outputs[0][0][i], state.outputs[0][1][i], state.outputs[0][2][i],
                state.outputs[0][3][i]};
    }
}

void CCodeProgram::RunVertex(const SShaderConstants& constants, const SVertexRegisters& in, SVertexRegisters* out) const
{
    SRunState& state = StateFor();
    // Register numbers differ by stage: texcoord0 is input 3 here but input 1 for pixels. This
    // order must match the outputs below, since each output starts as the input of the same
    // number.
    const SShaderVec4* sources[kInputCount] = {&in.position, &in.color0, &in.color1, &in.texcoord0};
    for (DWORD k = 0; k < kInputCount; ++k) {
        const float values[4] = {sources[k]->x, sources[k]->y, sources[k]->z, sources[k]->w};
        for (int c = 0; c < 4; ++c) {
            state.inputs[k][c][0] = values[c];
            // An output the program does not write passes its input through unchanged.
            state.outputs[k][c][0] = values[c];
        }
    }
    Run(state, 1, constants, nullptr);
    SShaderVec4* targets[kOutputCount] = {&out->position, &out->color0, &out->color1, &out->texcoord0};
    for (DWORD k = 0; k < kOutputCount; ++k)
        *targets[k] = {state.outputs[k][0][0], state.outputs[k][1][0], state.outputs[k][2][0], state.outputs[k][3][0]};
}

// Validation: reads the words of a buffer whose length the header declares, and
// turns them into instructions, refusing anything the interpreter could not run safely.
class CValidator {
public:
    CValidator(const DWORD* code, DWORD length, SProgramShape& shape) : m_code(code), m_length(length), m_shape(shape) {}

    bool Instructions(DWORD start);

private:
    bool Operand(DWORD& pos, bool destination, SOperand& operand);
    DWORD OutputCount() const { return m_shape.stage == kPixelStage ? 1 : kOutputCount; }

    const DWORD* m_code;
    DWORD m_length;
    SProgramShape& m_shape;
};

bool CValidator::Operand(DWORD& pos, bool destination, SOperand& operand)
{
    // The last word is reserved for the end token, so both operand words must end before it.
    // Written this way the test needs m_length of at least 1, which LoadCode ensures.
    if (pos + 2 > m_length - 1)
        return false;
    const DWORD word = m_code[pos];
    const DWORD extra = m_code[pos + 1];
    pos += 2;
    // Example: 0x00050E40 is file 0 (temp), swizzle 0xE4 (x, y, z, w) and index 5.
    operand.file = word & 0xF;
    operand.index = word >> 16;
    for (int c = 0; c < 4; ++c)
        operand.swizzle[c] = static_cast<std::uint8_t>((word >> (4 + 2 * c)) & 3);
    if (word & 0xF000)
        return false;
    if (destination) {
        if (extra != 0)
            return false;
        return (operand.file == kFileTemp && operand.index < m_shape.temps) ||
            (operand.file == kFileOutput && operand.index < OutputCount());
    }
    if (operand.file != kFileRelative && extra != 0)
        return false;
    switch (operand.file) {
    case kFileTemp: return operand.index < m_shape.temps;
    case kFileInput:
        // Records which inputs are read; RunPixels loads just those.
        m_shape.inputs |= operand.index < kInputCount ? 1u << operand.index : 0u;
        return operand.index < kInputCount;
    case kFileConstant: return operand.index < m_shape.constants;
    case kFileLiteral: return operand.index < m_shape.literals.size() / 4;
    case kFileRelative:
        operand.relTemp = extra & 0xFF;
        operand.relComponent = (extra >> 8) & 3;
        operand.stride = (extra >> 10) & 0xF;
        operand.count = extra >> 16;
        // Checks the highest register the operand can reach: index 10, stride 3 and count 4 reach
        // 10 + 3 * 3 = 19, so at least 20 constants must be declared.
        return (extra & 0xC000) == 0 && operand.relTemp < m_shape.temps && operand.stride >= 1 &&
            operand.stride <= 3 && operand.count >= 1 &&
            operand.index + operand.stride * (operand.count - 1) < m_shape.constants;
    // Output registers end up here: they can be written but not read.
    default: return false;
    }
}

struct SOpen {
    DWORD op;          // kOpIf, kOpElse or kOpLoop
    std::size_t index; // instruction index of the opener
    DWORD endWord = 0; // for a loop: the raw target it declared
};

bool CValidator::Instructions(DWORD pos)
{
    std::vector<SOpen> open;
    CLoopCost cost;
    std::vector<std::size_t> breaks; // BreakZ instructions of the open loops
    std::vector<DWORD> starts;       // word offset of every instruction
    while (pos < m_length - 1) {
        SInstruction ins;
        const DWORD word = m_code[pos];
        ins.op = word & 0xFF;
        ins.mask = (word >> 8) & 0xF;
        if (ins.op >= kOpCount || (word & 0xFFFFF000u))
            return false;
        const SOpcodeShape& shape = kShapes[ins.op];
        // A destination needs a non-empty write mask, and an opcode without one must leave the
        // mask bits at 0.
        if (shape.destination != (ins.mask != 0))
            return false;
        starts.push_back(pos);
        ++pos;
        if (shape.destination && !Operand(pos, true, ins.dst))
            return false;
        for (int k = 0; k < shape.sources; ++k)
            if (!Operand(pos, false, ins.src[k]))
                return false;
        if (shape.raws) {
            if (pos + 1 > m_length - 1)
                return false;
            ins.raw = m_code[pos++];
        }
        // A dot product reads its leading components whatever it writes: Dp3 gives (1 << 3) - 1 =
        // 7, so x, y and z. Componentwise operations read just what they write.
        ins.need = ins.op == kOpTex ? 3u
            : ins.op >= kOpDp2 && ins.op <= kOpDp4 ? (1u << (ins.op - kOpDp2 + 2)) - 1
            : ins.op == kOpIf || ins.op == kOpBreakZ ? 1u
                                                   : ins.mask;
        const std::size_t index = m_shape.code.size();
        switch (ins.op) {
        case kOpTex:
            if (ins.raw >= m_shape.samplers)
                return false;
            break;
        case kOpIf:
        case kOpLoop:
            if (open.size() >= kMaxNesting)
                return false;
            if (ins.op == kOpLoop)
                cost.Open();
            open.push_back({ins.op, index, ins.raw});
            break;
        case kOpElse:
            if (open.empty() || open.back().op != kOpIf)
                return false;
            // The If jumps to this Else, and the entry is then replaced so that EndIf patches the
            // Else. With If at 3, Else at 7 and EndIf at 9, the targets are 7 and 9. The
            // replacement also makes a second Else fail.
            m_shape.code[open.back().index].target = static_cast<DWORD>(index);
            open.back() = {kOpElse, index};
            break;
        case kOpEndIf:
            if (open.empty() || (open.back().op != kOpIf && open.back().op != kOpElse))
                return false;
            m_shape.code[open.back().index].target = static_cast<DWORD>(index);
            open.pop_back();
            break;
        case kOpBreakZ:
            // The break must sit directly in its loop, not inside an If there; otherwise jumping
            // out would skip an EndIf and leave its mask on the stack.
            if (open.empty() || open.back().op != kOpLoop || ins.raw != open.back().endWord)
                return false;
            breaks.push_back(index);
            break;
        case kOpEndLoop:
            // Loop takes two words, hence the + 2 below. A Loop at word 20 declaring 60 needs its
            // EndLoop at word 58, with raw target 22; pos is then 60.
            if (open.empty() || open.back().op != kOpLoop)
                return false;
            // Back to the instruction after the loop's opener, and out past this one.
            if (ins.raw != starts[open.back().index] + 2 || open.back().endWord != pos)
                return false;
            ins.target = static_cast<DWORD>(open.back().index + 1);
            // Close must run for every loop, so it stands first in the condition. An inner loop
            // over the budget is not refused at once, but its cost carries into the enclosing
            // total, which is tested when the outermost loop closes.
            if (cost.Close(index - open.back().index) > kRunBudget && cost.Outermost())
                return false;
            open.pop_back();
            break;
        default:
            break;
        }
        m_shape.code.push_back(ins);
    }
    // A buffer with no instructions passes: pos then starts on the end token.
    if (!open.empty() || pos != m_length - 1 || m_code[pos] != kEndToken)
        return false;
    // A break leaves its loop: it jumps to the instruction after that loop's EndLoop.
    for (const std::size_t b : breaks) {
        const DWORD word = m_shape.code[b].raw;
        // Resolved after the pass because the target lies ahead of the break. starts is ascending,
        // and the EndLoop check tied the word to an exact position, so the search finds that
        // instruction. For a loop right before the end token it gives starts.end(), so the target
        // equals code.size() and the run ends.
        const auto found = std::lower_bound(starts.begin(), starts.end(), word);
        m_shape.code[b].target = static_cast<DWORD>(found - starts.begin());
    }
    return true;
}

std::shared_ptr<const IShaderProgram> LoadCode(EShaderStage stage, const DWORD* code)
{
    // The pointer carries no size, so the caller's buffer must hold as many words as its header
    // declares.
    if (!code || code[kHeaderMagic] != kMagic || code[kHeaderVersion] != kVersion)
        return nullptr;
    const DWORD length = code[kHeaderLength];
    if (length < kHeaderWords + 1 || length > kMaxLength)
        return nullptr;
    // Comes after the length check, since it reads that many words.
    if (Checksum(code, length) != code[kHeaderChecksum])
        return nullptr;
    SProgramShape shape;
    const DWORD profile = code[kHeaderProfile];
    shape.stage = profile >> 16;
    const DWORD major = (profile >> 8) & 0xFF;
    const DWORD wanted = stage == EShaderStage::Pixel ? kPixelStage : kVertexStage;
    // stage holds the whole upper half of the word, so stray high bits fail as well. Pixel major 3
    // is 0x00010300; a non-zero minor is refused.
    if (shape.stage != wanted || (major != 2 && major != 3) || (profile & 0xFF))
        return nullptr;
    const DWORD limit = shape.stage == kVertexStage ? kVertexShaderFloatConstants
        : major == 2 ? 32u : kPixelShaderFloatConstants;
    shape.temps = code[kHeaderTemps];
    shape.constants = code[kHeaderConstants];
    shape.samplers = code[kHeaderSamplers];
    const DWORD literals = code[kHeaderLiterals];
    // The cap on literals is tested before the multiplication, and >= keeps at least one word for
    // the end token. With 2 literals the instructions start at word 9 + 8 = 17.
    if (shape.temps > kMaxTemps || shape.constants > limit || shape.samplers > kMaxSamplers ||
        literals > kMaxLiterals || kHeaderWords + 4 * literals >= length)
        return nullptr;
    shape.literals.resize(static_cast<std::size_t>(literals) * 4);
    // The guard avoids passing memcpy the possibly null data() of an empty vector. The words are
    // copied as float bit patterns, without conversion.
    if (!shape.literals.empty())
        std::memcpy(shape.literals.data(), code + kHeaderWords, shape.literals.size() * sizeof(float));
    // Holds a reference to shape and fills in its code and inputs; on failure the half-filled
    // shape is dropped with this function.
    CValidator validator(code, length, shape);
    if (!validator.Instructions(kHeaderWords + 4 * literals))
        return nullptr;
    return std::make_shared<CCodeProgram>(std::move(shape));
}

} // namespace

std::shared_ptr<const IShaderProgram> CShaderCodeLoader::Load(EShaderStage stage, const DWORD* code)
{
    return LoadCode(stage, code);
}

CShaderCodeLoader& GetShaderCodeLoader()
{
    // Static, so the address given to RegisterShaderProgramLoader stays valid after this function
    // returns.
    static CShaderCodeLoader loader;
    return loader;
}

// A loader registered by someone else (a test's own programs) stays; after it is
// unregistered ours comes back.
void EnsureShaderProgramLoader()
{
    if (GetShaderProgramLoader() == nullptr)
        RegisterShaderProgramLoader(&GetShaderCodeLoader());
}

} // namespace platform
