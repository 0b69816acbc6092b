#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/display/log.hpp"
#include "platform/sdl/mixer_sound.hpp"

namespace km {
namespace {

// A library whose "Button" is a quiet tone of two seconds, long enough to be still playing when checked.
Library withButtonSound() {
    auto file =
        std::filesystem::path(::testing::TempDir()) / ("km-tone-" + std::to_string(getpid()) + ".wav");
    const std::uint32_t rate = 22050, samples = 2 * rate, bytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate);
    u32(rate * 2), u16(2), u16(16), out.write("data", 4), u32(bytes);
    for (std::uint32_t i = 0; i < samples; ++i) u16(std::uint16_t((i / 25) % 2 ? 200 : -200));
    Library library;
    library.sounds["Button"] = file.string();
    return library;
}

TEST(SoundTest, PlaysLibrarySoundsOnFreeChannelsAndStopAllHaltsThemAll) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log log;
    Library library = withButtonSound();
    MixerSound sound(library, log);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the device opens at the first play, not at start";
    sound.play("Button");
    std::filesystem::remove(library.sounds["Button"]);  // read at the first play: no longer needed
    sound.play("Button");                               // quick presses overlap
    ASSERT_TRUE(sound.audible());
    EXPECT_EQ(Mix_Playing(-1), 2);
    sound.stopAll();
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(log.warnings(), 0);
    sound.play("Buton");
    EXPECT_EQ(log.warnings(), 1);
}

// No audio at all, and a driver that starts but whose device does not open (SDL_mixer is not loaded then).
TEST(SoundTest, WithoutAnAudioDeviceTheGameIsSilentNotBroken) {
    struct Case {
        const char* driver;
        const char* device;
    };
    for (Case c : {Case{"km-no-such-driver", nullptr}, Case{"alsa", "km-no-such-device"}}) {
        SCOPED_TRACE(c.driver);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.device) setenv("AUDIODEV", c.device, 1);
        Log log;
        Library library = withButtonSound();
        MixerSound sound(library, log);
        EXPECT_FALSE(sound.audible());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        std::filesystem::remove(library.sounds["Button"]);
        sound.play("Button");
        sound.stopAll();
        EXPECT_EQ(log.warnings(), 0);
        // A name the library lacks is still a fault of the content, device or not.
        sound.play("Buton");
        EXPECT_EQ(log.warnings(), 1);
        unsetenv("AUDIODEV");
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace km
