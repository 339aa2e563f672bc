/*
 * Writes minidumps of the running test process and reads them back with CMinidumpReader. WriteDump
 * is the common path: it prepares the writer, fills in the signal information by hand, writes the
 * file into the fixture's folder and returns its path. Since no signal is raised, a test can
 * compare the dump with the context it passed in, with its own stack and with its own program. One
 * test alters the saved stack pointer to show what remains of a dump when the stack cannot be
 * read.
 */
#include "platform/crash/MinidumpWriter.h"

#include "platform/crash/tests/MinidumpReader.h"
#include "platform/os/Folders.h"
#include "platform/os/System.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

namespace md = platform::crash::minidump;
using platform::crash::ExceptionPointers;
using platform::crash::testing::CMinidumpReader;
using platform::crash::testing::Widen;
using platform::os::test::CTestFolder;

constexpr uint64_t kMarker = 0x5EED5EED0DDBA11ull;

// Writes a dump of the given context as if signal had struck at address.
std::string WriteDump(const CTestFolder& folder, const ucontext_t& context, int signal, void* address)
{
    platform::crash::PrepareMinidumps();
    siginfo_t info{};
    info.si_signo = signal;
    // The code is the same for each signal, SIGBUS included; the tests only expect to find it
    // again in the exception record.
    info.si_code = SEGV_MAPERR;
    info.si_addr = address;
    ExceptionPointers pointers;
    pointers.signal = signal;
    pointers.info = &info;
    pointers.context = &context;
    const std::string path = folder / "test.dmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    // EXPECT and not ASSERT, since the fatal form returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(platform::crash::WriteMinidump(fd, pointers));
    ::close(fd);
    return path;
}

class MinidumpWriter : public ::testing::Test {
protected:
    CTestFolder folder;
};

TEST_F(MinidumpWriter, HeaderAndDirectoryNameTheFiveStreams)
{
    ucontext_t context{};
    ASSERT_EQ(getcontext(&context), 0);
    const CMinidumpReader dump(WriteDump(folder, context, SIGSEGV, nullptr));
    const auto header = dump.Header();
    ASSERT_TRUE(header);
    // The expected values are written as plain numbers, so a wrong constant in the format header
    // would show here.
    EXPECT_EQ(header->signature, 0x504D444Du);
    // Only the low 16 bits of the version are compared; the upper half may hold anything as far as
    // this test goes.
    EXPECT_EQ(header->version & 0xFFFF, 0xA793u);
    EXPECT_EQ(header->flags, 0u);
    EXPECT_NEAR(static_cast<double>(header->timeDateStamp), static_cast<double>(time(nullptr)), 60.0);
    std::vector<uint32_t> types;
    for (const auto& entry : dump.Directory()) {
        types.push_back(entry.streamType);
        EXPECT_LE(uint64_t{entry.location.rva} + entry.location.dataSize, dump.Size());
    }
    // The order of the directory does not matter, but a missing, extra or repeated stream makes
    // the comparison fail.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<uint32_t>{3, 4, 5, 6, 7}));
}

TEST_F(MinidumpWriter, SystemInfoNamesAmd64LinuxTheProcessorsAndTheVersion)
{
    ucontext_t context{};
    ASSERT_EQ(getcontext(&context), 0);
    const CMinidumpReader dump(WriteDump(folder, context, SIGSEGV, nullptr));
    const auto info = dump.StreamRecord<md::SystemInfo>(md::kSystemInfoStream);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->processorArchitecture, 9);
    EXPECT_EQ(info->platformId, 0x8201u);
    // The expected count stops at 255: a machine with 300 processors is expected to report 255.
    EXPECT_EQ(info->numberOfProcessors, std::min(platform::os::GetProcessorCount(), 255u));
    const std::u16string version = dump.String(info->csdVersionRva);
    EXPECT_EQ(version.substr(0, 6), u"Linux ");
    EXPECT_GT(info->majorVersion, 2u);
}

TEST_F(MinidumpWriter, TheExceptionAndTheThreadCarryTheSignalAndTheRegisters)
{
    volatile uint64_t marker = kMarker; // lives on the stack above the saved stack pointer
    ucontext_t context{};
    // The context is captured in this very frame, which stays alive while the dump is written. The
    // saved stack pointer therefore still leads to the marker, and volatile keeps the marker in
    // memory rather than only in a register.
    ASSERT_EQ(getcontext(&context), 0);
    int target = 0;
    const CMinidumpReader dump(WriteDump(folder, context, SIGBUS, &target));

    const auto exception = dump.StreamRecord<md::ExceptionStream>(md::kExceptionStream);
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->threadId, static_cast<uint32_t>(gettid()));
    EXPECT_EQ(exception->exceptionRecord.exceptionCode, static_cast<uint32_t>(SIGBUS));
    EXPECT_EQ(exception->exceptionRecord.exceptionFlags, static_cast<uint32_t>(SEGV_MAPERR));
    EXPECT_EQ(exception->exceptionRecord.exceptionAddress, reinterpret_cast<uint64_t>(&target));
    ASSERT_EQ(exception->threadContext.dataSize, 1232u);

    const auto registers = dump.At<md::ContextAmd64>(exception->threadContext.rva);
    ASSERT_TRUE(registers);
    EXPECT_EQ(registers->contextFlags, 0x0010000Fu);
    // The registers must be those of the context passed in, not those the writer has while it
    // runs.
    EXPECT_EQ(registers->rip, static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RIP]));
    EXPECT_EQ(registers->rsp, static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RSP]));
    EXPECT_EQ(registers->rbp, static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RBP]));
    EXPECT_EQ(registers->r12, static_cast<uint64_t>(context.uc_mcontext.gregs[REG_R12]));
    EXPECT_EQ(registers->mxCsr, context.uc_mcontext.fpregs->mxcsr);
    EXPECT_EQ(std::memcmp(registers->fltSave, context.uc_mcontext.fpregs, 512), 0);

    const auto threads = dump.List<md::Thread>(md::kThreadListStream);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].threadId, exception->threadId);
    // The thread and the exception refer to one and the same context record, so their offsets are
    // equal.
    EXPECT_EQ(threads[0].threadContext.rva, exception->threadContext.rva);

    // The stack from the red zone below the stack pointer holds the marker.
    const uint64_t rsp = registers->rsp;
    // The AMD64 System V ABI lets a function keep data up to 128 bytes below the stack pointer, so
    // the copy starts there: for a stack pointer of 0x1000 it begins at 0xF80.
    const md::MemoryDescriptor& stack = threads[0].stack;
    EXPECT_EQ(stack.startOfMemoryRange, rsp - 128);
    const auto markerAddress = reinterpret_cast<uint64_t>(&marker);
    // These two checks end the test before the memcpy below could read outside the copied range.
    ASSERT_GE(markerAddress, stack.startOfMemoryRange);
    ASSERT_LT(markerAddress + 8, stack.startOfMemoryRange + stack.memory.dataSize);
    EXPECT_LE(stack.memory.dataSize, 256u * 1024);
    const std::vector<uint8_t> bytes = dump.Bytes(stack.memory);
    uint64_t copied = 0;
    // The place in the copy is the distance from the start of the range: a marker 0x90 bytes above
    // the start is found at byte 0x90.
    std::memcpy(&copied, bytes.data() + (markerAddress - stack.startOfMemoryRange), sizeof(copied));
    EXPECT_EQ(copied, kMarker);

    // The memory list names the same range at the same file offset, so the stack bytes are stored
    // once and shared.
    const auto ranges = dump.List<md::MemoryDescriptor>(md::kMemoryListStream);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].startOfMemoryRange, stack.startOfMemoryRange);
    EXPECT_EQ(ranges[0].memory.rva, stack.memory.rva);
    EXPECT_EQ(ranges[0].memory.dataSize, stack.memory.dataSize);
}

TEST_F(MinidumpWriter, TheModuleListNamesThisProgramAroundItsCode)
{
    ucontext_t context{};
    ASSERT_EQ(getcontext(&context), 0);
    const CMinidumpReader dump(WriteDump(folder, context, SIGSEGV, nullptr));
    const std::u16string program = Widen(platform::os::GetModulePath());
    // This works only while WriteMinidump is linked into the test program itself; in a shared
    // library its address would lie in another module.
    const auto code = reinterpret_cast<uint64_t>(&platform::crash::WriteMinidump);
    bool found = false;
    for (const md::Module& module : dump.List<md::Module>(md::kModuleListStream)) {
        if (dump.String(module.moduleNameRva) == program) {
            found = true;
            EXPECT_LE(module.baseOfImage, code);
            // The end of a module is exclusive, hence the strict comparison.
            EXPECT_LT(code, module.baseOfImage + module.sizeOfImage);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(MinidumpWriter, AStackPointerInUnreadableMemoryKeepsTheRegistersWithoutStackBytes)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // A page without any access stands in for the guard page that a thread hits when its stack
    // overflows.
    void* guard = ::mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guard, MAP_FAILED);
    ucontext_t context{};
    ASSERT_EQ(getcontext(&context), 0);
    const auto overflowed = reinterpret_cast<greg_t>(static_cast<char*>(guard) + 64);
    // Only the saved copy is changed; the test goes on running on its real stack. The value lies
    // 64 bytes into the page, so the start of the red zone, 128 bytes lower, falls 64 bytes before
    // the page.
    context.uc_mcontext.gregs[REG_RSP] = overflowed;
    // The page stays mapped until the dump is written; unmapped earlier, its address could be
    // given to a readable mapping.
    const CMinidumpReader dump(WriteDump(folder, context, SIGSEGV, guard));
    ::munmap(guard, static_cast<size_t>(page));

    const auto threads = dump.List<md::Thread>(md::kThreadListStream);
    ASSERT_EQ(threads.size(), 1u);
    // The thread keeps its entry with a stack of size zero, and no memory range is listed. The
    // registers still show the bad stack pointer, which tells a reader of the dump what happened.
    EXPECT_EQ(threads[0].stack.memory.dataSize, 0u);
    EXPECT_TRUE(dump.List<md::MemoryDescriptor>(md::kMemoryListStream).empty());
    const auto registers = dump.At<md::ContextAmd64>(threads[0].threadContext.rva);
    ASSERT_TRUE(registers);
    EXPECT_EQ(registers->rsp, static_cast<uint64_t>(overflowed));
}

} // namespace
