// The screen that runs races, with every field a race works on. This file
// holds the track's side of it: reading the race and tube-set files and
// building the tube from their layout lines. Set-up, the race tick, the
// camera, the HUD and the finish work on the same fields from their own
// files.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"
#include "engine/render3d/fixed_math.h"
#include "game/core/cut_screen.h"
#include "game/world/tube_track.h"

class BackdropView;
class BackgroundObject;
class FadeObject;
class Font;
class GameObject;
class GameScene;
class Layer;
class Renderer;
class SceneView;
class Ship;
class Sprite;
class SpriteGroup;
class SpriteView;
struct DigitStrip;
struct Display;
struct SpriteLodSet;
struct Texture;

constexpr int32_t TRACK_NAME_SIZE = 32;
constexpr int32_t LAYOUT_LINE_SIZE = 1024;
constexpr int32_t TRACK_MESSAGE_COUNT = 10;
constexpr int32_t TRACK_MESSAGE_SIZE = 64;
constexpr int32_t MATERIAL_COUNT = 20;
constexpr int32_t MATERIAL_NAME_SIZE = 64;
constexpr int32_t LAYOUT_SLOT_COUNT = 10;
constexpr int32_t MAX_SEGMENTS = 500;
constexpr int32_t MAX_TRACK_MODELS = 500;
constexpr int32_t MAX_CHECKPOINTS = 30;
constexpr int32_t MAX_LAPS = 10;
constexpr int32_t MAX_RACERS = 10;
constexpr int32_t CAMERA_LIMIT_COUNT = 10;
constexpr int32_t TUBE_SET_COUNT = 10;

// One entry of a race's message table; line1 is shown centred when the
// player reaches a segment naming the entry, line2 is kept unshown.
struct TrackMessage {
    char line1[TRACK_MESSAGE_SIZE];
    char line2[TRACK_MESSAGE_SIZE];
};

// One cell of the grid and result tables: a text sprite or a digit strip,
// by column.
struct RaceTableCell {
    Sprite* sprite;
    DigitStrip* digits;
};

// The piece shapes of the current tube set, by piece letter (a to z are 0
// to 25, A to Z 26 to 51). A tube set overwrites only the entries it names.
extern TubePieceDef tubePieceDefs[TUBE_PIECE_COUNT];

// The builder's read-only tables, shared with the menu's track preview.
// Row: the side a piece is entered from; column: its exit direction; -1
// where the exit would lead back out of the entry.
extern const int8_t pieceOrientationIndex[6][6];
// 'x' the plain model, a digit that model variant.
extern const char pieceVariantRows[6][7];
struct PieceOrientation {
    int32_t planeKind;
    int32_t rx, ry, rz;  // 4096 per turn
};
extern const PieceOrientation pieceOrientations[30];

// The race's states follow from its fields; raceState() names them.
enum RaceState : int32_t {
    RACE_GRID = 0,
    RACE_COUNTDOWN = 1,
    RACE_RUNNING = 2,
    RACE_FINISHED = 3,
    RACE_PAUSED = 4,
    RACE_OPTIONS = 5,
};

// The engine sound of racer i plays on channel RACE_ENGINE_CHANNEL + i; the
// player's wind and scrape loop on the channel after the last racer's.
constexpr int32_t RACE_ENGINE_CHANNEL = 40;

// A fast length for sound volumes: coarse for long vectors, exact for
// short ones.
int64_t coarseLength(const Vec3L& v);

// Truncation toward zero that is defined for every double: NaN gives 0 and
// values past the 32-bit range stop at its ends.
int32_t truncToInt(double v);

// A cut screen that loads no script of its own.
class RaceScreen : public CutScreen {
public:
    RaceScreen(Display* display, const char* name);
    ~RaceScreen() override;

    // --- race and tube-set files
    // race\raceNN.txt for the game manager's current race: name, tube set,
    // laps, rivals' ship, the layout (built at once), the closing slot and
    // the messages. A missing file leaves the race without a track.
    void loadRaceFile();
    // race\tubesetT.txt: motion mode, segment length, piece shapes,
    // materials and the six ship files. Only 0 to 9 name a file.
    void loadTubeset(int32_t number);
    // Gives the tube materials back to the texture cache (names stay).
    void releaseMaterials();

    // --- track builder
    void parseLayoutLine(const char* line);
    // Builds one piece at position (advanced to its main exit) and makes it
    // the attach segment.
    void placeTubePiece(char letter, char variant, Vec3L& position, int32_t orientationIndex, int32_t branchDirection,
                        int32_t exitDirection);
    // Items and decorations on the attach segment; without one nothing is
    // placed.
    void placeFuelPickup(int32_t digit);
    void placeSign(int32_t digit);
    void placeBarItem(char letter, int32_t digit);
    void placeDecoration(char letter, int32_t digit);
    // Links the segment in the slot back to the first one and builds the
    // lap and checkpoint tables.
    void closeLoop(int32_t slot);
    // Takes every track object out of the scene and frees it with the
    // segments; the counts, slots and first segment are cleared.
    void freeTrack();

    // --- set-up and teardown (race_setup.cpp)
    void enter(int32_t argument) override;
    void leave() override;
    // The race's values of race\setup.txt, after the game manager's twelve.
    void loadSetup();
    // A racer at lane (a, b, c): x = a, y = 0.9 b + 1.0, z = 2 c units.
    void addRacer(GameScene* raceScene, Renderer* raceRenderer, int32_t shipModel, int32_t skin, int32_t laneX,
                  int32_t laneY, int32_t laneZ, int32_t aiFlag);
    void addCockpitShip(GameScene* raceScene, Renderer* raceRenderer, int32_t shipModel, int32_t skin,
                        int32_t laneX, int32_t laneY, int32_t laneZ, int32_t aiFlag);
    // Time trial: the pilot's recorded run as racer 1, else a rival named
    // "AI"; 1 when a recording was found.
    int32_t addGhostOrRival();
    void setCockpitOffset(float modelScale, int32_t x, int32_t y, int32_t z);
    // What every racer takes from the race: the track, the tuning and a
    // clean start state.
    void takeRaceValues(Ship* ship, int32_t aiFlag, GameScene* raceScene);
    Ship* newShipOnLane(GameScene* raceScene, int32_t shipModel, int32_t skin, int32_t laneX, int32_t laneY,
                        int32_t laneZ, int32_t aiFlag);
    void freeRacers();
    void freeFlameGroups();
    // The recorded run's file name for the current race ("track.zrn" for a
    // race sound "sounds\tracks\track.wav"); false when the race has no
    // usable sound name.
    bool ghostFileName(char* out, int32_t size) const;

    // --- the race tick (race_tick.cpp)
    void update() override;
    void startCountdown();
    void go();
    void rankRacers();
    int32_t collideShips(int32_t index);
    void updateRacerDetail(int32_t index);
    // Parts of the tick: one racer's driving step, the player's hit
    // effects, and the track message with its slide.
    void driveRacer(int32_t index, int32_t tick);
    void playerHit(Ship* ship, int32_t tick);
    void trackMessageStep(Ship* ship, int32_t tick);
    // Which RaceState the fields describe; paused and options first.
    int32_t raceState() const;

    // --- camera and visible track (race_camera.cpp)
    void followCamera(Ship* ship);
    void updateCamera(Ship* ship);
    // The field keepCameraInTube says whether this runs.
    void keepCameraInTubeAt(Ship* ship, Vec3L& cameraPoint);
    void clampCameraRound(Ship* ship, Vec3L& cameraPoint);
    void clampCameraSquare(Ship* ship, Vec3L& cameraPoint);
    void showVisibleTrack(Ship* ship);
    void showTrackAhead(TubeSegment* segment, int32_t direction);
    void showTrackBehind(TubeSegment* segment, int32_t direction);
    void hideTrack(TubeSegment* segment);

    // --- grid and result tables, the passing list, the finish, records
    // and the career payout (race_finish.cpp)
    void buildGridTable();
    void removeGridTable();
    void addPassingRow(int32_t racer);
    // Deletes the passing list's names and logos (rows 0 to the racer count
    // - 1); the caller resets the racers' flags and the row count.
    void clearPassingList();
    // Every camera update from the player's finish on.
    void runFinishSequence();
    void finishStandings();
    void showCareerHeader();
    // Fades the table and shows the career message; final shows the end
    // state at once.
    void showCareerResult(int32_t final);
    // "$_1.234.567"; out holds at least 20 bytes.
    static void formatMoney(int32_t amount, char* out);
    // End-of-race bookkeeping before the race switches to the menu: the
    // career message's end state, the time-trial ghost, silence, the next
    // menu page and the music fade.
    void endRace();

    // --- pen, keys, pause and the in-race options (race_input.cpp)
    int32_t onPointer(int32_t kind, int32_t x, int32_t y) override;
    int32_t onKey(int32_t kind, int32_t engineKey, int32_t virtualKey) override;
    void onFreezeButton();
    void onBoostButton();
    int32_t isBoostKey(int32_t engineKey, int32_t virtualKey) const;
    int32_t isPauseKey(int32_t engineKey, int32_t virtualKey) const;
    int32_t isSettingsKey(int32_t engineKey, int32_t virtualKey) const;
    void openOptions();
    void closeOptions();
    void onOptionsPointer(int32_t kind, int32_t x, int32_t y);
    void onOptionsKey(int32_t kind, int32_t engineKey, int32_t virtualKey);
    // 1 (and the box flipped) when (x, y) is on the check box.
    int32_t hitCheckBox(Sprite* sprite, int32_t x, int32_t y);
    // The slider's new position, or -1 when (x, y) is not on it.
    int32_t hitSlider(Sprite* sprite, int32_t x, int32_t y);
    // The engine loops again after a pause or the options.
    void restartEngineSounds();

    // --- HUD (race_hud.cpp)
    // The HUD sprites and digit strips; freeHud frees the strips (the view
    // holds the sprites).
    void buildHud();
    void freeHud();
    // The bottom sprites and the 3D viewport for the view-size option.
    void layoutHud();
    void buildProgressBar();
    void updateProgressBar();
    void updateHudStatus();
    void updateHud();
    void updateTurnArrow();
    void startFlash(uint16_t colour, int32_t steps);
    void fadeFlash();
    // text + suffix rendered in the message font into a new sprite in the
    // slot (the old one is deleted), placed at (x, y).
    void showTrackMessage(Sprite*& slot, const char* text, const char* suffix, int32_t x, int32_t y);

    // --- race sounds (race_sound.cpp)
    void updateEngineSound(int32_t racer);
    void silenceEngines();
    void queueCue(int32_t sound, int32_t priority);
    void updateCommentary();

    // --- fields, in this order
    Layer* layer = nullptr;
    SceneView* sceneView = nullptr;
    BackdropView* backdropView = nullptr;
    FadeObject* flashOverlay = nullptr;
    BackgroundObject* ground = nullptr;  // owned by the layer
    GameScene* scene = nullptr;
    Renderer* renderer = nullptr;
    SpriteView* hudView = nullptr;
    Font* hudFont = nullptr;
    Font* messageFont = nullptr;
    Font* tableFont = nullptr;
    Sprite* timeLabel = nullptr;  // sprites held by the HUD view, not owned
    Sprite* bottomPanel = nullptr;
    Sprite* topPanel = nullptr;
    Sprite* posLabel = nullptr;
    Sprite* messageSprite = nullptr;
    Sprite* boostGauge = nullptr;
    Sprite* speedSlider = nullptr;
    Sprite* speedCover = nullptr;
    DigitStrip* minutesDigits = nullptr;
    DigitStrip* colonDigit = nullptr;
    DigitStrip* secondsDigits = nullptr;
    DigitStrip* dotDigit = nullptr;
    DigitStrip* hundredthsDigits = nullptr;
    DigitStrip* positionDigit = nullptr;
    Sprite* panelSprites[8] = {};
    RaceTableCell tableCells[8][10] = {};
    int32_t resultTicks = 0;
    int32_t rowTicks[6] = {};
    Sprite* progressSpots[MAX_RACERS] = {};
    Sprite* progressMarks[MAX_CHECKPOINTS + MAX_LAPS] = {};
    // Distances in whole half-segment units: each checkpoint, lap 1 first,
    // then the later laps; and the end of each lap.
    int32_t checkpointDistances[MAX_CHECKPOINTS] = {};
    int32_t lapDistances[MAX_LAPS] = {};
    int32_t checkpointCount = 0;
    int32_t lapsTabled = 0;
    Sprite* arrowSprite = nullptr;
    int32_t arrowShown = 0;
    Sprite* boostButton = nullptr;
    Sprite* freezeButton = nullptr;
    Sprite* countdownSprite = nullptr;
    int32_t optionsOpen = 0;
    Sprite* optionSprites[11] = {};
    TrackMessage trackMessages[TRACK_MESSAGE_COUNT] = {};
    int32_t lastMessage = 0;
    int32_t messageTick = 0;
    int32_t finishTick = 0;
    int32_t checkpointsPlaced = 0;
    char materialNames[MATERIAL_COUNT][MATERIAL_NAME_SIZE] = {};
    Texture* materialTextures[MATERIAL_COUNT] = {};  // one texture-cache reference each
    int32_t materialCount = 0;
    int32_t currentMaterial = 0;
    int32_t passingRows = 0;
    int32_t lastPassTick = 0;
    int32_t playerPassTick = 0;
    int32_t lastHitTick = 0;
    int32_t cueTick = 0;
    int32_t pendingCue = 0;
    int32_t flashLevel = 0;  // 16.16
    int32_t flashStep = 0;   // 16.16
    int32_t positionChangeTick = 0;
    int32_t firstTime = 0;
    int32_t secondTime = 0;
    Ship* leader = nullptr;  // not owned
    int32_t penState = 0;
    int32_t paused = 0;
    char trackName[TRACK_NAME_SIZE] = {};
    int32_t lapCount = 2;
    int32_t tubeMode = 0;     // ship motion: 0 circular, 1 square, 2 diamond tube
    int32_t segmentSize = 0;  // 16.16
    int32_t halfSegment = 0;  // 16.16, the unit of every piece coordinate
    int32_t boundKeyMask = 0;
    int32_t raceStartTick = 0;
    int32_t countdownStart = 0;
    int32_t blinkCounter = 0;
    int32_t recordPlace = 0;
    int32_t playerFirst = 0;
    int32_t finishedCount = 0;
    int32_t standingsDone = 0;
    int32_t steerTicks = 0;
    int32_t steerMask = 0;
    int32_t penSteering = 0;
    int32_t rivalShipModel = 0;
    Vec3 cameraForward{0, 0, FIXED_ONE};
    Vec3 cameraUp{0, -FIXED_ONE, 0};
    int32_t onGrid = 0;
    int32_t cockpitView = 0;
    Vec3L cameraPosition{0, 0, 0};
    char layoutLine[LAYOUT_LINE_SIZE] = {};
    TubeSegment* attachSegment = nullptr;
    TubeSegment* firstSegment = nullptr;
    TubeSegment* layoutSlots[LAYOUT_SLOT_COUNT] = {};
    TubeSegment* segments[MAX_SEGMENTS] = {};     // owned
    GameObject* trackModels[MAX_TRACK_MODELS] = {};  // owned: pieces, items, decorations
    int32_t segmentCount = 0;
    int32_t trackModelCount = 0;
    Ship* racers[MAX_RACERS] = {};
    Ship* cockpitShip = nullptr;
    SpriteLodSet* flameSet06 = nullptr;
    SpriteLodSet* flameSet02 = nullptr;
    SpriteLodSet* nitroSet = nullptr;
    SpriteGroup* flameGroups[MAX_RACERS] = {};
    int32_t racerCount = 0;
    int32_t playerIndex = 0;
    int32_t cameraPitch = 0;
    int32_t cameraYaw = 0;
    int32_t autoThrottleSetting = 0;
    float hitSlowSetting = 0;
    int32_t musicNumber = 0;
    int32_t penPadCentreX = 0;
    int32_t penPadCentreY = 0;
    int32_t penPadX = 0;
    int32_t penPadY = 0;
    int32_t arrowHold = 0;
    int32_t cockpitOffset[3] = {};
    int32_t wobblePhase = 0;
    int32_t wobblePitch = 0;
    int32_t wobbleYaw = 0;
    int32_t cameraLimitCount = 0;
    float cameraLimits[3][CAMERA_LIMIT_COUNT] = {};  // far, near and pitch offset
    float cameraDistance = 0;
    float cameraFar = 0;
    float cameraNear = 0;
    float cameraPitchOffset = 0;
    float cameraTubeRadius = 0;
    float radiusScaleSetting = 0;
    float speedScaleA = 0;  // the two tube radius factors segments take
    float speedScaleB = 0;
    float aiBrakeSetting = 0;
    int32_t keepCameraInTube = 0;
    int32_t smallView = 0;
    int32_t started = 0;
    int32_t inputEnabled = 0;
    int32_t barSoundLatch = 0;
    int32_t tubeSetNumber = 0;
    int32_t engineVolumes[6] = {};
    int32_t cueVariant = 0;
    int32_t cuePending = 0;
    int32_t closingSegmentIndex = 0;
    int32_t prizeTick = 0;
    int32_t careerAmount = 0;
    // The picture sets that signs load for themselves; freed with the
    // track (nothing else holds them).
    PtrVector signSets;
    // Progress-bar pixels per unit of track distance.
    float progressScale = 0;
};
