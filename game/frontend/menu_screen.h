// The menu: every page is a .cut script played by this screen. The menu's
// own code answers the EVENT names the scripts send, fills their named
// objects with texts and values and keeps the pilot's picks in the game
// manager. A page changes either by a script loading another file or by an
// event setting the page number; the number picks the file only when the
// screen is entered (after start-up and after every race).
#pragma once

#include <cstdint>

#include "engine/render3d/fixed_math.h"
#include "game/core/career_profile.h"
#include "game/core/cut_screen.h"

class BackdropView;
class BackgroundObject;
class Font;
class GameScene;
class Layer;
class Renderer;
class SceneView;
class Ship;
class Sprite;
class SpriteView;
class StaticModel;
struct Texture;
struct TubeSegment;

// Colour of entries the pilot cannot pick (locked or unaffordable).
constexpr int32_t MENU_LOCKED_COLOUR = 0x53728E;
constexpr int32_t MENU_WHITE = 0xFFFFFF;
// Money shown anywhere in the menu is capped here on entering.
constexpr int32_t MENU_MONEY_CAP = 9999999;
// Key repeat: first repeat after this many ticks, then every
// MENU_REPEAT_NEXT (both counted past the limit).
constexpr int32_t MENU_REPEAT_FIRST = 20;
constexpr int32_t MENU_REPEAT_NEXT = 10;
constexpr int32_t MENU_PERIOD = 20;
constexpr int32_t MENU_CHAMPIONSHIP_PICKS = 5;
constexpr int32_t MENU_CAREER_ROWS = 6;

// The 3D inset: 20 frames of the waving flag, the main page's icons, the
// preview's materials and its piece limit.
constexpr int32_t MENU_FLAG_FRAMES = 20;
constexpr int32_t MENU_ICON_COUNT = 9;
enum MenuIcon : int32_t {
    ICON_TIME_HANDS = 0,  // icontime2, the stopwatch's partner
    ICON_TIME = 1,
    ICON_COINS = 2,
    ICON_CAREER = 3,
    ICON_COG_SMALL = 4,   // iconcog2, the big cog's partner
    ICON_COG = 5,
    ICON_QUESTION = 6,
    ICON_CREDITS = 7,
    ICON_NPA = 8,
};
constexpr int32_t PREVIEW_MATERIAL_COUNT = 10;
constexpr int32_t PREVIEW_MAX_PIECES = 500;
constexpr int32_t PREVIEW_SLOT_COUNT = 10;
constexpr int32_t PREVIEW_LINE_SIZE = 1024;
constexpr float INSET_FAR = -50.0f;

// The on-screen name keyboard, three rows: Q..P, A..L, Z..M with the
// space, '<' (remove the last character) and '.' (close the keyboard).
constexpr char keyboardKeys[] = "QWERTYUIOPASDFGHJKLZXCVBNM <.";
constexpr int32_t KEYBOARD_KEY_COUNT = 29;
static_assert(sizeof keyboardKeys == KEYBOARD_KEY_COUNT + 1);

struct CareerProfile;

// "$_" and the amount with '.' between groups of three digits counted
// from the right ("$_12.345"); negative amounts keep their sign after the
// prefix. out holds at least 24 bytes.
void formatMoney(char* out, int32_t amount);
// A race time of 1/32 s ticks as MM:SS:hh (minutes wrap at the hour);
// out holds RACE_TIME_TEXT_SIZE bytes.
constexpr int32_t RACE_TIME_TEXT_SIZE = 9;
void formatRaceTime(int32_t ticks, char* out);

// The help page's topics; each function answers null or 0 for a topic
// outside 0..HELP_TOPIC_COUNT - 1 or a page outside 1..its page count.
constexpr int32_t HELP_TOPIC_COUNT = 6;
const char* helpListTitle(int32_t topic);
const char* helpHeading(int32_t topic);
int32_t helpTopicPageCount(int32_t topic);
const char* helpPageText(int32_t topic, int32_t page);
// The best-time page: twelve races a page, three texts and a logo a row.
constexpr int32_t BEST_TIME_ROWS = 12;
int32_t bestTimeRowY(int32_t row);

class MenuScreen : public CutScreen {
public:
    MenuScreen(Display* display, const char* name);
    ~MenuScreen() override;

    void enter(int32_t argument) override;
    void leave() override;
    void prepareFrame() override {}
    void update() override;
    int32_t onPointer(int32_t kind, int32_t x, int32_t y) override;
    int32_t onKey(int32_t kind, int32_t engineKey, int32_t virtualKey) override;

    // Reads race\race01.txt .. race\race24.txt into the game manager's race
    // tables; the first missing file or token ends the table.
    void loadRaceTable();
    // Creates the five focus highlights when missing and clears the focus.
    void loadFocusSprites();
    // Money of a named object as formatMoney writes it, in the field font.
    void setMoneyField(const char* objectName, int32_t amount);
    // The year and the season name ("2031 Spring").
    void setDateField(const char* objectName, int32_t year, int32_t season, Font* givenFont);
    // A race time as formatRaceTime writes it, white.
    void setTimeField(const char* objectName, int32_t ticks, Font* givenFont);
    // a, "_/_" and b + 1 ("2031_/_1" for a slot in Spring 2031).
    void setCountField(const char* objectName, int32_t year, int32_t season, Font* givenFont);
    // The pilot's name and money line: into "CAREERNAME", or widened into
    // out (NAME_SIZE + 40 characters) when given; a shown header line is
    // made again from it.
    void showCareerName(char16_t* out = nullptr);
    // The page header of game kind 0..2 (background, title, name line and,
    // in career, the calendar); any other kind only removes it.
    void showHeader(int32_t kind);
    // The description line of a main-page item (1..7), a race (0-based
    // index) or a ship (1..6) by page; anything else removes it.
    void describeItem(int32_t item);
    void showDescription(const char16_t* text);
    // "RACENAME" and its record time in "RACETIME".
    void showRaceName();
    // The shown ship's three ratings and the career ship's rent.
    void showShipSliders();
    // That line, the date and the entry, prize and rent lines of the career
    // pages.
    void showCareerData();
    // The six rows of the race list from listOffset on; rows past the last
    // race are emptied and take no focus.
    void fillTrackList();
    // The career's race of each level held in the pilot's season, and the
    // picked one of them as the career race.
    void fillCareerRaceList();
    // The entry fee and prize lines of the career race.
    void showEntryAndPrize();
    // The rent line of the career ship list for ship n.
    void showRentLine(int32_t ship);

    // The purchase page: the offered ship's name, price and top speed, and
    // "BUY" when the pilot can pay for it.
    void showShipOffer();
    // The ship on offer: the menu's own ship of the shown number; null out
    // of range.
    Ship* offeredShip();
    // The championship's cup races and their rows.
    void fillChampionship();
    // The pen rules of the championship, quick-race and purchase pages;
    // true when the press ends there.
    bool onOwnPagePress(int32_t x, int32_t y);

    // The help text page into "HELPTEXTBG" and its counter into "PAGE".
    void showHelpPage(const char* text);
    // The rows of races 1..12 (firstPage 1) or 13..24 (0) and the counter.
    void showBestTimes(int32_t firstPage);
    // Takes the rows out of the view; forget only drops the pointers, for
    // when the view has gone with them.
    void removeBestTimes();
    void forgetBestTimes();
    // The help and best-time events: 0 when the event is not one of them,
    // -1 when the handler ended the tick, else 1.
    int32_t dispatchHelpEvents();

    // The pilot-slot page (its own file): keys, the name keyboard, the
    // slot's confirmation and deletion.
    int32_t onLoginKey(int32_t kind, int32_t key, int32_t virtualKey);
    void openKeyboard();
    void closeKeyboard();
    void placeKeyCursor(int32_t index);
    void cancelDelete();
    void confirmDelete();
    // The BUTTONDEL event: the YES / NO question for a named slot.
    void askDelete();
    // The name test: a slot without a name (empty, or starting with ' ' or
    // '<') is emptied and sent to the keyboard, false returned; a named one
    // is selected and the page leaves. The start button leaves deleteState.
    bool confirmSlot(bool fromNextButton);
    // The pilot's boost, pause and settings keys: the engine's own key
    // while the binding is unset, else only the bound virtual key.
    bool isPauseKey(int32_t key, int32_t virtualKey) const;
    bool isBoostKey(int32_t key, int32_t virtualKey) const;
    bool isSettingsKey(int32_t key, int32_t virtualKey) const;
    // The highlighted key after a direction key; rows wrap around.
    static int32_t nextKeyIndex(int32_t index, int32_t key);
    // The key under the pen on "KEYBOARD", or -1.
    int32_t keyAt(int32_t x, int32_t y) const;
    // The page's pen rules; true when the press ends there.
    bool onLoginPressBeforeWidgets(int32_t kind, int32_t x, int32_t y);
    bool onLoginPress(int32_t x, int32_t y);

    // --- fields, in this order
    Layer* layer = nullptr;
    SpriteView* headerView = nullptr;
    Sprite* headerBackground = nullptr;
    Sprite* headerTitle = nullptr;
    Sprite* headerNameLine = nullptr;
    Sprite* headerDateLine = nullptr;
    Font* smallFont = nullptr;  // owned
    Font* fieldFont = nullptr;  // the cut screen's second font
    Sprite* descriptionSprite = nullptr;
    BackgroundObject* background = nullptr;
    int32_t championshipPicks[MENU_CHAMPIONSHIP_PICKS] = {-1, -1, -1, -1, -1};
    int32_t careerRaceList[MENU_CAREER_ROWS] = {};
    int32_t heldKey = -1;
    int32_t repeatCounter = 0;
    int32_t repeatDelay = MENU_REPEAT_FIRST;
    int32_t pageStarted = 0;
    int32_t selectedRow = 0;
    int32_t listOffset = 0;
    int32_t lockedColour = MENU_LOCKED_COLOUR;
    int32_t careerFreePicks = 0;
    int32_t currentItem = 0;
    int32_t helpFocus = 11;
    int32_t deleteState = 0;
    int32_t slotFocus = -1;
    int32_t keyboardOpen = 0;
    int32_t keyIndex = -1;
    Sprite* cursorSprite = nullptr;
    Sprite* keyHighlight = nullptr;
    Sprite* redefineHighlight = nullptr;
    int32_t redefineStep = 0;
    int32_t savedDirectionKeys[4] = {};
    int32_t shownShipNumber = 1;
    int32_t textPage = 0;
    int32_t prevLabelShown = 0;
    int32_t helpPageCount = 0;
    // Names, holders and times of the shown best-time rows; the fourth
    // group stays empty.
    Sprite* bestTimeTexts[4 * BEST_TIME_ROWS] = {};
    Sprite* bestTimeLogos[BEST_TIME_ROWS] = {};
    // 1 while a press made by the menu itself is being answered.
    int32_t pressingFocused = 0;
    int32_t menuTicks = 0;
    // The event the last tick answered ("" for none): what a page's script
    // asked of the menu.
    char answeredEvent[CUT_NAME_MAX] = {};

    // --- The 3D inset (menu_inset.cpp) and the track preview
    // (menu_preview.cpp).
    // Builds the inset's scene, renderer and views over (x, y, w, h); the
    // camera starts at distance d and the page's model enters.
    void start3DView(int32_t x, int32_t y, int32_t w, int32_t h, float d);
    void stop3DView();
    // One tick: easing, fling and sway, the camera, the fly-out pick, the
    // flag frames and the preview's shading.
    void animate3DView();
    void selectMainItem(int32_t item);
    void pickTrack(int32_t row);
    void pickTrackNoPreview(int32_t row);
    void showRaceInfo();
    void pickShip(int32_t row);
    // The next (step > 0) or previous ship, loaded anew into the inset.
    void replaceShownShip(int32_t step);
    // The INIT3D and INIT3DTRACK events.
    void initInset();
    void initTrackInset();
    // Enter builds the flag, icons, ships and textures; leave frees them
    // with the preview.
    void createInsetModels();
    void freeInsetModels();
    // The inset drag; true when the pen event ends there.
    bool onInsetPointer(int32_t kind, int32_t x, int32_t y);

    void buildTrackPreview(float scale);
    void loadPreviewTubeset();
    void parseTubeLayout(const char* line);
    void buildTubePiece(char letter, char variant, Vec3L& position, int32_t orientationIndex, int32_t branchDirection,
                        int32_t exitDirection);
    void showPreviewNodes(TubeSegment* node);
    void hidePreviewNodes(TubeSegment* node);
    void shadePreviewNodes(TubeSegment* node);
    void freeTrackPreview();
    void dropPreviewTubeset();

    SceneView* insetSceneView = nullptr;   // owned by the layer
    BackdropView* insetBackdrop = nullptr; // owned by the layer
    GameScene* insetScene = nullptr;
    Renderer* insetRenderer = nullptr;
    int32_t insetOn = 0;
    int32_t insetRelease = 1;  // 0 held, 1 after a drag, 2 after a tap
    StaticModel* insetModel = nullptr;  // one of flagModels or iconModels
    int32_t insetFlagIndex = 0;
    int32_t insetTilt = 0, insetTurn = 0, insetTiltAtPress = 0, insetTurnAtPress = 0;
    int32_t insetTiltSpeed = 0, insetTurnSpeed = 8;
    int32_t penLastX = 0, penLastY = 0, penDownX = 0, penDownY = 0, insetDragging = 0;
    int32_t pressTick = 0;
    int32_t insetWobblePhase = 0, insetWobbleTilt = 0, insetWobbleTurn = 0;
    float insetDistance = INSET_FAR;
    StaticModel* flagModels[MENU_FLAG_FRAMES] = {};  // owned
    StaticModel* iconModels[MENU_ICON_COUNT] = {};   // owned
    Ship* ships[SHIP_COUNT] = {};                    // owned, ship n at n - 1
    Ship* shownShip = nullptr;
    Texture* lockedShipTexture = nullptr;
    Texture* previewMaterials[PREVIEW_MATERIAL_COUNT] = {};

    int32_t previewRace = -1;
    char previewLine[PREVIEW_LINE_SIZE] = {};
    TubeSegment* previewAttach = nullptr;
    TubeSegment* previewRoot = nullptr;
    TubeSegment* previewSlots[PREVIEW_SLOT_COUNT] = {};
    TubeSegment* previewNodes[PREVIEW_MAX_PIECES] = {};  // owned
    StaticModel* previewPieces[PREVIEW_MAX_PIECES] = {};  // owned
    int32_t previewNodeCount = 0, previewPieceCount = 0;
    int32_t previewSegmentSize = 0, previewHalfSegment = 0;
    float previewScale = 0.001f;
    Vec3L previewCentre{0, 0, 0};
    Vec3L previewCamera{0, 0, 0};
    int32_t previewCentreCount = 0;
    // race\tubeset0.txt as read once, for every later preview; owned.
    struct PreviewTubeset;
    PreviewTubeset* previewTubeset = nullptr;

    // Set once enter has built the page (and cleared by leave); an enter
    // that switched straight back to the race built nothing.
    int32_t built = 0;

private:
    CareerProfile* slotProfile();
    CutObject* slotButton();
    int32_t slotTextWidth();
    void showSlotName();
    void setSlotKinds(int32_t kind, bool activeToo);
    void placeSideButtons();
    Sprite* headerLine(Font* lineFont, const char* text, int32_t x, int32_t y, uint32_t z, bool dim);
    // Applies key index to the slot name: letters and the space only while
    // the name's text is at most widthLimit pixels wide.
    void typeKey(int32_t index, int32_t widthLimit);

    // Answers the pending event; false when the handler ended the tick.
    bool dispatchEvent();
    bool dispatchLaterEvents();
    bool dispatchPageEvents();
    void onStarted();
    void playMenuMusic();
    void playMenuSound(int32_t index);
    // The music volume falls to 0 in 33 steps, stepMs apart.
    void fadeMusic(uint32_t stepMs);
    void showShipRow(int32_t k);
    void showTrackRow(int32_t k);
    void loadPageFile();
    // A page load cleared the script view: the pointers to its sprites go.
    void fileLoaded() override;
    // A press 41 pixels into the object's sprite and 1 below its top, as
    // the keys make one.
    void pressAt(const CutObject& o);
    void backPressed();
    // The pen rules of the race and ship lists; true when the press ends
    // there (a confirming press on anything but BUTTONBACK).
    bool onRaceListPress(int32_t x, int32_t y, bool confirming);
    bool onShipListPress(int32_t x, int32_t y, bool confirming);
    void pageRaceList(int32_t offset, int32_t firstRace);
    void showListArrows();
    bool confirmedRow(int32_t rows, int32_t* row);
    void storeOption(int32_t x, int32_t y);
    // The options page by keys: a check toggled or a slider stepped is
    // pressed where the pen would, so it is stored as a tap stores it.
    bool onOptionKey(int32_t key, bool boost, bool pause, const CutObject& focused);
    // The key page: its labels and highlight once the script has started,
    // the capture of one key per binding, and the highlight's end.
    void setUpKeyPage();
    bool onRedefineKey(int32_t kind, int32_t virtualKey);
    void endRedefine();
    void resetKeys();
    // The pen rules before and after the widgets that are not one page's;
    // true when the press ends there.
    bool onPressAnyDirection(int32_t kind, int32_t x, int32_t y);
    bool onMainPagePress(int32_t x, int32_t y, bool confirming);
    void leaveForPilotSlots();
    // A press at the focused object, as the next button and the pause key
    // make one; never at the object whose press is being answered.
    void pressFocused(bool capped);
    void showKeyPageLabels();
    // The time-trial race list's delete button, shown while the pilot has
    // a recording of the picked race.
    void showGhostButton();
    void showFocusedRow(const CutObject& focused);
    void startRow(int32_t k, const char* soundFile);
};
