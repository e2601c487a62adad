// The voice changer's library is built for fast floating point, which at load time would switch
// the whole program to flushing subnormal numbers to zero. This executable links the voice
// changer, so the program's own numbers must keep their smallest values here: in arithmetic,
// in JSON, and after the shifter has worked.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/audio/PitchShifter.h"
#include "platform/foundation/Value.h"
#include "testing/AudioSignals.h"

using platform::Value;
using platform::audio::PitchShifter;

namespace {

// Each check reads its operands through volatile, so the compiler cannot fold them.
void expectSubnormalsSurvive() {
    volatile double smallestNormal = std::numeric_limits<double>::min();
    volatile double smallest = std::numeric_limits<double>::denorm_min();
    double quarter = smallestNormal / 4;  // a subnormal result
    EXPECT_GT(quarter, 0.0);
    EXPECT_EQ(quarter * 4, std::numeric_limits<double>::min());
    double twice = smallest * 2;  // a subnormal operand
    EXPECT_EQ(twice, 2 * std::numeric_limits<double>::denorm_min());
    volatile float smallestFloat = std::numeric_limits<float>::denorm_min();
    EXPECT_GT(smallestFloat + smallestFloat, 0.0f);

    struct Case {
        const char* text;
        double value;
    } cases[] = {{"[2.5e-310]", 2.5e-310}, {"[4.9406564584124654e-324]", 4.9406564584124654e-324}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Value::fromJSON(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ((*parsed)[0].doubleValue(), c.value);
        auto back = Value::fromJSON(parsed->toJSON());
        ASSERT_TRUE(back);
        EXPECT_EQ((*back)[0].doubleValue(), c.value);
    }
    auto written = Value::fromJSON(Value(static_cast<double>(smallest)).toJSON());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->doubleValue(), std::numeric_limits<double>::denorm_min());
}

TEST(AudioPitchShifterTest, SubnormalNumbersKeepTheirValueWhereTheVoiceChangerIsLinked) {
    {
        SCOPED_TRACE("after loading");
        expectSubnormalsSurvive();
    }

    auto shifter = PitchShifter::create();
    ASSERT_TRUE(shifter);
    shifter->setChannels(1);
    shifter->setSampleRate(8000);
    shifter->setPitchSemiTones(5);
    auto tone = testing_support::sineTone(300, 1.0);
    shifter->putSamples(tone.data(), static_cast<int>(tone.size()));
    testing_support::Pcm out(tone.size());
    int got = shifter->receiveSamples(out.data(), static_cast<int>(out.size()));
    ASSERT_GT(got, 0);
    out.resize(static_cast<std::size_t>(got));
    EXPECT_GT(testing_support::rms(out), 1000);
    {
        SCOPED_TRACE("after the shifter worked");
        expectSubnormalsSurvive();
    }
}

}  // namespace
