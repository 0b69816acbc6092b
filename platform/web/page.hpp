// What the web host needs of the page it runs in: the canvas, the cursor, the history entry that keeps the
// back gesture inside the game, and the page shown when the game has ended. The browser's page
// (browser/browser_page.cpp) implements it over the DOM; tests use a recording fake.
#pragma once

#include <vector>

#include "platform/render/renderer.hpp"

namespace km {

struct CanvasSize {
    double cssWidth = 0, cssHeight = 0;   // the canvas on the page, in CSS pixels
    int pixelWidth = 0, pixelHeight = 0;  // the device pixels it covers
    bool operator==(const CanvasSize&) const = default;
};

class Page {
public:
    virtual ~Page() = default;
    virtual CanvasSize canvasSize() = 0;
    // Shows the boxes of a frame of the canvas's device pixels; outside them the canvas keeps what it showed.
    // The first frame, and the first after the canvas was resized or lost its pixels, comes with one box over
    // the whole frame.
    virtual void present(const Image& frame, const std::vector<render::IntRect>& boxes) = 0;
    virtual void setHandCursor(bool hand) = 0;
    // Adds a history entry, so that the next back gesture comes to the game instead of leaving the page.
    virtual void guardBack() = 0;
    // Replaces the game with a page saying that it has ended and the tab can be closed.
    virtual void showClosed() = 0;
    // Asks the device to keep the screen on while the page is shown.
    virtual void keepScreenOn() = 0;
};

}  // namespace km
