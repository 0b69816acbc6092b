// Sound through SDL_mixer: SDL_mixer is loaded, the audio device opened and the library's sounds read at the
// first play, not at start, where opening a device can take a long wait that would hold back the first frame.
// A play takes a free channel, so quick presses overlap. Without an audio device the game is silent and
// carries on.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/display/symbol.hpp"
#include "platform/services/services.hpp"

struct Mix_Chunk;

namespace km {

class Log;

class MixerSound : public Sound {
public:
    static constexpr int kChannels = 16;

    MixerSound(const Library& library, Log& log);
    ~MixerSound() override;
    MixerSound(const MixerSound&) = delete;
    MixerSound& operator=(const MixerSound&) = delete;

    // False when no audio device could be opened (every play is then silent); opens it if not yet tried.
    bool audible();

    void play(const std::string& name) override;
    void stopAll() override;

private:
    struct Mixer;
    void open();

    const Library& library_;
    Log& log_;
    std::set<std::string> names_;  // the library's sounds, known with or without a device
    bool tried_ = false, open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace km
