/*
 * Checks how XML events are routed to handler objects, and when a handler's answer stops the
 * parse. A tree of recorders shares one trace: the root recorder is given to the loader, and each
 * recorder creates a further one for every child element whose name is listed in the settings.
 * Each case compares the complete trace, so a missing, extra or misplaced call fails it. A last
 * test covers absent, empty and truncated input.
 */
#include "engine/res/XmlSelfLoadedData.h"

#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zj::res;
using namespace zj::res::test;

struct CRecordSettings {
    std::set<std::string> handled;        // child names handed to a new recorder
    std::set<std::string> endFalse;       // labels whose OnElementEnd answers false
    std::set<std::string> childEndFalse;  // labels whose OnChildElementEnd answers false
};

// Writes every call it receives into a shared trace, as "<label> <event>".
class CRecorder : public CXmlSelfLoadedData {
public:
    CRecorder(std::string label, std::vector<std::string>* trace, const CRecordSettings* settings)
        : m_label(std::move(label)), m_trace(trace), m_settings(settings)
    {
    }

    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override
    {
        const std::string name(ElementName(stack, depth));
        Record("child " + name);
        // Without a listed name the out entry is left untouched, so the child has no handler and
        // its attributes and descendants are not recorded.
        if (m_settings->handled.count(name) != 0) {
            m_children.emplace_back(name, m_trace, m_settings);
            // The child's element name serves as its label too, which is how endFalse and
            // childEndFalse can pick out one recorder.
            out.Set(&m_children.back(), name);
        }
        return true;
    }

    bool OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool) override
    {
        Record("attr " + std::string(name) + "=" + std::string(value));
        return true;
    }

    bool OnElementEnd() override
    {
        // Recorded before the answer is given, so an end call that stops the parse still shows in
        // the trace.
        Record("end");
        return m_settings->endFalse.count(m_label) == 0;
    }

    bool OnChildElementEnd(const XmlHandlerEntry& ended) override
    {
        Record("childend " + Text(ended.name));
        return m_settings->childEndFalse.count(m_label) == 0;
    }

private:
    void Record(const std::string& event) { m_trace->push_back(m_label + " " + event); }

    std::string m_label;
    std::vector<std::string>* m_trace;
    // Shared by the whole tree of recorders, as is the trace; both must outlive the root.
    const CRecordSettings* m_settings;
    // A deque keeps existing elements in place when it grows at the end, so the pointers handed
    // out through XmlHandlerEntry stay valid; a vector could move them.
    std::deque<CRecorder> m_children;
};

struct BindingCase {
    const char* name;
    const char* rootName;
    const char* body;
    CRecordSettings settings;
    std::vector<std::string> trace;
};

class XmlBinding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(XmlBinding, RoutesEachEventToTheHandlerOfItsElement)
{
    const BindingCase& c = GetParam();
    std::vector<std::string> trace;
    CRecorder root("root", &trace, &c.settings);
    const std::string document = Xml(c.body);
    // The result is kResultOk in every case, including those where a handler's false answer ends
    // the parse early.
    EXPECT_EQ(CXmlSelfLoadedData::Load(root, Key(c.rootName), BlockOf(document)), zj::core::kResultOk);
    EXPECT_EQ(trace, c.trace);
}

// Settings are listed as handled, endFalse, childEndFalse. In the case where the parent answers
// false, c ends normally, root then returns false from its childend call, and neither d nor root's
// own end is reported. In the last case the first r has no parent handler, so its false end answer
// is enough to stop, and the second r leaves no trace. With an empty root name, the root recorder
// sees the document element a as a child instead of receiving its attributes.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlBinding,
    ::testing::Values(
        BindingCase{"EmptyRootNameSeesTheDocumentElementAsChild",
                    "",
                    "<a x='1'><b/></a>",
                    {{"a"}, {}, {}},
                    {"root child a", "a attr x=1", "a child b", "a end", "root childend a"}},
        BindingCase{"RootNameThatNeverOccursTouchesNothing", "zz", "<a x='1'><b/></a>", {{"a"}, {}, {}}, {}},
        BindingCase{"RootNameMatchedAtEveryDepth",
                    "r",
                    "<doc><r id='1'/><x><r id='2'/></x></doc>",
                    {},
                    {"root attr id=1", "root end", "root attr id=2", "root end"}},
        BindingCase{"AttributesOfUnhandledChildrenReachNobody",
                    "r",
                    "<r><u a='1'><v b='2'/></u></r>",
                    {},
                    {"root child u", "root end"}},
        BindingCase{"SameNamedChildWithoutHandlerDoesNotEndTheHandler",
                    "a",
                    "<a><a/><b k='1'/></a>",
                    {{"b"}, {}, {}},
                    {"root child a", "root child b", "b attr k=1", "b end", "root childend b", "root end"}},
        BindingCase{"ParentChildEndFalseStopsAfterTheChildEnds",
                    "r",
                    "<r><c/><d/></r>",
                    {{"c"}, {}, {"root"}},
                    {"root child c", "c end", "root childend c"}},
        BindingCase{"WithoutParentTheElementEndAloneDecides",
                    "r",
                    "<doc><r/><r/></doc>",
                    {{}, {"root"}, {}},
                    {"root end"}}),
    [](const ::testing::TestParamInfo<BindingCase>& info) { return std::string(info.param.name); });

TEST(XmlBindingLoad, NoDataOrMalformedTextIsInvalid)
{
    // Empty settings mean no child gets a handler, so only root can write to the trace.
    const CRecordSettings settings;
    std::vector<std::string> trace;
    CRecorder root("root", &trace, &settings);
    EXPECT_EQ(CXmlSelfLoadedData::Load(root, Key("r"), zj::fs::CDataBlock()), zj::core::kErrorInvalidData);
    const std::string empty;
    EXPECT_EQ(CXmlSelfLoadedData::Load(root, Key("r"), BlockOf(empty)), zj::core::kErrorInvalidData);

    // The text breaks off inside the value of b, after the name of c has been read, which is why
    // the child event for c still arrives but no end does.
    const std::string broken = Xml("<r a='1'><c b='2");
    EXPECT_EQ(CXmlSelfLoadedData::Load(root, Key("r"), BlockOf(broken)), zj::core::kErrorInvalidData);
    // What arrived before the fault stays delivered.
    EXPECT_EQ(trace, (std::vector<std::string>{"root attr a=1", "root child c"}));
}

} // namespace
