/*
 * Checks the frame rate meter with made-up clock values, and the analog stick through the real
 * widget manager and shell. A stick either moves the cursor or turns its deflection into key
 * presses, which the recording root window collects. Time is passed in as a number, so no test
 * waits.
 */
#include "AppTestSupport.h"

#include "engine/app/AnalogStick.h"
#include "engine/app/FpsMeter.h"
#include "engine/gui/WidgetManager.h"

#include <gtest/gtest.h>

namespace {

using namespace apptest;
using namespace platform;
using zj::core::CAnalogStick;
using zj::core::CFpsMeter;

TEST(FpsMeter, MeasuresOverAtLeastOneSecond)
{
    CFpsMeter meter;
    meter.Update(5000); // starts the measurement
    // The last of these updates comes at 5992, 992 ms after the start, so there is no rate yet.
    for (int32_t t = 5016; t < 6000; t += 16)
        meter.Update(t);
    EXPECT_EQ(meter.GetRate(), 0);
    meter.Update(6000);
    EXPECT_EQ(meter.GetRate(), 64); // 64 frames, the one that started the measurement too, in 1000 ms
    EXPECT_EQ(meter.GetHistory()[0], 64);
    EXPECT_EQ(meter.GetHistory()[1], 0);
}

TEST(FpsMeter, LowRatesAreNotKeptAndTheHistoryIsNewestFirst)
{
    CFpsMeter meter;
    int32_t now = 0;
    meter.Update(now);
    for (int16_t second = 1; second <= 61; ++second) {
        // Second s has 9 + s updates inside it and one at its end, which makes 10 + s: 71 for the
        // last.
        for (int16_t frame = 1; frame < 10 + second; ++frame)
            meter.Update(now + frame);
        now += 1000;
        meter.Update(now);
    }
    EXPECT_EQ(meter.GetHistory()[0], 10 + 61);
    // 61 seconds were measured and 60 entries are kept, so the last entry belongs to second 2.
    EXPECT_EQ(meter.GetHistory()[59], 10 + 2); // the oldest dropped
    meter.Update(now + 1);
    now += 2000;
    meter.Update(now); // 2 frames in 2000 ms: 1
    // The low rate is reported, but the newest history entry stays 71.
    EXPECT_EQ(meter.GetRate(), 1);
    EXPECT_EQ(meter.GetHistory()[0], 10 + 61);
}

class AnalogInputs : public CAppTest {
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        OpenWindow();
        root = new CRecordingWindow;
        app->SetRootWindow(root);
        // The manager is updated directly, without a whole application frame, before a stick is
        // polled.
        app->GetWidgetManager().Update();
    }

    zj::misc::CRefPtr<CRecordingWindow> root;
};

TEST_F(AnalogInputs, PointerModeMovesTheCursorByAtMostOneHundredMillisecondsOfDeflection)
{
    CAnalogStick stick;
    stick.axisX.enabled = true;
    stick.axisX.speed = 2;
    stick.axisY.enabled = true;
    stick.axisY.speed = 1;
    stick.x = 0.5f;
    stick.y = -0.25f;
    backend.SetCursorPosition(POINT{300, 300});
    // 250 ms count as 100, so a long frame cannot fling the cursor. Vertically that is 1 * -0.25 *
    // 100 = -25.
    stick.Poll(250, app->GetWidgetManager(), shell.get());
    EXPECT_EQ(backend.GetCursorPosition().x, 400); // 2 * 0.5 * 100
    EXPECT_EQ(backend.GetCursorPosition().y, 275);
    // Below the limit the real time counts: 2 * 0.5 * 40 = 40 more pixels.
    stick.Poll(40, app->GetWidgetManager(), shell.get());
    EXPECT_EQ(backend.GetCursorPosition().x, 440);
}

TEST_F(AnalogInputs, KeyModePressesAndReleasesAtTheThresholds)
{
    CAnalogStick stick;
    stick.axisX.enabled = true;
    stick.axisX.keyMode = true;
    stick.axisX.threshold = 0.5f;
    stick.axisX.negativeKey = 10000;
    stick.axisX.positiveKey = 10001;
    backend.SetCursorPosition(POINT{300, 300});
    // 0.6 presses the positive key, 0.9 keeps it held without a repeat and 0.2 releases it. By
    // -0.8 the negative key is down, and 0 releases it. The closing 0.5 equals the threshold and
    // still presses, and that key is never released here.
    const float deflections[] = {0.6f, 0.9f, 0.2f, -0.5f, -0.8f, 0.0f, 0.5f};
    for (float deflection : deflections) {
        stick.x = deflection;
        stick.Poll(16, app->GetWidgetManager(), shell.get());
    }
    EXPECT_EQ(root->keysDown, (std::vector<uint32_t>{10001, 10000, 10001}));
    EXPECT_EQ(root->keysUp, (std::vector<uint32_t>{10001, 10000}));
    // In key mode the deflection leaves the cursor alone.
    EXPECT_EQ(backend.GetCursorPosition().x, 300);
}

TEST_F(AnalogInputs, ADisabledAxisDoesNothing)
{
    // "enabled" keeps its default here, so neither full deflection nor key mode has an effect.
    CAnalogStick stick;
    stick.axisX.speed = 5;
    stick.axisX.keyMode = true;
    stick.x = 1;
    backend.SetCursorPosition(POINT{7, 8});
    stick.Poll(16, app->GetWidgetManager(), shell.get());
    EXPECT_TRUE(root->keysDown.empty());
    EXPECT_EQ(backend.GetCursorPosition().x, 7);
}

TEST_F(AnalogInputs, TheFramePollsTheApplicationsSticks)
{
    auto stick = std::make_shared<CAnalogStick>();
    stick->axisY.enabled = true;
    stick->axisY.keyMode = true;
    stick->axisY.threshold = 0.3f;
    stick->axisY.positiveKey = 10003;
    stick->y = 1;
    app->GetAnalogInputs().push_back(stick);
    // The test does not poll the stick itself: the key press can come only from the frame update.
    app->UpdateFrame();
    EXPECT_EQ(root->keysDown, std::vector<uint32_t>{10003});
}

} // namespace
