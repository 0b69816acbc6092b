// The evaluator: comparisons of every kind of value, and what clips answer by path.
#include "tools/scenario/eval.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/display/stage.hpp"
#include "tests/platform/library_builder.hpp"

namespace km::scenario {
namespace {

// compare answers twice: whether the two values can be compared at all, and whether the comparison
// holds. Numbers match within a small tolerance, so 99.99999999999 equals 100 while 99.9 does not,
// and 3 equals 3.0. A string is read as a number only when the other side is a number, which is
// why "480" equals 480 but "007" differs from "7".
TEST(ScenarioEval, ComparisonsByKindOfValue) {
    struct Case {
        Value actual;
        Op op;
        Value expected;
        bool holds;
    };
    const Case cases[] = {
        {3, Op::Eq, 3.0, true},
        {3, Op::Ne, 3.0, false},
        {99.99999999999, Op::Eq, 100, true},  // a tween's last step is its target
        {99.9, Op::Eq, 100, false},
        {2, Op::Lt, 3, true},
        {3, Op::Lt, 3, false},
        {3, Op::Le, 3, true},
        {4, Op::Gt, 3, true},
        {3, Op::Gt, 3, false},
        {3, Op::Ge, 3, true},
        {"480", Op::Eq, 480, true},  // a text field against a number
        {"473", Op::Lt, 480, true},
        {"007", Op::Eq, "7", false},  // two strings stay strings
        {"a2", Op::Eq, "a2", true},
        {"a2", Op::Ne, "a1", true},
        {"", Op::Eq, "", true},
        {true, Op::Eq, true, true},
        {false, Op::Ne, true, true},
        {Value::array({0, 1}), Op::Eq, Value::array({0, 1}), true},
    };
    for (const auto& c : cases) {
        std::string problem;
        auto r = compare(c.actual, c.op, c.expected, &problem);
        // A comparison that is simply false still gives a result. An empty one means the values
        // could not be compared, so the test must stop here before *r is read.
        ASSERT_TRUE(r) << c.actual.dump() << opText(c.op) << c.expected.dump() << ": " << problem;
        EXPECT_EQ(*r, c.holds) << c.actual.dump() << opText(c.op) << c.expected.dump();
    }
}

// Ordering operators want numbers on both sides: "a2" < "a3" is refused rather than sorted by
// letters. Equality wants one kind on both sides, with the exception that a string which reads as
// a number may meet a number; "open" does not read as one, so it fails against 1. Null compares
// with nothing here, not even through Eq.
TEST(ScenarioEval, ValuesThatCannotBeComparedSayWhy) {
    struct Case {
        Value actual;
        Op op;
        Value expected;
        const char* problem;
    };
    const Case cases[] = {
        {"a2", Op::Lt, "a3", "< compares numbers, and \"a2\" is a string"},
        {true, Op::Ge, 1, ">= compares numbers, and true is a boolean"},
        {1, Op::Eq, true, "1 is a number, true is a boolean"},
        {"open", Op::Ne, 1, "\"open\" is a string, 1 is a number"},
        {Value(), Op::Eq, "x", "null is null"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(compare(c.actual, c.op, c.expected, &problem)) << c.problem;
        // Only a part of the message is looked for, so the words around it may change without
        // breaking this test.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// Whole numbers lose their decimal point, and fractions are rounded for display: 0.1 + 0.2 is
// 0.30000000000000004 as a double, yet must show as 0.3.
TEST(ScenarioEval, ValuesShowAsTheyWouldBeWritten) {
    EXPECT_EQ(formatValue(3.0), "3");
    EXPECT_EQ(formatValue(-12), "-12");
    EXPECT_EQ(formatValue(2.5), "2.5");
    EXPECT_EQ(formatValue(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatValue("a \"b\""), "\"a \\\"b\\\"\"");
    EXPECT_EQ(formatValue(true), "true");
    EXPECT_EQ(formatValue(Value::array({0, 1.5, Value::array({2})})), "[0, 1.5, [2]]");
}

// The text argument serves the messages only; the lookup uses the index list. With {1, 2} the
// inner array [4, 5] has size 2, so the message names level.T[1], the array that was too short.
// With {2, 0} the first step lands on the number 7, which cannot be indexed further. An empty list
// gives back the value itself.
TEST(ScenarioEval, IndexesReachIntoNestedArraysAndNameTheOneOutOfRange) {
    Value table = Value::array({Value::array(), Value::array({4, 5}), 7});
    std::string problem;
    EXPECT_EQ(indexInto(table, {1, 1}, "level.T[1][1]", &problem), Value(5));
    EXPECT_EQ(indexInto(table, {}, "level.T", &problem), table);
    EXPECT_FALSE(indexInto(table, {1, 2}, "level.T[1][2]", &problem));
    EXPECT_EQ(problem, "index 2 of level.T[1] is out of range (size 2)");
    EXPECT_FALSE(indexInto(table, {2, 0}, "level.T[2][0]", &problem));
    EXPECT_EQ(problem, "level.T[2] is a number, not an array, in level.T[2][0]");
}

// A Hud of four frames with labels on 1 and 3 and a stop on 1, holding a button at (10, 20) and a
// text field. The library is filled before the stage is made from it.
class ScenarioClips : public ::testing::Test {
protected:
    ScenarioClips() {
        using namespace km::test;
        { SymbolBuilder(lib, "Btn", 1).layer(graphic({box(0, 0, 20, 20)})); }
        {
            Placement field;
            field.name = "score";
            field.textField = TextField{{0, 0, 80, 20}, {}, "480"};
            // The field has to last to frame 4, because PropertiesReadTheClip reads its text
            // there.
            field.last = 4;
            field.keys = {Keyframe{}};
            SymbolBuilder(lib, "Hud", 4)
                .label("a1", 1)
                .label("a2", 3)
                .stopAt(1)
                .layer(instance("btn", "Btn", 1, 4, 10, 20))
                .layer(field);
        }
        stage = std::make_unique<Stage>(lib);
        main = stage->create("Hud", "main");
        stage->root().addChild(main);
    }

    // The path goes to findClip as a single name and is not split at dots, so this helper reaches
    // main itself (empty path) or a direct child. A failed lookup is recorded and gives a null
    // Value, so nothing empty is dereferenced.
    Value property(const std::string& path, ClipProperty p) {
        std::string problem;
        auto at = path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
        ClipPtr c = findClip(main, at, path, &problem);
        EXPECT_TRUE(c) << problem;
        if (!c) return Value();
        auto v = clipProperty(*c, p, path, &problem);
        EXPECT_TRUE(v) << problem;
        return v ? *v : Value();
    }

    Library lib;
    std::unique_ptr<Stage> stage;
    ClipPtr main;
};

TEST_F(ScenarioClips, PropertiesReadTheClip) {
    // Frame 4 carries no label of its own, and stopping there is what makes Playing false below.
    main->gotoAndStop(4);
    EXPECT_EQ(property("", ClipProperty::Label), "a2");  // the last label at or before the frame
    EXPECT_EQ(property("", ClipProperty::Frame), 4);
    EXPECT_EQ(property("", ClipProperty::Playing), false);
    EXPECT_EQ(property("btn", ClipProperty::X), 10.0);
    EXPECT_EQ(property("btn", ClipProperty::Y), 20.0);
    main->at("btn").setVisible(false);
    main->at("btn").setAlpha(0.5);
    EXPECT_EQ(property("btn", ClipProperty::Visible), false);
    EXPECT_EQ(property("btn", ClipProperty::Alpha), 0.5);
    EXPECT_EQ(property("score", ClipProperty::Text), "480");
    EXPECT_EQ(property("btn", ClipProperty::Glow), false);
    // A default Glow is enough, since the property tells whether there is a glow and not how
    // strong it is.
    main->at("btn").setGlow(Glow{});
    EXPECT_EQ(property("btn", ClipProperty::Glow), true);
}

// Each condition is taken away in turn while the other one stands, so neither can produce the hand
// alone. Click and Press listeners both count.
TEST_F(ScenarioClips, HandNeedsTheCursorAndAListenerWhoseOwnerLives) {
    Clip& btn = main->at("btn");
    EXPECT_EQ(property("btn", ClipProperty::Hand), false);
    btn.setHandCursor(true);
    EXPECT_EQ(property("btn", ClipProperty::Hand), false);  // nothing armed
    {
        Owner owner;
        btn.on(PointerType::Click, "click", owner, [](const PointerEvent&) {});
        EXPECT_EQ(property("btn", ClipProperty::Hand), true);
        btn.setHandCursor(false);
        EXPECT_EQ(property("btn", ClipProperty::Hand), false);
        // The cursor goes back on before the block ends, so the false after it can only come from
        // the owner's death.
        btn.setHandCursor(true);
    }
    EXPECT_EQ(property("btn", ClipProperty::Hand), false);  // the owner is gone
    Owner presser;
    btn.on(PointerType::Press, "press", presser, [](const PointerEvent&) {});
    EXPECT_EQ(property("btn", ClipProperty::Hand), true);
}

// The message gives the path as asked for, then where the search stopped: btn was found, inner was
// not, and deeper was never tried.
TEST_F(ScenarioClips, AMissingClipOrTextFieldIsNamedByItsPath) {
    std::string problem;
    EXPECT_FALSE(findClip(main, {"btn", "inner", "deeper"}, "btn.inner.deeper", &problem));
    EXPECT_EQ(problem, "no clip btn.inner.deeper: main.btn has no child inner on frame 1");
    auto v = clipProperty(main->at("btn"), ClipProperty::Text, "btn", &problem);
    EXPECT_FALSE(v);
    EXPECT_EQ(problem, "btn (main.btn) is not a text field");
}

}  // namespace
}  // namespace km::scenario
