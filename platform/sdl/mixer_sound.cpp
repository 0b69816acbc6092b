#include "platform/sdl/mixer_sound.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <memory>
#include <type_traits>

#include "platform/display/log.hpp"

namespace km {

// SDL_mixer, loaded with the first sound: it brings some forty codec libraries along, which would cost the
// start of every run time and memory.
struct MixerSound::Mixer {
    decltype(&Mix_OpenAudio) openAudio = nullptr;
    decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) loadWav = nullptr;
    decltype(&Mix_FreeChunk) freeChunk = nullptr;
    decltype(&Mix_CloseAudio) closeAudio = nullptr;
    decltype(&Mix_HaltChannel) haltChannel = nullptr;
    decltype(&Mix_PlayChannelTimed) playChannel = nullptr;

    // Null, with the reason, when the library or one of its functions is missing. It stays loaded to the end
    // of the process: codec libraries do not all survive being unloaded.
    static std::unique_ptr<Mixer> load(std::string* problem) {
        void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            *problem = dlerror();
            return nullptr;
        }
        auto m = std::make_unique<Mixer>();
        bool found = true;
        auto bind = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn) found = false, *problem = std::string("SDL_mixer has no ") + name;
        };
        bind(m->openAudio, "Mix_OpenAudio"), bind(m->allocateChannels, "Mix_AllocateChannels");
        bind(m->loadWav, "Mix_LoadWAV_RW"), bind(m->freeChunk, "Mix_FreeChunk");
        bind(m->closeAudio, "Mix_CloseAudio"), bind(m->haltChannel, "Mix_HaltChannel");
        bind(m->playChannel, "Mix_PlayChannelTimed");
        return found ? std::move(m) : nullptr;
    }
};

namespace {

constexpr int kFrequency = MIX_DEFAULT_FREQUENCY, kSamples = 1024;

// Whether the default device opens as SDL_mixer will ask for it; it is closed again at once.
bool deviceOpens() {
    SDL_AudioSpec want{};
    want.freq = kFrequency, want.format = MIX_DEFAULT_FORMAT, want.channels = 2, want.samples = kSamples;
    SDL_AudioSpec got{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device == 0) return false;
    SDL_CloseAudioDevice(device);
    return true;
}

}  // namespace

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
    // SDL_mixer and its codec libraries (megabytes of memory) are loaded only when a device opens at all.
    if (!deviceOpens()) {
        log_.info(std::string("sound: no audio device (") + SDL_GetError() + "), playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    std::string problem;
    mixer_ = Mixer::load(&problem);
    if (!mixer_) {
        log_.info("sound: no SDL_mixer (" + problem + "), playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    if (mixer_->openAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kSamples) != 0) {
        log_.info(std::string("sound: no audio device (") + Mix_GetError() + "), playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    mixer_->allocateChannels(kChannels);
    for (const auto& [name, file] : library_.sounds) {
        if (Mix_Chunk* chunk = mixer_->loadWav(SDL_RWFromFile(file.c_str(), "rb"), 1)) {
            chunks_[name] = chunk;
        } else {
            log_.warning("sound: cannot read " + file + " for \"" + name + "\": " + Mix_GetError());
        }
    }
}

MixerSound::~MixerSound() {
    if (!open_) return;
    mixer_->haltChannel(-1);
    for (auto& [name, chunk] : chunks_) mixer_->freeChunk(chunk);
    mixer_->closeAudio();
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
    mixer_->playChannel(-1, it->second, 0, -1);
}

bool MixerSound::audible() {
    open();
    return open_;
}

void MixerSound::stopAll() {
    if (open_) mixer_->haltChannel(-1);
}

}  // namespace km
