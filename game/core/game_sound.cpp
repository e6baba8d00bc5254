// Music and sound effects by number: race\sounds.txt fills the music and
// sound lists, and the play calls look their files up there.
#include "engine/foundation/sound_manager.h"
#include "engine/foundation/strings.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"

#include <initializer_list>

namespace {

// "prefix" + token into a path field, cut to the field.
void joinPath(char* out, const char* prefix, const char* token) {
    int32_t n = 0;
    for (const char* part : {prefix, token})
        for (const char* c = part; *c && n < PATH_SIZE - 1; ++c) out[n++] = *c;
    out[n] = 0;
}

// A count of list entries: what the file says, within the list's size.
int32_t countInList(int32_t count, int32_t size) { return count < 0 ? 0 : count > size ? size : count; }

}  // namespace

void GameManager::initSound() {
    musicVolume = 256;
    effectsVolume = 256;
    soundQuality = 2;
    inGameMusic = 1;
    soundManager = nullptr;
    dopplerOption = 0;
    // The save is read whatever the sound level: the menu writes it back
    // either way, and a start without sound must not replace the pilots
    // with fresh ones.
    loadGame();
    if (soundLevel == 0) return;
    soundManager = new SoundManager();
    soundManager->configure(soundQuality, musicVolume, effectsVolume);
    soundManager->setMusicVolume(musicVolume);
    soundManager->setEffectsVolume(effectsVolume);
    loadSoundList();
}

void GameManager::loadSoundList() {
    for (char* entry : musicFiles) entry[0] = 0;
    for (char* entry : soundFiles) entry[0] = 0;
    RaceTextFile f("sounds.txt");
    if (!f.found()) return;
    char token[TOKEN_SIZE];
    // Every name the file lists is read, so that the tokens after a list
    // longer than ours still land in their places; only the first ones fit.
    auto readList = [&](int32_t& count, char (*list)[PATH_SIZE], int32_t size, const char* prefix) {
        int32_t listed = 0;
        if (!f.integer(listed)) return false;
        count = countInList(listed, size);
        for (int32_t i = 0; i < listed; ++i) {
            if (!f.text(token, TOKEN_SIZE)) return false;
            if (i < size) joinPath(list[i], prefix, token);
        }
        return true;
    };
    if (!readList(musicCount, musicFiles, MUSIC_LIST_SIZE, "music\\") ||
        !readList(soundCount, soundFiles, SOUND_LIST_SIZE, "sounds\\"))
        return;
    preloadSounds();
    for (char* engine : engineSoundFiles) {
        if (!f.text(token, TOKEN_SIZE)) return;
        joinPath(engine, "sounds\\cars\\", token);
    }
    for (int32_t r = 0; r < RACE_COUNT; ++r) {
        if (!f.text(token, TOKEN_SIZE)) return;
        joinPath(raceSoundFiles[r], "sounds\\tracks\\", token);
        copyName(raceSoundNames[r], PATH_SIZE, token);
    }
}

void GameManager::preloadSounds() {
    if (!soundManager) return;
    char16_t wide[PATH_SIZE + 1];
    for (int32_t i = 0; i < soundCount && i < SOUND_LIST_SIZE; ++i) {
        narrowToWide(wide, soundFiles[i]);
        soundManager->preloadSample(wide);
    }
}

void GameManager::playMusic(int32_t index, int32_t volume) {
    if (soundLevel < 2 || !soundManager || index < 0 || index >= musicCount || index >= MUSIC_LIST_SIZE) return;
    char16_t wide[PATH_SIZE + 1];
    narrowToWide(wide, musicFiles[index]);
    soundManager->playMusic(wide, volume);
}

void GameManager::preloadMusic(int32_t index) {
    if (soundLevel < 2 || !soundManager || index < 0 || index >= musicCount || index >= MUSIC_LIST_SIZE) return;
    char16_t wide[PATH_SIZE + 1];
    narrowToWide(wide, musicFiles[index]);
    soundManager->preloadMusic(wide);
}

void GameManager::playSound(int32_t index, int32_t volume, int32_t channel, int32_t loop) {
    if (soundLevel == 0 || !soundManager || index < 0 || index >= soundCount || index >= SOUND_LIST_SIZE) return;
    char16_t wide[PATH_SIZE + 1];
    narrowToWide(wide, soundFiles[index]);
    soundManager->playEffect(wide, volume, channel, loop);
}
