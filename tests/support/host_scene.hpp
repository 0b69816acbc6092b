// What the tests of both window hosts put on the stage: one armed button at design 400..500 x 240..290 (the
// library's "Button", 100x50) that records its presses and where its clicks came, and the lifecycle's
// notices in the order they come.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/display/owner.hpp"
#include "platform/display/stage.hpp"
#include "platform/services/services.hpp"

namespace km::test {

struct HostScene {
    explicit HostScene(const Library& library) : stage(library) {
        button = stage.create("Button", "button");
        button->setPosition(400, 240);
        button->setHandCursor(true);
        button->on(PointerType::Click, "test", owner,
                   [&](const PointerEvent& e) { clicks.push_back(e.stage); });
        button->on(PointerType::Press, "test", owner, [&](const PointerEvent&) { ++presses; });
        stage.root().addChild(button);
        for (auto [signal, name] : {std::pair{&lifecycle.deactivated, "deactivated"},
                                    {&lifecycle.activated, "activated"},
                                    {&lifecycle.stageActivated, "stageActivated"},
                                    {&lifecycle.invoked, "invoked"}}) {
            signal->connect(owner, "test", [this, n = std::string(name)] { notices.push_back(n); });
        }
    }

    Stage stage;
    Lifecycle lifecycle{stage};
    ClipPtr button;
    std::vector<Point> clicks;
    int presses = 0;
    std::vector<std::string> notices;
    Owner owner;
};

}  // namespace km::test
