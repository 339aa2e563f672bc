#pragma once

#include "engine/fs/Path.h"

#include <string>
#include <utility>
#include <vector>

namespace zj::res {
class CResourceManager;
}

namespace zj::tools {

// What to pack: the profiles, in order, and the aliases every package gets.
struct CPackRequest {
    std::vector<std::string> profiles; // empty: DefaultPackProfiles
    std::vector<std::pair<std::string, std::string>> aliases; // alias, profile it stands for
};

// The profiles "project/assetprofiles.xml" of the current folder names, in file order;
// else the settings' default resource profile; empty when neither names one.
std::vector<std::string> DefaultPackProfiles();

// Turns the content in content (collections under "assets", XML packages under
// "packages") into one binary package per XML package, "<output>/packages/<id>.pkg",
// holding every requested profile and alias. manager must be in no particular state and
// have the factories of the content's types registered; it is left initialised in live
// mode for the last profile. For each profile it is initialised live, and every entry of
// every XML package is described, loaded and prepared by its type's factory, then
// written. Content without "project/assetprofiles.xml" and a profile that neither that
// file nor any asset names are refused before anything is packed. The first failure
// stops the run with a message naming package, profile and asset; no package file is
// written then. The current folder is restored afterwards.
bool PackContent(zj::res::CResourceManager& manager, const zj::fs::CPath& content, const zj::fs::CPath& output,
                 const CPackRequest& request, std::string* error);

} // namespace zj::tools
