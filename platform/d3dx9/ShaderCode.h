#pragma once

// The compiled form shared by the compiler and the loader: a header, a literal pool,
// the instructions and an end token, all in DWORDs.
//
// Instruction: one word with the opcode in bits 0-7 and the write mask in bits 8-11,
// then its operands. A register operand is two words: file (bits 0-3), swizzle (bits
// 4-11, two bits per component), index (bits 16-31); the second word is 0 except for
// a relative constant, where it holds the index temp (bits 0-7), its component (bits
// 8-9), the element stride in registers (bits 10-13) and the element count (bits
// 16-31). Raw words (sampler numbers, jump targets) follow where an opcode has them;
// jump targets are word offsets from the start of the buffer.
#include "platform/os/WinTypes.h"

#include <cstddef>
#include <cstdint>

namespace platform::shadercode {

constexpr DWORD kMagic = 0x48534A5Au; // "ZJSH"
constexpr DWORD kVersion = 1;
constexpr DWORD kEndToken = 0x0000FFFFu;

enum EHeader : DWORD {
    kHeaderMagic,
    kHeaderVersion,
    kHeaderProfile,
    kHeaderLength, // the whole buffer, end token included
    kHeaderTemps,
    kHeaderConstants,
    kHeaderSamplers,
    kHeaderLiterals,
    kHeaderChecksum,
    kHeaderWords
};

// Profile word: stage (1 pixel, 2 vertex) in bits 16-23, major in 8-15, minor in 0-7.
constexpr DWORD kPixelStage = 1;
constexpr DWORD kVertexStage = 2;
constexpr DWORD MakeProfile(DWORD stage, DWORD major) { return (stage << 16) | (major << 8); }

constexpr DWORD kMaxTemps = 64;
constexpr DWORD kMaxLiterals = 4096;
constexpr DWORD kMaxSamplers = 2;
constexpr DWORD kMaxNesting = 64;
constexpr DWORD kMaxLength = 1u << 20;
constexpr DWORD kLoopLimit = 255;
// The run budget: the instructions that the back-jumps of all loops of one program run
// may repeat together. Each back-jump charges the instructions of the body it goes
// over again. The engine's own loops (at most 255 passes over about ten instructions)
// use some 2,600; a program meeting the budget ends that run.
constexpr std::uint64_t kRunBudget = 65536;
constexpr DWORD kInputCount = 4;
constexpr DWORD kOutputCount = 4;

enum EFile : DWORD {
    kFileTemp,
    kFileInput,
    kFileConstant,
    kFileLiteral,
    kFileRelative,
    kFileOutput,
    kFileCount
};

enum EOpcode : DWORD {
    kOpMov,
    kOpAdd,
    kOpSub,
    kOpMul,
    kOpDiv,
    kOpMad,
    kOpNot,
    kOpLt,
    kOpLe,
    kOpEq,
    kOpNe,
    kOpAnd,
    kOpOr,
    kOpSel,
    kOpDp2,
    kOpDp3,
    kOpDp4,
    kOpTrunc,
    kOpTex,     // dst, coordinate, raw sampler number
    kOpIf,      // condition (its first swizzled component)
    kOpElse,
    kOpEndIf,
    kOpLoop,    // raw target: the word after the matching EndLoop
    kOpBreakZ,  // condition, raw target: the word after the matching EndLoop
    kOpEndLoop, // raw target: the word after the matching Loop
    kOpRet,
    kOpCount
};

struct SOpcodeShape {
    std::uint8_t sources; // register operands after the destination
    bool destination;
    std::uint8_t raws;    // raw words after the operands
};

constexpr SOpcodeShape kShapes[kOpCount] = {
    {1, true, 0}, {2, true, 0}, {2, true, 0}, {2, true, 0}, {2, true, 0}, {3, true, 0}, {1, true, 0},
    {2, true, 0}, {2, true, 0}, {2, true, 0}, {2, true, 0}, {2, true, 0}, {2, true, 0}, {3, true, 0},
    {2, true, 0}, {2, true, 0}, {2, true, 0}, {1, true, 0}, {1, true, 1}, {1, false, 0}, {0, false, 0},
    {0, false, 0}, {0, false, 1}, {1, false, 1}, {0, false, 1}, {0, false, 0},
};

constexpr DWORD kIdentitySwizzle = 0 | (1 << 2) | (2 << 4) | (3 << 6);

constexpr DWORD OperandWord(DWORD file, DWORD swizzle, DWORD index)
{
    return file | (swizzle << 4) | (index << 16);
}

// The most instructions a loop nest can repeat, added up as its loops close, innermost
// first; the compiler and the loader both refuse a nest whose total is over kRunBudget.
class CLoopCost {
public:
    void Open() { m_inner[m_depth < kMaxNesting ? m_depth++ : m_depth] = 0; }

    // Closes the innermost open loop, whose body and EndLoop are `length` instructions;
    // answers what the loop repeats per entry, its inner loops included (saturated).
    std::uint64_t Close(std::uint64_t length)
    {
        const std::uint64_t inner = m_depth > 0 ? m_inner[--m_depth] : 0;
        const std::uint64_t cost = Saturate((kLoopLimit - 1) * length + kLoopLimit * inner);
        if (m_depth > 0)
            m_inner[m_depth - 1] = Saturate(m_inner[m_depth - 1] + cost);
        return cost;
    }

    bool Outermost() const { return m_depth == 0; }

private:
    // Far above any budget and far below overflow of the sums above.
    static std::uint64_t Saturate(std::uint64_t value) { return value < (1ull << 40) ? value : 1ull << 40; }

    std::uint64_t m_inner[kMaxNesting + 1] = {};
    DWORD m_depth = 0;
};

// FNV-1a over every word but the checksum itself.
inline DWORD Checksum(const DWORD* code, std::size_t words)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < words; ++i) {
        if (i == kHeaderChecksum)
            continue;
        for (int b = 0; b < 32; b += 8) {
            hash ^= (code[i] >> b) & 0xFFu;
            hash *= 16777619u;
        }
    }
    return hash;
}

} // namespace platform::shadercode
