#pragma once
// The view layer's tests start from a fresh world: a manual clock at a fixed moment, an empty
// main run loop, a new application object, a 320 x 480 screen and, unless a test measures with
// real fonts, the fixed text measurer. Everything is put back afterwards.

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIApplication.h"
#include "testing/FixedTextMeasurer.h"

class UIKitTest : public ::testing::Test {
  protected:
    explicit UIKitTest(bool fixedMeasurer = true) : fixedMeasurer_(fixedMeasurer) {}

    void SetUp() override {
        platform::Clock::setManual(1'000'000.0);
        platform::RunLoop::main().reset();
        platform::ui::UIApplication::resetForTesting();
        platform::Device::setProfile(
            platform::Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}}));
        if (fixedMeasurer_)
            platform::graphics::TextMeasurer::setCurrent(
                std::make_shared<::testing::FixedTextMeasurer>());
    }
    void TearDown() override {
        platform::Device::setProfile(platform::Value());
        if (fixedMeasurer_) platform::graphics::TextMeasurer::setCurrent(nullptr);
        platform::ui::UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        platform::Clock::setReal();
    }

  private:
    bool fixedMeasurer_;
};
