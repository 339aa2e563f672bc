/*
 * Reads the project's profile file and answers which profile is current and which ones stand
 * behind a given profile. The constructor maps the file and lets the XML handlers fill m_content,
 * where each profile element has an entry that receives its attributes. Without a file m_content
 * stays null and the public queries give empty results. One shared instance is built on first use
 * and kept until it is destroyed.
 */
#include "engine/res/ProjectProfiles.h"

#include "engine/core/GlobalKeys.h"
#include "engine/fs/FileAccessList.h"

#include <algorithm>

namespace zj::res {

namespace {

std::unique_ptr<CProjectProfiles>& ProfilesStorage()
{
    static std::unique_ptr<CProjectProfiles> profiles;
    return profiles;
}

} // namespace

bool CXmlProfile::OnAttribute(XmlElementStack, int, std::string_view attribute, std::string_view value, bool)
{
    if (attribute == "name")
        ReadKeyStringValue(value, name);
    else if (attribute == "reference")
        ReadKeyStringValue(value, reference);
    return true;
}

bool CProjectProfiles::CProjectProfilesImpl::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    if (ElementName(stack, depth) == "profile") {
        // The entry is stored first and its address handed out as the handler, so the attributes
        // are written straight into the list.
        profiles.emplace_back();
        out.Set(&profiles.back(), "profile");
    }
    return true;
}

bool CProjectProfiles::CProjectProfilesImpl::OnAttribute(XmlElementStack, int, std::string_view name,
                                                         std::string_view value, bool)
{
    if (name == "current_profile")
        ReadKeyStringValue(value, currentProfile);
    return true;
}

CProjectProfiles::CProjectProfiles()
{
    static const CAssetKey kRoot("Profiles");
    zj::fs::CDataBlock block;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(zj::core::GetAssetProfilesPath(), &block))
        return;
    m_content = std::make_unique<CProjectProfilesImpl>();
    // A file that fails to parse keeps what was read before the fault.
    CXmlSelfLoadedData::Load(*m_content, kRoot, block);
    // Set whatever Load returned, so a true IsRead does not mean that the file parsed without a
    // fault.
    m_read = true;
    zj::fs::CDataBlock::Release(&block);
}

const zj::core::CKeyString& CProjectProfiles::GetCurrentProfile() const
{
    return m_content != nullptr ? m_content->currentProfile : EmptyKey();
}

// Needs m_content to be non-null. When two profiles share a name, the first in the file is found.
const CXmlProfile* CProjectProfiles::Find(const zj::core::CKeyString& name) const
{
    for (const CXmlProfile& profile : m_content->profiles) {
        if (profile.name.Equals(kNarrow, name))
            return &profile;
    }
    return nullptr;
}

std::vector<CAssetKey> CProjectProfiles::GetProfileChain(const zj::core::CKeyString& profile) const
{
    std::vector<CAssetKey> chain;
    if (m_content == nullptr)
        return chain;
    CAssetKey looked;
    CopyKey(looked, profile);
    // Added before any lookup, so a name the file lacks still gives a chain of one.
    chain.push_back(looked);
    for (;;) {
        const CXmlProfile* found = Find(looked);
        if (found == nullptr || found->reference.GetLength() == 0)
            break;
        // A reference cycle would grow the chain without end.
        const auto seen = std::find_if(chain.begin(), chain.end(), [&](const CAssetKey& name) {
            return name.Equals(kNarrow, found->reference);
        });
        // With A falling back to B, B to C and C to B, the chain ends as A, B, C.
        if (seen != chain.end())
            break;
        looked = found->reference;
        chain.push_back(looked);
    }
    return chain;
}

CProjectProfiles& GetProjectProfiles()
{
    auto& profiles = ProfilesStorage();
    if (profiles == nullptr)
        profiles = std::make_unique<CProjectProfiles>();
    return *profiles;
}

void DestroyProjectProfiles()
{
    // References taken from GetProjectProfiles dangle after this.
    ProfilesStorage().reset();
}

} // namespace zj::res
