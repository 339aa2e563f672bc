// Reading a widget layout of about 1 MB into a settings tree, against a pugixml
// document parse of the same buffer.
#include "engine/core/SettingsGroup.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <string>

namespace {

// Windows of panels of widgets, as the GUI layouts are written: attributes on every
// element, named templates, an entity now and then.
std::string MakeLayout()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<GUI>\n";
    char line[512];
    // The size is tested only between windows, so every window is complete and the text runs past
    // 1,000,000 bytes by less than one window and the closing tag.
    for (int window = 0; xml.size() < 1000 * 1000; ++window) {
        std::snprintf(line, sizeof(line), "  <window id=\"window_%d\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\">\n",
                      window);
        xml += line;
        for (int panel = 0; panel < 8; ++panel) {
            std::snprintf(line, sizeof(line),
                          "    <named_object name=\"panel_%d\"><panel id=\"p%d_%d\" anchor=\"center\" "
                          "layer=\"%d\">\n",
                          panel, window, panel, panel);
            xml += line;
            for (int widget = 0; widget < 6; ++widget) {
                // Each window holds 8 * 6 = 48 buttons. Their ids carry only the panel and widget
                // numbers, so "b_3_2" comes back in every window, while window and panel ids
                // differ. The &amp; makes the parser decode the text: widget 2 reads "Buy & sell
                // 2".
                std::snprintf(line, sizeof(line),
                              "      <button id=\"b_%d_%d\" image=\"gui/button_%d.png\" x=\"%d\" y=\"%d\" "
                              "text=\"Buy &amp; sell %d\" color=\"#255 200 100 50\"/>\n",
                              panel, widget, widget, widget * 40, panel * 30, widget);
                xml += line;
            }
            xml += "    </panel></named_object>\n";
        }
        xml += "  </window>\n";
    }
    xml += "</GUI>\n";
    return xml;
}

const std::string& Layout()
{
    // Made on the first call, before either timed loop starts, and then shared, so both parsers
    // read the very same bytes.
    static const std::string layout = MakeLayout();
    return layout;
}

void LayoutLoadOurs(benchmark::State& state)
{
    const std::string& xml = Layout();
    for (auto _ : state) {
        // A new tree for each pass starts the load from empty and puts the tree's destruction
        // inside the timing, like that of the pugixml document.
        zj::core::CSettingsGroup tree;
        const bool loaded = zj::core::CSettingsGroup::LoadXmlFromMemory(tree, xml.data(), xml.size());
        if (!loaded)
            state.SkipWithError("the layout did not load");
        benchmark::DoNotOptimize(tree.GetFirstChild());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}

void LayoutLoadReference(benchmark::State& state)
{
    const std::string& xml = Layout();
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a private copy of the text, so the shared layout stays intact for the
        // next pass. The copy is part of the reference time.
        const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
        if (!result)
            state.SkipWithError("the layout did not parse");
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}

} // namespace

BENCHMARK(LayoutLoadOurs)->Name("SettingsLayoutLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutLoadReference)->Name("SettingsLayoutLoad/reference")->Unit(benchmark::kMillisecond);

namespace {

// One element with 80,000 distinct keys in descending order: the worst case for sorting
// attributes as they are read.
const std::string& ManyAttributes()
{
    static const std::string xml = [] {
        std::string text = "<?xml version=\"1.0\"?>\n<item";
        char attribute[32];
        // The keys run from k080000 down to k000001. Zero padding to six digits makes text order
        // equal number order; without it "k9" would sort after "k10". Each attribute takes 12
        // characters, so the element is about 960,000 bytes long.
        for (int key = 80000; key > 0; --key) {
            std::snprintf(attribute, sizeof(attribute), " k%06d=\"v\"", key);
            text += attribute;
        }
        return text + "/>\n";
    }();
    return xml;
}

// If each key were inserted into a sorted array as it was read, it would shift all the earlier
// ones: 80,000 * 79,999 / 2, or about 3.2 billion moves. Time growing with the square of the key
// count would show here.
void ManyAttributesOurs(benchmark::State& state)
{
    const std::string& xml = ManyAttributes();
    for (auto _ : state) {
        zj::core::CSettingsGroup tree;
        if (!zj::core::CSettingsGroup::LoadXmlFromMemory(tree, xml.data(), xml.size()))
            state.SkipWithError("the element did not load");
        benchmark::DoNotOptimize(tree.GetFirstChild());
    }
}

// pugixml appends attributes in document order without sorting them, so this run gives the cost of
// parsing alone.
void ManyAttributesReference(benchmark::State& state)
{
    const std::string& xml = ManyAttributes();
    for (auto _ : state) {
        pugi::xml_document document;
        if (!document.load_buffer(xml.data(), xml.size()))
            state.SkipWithError("the element did not parse");
        benchmark::DoNotOptimize(document.first_child());
    }
}

} // namespace

BENCHMARK(ManyAttributesOurs)->Name("SettingsManyAttributes/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ManyAttributesReference)->Name("SettingsManyAttributes/reference")->Unit(benchmark::kMillisecond);
