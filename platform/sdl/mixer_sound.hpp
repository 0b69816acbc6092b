// Sound through SDL_mixer: the library's sounds are loaded once at start; a play takes a free channel, so
// quick presses overlap. Without an audio device the game is silent and carries on.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/services/services.hpp"
#include "platform/display/symbol.hpp"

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

    // False when no audio device could be opened (every play is then silent).
    bool audible() const { return open_; }

    void play(const std::string& name) override;
    void stopAll() override;

private:
    Log& log_;
    std::set<std::string> names_;  // the library's sounds, known with or without a device
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace km
