#pragma once

// What the golden pictures and the end-to-end run share: the design size of the start-up
// screens, the points the player clicks, and where the stored pictures lie.
#include <filesystem>
#include <string>

#ifndef MEADOW_CONTENT_SOURCE
#error "the build names the content tree"
#endif

namespace content::test {

// The profile's window of 1600 x 900 shows the design of 2730 x 1536 (its ratio times
// 1536); a design point reaches the client area by 900 / 1536.
constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 900;
constexpr float kDesignWidth = 2730;
constexpr float kDesignHeight = 1536;
constexpr float kDesignToClient = static_cast<float>(kWindowHeight) / kDesignHeight;

// Golden pictures are the window reduced by the mean of each block of kReduction pixels.
constexpr int kReduction = 5;
constexpr int kGoldenWidth = kWindowWidth / kReduction;
constexpr int kGoldenHeight = kWindowHeight / kReduction;

// A click of the end-to-end run, in design coordinates; the golden test checks that each
// lies inside its widget on the screen.
struct CClickPoint {
    const char* widget;
    float x;
    float y;
};

inline constexpr CClickPoint kClicks[] = {
    {"agreement_1", 865, 1253},
    {"agreement_2", 1865, 1253},
    {"map", 1365, 1090},
    {"guest", 1365, 1300},
    {"ok", 1365, 998},
};

// The click of that widget; the table names each one.
inline const CClickPoint& ClickOf(const std::string& widget)
{
    for (const CClickPoint& click : kClicks) {
        if (widget == click.widget)
            return click;
    }
    return kClicks[0];
}

inline std::filesystem::path GoldenFolder()
{
    return std::filesystem::path(MEADOW_CONTENT_SOURCE) / "golden";
}

} // namespace content::test
