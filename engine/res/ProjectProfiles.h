#pragma once

#include "engine/res/KeyStringValue.h"
#include "engine/res/XmlSelfLoadedData.h"

#include <deque>
#include <memory>
#include <vector>

namespace zj::res {

// One "profile" element of the asset profiles file: a profile and the profile it falls back to.
class CXmlProfile : public CXmlSelfLoadedData {
public:
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    CAssetKey name;
    CAssetKey reference; // empty for none
};

// The asset profiles of the project ("project/assetprofiles.xml"): which profile is
// current and which profile each falls back to.
class CProjectProfiles {
public:
    // The file's content: root "Profiles" with "current_profile", then "profile" elements.
    class CProjectProfilesImpl : public CXmlSelfLoadedData {
    public:
        bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
        bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;

        CAssetKey currentProfile;
        std::deque<CXmlProfile> profiles; // file order; a deque keeps handlers in place while it grows
    };

    // Reads the file through the default file access list; a missing file leaves no content.
    CProjectProfiles();

    // Empty without content.
    const zj::core::CKeyString& GetCurrentProfile() const;
    // The profile, then each reference in turn; it stops at a profile the file does not
    // name, at an empty reference and at a name already in the chain. Empty without content.
    std::vector<CAssetKey> GetProfileChain(const zj::core::CKeyString& profile) const;
    // Whether the file was found and mapped.
    bool IsRead() const { return m_read; }

private:
    const CXmlProfile* Find(const zj::core::CKeyString& name) const;

    std::unique_ptr<CProjectProfilesImpl> m_content;
    bool m_read = false;
};

// The project's asset profiles, read on first use.
CProjectProfiles& GetProjectProfiles();
// Frees them; the next GetProjectProfiles reads the file again.
void DestroyProjectProfiles();

} // namespace zj::res
