// Progress bars over real frame and progress images: the fraction shown by
// clipping the progress image laid out over the whole bar, the size taken from
// the progress image, and copies that find their parts again.
#include "engine/gui/ProgressBarWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zj::gui {
namespace {

using test::CImage;
using zj::graphics::test::NearColor;

using namespace zj::graphics::test::colours;

using CBarPtr = zj::misc::CRefPtr<CProgressBarWidget>;

class ProgressBarTest : public test::CControlTest {
protected:
  void SetUp() override {
    Start([this] {
      AddImage("bar_frame", 10, 10, [](int, int) { return kGrey; });
      // 30 x 10 in thirds green, blue, red: tiled, the outer thirds stay at the
      // ends of the rectangle and the blue middle repeats.
      AddImage("bar_progress", 30, 10, [](int x, int) {
        return x < 10 ? kGreen : x < 20 ? kBlue : kRed;
      });
    });
  }

  // The bar at (0, 40).
  CBarPtr Bar(const std::string &attributes) {
    CBarPtr bar = Load<CProgressBarWidget>(
        "progress_bar_widget",
        "<bar id=\"p\" frame=\"bar_frame\" progress=\"bar_progress\" " +
            attributes + "/>",
        "<templates/>");
    Place(*bar, 0, 40);
    return bar;
  }

  // The colour of each pixel of row 45 from x 0 to 199, as one letter.
  std::string Row() {
    const CImage frame = DrawRoot();
    std::string row;
    for (int x = 0; x < 200; ++x) {
      const uint32_t colour = frame.At(x, 45);
      row += NearColor(colour, kGreen, 2)  ? 'g'
             : NearColor(colour, kBlue, 2) ? 'b'
             : NearColor(colour, kRed, 2)  ? 'r'
             : NearColor(colour, kGrey, 2) ? '.'
                                           : '?';
    }
    return row;
  }
};

TEST_F(ProgressBarTest, TheFractionShowsTheLeftOfTheTiledProgressImage) {
  struct CCase {
    float fraction;
    std::string row;
  };
  const std::string frameOnly(200, '.');
  // Laid out over the bar and clipped, the red right end is out of sight until
  // the bar is full.
  const CCase cases[] = {
      {0.25f,
       std::string(10, 'g') + std::string(40, 'b') + std::string(150, '.')},
      {0, frameOnly},
      {0.03f, std::string(6, 'g') + std::string(194, '.')},
      {1, std::string(10, 'g') + std::string(180, 'b') + std::string(10, 'r')},
      {-3, frameOnly},
      {NAN, frameOnly},
  };
  CBarPtr bar = Bar("width=\"200\" height=\"10\"");
  for (const CCase &c : cases) {
    bar->SetFraction(c.fraction);
    EXPECT_EQ(Row(), c.row) << c.fraction;
  }
  EXPECT_EQ(bar->GetFraction(), 0);
  // The progress part is cut, its image still spans the bar.
  bar->SetFraction(0.25f);
  EXPECT_EQ(bar->GetProgress()->GetSize().x, 50);
  EXPECT_EQ(bar->GetProgress()->GetImage().GetRect().width, 200);
  EXPECT_EQ(bar->GetFrame()->GetSize().x, 200);
}

TEST_F(ProgressBarTest, WithoutALayoutSizeTheBarTakesTheProgressImagesSize) {
  struct CCase {
    const char *attributes;
    float width;
    float height;
  };
  const CCase cases[] = {
      {"", 30, 10}, {"width=\"120\"", 120, 10}, {"height=\"16\"", 30, 16}};
  for (const CCase &c : cases) {
    CBarPtr bar = Bar(c.attributes);
    EXPECT_EQ(bar->GetSize().x, c.width) << c.attributes;
    EXPECT_EQ(bar->GetSize().y, c.height) << c.attributes;
    EXPECT_EQ(bar->GetFrame()->GetSize().y, c.height) << c.attributes;
    m_root->RemoveAllChildren(false);
  }
  // No progress image and no size stay 0 by 0.
  CBarPtr empty = Load<CProgressBarWidget>("progress_bar_widget",
                                           "<bar id=\"e\"/>", "<templates/>");
  EXPECT_EQ(empty->GetSize().x, 0);
  EXPECT_EQ(empty->GetSize().y, 0);
}

TEST_F(ProgressBarTest, ResizingKeepsTheFraction) {
  CBarPtr bar = Bar("width=\"100\" height=\"10\"");
  bar->SetFraction(0.5f);
  bar->SetSize(200, 10);
  EXPECT_EQ(bar->GetProgress()->GetSize().x, 100);
  EXPECT_EQ(Row(), std::string(10, 'g') + std::string(90, 'b') +
                       std::string(100, '.'));
}

TEST_F(ProgressBarTest, ACopyFindsItsPartsAndKeepsTheFraction) {
  CBarPtr bar = Bar("width=\"200\" height=\"10\"");
  bar->SetFraction(0.25f);
  const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*bar);
  auto *clone = dynamic_cast<CProgressBarWidget *>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetFraction(), 0.25f);
  ASSERT_TRUE(clone->GetFrame());
  ASSERT_TRUE(clone->GetProgress());
  EXPECT_EQ(clone->GetProgress()->GetParent(), clone);
  EXPECT_NE(clone->GetProgress(), bar->GetProgress());
  EXPECT_NE(clone->GetProgress()->GetFlags() & CBaseWidget::kClip, 0u);
  clone->SetFraction(0.5f);
  EXPECT_EQ(clone->GetProgress()->GetSize().x, 100);
  EXPECT_EQ(bar->GetProgress()->GetSize().x, 50);

  zj::res::CAssetIdList list;
  ASSERT_EQ(bar->GetDependencies(&list, zj::res::EmptyKey()),
            zj::core::kResultOk);
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(std::string(zj::res::KeyText(list[0])), "bar_frame");
  EXPECT_EQ(std::string(zj::res::KeyText(list[1])), "bar_progress");
}

} // namespace
} // namespace zj::gui
