// The render effects file: read by a new effect library from a private content folder,
// then every effect it describes created (children, composites and their loops too).
#include "engine/core/SettingsGroup.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileAccessProxy.h"
#include "engine/graphics/EffectAttributes.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A content folder of this process's own that the default file access list reads, removed at exit.
class CContentFolder {
public:
    CContentFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zj_fuzz_effects_XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        m_folder = folder;
        std::filesystem::create_directories(m_folder / "properties");
        // Read through a proxy based on the folder: the working folder holds the fuzzer's corpus paths.
        zj::fs::CFileAccessList list;
        list.Add(std::make_shared<zj::fs::CFapAppDataDir>(zj::fs::CPath(zj::core::Utf8ToWide(m_folder.string()))));
        zj::fs::GetDefaultFileAccessList() = list;
    }
    ~CContentFolder() { std::filesystem::remove_all(m_folder); }

    void Write(const uint8_t* data, size_t size) const
    {
        std::FILE* file = std::fopen((m_folder / "properties" / "render_effects.xml").c_str(), "wb");
        if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
            std::abort();
    }

private:
    std::filesystem::path m_folder;
};

// The ids of the effects the library registers: "effect" elements, inside "group" ones.
void CollectIds(const zj::core::CSettingsGroup& group, std::vector<std::string>& ids)
{
    for (const zj::core::CSettingsGroup* child = group.GetFirstChild(); child != nullptr && ids.size() < 64;
         child = child->GetNextSibling()) {
        const std::string_view name = zj::res::KeyText(child->GetName());
        if (name == "effect") {
            if (const std::string* id = zj::graphics::FindAttribute(*child, "id"))
                ids.push_back(*id);
        } else if (name == "group") {
            CollectIds(*child, ids);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CContentFolder content;
    content.Write(data, size);
    zj::graphics::CRenderEffectLibrary library;
    zj::core::CSettingsGroup document;
    if (!zj::core::CSettingsGroup::LoadXmlFromMemory(document, data, size))
        return 0;
    const zj::core::CSettingsGroup* root = document.FindChild(zj::res::MakeKey("RenderEffects"), false);
    if (root == nullptr)
        return 0;
    std::vector<std::string> ids;
    CollectIds(*root, ids);
    for (const std::string& id : ids)
        library.CreateEffect(zj::res::MakeKey(id));
    return 0;
}
