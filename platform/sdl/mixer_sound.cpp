#include "platform/sdl/mixer_sound.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/display/log.hpp"

namespace km {

MixerSound::MixerSound(const Library& library, Log& log) : library_(library), log_(log) {
    for (const auto& entry : library.sounds) names_.insert(entry.first);
}

void MixerSound::open() {
    if (tried_) return;
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.info(std::string("sound: no audio (") + SDL_GetError() + "), playing silently");
        return;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log_.info(std::string("sound: no audio device (") + Mix_GetError() + "), playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
    for (const auto& [name, file] : library_.sounds) {
        if (Mix_Chunk* chunk = Mix_LoadWAV(file.c_str())) {
            chunks_[name] = chunk;
        } else {
            log_.warning("sound: cannot read " + file + " for \"" + name + "\": " + Mix_GetError());
        }
    }
}

MixerSound::~MixerSound() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerSound::play(const std::string& name) {
    if (!names_.count(name)) {
        log_.warning("sound: the library has no sound \"" + name + "\"");
        return;
    }
    open();
    auto it = chunks_.find(name);
    if (it == chunks_.end()) return;  // silent: no device, or the file could not be read
    // Every channel busy: this press stays silent rather than cutting another sound off.
    Mix_PlayChannel(-1, it->second, 0);
}

bool MixerSound::audible() {
    open();
    return open_;
}

void MixerSound::stopAll() {
    if (open_) Mix_HaltChannel(-1);
}

}  // namespace km
