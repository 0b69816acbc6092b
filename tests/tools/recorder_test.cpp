// What the recorder writes reads back exactly: times to the microsecond, points to the last bit, record
// data with quotes and backslashes.
#include "tools/scenario/recorder.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tools/scenario/script.hpp"

namespace km::scenario {
namespace {

TEST(RecorderText, TimesPointsAndDataReadBackAsTheyWere) {
    for (Micros us : {Micros(1), Micros(999), Micros(1000), Micros(1050), Micros(33333), Micros(123456789)}) {
        auto r = parseScript("wait " + millisecondsText(us), "t.scn");
        ASSERT_TRUE(r.script) << r.error.message;
        // As the runner turns milliseconds into its clock's microseconds.
        EXPECT_EQ(Micros(r.script->commands[0].ms * 1000.0 + 0.5), us) << millisecondsText(us);
    }
    for (double v : {0.0, 400.0, 123.456789, 1.0 / 3.0, 799.99999999999, 1e-7}) {
        auto r = parseScript("move " + numberText(v) + " " + numberText(480 - v) + " 0", "t.scn");
        ASSERT_TRUE(r.script) << r.error.message;
        EXPECT_EQ(r.script->commands[0].at.x, v);
        EXPECT_EQ(r.script->commands[0].at.y, 480 - v);
    }
    const std::string data = R"({"Note":"a \"quoted\" word, a back\\slash # and = < >","Score":[1,2]})";
    auto r = parseScript("device record Kestrelmoor-01 " + quoted(data), "t.scn");
    ASSERT_TRUE(r.script) << r.error.message;
    EXPECT_EQ(r.script->device.records.at(0).second, data);
}

}  // namespace
}  // namespace km::scenario
