// Tables over real cell, selection, line-strip and scroll bar images: column widths
// from fixed and flexible cells, the title row that stays while the others scroll,
// selection and double clicks through the widget manager, the line frames cut from the
// strip, the grid drawn in its order, and the missing copy.
#include "engine/gui/TableWidget.h"
#include "engine/gui/TabWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CImage;
using zj::graphics::test::NearColor;

using namespace zj::graphics::test::colours;

// One colour per line frame, frame 0 first.
const std::vector<uint32_t> kFrameColours = {0xFF100000u, 0xFF200000u, 0xFF300000u, 0xFF400000u, 0xFF500000u,
    0xFF600000u, 0xFF700000u, 0xFF800000u, 0xFF900000u, 0xFFA00000u, 0xFFB00000u, 0xFFC00000u, 0xFFD00000u,
    0xFFE00000u, 0xFFF00000u};

// The ids here tie the templates together: "scrolled" finds its bar through the scroll_template
// called "bar", and the image ids must match those SetUp adds. Only "plain" and "scrolled" name a
// selection image, so the selection tests use one of these two.
const char* const kTableTemplates = R"(<templates>
  <table_template id="plain" default_back_image="cell_back" default_selection_back="sel_back"/>
  <table_template id="lined" default_back_image="cell_back" lines_image="lines"/>
  <table_template id="narrow" lines_image="narrow_lines"/>
  <table_template id="scrolled" default_back_image="cell_back" default_selection_back="sel_back"
      scroll_template="bar" mouse_wheel_k="1"/>
  <scroll_template id="bar" back_image="bar_back" thumb_image="bar_thumb" top_image="bar_arrow"
      bottom_image="bar_arrow" vertical="true"/>
</templates>)";

// A row of cells, each "width:flex" (flex may be left out), all 20 high.
std::string Row(const std::vector<std::string>& cells, const std::string& back = "")
{
    std::string row = "<row>";
    for (const std::string& cell : cells) {
        // Without a colon find gives npos, and substr(0, npos) returns the whole string, so "50"
        // becomes width="50" with no flex, while "10:3" becomes width="10" flex="3".
        const size_t colon = cell.find(':');
        row += "<cell width=\"" + cell.substr(0, colon) + "\" height=\"20\"";
        if (colon != std::string::npos)
            row += " flex=\"" + cell.substr(colon + 1) + "\"";
        // Leaving the attribute out lets the template's default_back_image stand, so a test passes
        // back only when it has to tell rows apart by colour.
        if (!back.empty())
            row += " back_image=\"" + back + "\"";
        row += "/>";
    }
    return row + "</row>";
}

// Wraps finished row elements in the named object "rows", the form in which these tests hand a
// table its content. The argument holds whole row elements, so the output of Row can be passed
// straight in.
std::string Rows(const std::vector<std::string>& rows)
{
    std::string body = "<named_object name=\"rows\"><rows>";
    for (const std::string& row : rows)
        body += row;
    return body + "</rows></named_object>";
}

// count rows of two 50-wide cells.
std::string EqualRows(int count)
{
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(Row({"50", "50"}));
    return Rows(rows);
}

using CTablePtr = zj::misc::CRefPtr<CTableWidget>;

// Fixture that starts the GUI with flat-coloured images, so that a drawn pixel or a texture id
// tells which image was used. Tables sit at the root's origin, which makes click and pixel
// coordinates the same as table coordinates.
class TableTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        Start(
            [this] {
                AddImage("cell_back", 8, 8, [](int, int) { return kGrey; });
                AddImage("sel_back", 8, 8, [](int, int) { return kGreen; });
                for (const auto& [id, colour] :
                    {std::pair{"red_back", kRed}, {"green_back", kGreen}, {"blue_back", kBlue},
                        {"yellow_back", kYellow}}) {
                    // A structured binding cannot be captured by a lambda in C++17, so the colour
                    // is copied into a plain variable first. Capturing it by value also keeps it
                    // valid after this loop step.
                    const uint32_t c = colour;
                    AddImage(id, 8, 8, [c](int, int) { return c; });
                }
                // 15 frames of 10 x 4, each one colour.
                AddImage("lines", 150, 4, [](int x, int) { return kFrameColours[static_cast<size_t>(x / 10)]; });
                // Shared among 15 frames, 40 pixels leave 2 for each, and the pixel cut from
                // either side of a frame uses up both. This is the strip that is too narrow to
                // give lines.
                AddImage("narrow_lines", 40, 4, [](int, int) { return kRed; });
                AddImage("bar_back", 10, 20, [](int, int) { return kBlack; });
                AddImage("bar_thumb", 40, 10, [](int, int) { return kBlack; });
                AddImage("bar_arrow", 40, 10, [](int, int) { return kBlack; });
            },
            300, 200);
    }

    // A table at (0, 0) of the root window.
    CTablePtr Table(const std::string& attributes, const std::string& rows)
    {
        CTablePtr table =
            Load<CTableWidget>("table_widget", "<table id=\"t\" " + attributes + ">" + rows + "</table>", kTableTemplates);
        // Click positions and sampled pixels in the tests are root coordinates, and they only
        // match rows and columns while the table stays at (0, 0).
        Place(*table, 0, 0);
        return table;
    }

    // The events that name the table's own reports.
    std::vector<std::string> TableEvents() const
    {
        std::vector<std::string> found;
        for (const std::string& line : events.lines) {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test. Other widgets' events, such as those of the mouse, are dropped, which lets
            // tests compare the whole list.
            if (line.rfind("row_selected", 0) == 0 || line.rfind("table_double_click", 0) == 0)
                found.push_back(line);
        }
        return found;
    }
};

TEST_F(TableTest, FixedAndFlexibleColumnsShareTheWidth)
{
    struct CCase {
        std::vector<std::string> cells;
        float tableWidth;
        std::vector<float> widths;
    };
    // Fixed columns take their width first and the rest is split by flex. With 200 wide, 40 fixed
    // leaves 160 for the one flexible column, and 1:3 gives 50 and 150. Two fixed columns leave
    // 130 unused. In the last case 60 fixed leaves 40, shared equally as 20 and 20.
    const CCase cases[] = {
        {{"40", "10:1"}, 200, {40, 160}},
        {{"10:1", "10:3"}, 200, {50, 150}},
        {{"40", "30"}, 200, {40, 30}},
        {{"20:2", "20:2", "60"}, 100, {20, 20, 60}},
    };
    for (const CCase& c : cases) {
        CTablePtr table = Table("table_template=\"plain\"", Rows({Row(c.cells)}));
        // Loading has already given the table its natural size, so the width under test is set
        // afterwards and the columns must be laid out again for it.
        table->SetSize(c.tableWidth, 20);
        EXPECT_EQ(table->GetColumnWidths(), c.widths) << c.cells[0];
        ASSERT_EQ(table->GetRows().size(), 1u);
        // A column width is held in the cell record and also applied to two widgets, the cell and
        // its background. All three have to agree, or the picture and the hit areas would drift
        // apart.
        for (size_t j = 0; j < c.widths.size(); ++j) {
            const CTableWidget::CCell& cell = table->GetRows()[0][j];
            EXPECT_EQ(cell.width, c.widths[j]);
            EXPECT_EQ(cell.widget->GetSize().x, c.widths[j]);
            EXPECT_EQ(cell.background->GetSize().x, c.widths[j]);
            EXPECT_EQ(cell.widget->GetSize().y, 20);
        }
        // Each case places its table at the same spot, so the old one is taken out before the next
        // is loaded.
        m_root->RemoveAllChildren(false);
    }
}

TEST_F(TableTest, TheNaturalWidthGivesEveryFlexibleColumnItsWidestCell)
{
    // max(30 * 3 / 2, 30 * 3 / 1) = 90.
    CTablePtr table = Table("table_template=\"plain\"", Rows({Row({"30:2", "30:1"}), Row({"10", "10"})}));
    // With flexes 2 and 1, the first column needs a total of 45 to reach its width of 30 and the
    // second needs 90, so the larger wins. The height is simply two rows of 20.
    EXPECT_EQ(table->GetContentSize().x, 90);
    EXPECT_EQ(table->GetContentSize().y, 40);
    // Loading sizes the table to that.
    EXPECT_EQ(table->GetSize().x, 90);
    // The 90 is split 2:1. The first column ends up wider than its widest cell, because the total
    // had to be large enough for the second one. The 10 wide cells of the other row change
    // nothing.
    EXPECT_EQ(table->GetColumnWidths(), (std::vector<float>{60, 30}));
}

TEST_F(TableTest, ShortRowsArePaddedWithRecordsThatAreNeverUsed)
{
    // The rows hold three, one and two cells, so the longest sets the column count and the other
    // two need padding.
    CTablePtr table = Table("table_template=\"plain\" enable_selection=\"true\"",
        Rows({Row({"50", "50", "50"}), Row({"60"}), Row({"50", "50"})}));
    EXPECT_EQ(table->GetColumnCount(), 3);
    EXPECT_EQ(table->GetRowCount(), 3);
    ASSERT_EQ(table->GetRows()[1].size(), 3u);
    EXPECT_FALSE(table->GetRows()[1][1].widget);
    EXPECT_FALSE(table->GetRows()[1][2].background);
    // A padding record has neither widget nor background but still carries its column's width, so
    // code that walks a row must check the pointers and not the width.
    EXPECT_EQ(table->GetRows()[1][2].width, 50);
    // Six backgrounds and cells, nothing for the padding.
    EXPECT_EQ(table->GetChildIterator().size(), 12u);
    // The first column takes its widest cell, the 60 of row 1, although the other rows ask for 50.
    EXPECT_EQ(table->GetColumnWidths(), (std::vector<float>{60, 50, 50}));
    // A press where row 1 has no cell selects nothing.
    Click(80, 30);
    EXPECT_EQ(table->GetSelectedRow(), -1);
    // Row 1 spans y 20 to 40 and its only cell spans x 0 to 60. The press at x 80 fell in the
    // second column, where the row has only a padding record.
    Click(30, 30);
    EXPECT_EQ(table->GetSelectedRow(), 1);
}

TEST_F(TableTest, PressesSelectRowsAndDoubleClicksReachTheParent)
{
    CTablePtr table = Table("table_template=\"plain\" enable_selection=\"true\"", EqualRows(3));
    // Rows are 20 high, so y 30 lies in row 1. The event list must hold one report, however many
    // cells the row has.
    Click(10, 30);
    EXPECT_EQ(table->GetSelectedRow(), 1);
    EXPECT_EQ(TableEvents(), std::vector<std::string>{"row_selected t"});
    for (const CTableWidget::CCell& cell : table->GetRows()[1])
        EXPECT_EQ(zj::res::KeyText(cell.background->GetImage().GetTexture()->GetId()), "sel_back");

    // The selected row again changes nothing; another row gives its old images back.
    events.lines.clear();
    // This is the second cell of the row already selected, so it shows that selection goes by row
    // and not by cell.
    Click(60, 30);
    EXPECT_EQ(TableEvents(), std::vector<std::string>{});
    Click(60, 50);
    EXPECT_EQ(table->GetSelectedRow(), 2);
    EXPECT_EQ(TableEvents(), std::vector<std::string>{"row_selected t"});
    for (const CTableWidget::CCell& cell : table->GetRows()[1])
        EXPECT_EQ(zj::res::KeyText(cell.background->GetImage().GetTexture()->GetId()), "cell_back");

    events.lines.clear();
    // The double click lands on row 0 while row 2 is selected. It is reported, yet it does not
    // move the selection, as the last check of this test confirms.
    manager.OnDoubleClick({10, 10}, 0);
    EXPECT_EQ(TableEvents(), std::vector<std::string>{"table_double_click t"});

    // Rows outside the table are refused.
    table->SelectRow(-1);
    table->SelectRow(3);
    // Indices run from 0 to 2 here, so -1 and 3 are the nearest invalid values on either side.
    // Neither clears the selection; the old row stays.
    EXPECT_EQ(table->GetSelectedRow(), 2);
}

TEST_F(TableTest, WithoutSelectionAPressSelectsNothingButADoubleClickIsSent)
{
    CTablePtr table = Table("table_template=\"plain\"", EqualRows(2));
    Click(10, 30);
    EXPECT_EQ(table->GetSelectedRow(), -1);
    manager.OnDoubleClick({10, 30}, 0);
    EXPECT_EQ(TableEvents(), std::vector<std::string>{"table_double_click t"});
    // Outside every cell nothing is sent.
    events.lines.clear();
    // Two columns of 50 end at x 100, so x 150 is beside the table though still inside the 300
    // wide root.
    manager.OnDoubleClick({150, 30}, 0);
    EXPECT_EQ(TableEvents(), std::vector<std::string>{});
}

TEST_F(TableTest, OnlyTheExactTrueMakesATitleRow)
{
    struct CCase {
        const char* value;
        bool title;
    };
    // The comparison is case sensitive and takes no number for a truth value: "True", "1" and an
    // empty value all leave an ordinary table.
    for (const CCase& c : {CCase{"true", true}, {"True", false}, {"1", false}, {"", false}}) {
        CTablePtr table =
            Table(std::string("table_template=\"scrolled\" enable_selection=\"true\" table_height=\"3\" has_title=\"") +
                    c.value + "\"",
                EqualRows(10));
        EXPECT_EQ(table->HasTitle(), c.title) << c.value;
        // The title row's widgets get the top layer, so they come first.
        const CWidget& first = *table->GetChildIterator().front();
        // Layer -1 marks the title row's widgets. Without a title no child at the front may carry
        // it, so the check works in both directions.
        EXPECT_EQ(first.GetLayer() == -1, c.title) << c.value;
        m_root->RemoveAllChildren(false);
    }
}

TEST_F(TableTest, ATitleStaysWhileTheOtherRowsScroll)
{
    // Ten rows of 20 with table_height 3 show 60 pixels. The title keeps the top 20 of these,
    // which leaves 40 for the nine rows that scroll.
    CTablePtr table = Table(
        "table_template=\"scrolled\" enable_selection=\"true\" table_height=\"3\" has_title=\"true\"", EqualRows(10));
    const CScrollWidgetPtr& bar = table->GetScrollBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetFlags() & (CBaseWidget::kHidden | CBaseWidget::kDisabled), 0u);
    // Nine data rows of 20, two of them on a page.
    EXPECT_EQ(bar->GetMaxValue(), 180);
    EXPECT_EQ(bar->GetPageSize(), 40);
    EXPECT_FLOAT_EQ(bar->GetWheelFactor(), 8);
    EXPECT_EQ(bar->GetButtonStep(), 35);
    // The bar starts below the title and right of the two 50 wide columns. Its width is added to
    // the table's, so the columns keep their full 100.
    EXPECT_EQ(bar->GetPosition(false).y, 20);
    EXPECT_EQ(bar->GetPosition(false).x, 100);
    EXPECT_EQ(table->GetSize().x, 100 + bar->GetSize().x);
    EXPECT_EQ(table->GetSize().y, 60);
    EXPECT_EQ(bar->GetSize().y, 40);

    // The top of a data row is its index times 20 minus the bar's value: row 1 moves to 20 - 30 =
    // -10 and row 3 to 60 - 30 = 30. Row 0 is left out of this, and x never changes.
    bar->SetValue(30);
    EXPECT_EQ(table->GetRows()[0][1].widget->GetPosition(false).y, 0);
    EXPECT_EQ(table->GetRows()[0][1].background->GetPosition(false).y, 0);
    EXPECT_EQ(table->GetRows()[1][0].widget->GetPosition(false).y, -10);
    EXPECT_EQ(table->GetRows()[3][1].widget->GetPosition(false).y, 30);
    EXPECT_EQ(table->GetRows()[3][1].widget->GetPosition(false).x, 50);

    // The title row takes the press first: it is neither selected nor double-clicked.
    Click(10, 5);
    EXPECT_EQ(table->GetSelectedRow(), -1);
    manager.OnDoubleClick({10, 5}, 0);
    EXPECT_EQ(TableEvents(), std::vector<std::string>{});
    // Below it, the row scrolled there.
    Click(10, 35);
    EXPECT_EQ(table->GetSelectedRow(), 3);

    // A wheel over the cells goes to the bar.
    const float before = bar->GetValue();
    manager.OnMouseWheel({10, 40}, -1, 0);
    EXPECT_NE(bar->GetValue(), before);
}

TEST_F(TableTest, AllRowsShownHideAndDisableTheBar)
{
    // A table_height of 0 stands for all rows, 4 equals the row count and 9 exceeds it. Each gives
    // the height of the four real rows, 80, and never empty space below them.
    for (const char* height : {"0", "4", "9"}) {
        CTablePtr table = Table(std::string("table_template=\"scrolled\" table_height=\"") + height + "\"", EqualRows(4));
        const CScrollWidgetPtr& bar = table->GetScrollBar();
        ASSERT_TRUE(bar);
        // The bar still exists when there is nothing to scroll, so both flags matter: one keeps it
        // from being drawn, the other from taking input.
        EXPECT_EQ(bar->GetFlags() & (CBaseWidget::kHidden | CBaseWidget::kDisabled),
            CBaseWidget::kHidden | CBaseWidget::kDisabled)
            << height;
        EXPECT_EQ(table->GetSize().y, 80) << height;
        m_root->RemoveAllChildren(false);
    }
}

TEST_F(TableTest, TheLineFramesAreCutFromTheStrip)
{
    CTablePtr table = Table("table_template=\"lined\"", EqualRows(1));
    for (int k = 0; k < CTableWidget::kLineFrameCount; ++k) {
        const zj::graphics::CImage& frame = table->GetLineFrame(k);
        ASSERT_TRUE(frame.GetTexture()) << k;
        const zj::graphics::CTexelRect source = frame.GetSourceRect();
        // A strip of 150 holds 15 frames of 10. One pixel is cut from the left and right of each,
        // so frame 0 covers x 1 to 9 and frame 14 covers 141 to 149. The height is used whole.
        EXPECT_EQ(source.x, 1 + 10 * k) << k;
        EXPECT_EQ(source.y, 0) << k;
        EXPECT_EQ(source.width, 8) << k;
        EXPECT_EQ(source.height, 4) << k;
    }
    // Too narrow for a pixel per frame, and no strip at all: no lines.
    for (const char* tableTemplate : {"narrow", "plain"}) {
        CTablePtr bare = Table(std::string("table_template=\"") + tableTemplate + "\"", EqualRows(1));
        for (int k = 0; k < CTableWidget::kLineFrameCount; ++k)
            EXPECT_FALSE(bare->GetLineFrame(k).GetTexture()) << tableTemplate << " " << k;
    }
}

TEST_F(TableTest, TheGridIsDrawnOverTheCellsInItsOrder)
{
    // Two columns of 50 and three rows of 30; the frames are 8 x 4, centred on the
    // boundaries at x 50 and y 30 and 60.
    CTablePtr table = Table("table_template=\"lined\"",
        Rows({"<row><cell width=\"50\" height=\"30\"/><cell width=\"50\" height=\"30\"/></row>",
            "<row><cell width=\"50\" height=\"30\"/><cell width=\"50\" height=\"30\"/></row>",
            "<row><cell width=\"50\" height=\"30\"/><cell width=\"50\" height=\"30\"/></row>"}));
    ASSERT_EQ(table->GetSize().x, 100);
    ASSERT_EQ(table->GetSize().y, 90);
    struct CPiece {
        int x;
        int y;
        int frame; // -1: the cell background
    };
    // A frame centred on x 50 covers 46 to 54, and one on y 30 covers 28 to 32, so (49, 29) lies
    // on both lines and must show the crossing. The outer frames lie inside the edge: the right
    // border covers x 92 to 100. Points such as (20, 15) miss every band and show the cell.
    const CPiece pieces[] = {
        {2, 1, 0}, {97, 1, 1}, {2, 88, 2}, {97, 88, 3},  // corners, over everything
        {2, 29, 4}, {2, 59, 4}, {97, 29, 6},             // borders meeting row lines
        {49, 1, 5}, {49, 88, 7},                          // borders meeting the column line
        {49, 29, 8}, {49, 59, 8},                         // crossings over both lines
        {20, 1, 9}, {70, 88, 10}, {2, 15, 11}, {97, 75, 12}, // borders
        {20, 29, 13}, {80, 59, 13}, {49, 15, 14}, {49, 75, 14}, // lines
        {20, 15, -1}, {80, 45, -1},
    };
    const CImage frame = DrawRoot();
    for (const CPiece& piece : pieces) {
        const uint32_t expected = piece.frame < 0 ? kGrey : kFrameColours[static_cast<size_t>(piece.frame)];
        // Neighbouring frame colours differ by 16 in red, so a tolerance of 3 absorbs rounding
        // without letting one frame pass for the next.
        EXPECT_TRUE(NearColor(frame.At(piece.x, piece.y), expected, 3))
            << piece.x << "," << piece.y << " frame " << piece.frame << " got " << std::hex << frame.At(piece.x, piece.y);
    }
    // The table clips its drawing to its rectangle.
    EXPECT_TRUE(NearColor(frame.At(102, 20), kBlack, 2));
}

TEST_F(TableTest, ATitleTableClipsTheScrolledRowsBelowTheTitle)
{
    // Each row has its own colour, so a single pixel tells which row was drawn there. Red is the
    // title.
    std::vector<std::string> rows = {Row({"50", "50"}, "red_back"), Row({"50", "50"}, "green_back"),
        Row({"50", "50"}, "blue_back"), Row({"50", "50"}, "yellow_back")};
    CTablePtr table = Table("table_template=\"scrolled\" table_height=\"3\" has_title=\"true\"", Rows(rows));
    ASSERT_EQ(table->GetSize().y, 60);
    table->GetScrollBar()->SetValue(10);
    // Row 1 runs from y 10 to 30 under the title and shows from 20; rows 2 and 3 follow.
    struct CCase {
        int y;
        uint32_t colour;
    };
    const CImage frame = DrawRoot();
    // Green would reach up to y 10 without clipping, so y 15 proves that the title covers it. Blue
    // fills 30 to 50, and yellow runs from 50 to 70 but is cut at the table's end, which leaves y
    // 65 black.
    for (const CCase& c : {CCase{5, kRed}, {15, kRed}, {25, kGreen}, {35, kBlue}, {55, kYellow}, {65, kBlack}})
        EXPECT_TRUE(NearColor(frame.At(20, c.y), c.colour, 2)) << c.y << " got " << std::hex << frame.At(20, c.y);
}

TEST_F(TableTest, TablesAreLeftOutOfCopies)
{
    CTablePtr table = Table("table_template=\"scrolled\"", EqualRows(2));
    EXPECT_EQ(table->Clone(), nullptr);
    zj::misc::CRefPtr<CWidget> box(new CWidget(zj::res::MakeKey("box"), 0, 0));
    test::CLayout node("<box_widget id=\"holder\"><table_widget id=\"t\" table_template=\"plain\">" + EqualRows(2) +
        "</table_widget><tab_widget id=\"tabs\"/><box_widget id=\"other\"/></box_widget>");
    test::CLayout templates(kTableTemplates);
    box->Load(node.Node(), templates.Node());
    // All three children must have loaded first; otherwise a child that never existed would look
    // like one left out of the copy.
    ASSERT_EQ(test::ChildNames(*box).size(), 3u);
    const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*box);
    ASSERT_TRUE(copy);
    // A null from Clone does not make the whole copy fail. The table and the tab widget are
    // skipped, and the plain box beside them is still copied.
    EXPECT_EQ(test::ChildNames(*copy), std::vector<std::string>{"other"});
}

TEST_F(TableTest, DependenciesNameTheCellsFirstAndTheImagesOfTheTable)
{
    CTablePtr table = Table("table_template=\"plain\"", Rows({Row({"10"}, "red_back")}));
    zj::res::CAssetIdList list;
    ASSERT_EQ(table->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    std::vector<std::string> ids;
    for (const zj::res::CAssetKey& key : list)
        ids.emplace_back(zj::res::KeyText(key));
    // The list may go on after these three, so only a minimum is required. The cell's own image
    // comes first, then the template's two defaults, although the only cell overrides the default
    // background.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[0], "red_back");
    EXPECT_EQ(ids[1], "cell_back");
    EXPECT_EQ(ids[2], "sel_back");
}

} // namespace
} // namespace zj::gui
