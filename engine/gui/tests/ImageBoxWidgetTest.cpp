// Image boxes over a real frame image: the size taken from the image, presses
// that reach only the box's parent, swallowed moves and wheels, and the frame
// drawn tiled over the children.
#include "engine/gui/ImageBoxWidget.h"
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

// A child that fills itself white (tinted by its colour) and writes the presses
// it gets.
class CPressChild : public test::CTestWidget {
public:
  explicit CPressChild(std::vector<std::string> *presses)
      : CTestWidget("child"), m_presses(presses) {}
  bool OnMouseDown(const platform::POINT &point, uint32_t, uint32_t,
                   int pass) override {
    m_presses->push_back(std::to_string(point.x) + "," +
                         std::to_string(point.y) + " " + std::to_string(pass));
    return true;
  }

private:
  std::vector<std::string> *m_presses;
};

using CBoxPtr = zj::misc::CRefPtr<CImageBoxWidget>;

class ImageBoxTest : public test::CControlTest {
protected:
  void SetUp() override {
    // 40 x 30: a 2-pixel blue border round a transparent middle.
    Start([this] {
      AddImage("frame", 40, 30, [](int x, int y) {
        return x < 2 || x >= 38 || y < 2 || y >= 28 ? kBlue : 0x00000000u;
      });
    });
  }

  CBoxPtr Box(const std::string &attributes = "") {
    CBoxPtr box = Load<CImageBoxWidget>(
        "image_box_widget",
        "<box id=\"b\" frame_image=\"frame\" imagebox_template=\"t\" " +
            attributes + "/>",
        R"(<templates><imagebox_template id="t">
                 <named_object name="insets"><insets left="3" top="4" right="" bottom="6"/></named_object>
               </imagebox_template></templates>)");
    Place(*box, 20, 20);
    return box;
  }

  // A red child covering the box.
  zj::misc::CRefPtr<CPressChild> Child(CImageBoxWidget &box) {
    zj::misc::CRefPtr<CPressChild> child(new CPressChild(&presses));
    child->SetSize(box.GetSize().x, box.GetSize().y);
    child->fill = true;
    child->drawn = box.GetSize();
    child->SetColor(zj::graphics::CColor(kRed));
    box.AddChild(CWidgetPtr(child.get()));
    return child;
  }

  std::vector<std::string> presses;
};

TEST_F(ImageBoxTest, AZeroSizeInTheLayoutBecomesTheFrameImagesSize) {
  struct CCase {
    const char *attributes;
    float width;
    float height;
  };
  const CCase cases[] = {{"", 40, 30},
                         {"width=\"80\"", 80, 30},
                         {"width=\"50\" height=\"36\"", 50, 36}};
  for (const CCase &c : cases) {
    CBoxPtr box = Box(c.attributes);
    EXPECT_EQ(box->GetSize().x, c.width) << c.attributes;
    EXPECT_EQ(box->GetSize().y, c.height) << c.attributes;
    const zj::graphics::CRectF &rect = box->GetFrameImage().GetRect();
    EXPECT_EQ(rect.width, c.width) << c.attributes;
    EXPECT_EQ(rect.height, c.height) << c.attributes;
    EXPECT_NE(box->GetFrameImage().GetFlags() &
                  zj::graphics::CImage::kFlagNineSlice,
              0u);
    const CBaseWidget::CInsets insets = box->GetInsets();
    EXPECT_EQ(insets.left, 3);
    EXPECT_EQ(insets.top, 4);
    EXPECT_EQ(insets.right, 0);
    EXPECT_EQ(insets.bottom, 6);
    m_root->RemoveAllChildren(false);
  }
}

TEST_F(ImageBoxTest, APressOnAChildReachesOnlyTheBoxsParent) {
  CBoxPtr box = Box();
  Child(*box);
  events.lines.clear();
  for (const uint32_t button : {kButtonLeft, kButtonRight}) {
    manager.OnMouseDown({30, 30}, button, 0);
    manager.OnMouseUp({30, 30}, button, 0);
  }
  EXPECT_EQ(presses, std::vector<std::string>{});
  EXPECT_EQ(events.lines,
            (std::vector<std::string>{"on_mouse_down b", "on_mouse_down b"}));
  // The second pass is swallowed too.
  EXPECT_TRUE(box->OnMouseDown({-5, -5}, kButtonLeft, 0, 1));
  EXPECT_EQ(events.lines.size(), 3u);
  // A box without a parent still consumes the press.
  CBoxPtr alone(static_cast<CImageBoxWidget *>(box->Clone()));
  EXPECT_TRUE(alone->OnMouseDown({1, 1}, kButtonLeft, 0, 0));
}

TEST_F(ImageBoxTest, MovesAndWheelsAreConsumedAndGoNoFurther) {
  CBoxPtr box = Box();
  Child(*box);
  events.lines.clear();
  for (const int pass : {0, 1}) {
    EXPECT_TRUE(box->OnMouseMove({5, 5}, 0, pass)) << pass;
    EXPECT_TRUE(box->OnMouseWheel({5, 5}, 120, 0, pass)) << pass;
  }
  EXPECT_EQ(events.lines, std::vector<std::string>{});
  // A release is offered to the children as usual.
  EXPECT_FALSE(box->OnMouseUp({5, 5}, kButtonLeft, 0, 0));
}

TEST_F(ImageBoxTest, TheFrameIsDrawnTiledOverTheChildren) {
  CBoxPtr box = Box("width=\"80\"");
  Child(*box);
  const CImage frame = DrawRoot();
  // Box at (20, 20), 80 x 30. Tiling keeps the image's outer thirds at the
  // edges and repeats its middle third, so the border runs all round and the
  // red child shows through the whole middle.
  struct CCase {
    int x;
    int y;
    uint32_t colour;
  };
  const CCase cases[] = {{20, 35, kBlue},   {21, 35, kBlue},  {60, 20, kBlue},
                         {60, 49, kBlue},   {98, 35, kBlue},  {99, 35, kBlue},
                         {60, 35, kRed},    {30, 30, kRed},   {80, 40, kRed},
                         {100, 35, kBlack}, {19, 35, kBlack}, {60, 50, kBlack}};
  for (const CCase &c : cases)
    EXPECT_TRUE(NearColor(frame.At(c.x, c.y), c.colour, 2))
        << c.x << "," << c.y;
}

TEST_F(ImageBoxTest, ACopyKeepsTheFrameAndTheDependenciesNameIt) {
  CBoxPtr box = Box("width=\"60\"");
  const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*box);
  auto *clone = dynamic_cast<CImageBoxWidget *>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetSize().x, 60);
  EXPECT_EQ(clone->GetFrameImage().GetTexture(),
            box->GetFrameImage().GetTexture());
  EXPECT_EQ(clone->GetFrameImage().GetRect().width, 60);
  EXPECT_TRUE(clone->PrepareResources());

  zj::res::CAssetIdList list;
  ASSERT_EQ(box->GetDependencies(&list, zj::res::EmptyKey()),
            zj::core::kResultOk);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(std::string(zj::res::KeyText(list[0])), "frame");
}

} // namespace
} // namespace zj::gui
