// The tutorial script file: the input parsed as the file is, every "tutorial" element
// loaded into a tutorial that is then bound (to no level), started, run for a few frames
// and rewound. Names only select among the factories' classes.
#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/tutorial/Tutorial.h"

#include <cstddef>
#include <cstdint>

namespace {

const zj::core::CKeyStringStorage<88> kTutorial("tutorial");

void Run(const zj::core::CSettingsGroup& element)
{
    game::tutorial::CTutorial tutorial;
    tutorial.LoadFromNode(element);
    tutorial.CanStart();
    tutorial.StartOnLevel(nullptr);
    tutorial.CanStart();
    tutorial.StartStep();
    for (int frame = 0; frame < 4; ++frame)
        tutorial.Update(0.5f);
    tutorial.UpdateContext(0.5f);
    tutorial.Reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zj::core::CSettingsGroup group;
    if (!zj::core::CSettingsGroup::LoadXmlFromMemory(group, data, size))
        return 0;
    const zj::core::CSettingsGroup* root = group.GetFirstChild();
    for (const zj::core::CSettingsGroup* child = root ? root->GetFirstChild() : nullptr; child;
         child = child->GetNextSibling()) {
        if (child->GetName().Equals(zj::core::CKeyString::kNarrow, kTutorial))
            Run(*child);
    }
    return 0;
}
