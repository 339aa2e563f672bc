// Loading 20,000 sibling widgets of mixed layers into one container against making and
// loading the same widgets and adding them one at a time, each insertion searching the
// children for its place.
#include "engine/core/SettingsGroup.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/res/KeyStringValue.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace zj::gui;

// One XML layout is parsed on first use and shared, so neither benchmark times the parsing. Each
// iteration starts from an empty root and fills it: one side hands the whole layout to the root's
// Load, the other goes through the nodes and creates, loads and adds each child itself. Both then
// read the child count to keep the result in use.
constexpr int kSiblings = 20000;

const zj::core::CSettingsGroup& Layout()
{
    static zj::core::CSettingsGroup document;
    // The static initialiser makes the load happen once. The document is static too, because the
    // returned reference points into it.
    static const bool loaded = [] {
        std::string xml = "<?xml version=\"1.0\"?><w>";
        // Layers cycle 1, 2, 3, 1 and so on, so the siblings do not arrive sorted by layer.
        for (int i = 0; i < kSiblings; ++i)
            xml += "<box_widget id=\"w" + std::to_string(i) + "\" layer=\"" + std::to_string(1 + i % 3) + "\"/>";
        xml += "</w>";
        // Both benchmarks call Layout() before creating widgets from the document, so the types
        // are registered by then.
        RegisterWidgetTypes();
        return zj::core::CSettingsGroup::LoadXmlFromMemory(document, xml.data(), xml.size());
    }();
    (void)loaded;
    return *document.GetFirstChildOrEmpty();
}

void SiblingsOurs(benchmark::State& state)
{
    const zj::core::CSettingsGroup& layout = Layout();
    for (auto _ : state) {
        // A new root each time keeps the children of one iteration from piling up in the next.
        zj::misc::CRefPtr<CWidget> root(new CWidget(zj::res::MakeKey("root"), 0, 0));
        root->Load(layout, zj::core::CSettingsGroup::GetEmptyGroup());
        benchmark::DoNotOptimize(root->GetChildIterator().size());
    }
}

void SiblingsReference(benchmark::State& state)
{
    const zj::core::CSettingsGroup& layout = Layout();
    for (auto _ : state) {
        zj::misc::CRefPtr<CWidget> root(new CWidget(zj::res::MakeKey("root"), 0, 0));
        for (const zj::core::CSettingsGroup* node = layout.GetFirstChild(); node; node = node->GetNextSibling()) {
            CWidgetPtr child(CreateWidget(node->GetName()));
            // Loaded before it is added, so the layer from the document is already set when
            // AddChild looks for the child's place.
            child->Load(*node, zj::core::CSettingsGroup::GetEmptyGroup());
            root->AddChild(child);
        }
        benchmark::DoNotOptimize(root->GetChildIterator().size());
    }
}

} // namespace

BENCHMARK(SiblingsOurs)->Name("WidgetSiblings/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SiblingsReference)->Name("WidgetSiblings/reference")->Unit(benchmark::kMillisecond);
