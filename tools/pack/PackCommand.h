#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace zj::res {
class CResourceFactory;
}

namespace zj::tools {

// Makes the asset factories a packing run registers (after the resource manager exists).
using FactoryMaker = std::function<std::vector<std::unique_ptr<zj::res::CResourceFactory>>()>;

// The command line of zjpack (arguments after the program name):
//   packages <content folder> <output folder> [--profile NAME]... [--alias ALIAS=PROFILE]...
//   gamepack <folder> <output file>
//   list <game pack or package>
// Listings go to out, messages to err. Returns 0 on success, 1 for a failed run and 2
// (after the usage text) for arguments it does not understand.
int RunPackCommand(const std::vector<std::string>& args, const FactoryMaker& makeFactories, std::ostream& out,
                   std::ostream& err);

} // namespace zj::tools
