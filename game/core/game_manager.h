// The game's one central object: the screen manager that owns the game's
// screens, followed by all state of a running game. Every game module
// reads and writes its fields directly.
//
// Tables per race hold race r (1..24) at index r - 1 and tables per ship
// hold ship n (1..6) at index n - 1, except shipTexturesReleased, which is
// indexed by the ship number itself.
#pragma once

#include <cstdint>

#include "engine/frame/screen_manager.h"
#include "game/core/career_profile.h"

class SoundManager;
class Ship;
struct Texture;

constexpr int32_t PROFILE_COUNT = 4;
constexpr int32_t DRIVER_NAME_COUNT = 30;
constexpr int32_t MUSIC_LIST_SIZE = 40;
constexpr int32_t SOUND_LIST_SIZE = 100;
constexpr int32_t PATH_SIZE = 64;
constexpr int32_t DESCRIPTION_SIZE = 256;
constexpr int32_t SEASON_COUNT = 4;
// The race list shows six races a page; its first row is 0, 6, 12 or 18.
constexpr int32_t RACE_LIST_PAGE = 6;

enum GameKind : int32_t {
    GAME_PRACTICE = 0,
    GAME_TIME_TRIAL = 1,
    GAME_CAREER = 2,
};

// Numbers 4, 11 to 16 and 20 are not pages.
enum MenuPageId : int32_t {
    PAGE_LOGIN = 0,
    PAGE_MAIN = 1,
    PAGE_RACES = 2,
    PAGE_SHIPS = 3,
    PAGE_BEST_TIMES = 5,
    PAGE_HELP = 6,
    PAGE_CREDITS = 7,
    PAGE_OPTIONS = 8,
    PAGE_KEYS = 9,
    PAGE_CUP_WON = 10,
    PAGE_FREE_RACE = 17,
    PAGE_CHAMPIONSHIP = 18,
    PAGE_CHANGE_PILOT = 19,
    PAGE_BUY = 21,
    PAGE_DEMO = 22,
};

// Numbers of the sound list that the menu plays.
constexpr int32_t SOUND_PAGE_IN = 0;
constexpr int32_t SOUND_PAGE_OUT = 1;
constexpr int32_t SOUND_CLICK = 2;
constexpr int32_t SOUND_CONFIRM = 3;
constexpr int32_t MUSIC_MENU = 0;

// The save file in the program folder (never in the archive).
constexpr const char16_t* SAVE_GAME_FILE = u"savegame.zrn";
constexpr int32_t SAVE_GAME_SIZE = 4684;

struct RaceCost {
    int32_t entryFee;
    int32_t prize;
};

struct ShipCost {
    int32_t rent;         // what a career race charges for the ship
    int32_t secondValue;  // stored, read by nothing
};

struct RaceInfo {
    char name[24];
    int32_t heldThisSeason;
    int32_t fileValues[2];
    int32_t level;
};

// One row of race\shipdata.txt; it replaces the values of the ship file.
struct ShipDataRow {
    char name[NAME_SIZE];
    float maxSpeed;
    float acceleration;
    float drag;
    float steeringRate;
    int32_t speedRating;
    int32_t accelerationRating;
    int32_t controlRating;
};

class GameManager : public ScreenManager {
public:
    // Every race starts without a world record: an unset record is as long
    // as an unset best time, so the first finish takes it.
    GameManager() {
        for (int32_t& t : recordTime) t = UNSET_RECORD_TIME;
    }
    ~GameManager() override = default;

    // --- game data files (race\)
    void loadSetup();
    void loadCareerTable();
    void loadShipData();
    void loadDriverNames();
    void setDescriptions();
    void resetShipTextureFlags();

    // --- profiles and the save game
    // race\setup.txt, then the four slots reset to its start values and
    // named "<EMPTY1" to "<EMPTY4".
    void initProfiles();
    // Makes the profile (0..3) the working copy; any other index is ignored.
    void selectProfile(int32_t index);
    void setPage(int32_t newPage);
    // Writes "savegame.zrn"; saveNeeded is cleared only when every byte
    // reached the file.
    void saveGame();
    // Reads "savegame.zrn" when it exists.
    void loadGame();
    // The save file's bytes: encodeSave first copies the working picks back
    // into the active profile. decodeSave takes any bytes: a short block
    // keeps the fields past its end, bytes past the file's size are ignored.
    void encodeSave(uint8_t out[SAVE_GAME_SIZE]);
    void decodeSave(const uint8_t* data, int32_t size);

    // --- sound
    void initSound();
    void loadSoundList();
    void preloadSounds();
    void playMusic(int32_t index, int32_t volume);
    // Loads music entry `index` so that playMusic starts it without a load.
    void preloadMusic(int32_t index);
    void playSound(int32_t index, int32_t volume, int32_t channel = -1, int32_t loop = 0);

    // The active slot; an index outside 0..3 gives slot 0.
    CareerProfile& activeCareer() {
        return profiles[activeProfile >= 0 && activeProfile < PROFILE_COUNT ? activeProfile : 0];
    }

    SoundManager* soundManager = nullptr;
    int32_t shipTexturesReleased[SHIP_COUNT + 1] = {};
    int32_t careerFreePicks = 0;
    int32_t gameKind = 0;
    int32_t page = 0;
    int32_t previousPage = 0;
    int32_t optionsReturnPage = 0;
    int32_t saveNeeded = 0;
    char pilotName[NAME_SIZE] = {};
    int32_t year = 0;
    int32_t season = 0;
    int32_t money = 0;
    int32_t level = 0;
    int32_t currentShip = 0;
    int32_t freeShip = 0;
    int32_t careerShip = 0;
    int32_t raceSeasonValues[RACE_COUNT][SEASON_COUNT] = {};
    RaceCost careerCosts[RACE_COUNT] = {};
    ShipCost shipCosts[SHIP_COUNT] = {};
    RaceInfo raceInfo[RACE_COUNT] = {};
    CareerProfile profiles[PROFILE_COUNT] = {};
    int32_t activeProfile = 0;
    int32_t tickCounter = 0;
    int32_t recordTime[RACE_COUNT] = {};
    char recordHolder[RACE_COUNT][NAME_SIZE] = {};
    int32_t recordShip[RACE_COUNT] = {};
    Ship* showroomShip = nullptr;
    int32_t currentTrack = 0;
    int32_t freeTrack = 0;
    int32_t careerTrack = 0;
    int32_t trackListOffset = 0;
    int32_t soundLevel = 0;
    int32_t musicVolume = 0;
    int32_t effectsVolume = 0;
    int32_t soundQuality = 0;
    int32_t inGameMusic = 0;
    int32_t dopplerOption = 0;
    char raceSoundFiles[RACE_COUNT][PATH_SIZE] = {};
    char engineSoundFiles[SHIP_COUNT][PATH_SIZE] = {};
    char musicFiles[MUSIC_LIST_SIZE][PATH_SIZE] = {};
    char soundFiles[SOUND_LIST_SIZE][PATH_SIZE] = {};
    int32_t musicCount = 0;
    int32_t soundCount = 0;
    int32_t commentaryOn = 0;
    char raceSoundNames[RACE_COUNT][PATH_SIZE] = {};
    char shipFiles[SHIP_COUNT][NAME_SIZE] = {};
    char driverNames[DRIVER_NAME_COUNT][NAME_SIZE] = {};
    ShipDataRow shipData[SHIP_COUNT] = {};
    char raceDescriptions[RACE_COUNT][DESCRIPTION_SIZE] = {};
    char shipDescriptions[SHIP_COUNT][DESCRIPTION_SIZE] = {};
    int32_t autoStartRace = 0;
    int32_t tubeDisplayValues[4] = {};
    int32_t modelFillFlags = 0;
    int32_t lowResTextures = 0;
    int32_t textureOption = 0;
    int32_t smallView = 0;
    int32_t penPadOption = 0;
    int32_t trailsOption = 0;
    int32_t invertKeysA = 0;
    int32_t invertKeysB = 0;
    int32_t mainMenuItem = 0;
    int32_t restartRace = 0;
    Texture* raceArrowMaterials[2] = {};
};

// The one instance. It is built before main runs and destroyed at exit.
extern GameManager& gameManager;

// Builds the instance (an empty screen manager, every field zero) and, the
// first time, registers destroyGameManager to run at exit. Tests call the
// pair to start again from a new instance.
void constructGameManager();
// Runs the destructor once (deleting any screens still owned); a second
// call does nothing.
void destroyGameManager();
