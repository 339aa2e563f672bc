/*
 * Writes a minidump of the calling thread front to back through one buffered output object.
 * PrepareMinidumps must have run first, since it fills the system data and sets the flag that
 * WriteMinidump checks. WriteMinidump reserves room for the header, puts out the version string,
 * registers, stack bytes and module names, then the streams that refer to them by file offset,
 * then the directory, and at last seeks back to fill in the header. Its large buffers are globals
 * without a lock, so the caller must let one dump finish before the next begins.
 */
#include "platform/crash/MinidumpWriter.h"

#include "platform/crash/MinidumpFormat.h"
#include "platform/crash/ProcessMaps.h"
#include "platform/os/System.h"

#include <cpuid.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace platform::crash {

namespace {

namespace md = minidump;

// Bounds the text of /proc/self/maps; ReadProcessMaps cuts a longer one after its last whole line,
// so later mappings are missing from the dump.
constexpr size_t kMapsCapacity = 512 * 1024;
constexpr size_t kMaxModules = 1024;
constexpr uint64_t kRedZone = 128; // below the stack pointer, in use by leaf functions
constexpr uint64_t kMaxStackBytes = 256 * 1024;
constexpr size_t kOutputCapacity = 16 * 1024;
constexpr size_t kVersionCapacity = 512;
// Sizes the directory array and goes into the header, so it has to equal the number of directory
// entries that WriteMinidump fills.
constexpr uint32_t kStreamCount = 5;
constexpr unsigned long kContextHasSs = 0x2; // the kernel saved SS beside CS, GS and FS

// Filled once before any crash; read-only afterwards.
struct SPreparedSystem {
    char version[kVersionCapacity];
    uint32_t major, minor, build;
    uint8_t processors;
    uint16_t level, revision;
    uint32_t vendor[3], cpuVersion, cpuFeatures, amdFeatures;
};

SPreparedSystem g_system;
// Set after g_system is complete, so a handler that reads true also sees the finished data without
// taking a lock.
std::atomic<bool> g_prepared{false};

// Work buffers of the one dump being written.
char g_maps[kMapsCapacity];
// The paths in these entries point into g_maps and are not terminated, so g_maps must stay
// unchanged until the module names have been written.
ModuleRange g_modules[kMaxModules];
uint32_t g_moduleNameRvas[kMaxModules];
md::ContextAmd64 g_context;

// The write system call itself: a sanitizer's interceptor of write() would inspect the
// stack bytes, which hold its own poisoned red zones.
bool RawWrite(int fd, const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // A write may take just part of the data, so the loop goes on from where it stopped. A
        // result of 0 counts as a failure, because retrying it could loop forever.
        const long written = syscall(SYS_write, fd, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Sequential output through a fixed buffer, with the file position as the RVA.
class CDumpOutput {
public:
    explicit CDumpOutput(int fd) : m_fd(fd) {}

    void Put(const void* data, size_t size)
    {
        const char* at = static_cast<const char*>(data);
        while (size > 0) {
            if (m_used == kOutputCapacity)
                Flush();
            const size_t chunk = std::min(size, kOutputCapacity - m_used);
            for (size_t i = 0; i < chunk; ++i)
                m_buffer[m_used + i] = at[i];
            m_used += chunk;
            // m_position counts bytes still in the buffer as well, so Rva() is right without a
            // flush.
            m_position += chunk;
            at += chunk;
            size -= chunk;
        }
    }
    template <typename Record>
    void PutRecord(const Record& record)
    {
        Put(&record, sizeof(record));
    }
    void PutU32(uint32_t value) { Put(&value, sizeof(value)); }
    void PutZeros(size_t count)
    {
        static const char zeros[64] = {};
        while (count > 0) {
            const size_t chunk = std::min(count, sizeof(zeros));
            Put(zeros, chunk);
            count -= chunk;
        }
    }
    // The outer modulo turns a full step into none: for alignment 16, position 33 gets 15 zeros
    // and position 32 gets 0, not 16.
    void Align(size_t alignment) { PutZeros((alignment - m_position % alignment) % alignment); }
    // Writes memory of the process straight to the file; the bytes written.
    size_t PutMemory(uint64_t address, size_t size)
    {
        // Buffered bytes have to reach the file first, since the memory bypasses the buffer and
        // would otherwise land ahead of them.
        Flush();
        if (!m_ok || !RawWrite(m_fd, reinterpret_cast<const void*>(address), size))
            return 0;
        m_position += size;
        return size;
    }
    void Flush()
    {
        // A failed write is remembered in m_ok for the rest of the dump. The buffer is emptied
        // even then, so Put always finds room and its loop ends; WriteHeader reports the failure.
        if (m_used > 0 && !RawWrite(m_fd, m_buffer, m_used))
            m_ok = false;
        m_used = 0;
    }
    // Has to be the last output, because it moves the file offset back to 0 and anything put
    // afterwards would overwrite the records behind the header. After an earlier write failure the
    // header is not written, and the reserved zeros remain in its place.
    bool WriteHeader(const md::Header& header)
    {
        Flush();
        if (lseek(m_fd, 0, SEEK_SET) != 0)
            return false;
        return m_ok && RawWrite(m_fd, &header, sizeof(header));
    }
    uint32_t Rva() const { return static_cast<uint32_t>(m_position); }
    bool IsOk() const { return m_ok; }

private:
    int m_fd;
    uint64_t m_position = 0;
    size_t m_used = 0;
    bool m_ok = true;
    char m_buffer[kOutputCapacity];
};

// The output object is too large for a signal stack; it is built in static storage.
alignas(CDumpOutput) unsigned char g_outputStorage[sizeof(CDumpOutput)];

// One code point from UTF-8 at *at; a malformed sequence gives U+FFFD and one byte.
uint32_t DecodeUtf8(const unsigned char*& at, const unsigned char* end)
{
    // The lead byte is consumed whatever follows, so the caller's loop always advances.
    const unsigned lead = *at++;
    if (lead < 0x80)
        return lead;
    int extra = 0;
    uint32_t point = 0;
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    // Leads 0xC0 and 0xC1 could only start overlong forms and those above 0xF4 pass U+10FFFF, so
    // they are refused, as are stray continuation bytes. The special limits for the second byte
    // exclude overlong forms (after E0 and F0), surrogates (after ED) and values above U+10FFFF
    // (after F4).
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0xFFFD;
    }
    const unsigned char* next = at;
    for (int i = 0; i < extra; ++i, ++next) {
        // Past the end, 0 stands in for the missing byte; it lies outside the allowed ranges, so a
        // cut-off sequence fails without reading further.
        const unsigned byte = next < end ? *next : 0;
        if (byte < (i == 0 ? low : 0x80) || byte > (i == 0 ? high : 0xBF))
            return 0xFFFD;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        point = (point << 6) | (byte & 0x3F);
    }
    at = next;
    return point;
}

// Calls put(unit) for each UTF-16 unit of the UTF-8 text.
template <typename Put>
void ForEachUtf16Unit(const char* text, size_t length, Put put)
{
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    const auto* end = at + length;
    while (at < end) {
        const uint32_t point = DecodeUtf8(at, end);
        // Points above the 16-bit range become a surrogate pair: for 0x1F600 the remainder 0xF600
        // splits into 0x3D and 0x200, giving D83D DE00.
        if (point >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(point));
        }
    }
}

// A string record: its byte length, the UTF-16 text and a terminator; its RVA.
uint32_t PutString(CDumpOutput& out, const char* text, size_t length)
{
    out.Align(4);
    const uint32_t rva = out.Rva();
    // The length comes before the text and the output does not go back, so the text is converted
    // twice, first just to count. Text "ab" is stored with length 4; the two-byte terminator is
    // not counted.
    uint32_t units = 0;
    ForEachUtf16Unit(text, length, [&](char16_t) { ++units; });
    out.PutU32(units * 2);
    ForEachUtf16Unit(text, length, [&](char16_t unit) { out.Put(&unit, sizeof(unit)); });
    out.PutZeros(2);
    return rva;
}

// Converts the registers saved by the kernel at the moment of the signal, not those of the running
// handler. Fields without a source here, such as the debug registers, DS and ES, stay zero.
void FillContext(const ucontext_t& source, md::ContextAmd64* context)
{
    *context = md::ContextAmd64{};
    const greg_t* g = source.uc_mcontext.gregs;
    const auto reg = [g](int index) { return static_cast<uint64_t>(g[index]); };
    context->contextFlags = md::kContextFull;
    context->rax = reg(REG_RAX);
    context->rcx = reg(REG_RCX);
    context->rdx = reg(REG_RDX);
    context->rbx = reg(REG_RBX);
    context->rsp = reg(REG_RSP);
    context->rbp = reg(REG_RBP);
    context->rsi = reg(REG_RSI);
    context->rdi = reg(REG_RDI);
    context->r8 = reg(REG_R8);
    context->r9 = reg(REG_R9);
    context->r10 = reg(REG_R10);
    context->r11 = reg(REG_R11);
    context->r12 = reg(REG_R12);
    context->r13 = reg(REG_R13);
    context->r14 = reg(REG_R14);
    context->r15 = reg(REG_R15);
    context->rip = reg(REG_RIP);
    context->eFlags = static_cast<uint32_t>(reg(REG_EFL));
    // CS, GS and FS (and, when the kernel says so, SS) share one word.
    const uint64_t segments = reg(REG_CSGSFS);
    context->segCs = static_cast<uint16_t>(segments);
    context->segGs = static_cast<uint16_t>(segments >> 16);
    context->segFs = static_cast<uint16_t>(segments >> 32);
    context->segSs = (source.uc_flags & kContextHasSs) != 0 ? static_cast<uint16_t>(segments >> 48) : 0;
    // When the kernel supplied no floating-point state, fltSave and mxCsr stay zero.
    if (source.uc_mcontext.fpregs != nullptr) {
        static_assert(sizeof(*source.uc_mcontext.fpregs) == sizeof(context->fltSave));
        const auto* image = reinterpret_cast<const unsigned char*>(source.uc_mcontext.fpregs);
        for (size_t i = 0; i < sizeof(context->fltSave); ++i)
            context->fltSave[i] = image[i];
        context->mxCsr = source.uc_mcontext.fpregs->mxcsr;
    }
}

md::SystemInfo MakeSystemInfo(uint32_t versionRva)
{
    md::SystemInfo info{};
    info.processorArchitecture = md::kArchitectureAmd64;
    info.processorLevel = g_system.level;
    info.processorRevision = g_system.revision;
    info.numberOfProcessors = g_system.processors;
    info.majorVersion = g_system.major;
    info.minorVersion = g_system.minor;
    info.buildNumber = g_system.build;
    info.platformId = md::kPlatformLinux;
    info.csdVersionRva = versionRva;
    for (int i = 0; i < 3; ++i)
        info.cpuVendorId[i] = g_system.vendor[i];
    info.cpuVersionInformation = g_system.cpuVersion;
    info.cpuFeatureInformation = g_system.cpuFeatures;
    info.cpuAmdExtendedFeatures = g_system.amdFeatures;
    return info;
}

// The readable stack range from the red zone below the stack pointer up to the end of
// its mapping, at most kMaxStackBytes; size 0 when the pointer is in no readable mapping.
void FindStackRange(const char* maps, size_t mapsLength, uint64_t stackPointer, uint64_t* start, uint64_t* size)
{
    *start = stackPointer;
    *size = 0;
    // The lower end is clamped to the mapping: with the pointer at 0x7ffd1040 and the mapping
    // starting at 0x7ffd1000, the red zone would begin at 0x7ffd0fc0, so the range starts at
    // 0x7ffd1000. The size limit counts from this low end, which keeps the innermost frames and
    // drops the oldest.
    MapsEntry mapping;
    if (!FindMapping(maps, mapsLength, stackPointer, &mapping) || !mapping.readable)
        return;
    *start = std::max(stackPointer >= kRedZone ? stackPointer - kRedZone : 0, mapping.start);
    *size = std::min(mapping.end - *start, kMaxStackBytes);
}

// Reads one number and steps over a following dot, so repeated calls walk through a release text:
// "5.15.0-91" gives 5, 15 and 0. Where no digit stands, the result is 0 and the position stays.
uint32_t ParseVersionNumber(const char*& at)
{
    uint32_t value = 0;
    while (*at >= '0' && *at <= '9')
        value = value * 10 + static_cast<uint32_t>(*at++ - '0');
    if (*at == '.')
        ++at;
    return value;
}

// When uname fails, the version text stays empty and the numbers zero; a dump can still be
// written.
void PrepareSystemVersion()
{
    utsname names{};
    if (uname(&names) != 0)
        return;
    char* out = g_system.version;
    size_t used = 0;
    const auto append = [&](const char* text) {
        // One byte is held back for the terminator, so long names are cut and never overrun the
        // buffer.
        while (*text != '\0' && used + 1 < kVersionCapacity)
            out[used++] = *text++;
    };
    append(names.sysname);
    append(" ");
    append(names.release);
    append(" ");
    append(names.version);
    append(" ");
    append(names.machine);
    out[used] = '\0';
    const char* at = names.release;
    g_system.major = ParseVersionNumber(at);
    g_system.minor = ParseVersionNumber(at);
    g_system.build = ParseVersionNumber(at);
}

void PrepareProcessor()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) != 0) {
        // CPUID leaf 0 returns the twelve letters of the vendor name in the order EBX, EDX, ECX.
        g_system.vendor[0] = b;
        g_system.vendor[1] = d;
        g_system.vendor[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d) != 0) {
        g_system.cpuVersion = a;
        g_system.cpuFeatures = d;
        // Family, model and stepping are bit fields of EAX, and the extended parts count just for
        // certain families. For 0x000906EA the family is 6, the model 0xE with extended model 9
        // gives 0x9E, and the stepping is 0xA, so level is 6 and revision 0x9E0A.
        const unsigned family = (a >> 8) & 0xF;
        const unsigned model = (a >> 4) & 0xF;
        const unsigned extendedModel = (a >> 16) & 0xF;
        g_system.level = static_cast<uint16_t>(family == 0xF ? family + ((a >> 20) & 0xFF) : family);
        const unsigned fullModel = family == 0x6 || family == 0xF ? (extendedModel << 4) | model : model;
        g_system.revision = static_cast<uint16_t>((fullModel << 8) | (a & 0xF));
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d) != 0)
        g_system.amdFeatures = d;
    g_system.processors = static_cast<uint8_t>(std::min(platform::os::GetProcessorCount(), 255u));
}

} // namespace

void PrepareMinidumps()
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // The lock makes a second caller wait until the first has finished, after which this check
    // turns its call into a no-op.
    if (g_prepared.load())
        return;
    PrepareSystemVersion();
    PrepareProcessor();
    g_prepared.store(true);
}

bool WriteMinidump(int fd, const ExceptionPointers& pointers)
{
    // Refused before anything is written, so fd is still untouched in this case.
    if (!g_prepared.load() || pointers.context == nullptr)
        return false;
    // Construction in static storage needs no heap and resets position and error state for each
    // dump.
    CDumpOutput& out = *new (g_outputStorage) CDumpOutput(fd);
    const uint32_t threadId = static_cast<uint32_t>(gettid());
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);

    out.PutZeros(sizeof(md::Header)); // written last, once the directory is known
    const uint32_t versionRva = PutString(out, g_system.version, std::strlen(g_system.version));

    FillContext(*pointers.context, &g_context);
    out.Align(16);
    // The registers are stored once; the exception stream and the thread stream both refer to this
    // location.
    const md::LocationDescriptor context{sizeof(g_context), out.Rva()};
    out.PutRecord(g_context);

    // Reading the maps at crash time also covers libraries loaded after the preparation. If they
    // cannot be read, the length is 0 and the dump goes on without stack bytes and modules.
    const size_t mapsLength = ReadProcessMaps(g_maps, sizeof(g_maps));
    uint64_t stackStart = 0, stackSize = 0;
    FindStackRange(g_maps, mapsLength, g_context.rsp, &stackStart, &stackSize);
    out.Align(16);
    const uint32_t stackRva = out.Rva();
    // The size returned by PutMemory replaces the planned one, so the descriptor and the memory
    // list below agree with it.
    stackSize = out.PutMemory(stackStart, static_cast<size_t>(stackSize));
    const md::MemoryDescriptor stack{stackStart, {static_cast<uint32_t>(stackSize), stackRva}};

    const size_t moduleCount = CollectModules(g_maps, mapsLength, g_modules, kMaxModules);
    // The names go out ahead of the module list because each module record must already hold the
    // offset of its name.
    for (size_t i = 0; i < moduleCount; ++i)
        g_moduleNameRvas[i] = PutString(out, g_modules[i].path, g_modules[i].pathLength);

    md::Directory directory[kStreamCount]{};
    out.Align(8);
    directory[0] = {md::kSystemInfoStream, {sizeof(md::SystemInfo), out.Rva()}};
    out.PutRecord(MakeSystemInfo(versionRva));

    md::ExceptionStream exception{};
    exception.threadId = threadId;
    exception.exceptionRecord.exceptionCode = static_cast<uint32_t>(pointers.signal);
    if (pointers.info != nullptr) {
        exception.exceptionRecord.exceptionFlags = static_cast<uint32_t>(pointers.info->si_code);
        exception.exceptionRecord.exceptionAddress = reinterpret_cast<uint64_t>(pointers.info->si_addr);
    }
    exception.threadContext = context;
    directory[1] = {md::kExceptionStream, {sizeof(exception), out.Rva()}};
    out.PutRecord(exception);

    md::Thread thread{};
    thread.threadId = threadId;
    thread.stack = stack;
    thread.threadContext = context;
    // A list stream is a 32-bit count followed by its records, here 4 + 48 = 52 bytes.
    directory[2] = {md::kThreadListStream, {4 + sizeof(thread), out.Rva()}};
    out.PutU32(1);
    out.PutRecord(thread);

    // Without stack bytes the memory list is still present, with a count of 0 and a size of 4
    // instead of 20.
    const uint32_t rangeCount = stackSize > 0 ? 1 : 0;
    directory[3] = {md::kMemoryListStream, {4 + rangeCount * static_cast<uint32_t>(sizeof(stack)), out.Rva()}};
    out.PutU32(rangeCount);
    if (rangeCount > 0)
        out.PutRecord(stack);

    // With two modules this is 4 + 2 * 108 = 220 bytes.
    const auto moduleBytes = static_cast<uint32_t>(4 + moduleCount * sizeof(md::Module));
    directory[4] = {md::kModuleListStream, {moduleBytes, out.Rva()}};
    out.PutU32(static_cast<uint32_t>(moduleCount));
    for (size_t i = 0; i < moduleCount; ++i) {
        md::Module module{};
        module.baseOfImage = g_modules[i].base;
        // The format has 32 bits for the size, so a larger range is clamped instead of wrapping to
        // a small value.
        module.sizeOfImage = static_cast<uint32_t>(std::min<uint64_t>(g_modules[i].end - g_modules[i].base, UINT32_MAX));
        module.moduleNameRva = g_moduleNameRvas[i];
        out.PutRecord(module);
    }

    out.Align(4);
    const uint32_t directoryRva = out.Rva();
    for (const md::Directory& entry : directory)
        out.PutRecord(entry);

    // Until this point the file begins with zeros, so a dump cut short lacks the signature.
    md::Header header{};
    header.signature = md::kSignature;
    header.version = md::kVersion;
    header.numberOfStreams = kStreamCount;
    header.streamDirectoryRva = directoryRva;
    header.timeDateStamp = static_cast<uint32_t>(now.tv_sec);
    return out.WriteHeader(header);
}

} // namespace platform::crash
