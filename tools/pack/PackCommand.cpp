/*
 * Runs one of three subcommands chosen by the first argument and turns its outcome into an exit
 * code and a message. Packing packages parses the options into a request and hands it to the
 * pipeline along with a resource manager and the caller's factories. Packing a game pack fills a
 * writer from a folder and saves it. Listing reads a file whole, tells its format by the leading
 * magic and validates the data before decoding it. Failures inside a subcommand come back as text
 * and are printed here, not thrown.
 */
#include "tools/pack/PackCommand.h"

#include "engine/core/TextConversion.h"
#include "engine/fs/GamePackFormat.h"
#include "engine/res/PackageFormat.h"
#include "engine/res/RecordCodec.h"
#include "engine/res/ResourceFactory.h"
#include "engine/res/ResourceManager.h"
#include "tools/pack/FileOutput.h"
#include "tools/pack/GamePackWriter.h"
#include "tools/pack/PackPipeline.h"

#include <cstring>
#include <ostream>

namespace zj::tools {

namespace {

namespace pf = zj::res::package_format;

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;
// The asset id's key string in a package's info record.
constexpr size_t kRecordIdAt = 8;

constexpr const char* kUsage =
    "usage: zjpack packages <content folder> <output folder> [--profile NAME]... [--alias ALIAS=PROFILE]...\n"
    "       zjpack gamepack <folder> <output file>\n"
    "       zjpack list <game pack or package>\n"
    "\n"
    "  packages  writes <output folder>/packages/<id>.pkg for every XML package below\n"
    "            <content folder>/packages, with every profile asked for (by default those of\n"
    "            project/assetprofiles.xml, else the settings' default profile) and the aliases\n"
    "  gamepack  packs every file below <folder> that is not hidden, under its relative path\n"
    "  list      prints each entry's name and size (game pack), or each asset's id and type\n"
    "            name in the first profile (package)\n";

// Returns the exit code itself, so a caller can report the problem and leave in one statement.
// Failed works the same way but leaves out the usage text, since the arguments were understood.
int Usage(std::ostream& err, const std::string& problem)
{
    err << "zjpack: " << problem << "\n" << kUsage;
    return kBadArguments;
}

int Failed(std::ostream& err, const std::string& message)
{
    err << "zjpack: " << message << "\n";
    return kFailed;
}

zj::fs::CPath PathOf(const std::string& text)
{
    return zj::fs::CPath(zj::core::Utf8ToWide(text));
}

// Reads the options after the two folders; false with the problem for anything unknown.
bool ParsePackOptions(const std::vector<std::string>& args, CPackRequest* request, std::string* problem)
{
    // Index 0 is the command and 1 and 2 are the folders, so options start at 3 and advance in
    // name and value pairs. With "packages in out --profile" there are 4 arguments, i + 1 is 4,
    // and the option is refused for want of a value. This test comes before the name is looked at,
    // so an unknown option in last place gets the same message.
    for (size_t i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            *problem = "'" + args[i] + "' needs a value";
            return false;
        }
        const std::string& value = args[i + 1];
        if (args[i] == "--profile") {
            request->profiles.push_back(value);
        } else if (args[i] == "--alias") {
            // The split is at the first equals sign: "pc=high" gives alias "pc" for profile
            // "high", and "a=b=c" gives "a" for "b=c". "=high", "pc" and "pc=" are refused because
            // one side would be missing.
            const size_t equals = value.find('=');
            if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) {
                *problem = "an alias is written ALIAS=PROFILE, not '" + value + "'";
                return false;
            }
            request->aliases.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            *problem = "unknown option '" + args[i] + "'";
            return false;
        }
    }
    return true;
}

int PackPackages(const std::vector<std::string>& args, const FactoryMaker& makeFactories, std::ostream& err)
{
    CPackRequest request;
    std::string problem;
    // This check comes first because the folders are read from args[1] and args[2] without another
    // test.
    if (args.size() < 3)
        return Usage(err, "packages needs a content folder and an output folder");
    if (!ParsePackOptions(args, &request, &problem))
        return Usage(err, problem);
    // An embedding program's resource manager is used as it is; one made here goes again.
    const bool ownManager = zj::res::GetResourceManager() == nullptr;
    // The test for an existing manager has to precede this call, and the factories have to be made
    // after it, since they register with the manager.
    zj::res::CResourceManager* manager = zj::res::CreateResourceManager();
    std::vector<std::unique_ptr<zj::res::CResourceFactory>> factories;
    if (makeFactories)
        factories = makeFactories();
    std::string error;
    // The result is kept instead of returned at once, so that the teardown below also runs after a
    // failed pack.
    const bool packed = PackContent(*manager, PathOf(args[1]), PathOf(args[2]), request, &error);
    // Last made, first destroyed: a factory may hold resources of one made before it (fonts
    // hold the graphics factory's textures).
    while (!factories.empty())
        factories.pop_back();
    // The manager goes after the factories registered with it. One that was there before this call
    // is left to its owner.
    if (ownManager)
        zj::res::DestroyResourceManager();
    return packed ? kSucceeded : Failed(err, error);
}

int PackGamePack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 3)
        return Usage(err, "gamepack needs a folder and an output file");
    CGamePackWriter writer;
    std::string error;
    // The second step is skipped if the first fails, so a folder that cannot be read completely
    // leaves the output file alone.
    if (!writer.AddFolder(args[1], &error) || !writer.WriteFile(args[2], &error))
        return Failed(err, error);
    out << args[2] << ": " << writer.GetFileCount() << " files\n";
    return kSucceeded;
}

int ListGamePack(const std::string& path, const std::vector<uint8_t>& bytes, std::ostream& out, std::ostream& err)
{
    // The whole pack is checked before anything is printed. The loop below relies on that, as it
    // reads entries at computed positions without a bounds test of its own.
    const std::vector<std::string> faults = zj::fs::FindGamePackFaults(bytes.data(), bytes.size());
    if (!faults.empty()) {
        std::string reason;
        for (const std::string& fault : faults)
            reason += "\n  " + fault;
        return Failed(err, "'" + path + "' is an invalid game pack:" + reason);
    }
    const uint32_t count = zj::fs::GamePackHeader::Decode(bytes.data()).entryCount;
    // Entries have a fixed size and follow the header directly: entry 2 starts two entry sizes
    // after the header's end.
    for (uint32_t i = 0; i < count; ++i) {
        const zj::fs::GamePackEntry entry(bytes.data() + zj::fs::GamePackHeader::kSize +
                                          zj::fs::GamePackEntry::kSize * i);
        const zj::core::CKeyString& name = entry.GetName();
        out << zj::core::WideToUtf8(std::u16string_view(name.GetWideText(), name.GetLength())) << " "
            << entry.GetSize() << "\n";
    }
    return kSucceeded;
}

int ListPackage(const std::string& path, const std::vector<uint8_t>& bytes, std::ostream& out, std::ostream& err)
{
    pf::CLayout layout;
    std::string fault;
    // A status other than kOk is refused even when no fault text came with it; the message then
    // falls back to a missing asset or profile.
    if (pf::ReadLayout(bytes.data(), bytes.size(), &layout, &fault) != pf::LayoutStatus::kOk)
        return Failed(err, "'" + path + "' is an invalid package: " + (fault.empty() ? "no asset or profile" : fault));
    for (uint32_t asset = 0; asset < layout.assetCount; ++asset) {
        // The 0 picks the first profile, so the type printed is the one the asset has there,
        // whatever other profiles hold.
        const pf::CAssetSlot slot = pf::ReadAssetSlot(bytes.data(), bytes.size(), layout, 0, asset);
        // The slot's position is relative to the info area. Adding in 64 bits keeps a damaged
        // value from passing the test: 0xFFFFFFF0 + 0x20 gives 0x100000010, where 32 bits would
        // wrap to 0x10.
        const uint64_t at = uint64_t{layout.infoArea} + slot.info;
        if (at + pf::kRecordTypeEnd > bytes.size())
            return Failed(err, "'" + path + "' is an invalid package: asset " + std::to_string(asset) +
                                   ": info record past the end");
        // The reader is given just the bytes the test above covered, up to the end of the type
        // key.
        zj::res::CRecordReader reader(bytes.data() + at, pf::kRecordTypeEnd);
        zj::res::CAssetKey id;
        zj::res::CAssetKey type;
        // Assets are printed as they are decoded, so those before a damaged one are already in the
        // output when the failure is returned.
        if (!reader.Key(kRecordIdAt, id) || !reader.Key(pf::kTypeAt, type))
            return Failed(err, "'" + path + "' is an invalid package: asset " + std::to_string(asset) + ": " +
                                   reader.GetFault());
        out << zj::res::KeyText(id) << " " << zj::res::KeyText(type) << "\n";
    }
    return kSucceeded;
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2)
        return Usage(err, "list needs one file");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(args[1], &bytes, &error))
        return Failed(err, error);
    // The size tests come before the magic is read, so a file shorter than a header is not
    // decoded. A file that matches neither magic falls through to the final message.
    if (bytes.size() >= zj::fs::GamePackHeader::kSize &&
        zj::fs::GamePackHeader::Decode(bytes.data()).magic == zj::fs::kGamePackMagic)
        return ListGamePack(args[1], bytes, out, err);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), pf::kMagic, 4) == 0)
        return ListPackage(args[1], bytes, out, err);
    return Failed(err, "'" + args[1] + "' is neither a game pack nor a package");
}

} // namespace

int RunPackCommand(const std::vector<std::string>& args, const FactoryMaker& makeFactories, std::ostream& out,
                   std::ostream& err)
{
    // Guards the args[0] comparisons below.
    if (args.empty())
        return Usage(err, "no command given");
    if (args[0] == "packages")
        return PackPackages(args, makeFactories, err);
    if (args[0] == "gamepack")
        return PackGamePack(args, out, err);
    if (args[0] == "list")
        return List(args, out, err);
    return Usage(err, "unknown command '" + args[0] + "'");
}

} // namespace zj::tools
