// The content loader on any text as a content file: a library or a clear error, never a crash or a hang.
// What loads is put on a stage (every symbol once), hit-tested and drawn, so the shapes reach the geometry
// and the renderer.
#include <cstdint>
#include <string>

#include "platform/content/loader.hpp"
#include "platform/display/log.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/renderer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    km::LoadResult loaded =
        km::loadLibraryText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.jsonc");
    if (!loaded.library) return 0;
    km::Stage stage(*loaded.library);
    stage.log().setSink([](km::LogLevel, const std::string&) {});
    int placed = 0;
    for (auto& entry : loaded.library->symbols) {
        if (++placed > 16) break;
        const std::string& name = entry.first;
        stage.dispatch("place", [&] {
            km::ClipPtr c = stage.create(name, name);
            stage.root().addChild(c);
            c->gotoAndStop(c->totalFrames());
        });
    }
    stage.runOneFrame();
    (void)stage.root().bounds();
    (void)stage.hitTarget({400, 240});
    km::Renderer renderer(*loaded.library);
    km::Image image;
    image.width = 80;
    image.height = 48;
    renderer.draw(stage.root(), image, km::designToImage(image.width, image.height));
    return 0;
}
