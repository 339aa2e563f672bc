/*
 * Defines the on-disk records of a minidump, which a writer fills in memory and copies byte for
 * byte into the file. A Header at offset 0 leads to an array of Directory entries, and each entry
 * gives the type, size and file offset of one stream. Streams in turn point at data stored
 * elsewhere in the file, such as register contexts, stack bytes and strings, through 32-bit
 * offsets called RVAs. Field order, widths and packing are therefore part of the file format, and
 * the assertions at the end stop the build when an edit shifts them.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The records of a minidump file, as the standard readers expect them: little-endian,
// 4-byte packing. The structs are written to the file as they are, so every size and
// offset is checked here.
namespace platform::crash::minidump {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are written in host order");

// Written in little-endian order, the value puts the bytes 4D 44 4D 50 at the start of the file,
// which read as the letters M, D, M, P.
constexpr uint32_t kSignature = 0x504D444D; // "MDMP"
constexpr uint32_t kVersion = 0xA793;

enum StreamType : uint32_t {
    kThreadListStream = 3,
    kModuleListStream = 4,
    kMemoryListStream = 5,
    kExceptionStream = 6,
    kSystemInfoStream = 7,
};

constexpr uint16_t kArchitectureAmd64 = 9;
constexpr uint32_t kPlatformLinux = 0x8201;

// Tells a reader which register groups of the context hold data. Each group repeats the
// architecture bit, so the groups can be combined with OR; kContextFull comes to 0x0010000F.
enum ContextFlags : uint32_t {
    kContextAmd64 = 0x00100000,
    kContextControl = kContextAmd64 | 0x1,
    kContextInteger = kContextAmd64 | 0x2,
    kContextSegments = kContextAmd64 | 0x4,
    kContextFloatingPoint = kContextAmd64 | 0x8,
    kContextFull = kContextControl | kContextInteger | kContextSegments | kContextFloatingPoint,
};

#pragma pack(push, 4)

struct LocationDescriptor {
    uint32_t dataSize;
    uint32_t rva; // offset from the start of the file
};

// Ties two places together: startOfMemoryRange is an address in the crashed process, and memory
// says where the copy of those bytes lies in the file.
struct MemoryDescriptor {
    uint64_t startOfMemoryRange;
    LocationDescriptor memory;
};

// Readers start here: streamDirectoryRva is the file offset of numberOfStreams consecutive
// Directory records.
struct Header {
    uint32_t signature;
    uint32_t version;
    uint32_t numberOfStreams;
    uint32_t streamDirectoryRva;
    uint32_t checkSum;
    uint32_t timeDateStamp;
    uint64_t flags; // 0: a normal dump
};

struct Directory {
    uint32_t streamType;
    LocationDescriptor location;
};

struct SystemInfo {
    uint16_t processorArchitecture;
    uint16_t processorLevel;
    uint16_t processorRevision;
    // One byte wide, so a count above 255 has to be clamped before it is stored.
    uint8_t numberOfProcessors;
    uint8_t productType;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    uint32_t csdVersionRva; // a string naming the system version
    uint16_t suiteMask;
    uint16_t reserved2;
    uint32_t cpuVendorId[3];
    uint32_t cpuVersionInformation;
    uint32_t cpuFeatureInformation;
    uint32_t cpuAmdExtendedFeatures;
};

struct Exception {
    uint32_t exceptionCode;  // the signal number
    uint32_t exceptionFlags; // the signal's code
    uint64_t exceptionRecord;
    uint64_t exceptionAddress;
    uint32_t numberParameters;
    uint32_t unusedAlignment;
    uint64_t exceptionInformation[15];
};

// The alignment field puts the exception record at offset 8; its 152 bytes then place
// threadContext at 160.
struct ExceptionStream {
    uint32_t threadId;
    uint32_t alignment;
    Exception exceptionRecord;
    LocationDescriptor threadContext;
};

struct Thread {
    uint32_t threadId;
    uint32_t suspendCount;
    uint32_t priorityClass;
    uint32_t priority;
    uint64_t teb;
    MemoryDescriptor stack;
    LocationDescriptor threadContext;
};

// A record where the packing matters: reserved0 sits at offset 92, which natural 8-byte alignment
// would move to 96, growing the record from 108 to 112 bytes. Module records follow each other
// directly in the list, so a wrong size would misplace each one after the first.
struct Module {
    uint64_t baseOfImage;
    uint32_t sizeOfImage;
    uint32_t checkSum;
    uint32_t timeDateStamp;
    uint32_t moduleNameRva; // a string holding the path
    uint32_t versionInfo[13];
    LocationDescriptor cvRecord;
    LocationDescriptor miscRecord;
    uint64_t reserved0;
    uint64_t reserved1;
};

struct Uint128 {
    uint64_t low;
    uint64_t high;
};

// The register state of an AMD64 thread.
struct ContextAmd64 {
    uint64_t home[6];
    uint32_t contextFlags;
    uint32_t mxCsr;
    uint16_t segCs;
    uint16_t segDs;
    uint16_t segEs;
    uint16_t segFs;
    uint16_t segGs;
    uint16_t segSs;
    uint32_t eFlags;
    uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip;
    uint8_t fltSave[512]; // the FXSAVE image: x87, MXCSR and XMM registers
    // These 26 registers of 16 bytes take 416 bytes, from 0x300 up to vectorControl at 0x4A0.
    Uint128 vectorRegister[26];
    uint64_t vectorControl;
    uint64_t debugControl;
    uint64_t lastBranchToRip;
    uint64_t lastBranchFromRip;
    uint64_t lastExceptionToRip;
    uint64_t lastExceptionFromRip;
};

#pragma pack(pop)

// The numbers below are the layout of the file format, not of this code. When one of these checks
// fails, the struct has to change back, not the number.
static_assert(sizeof(LocationDescriptor) == 8);
static_assert(sizeof(MemoryDescriptor) == 16 && offsetof(MemoryDescriptor, memory) == 8);
static_assert(sizeof(Header) == 32 && offsetof(Header, streamDirectoryRva) == 12 && offsetof(Header, flags) == 24);
static_assert(sizeof(Directory) == 12 && offsetof(Directory, location) == 4);
static_assert(sizeof(SystemInfo) == 56);
static_assert(offsetof(SystemInfo, numberOfProcessors) == 6 && offsetof(SystemInfo, majorVersion) == 8);
static_assert(offsetof(SystemInfo, platformId) == 20 && offsetof(SystemInfo, csdVersionRva) == 24);
static_assert(offsetof(SystemInfo, cpuVendorId) == 32);
static_assert(sizeof(Exception) == 152 && offsetof(Exception, exceptionAddress) == 16);
static_assert(offsetof(Exception, numberParameters) == 24 && offsetof(Exception, exceptionInformation) == 32);
static_assert(sizeof(ExceptionStream) == 168 && offsetof(ExceptionStream, exceptionRecord) == 8);
static_assert(offsetof(ExceptionStream, threadContext) == 160);
static_assert(sizeof(Thread) == 48 && offsetof(Thread, teb) == 16 && offsetof(Thread, stack) == 24);
static_assert(offsetof(Thread, threadContext) == 40);
static_assert(sizeof(Module) == 108 && offsetof(Module, sizeOfImage) == 8 && offsetof(Module, moduleNameRva) == 20);
static_assert(offsetof(Module, versionInfo) == 24 && offsetof(Module, cvRecord) == 76);
static_assert(offsetof(Module, miscRecord) == 84 && offsetof(Module, reserved0) == 92);
static_assert(sizeof(ContextAmd64) == 1232);
static_assert(offsetof(ContextAmd64, contextFlags) == 0x30 && offsetof(ContextAmd64, mxCsr) == 0x34);
static_assert(offsetof(ContextAmd64, segCs) == 0x38 && offsetof(ContextAmd64, segSs) == 0x42);
static_assert(offsetof(ContextAmd64, eFlags) == 0x44 && offsetof(ContextAmd64, dr0) == 0x48);
static_assert(offsetof(ContextAmd64, rax) == 0x78 && offsetof(ContextAmd64, rsp) == 0x98);
static_assert(offsetof(ContextAmd64, r8) == 0xB8 && offsetof(ContextAmd64, rip) == 0xF8);
static_assert(offsetof(ContextAmd64, fltSave) == 0x100 && offsetof(ContextAmd64, vectorRegister) == 0x300);
static_assert(offsetof(ContextAmd64, vectorControl) == 0x4A0 && offsetof(ContextAmd64, lastExceptionFromRip) == 0x4C8);

} // namespace platform::crash::minidump
