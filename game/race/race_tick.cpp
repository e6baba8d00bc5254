// One race tick every 32 ms: steering from the pilot's keys, the countdown
// and the start, every racer driven through its ship, the race's rules on
// items, ship contacts and fuel, and the places.
#include "engine/foundation/sound_manager.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/render3d/scene_view.h"
#include "game/core/game_manager.h"
#include "game/race/race_screen.h"
#include "game/world/game_scene.h"
#include "game/world/ship.h"
#include "game/world/sprite_object.h"
#include "platform/os.h"

namespace {

constexpr int32_t FINAL_RACE = 24;
// At 32 ms a tick, the second lamp comes after about one second and the start after about two.
constexpr int32_t COUNTDOWN_SECOND_LAMP = 32;
constexpr int32_t COUNTDOWN_TICKS = 64;
// Ships nearer than this (0.5 units) are pushed apart.
constexpr int64_t CONTACT_DISTANCE = 0x8000;

// Sound list entries the tick plays.
constexpr int32_t SOUND_MESSAGE = 11;
constexpr int32_t SOUND_CHECKPOINT_VOICE = 12;  // three variants
constexpr int32_t SOUND_COUNTDOWN_VOICE = 4;    // three variants
constexpr int32_t SOUND_START_VOICE = 7;        // three variants
constexpr int32_t SOUND_CRASH = 30;
constexpr int32_t SOUND_SPEED_BAR = 32;
constexpr int32_t SOUND_SLUG_BAR = 33;
constexpr int32_t SOUND_FUEL = 34;
constexpr int32_t SOUND_CHECKPOINT = 37;
// The same list entry as the speed bar sound.
constexpr int32_t SOUND_START_SIGNAL = 32;
constexpr int32_t MOST_FUEL = 7;

void playEffect(const char16_t* name) {
    if (gameManager.soundManager) gameManager.soundManager->playEffect(name, 256, -1, 0);
}

Vec3L toLong(const Vec3& v) { return {v.x, v.y, v.z}; }

int32_t segmentIndex(const Ship* ship) { return ship->segment ? ship->segment->index : 0; }

// Whether racer b ranks ahead of racer a.
bool ranksAhead(const Ship* b, const Ship* a) {
    if (b->finished && !a->finished) return true;
    // Race times stop being updated once a racer's lap passes lapCount, so these are final times.
    // Equal times rank neither ahead.
    if (b->finished && a->finished) return b->raceTime < a->raceTime;
    if (b->lap != a->lap) return b->lap > a->lap;
    if (segmentIndex(b) != segmentIndex(a)) return segmentIndex(b) > segmentIndex(a);
    // Same lap and piece: whichever lies farther along a's heading.
    const Vec3L d = subL(b->position, a->position);
    // Dropping 8 bits from each 16.16 factor keeps the product in 16.16: one unit ahead gives 256
    // * 256 = 65536. Unsigned arithmetic makes any wrap well defined, and only the sign of the sum
    // is used.
    auto term = [](int64_t p, int32_t f) {
        return static_cast<uint32_t>(p >> 8) * static_cast<uint32_t>(f >> 8);
    };
    const uint32_t sum = term(d.x, a->forwardVector.x) + term(d.y, a->forwardVector.y) + term(d.z, a->forwardVector.z);
    return static_cast<int32_t>(sum) > 0;
}

}  // namespace

// A quick length for sound volumes; exact only for long vectors, so short
// ones fall back to the full length.
int64_t coarseLength(const Vec3L& v) {
    const int64_t x = v.x >> 20, y = v.y >> 20, z = v.z >> 20;
    const int64_t l = sqrt64(x * x + y * y + z * z) << 6;
    return l != 0 ? l : v.length();
}

// The order of the tests sets the precedence: options opened over a paused race report
// RACE_OPTIONS, and a finish outranks the grid states.
int32_t RaceScreen::raceState() const {
    if (optionsOpen) return RACE_OPTIONS;
    if (paused) return RACE_PAUSED;
    if (racerCount > 0 && racers[0]->finished) return RACE_FINISHED;
    if (onGrid) return countdownStart ? RACE_COUNTDOWN : RACE_GRID;
    return RACE_RUNNING;
}

// Options and pause return before the tick counter moves, so everything timed in ticks stands
// still with them. Otherwise input and countdown come first, then the ships, then the places, and
// the announcer and displays last because they read the results.
void RaceScreen::update() {
    GameManager& gm = gameManager;
    if (optionsOpen) return;
    if (paused) {
        if (gm.soundManager)
            for (int32_t i = 0; i < racerCount; ++i) gm.soundManager->setChannelVolume(RACE_ENGINE_CHANNEL + i, 0);
        return;
    }
    if (racerCount == 0) return;  // a race that was never built
    Ship* player = racers[0];

    // Each direction comes from the frame's held keys when the pilot kept
    // its default key, else from the bound keys the input tracks.
    const CareerProfile& pilot = gm.activeCareer();
    boundKeyMask &= 0xF;
    auto source = [&](int32_t binding) { return binding == -1 ? static_cast<int32_t>(heldKeys) : boundKeyMask; };
    // Each source is a whole mask, of which one bit is used: 1 left, 2 right, 4 up, 8 down. Right
    // and up held give 6, or 10 when the vertical keys are inverted.
    const int32_t right = source(pilot.keys[0]), left = source(pilot.keys[1]);
    const int32_t up = source(pilot.keys[2]), down = source(pilot.keys[3]);
    steerMask = (left & 1) | (right & 2);
    if (!gm.invertKeysA) {
        if (down & 8) steerMask |= 8;
        if (up & 4) steerMask |= 4;
    } else {
        if (down & 8) steerMask |= 4;
        if (up & 4) steerMask |= 8;
    }
    // Counts the ticks steering has been held without a break, by keys or pen; one tick without
    // input resets it.
    steerTicks = steerMask || penSteering ? steerTicks + 1 : 0;

    // Incremented before use, so the first tick is seen as 1 and countdownStart can use 0 to mean
    // no countdown.
    int32_t t = ++gm.tickCounter;
    if (gm.gameKind == GAME_CAREER && gm.currentTrack == FINAL_RACE && !started && t == 6)
        playEffect(u"sounds\\welcome2.wav");

    if (countdownStart) {
        const int32_t d = t - countdownStart;
        if (d == COUNTDOWN_SECOND_LAMP) {
            if (countdownSprite) countdownSprite->setFrame(1);
            playEffect(u"sounds\\_speedup2.wav");
        } else if (d == COUNTDOWN_TICKS) {
            go();
            t = gm.tickCounter;  // the start signal restarts the count
        }
    }

    for (int32_t i = 0; i < racerCount; ++i) {
        updateRacerDetail(i);
        // The time freezes when a racer's lap passes lapCount; ranksAhead needs that to compare
        // finishers.
        if (racers[i]->lap <= lapCount) racers[i]->raceTime = t - raceStartTick;
        blinkObjectTint(racers[i]);
    }

    followCamera(player);
    updateCamera(player);
    fadeFlash();

    int32_t stopped = 0;
    for (int32_t i = 0; i < racerCount; ++i)
        if (racers[i]->speed < 0.01f) ++stopped;
    // Idle covers the grid before the start and the end, when all have finished and come to rest.
    // Between them each racer is driven.
    const bool idle = onGrid || (finishedCount == racerCount && stopped == racerCount);
    const bool flamesAllowed = gm.trailsOption != 0;
    const bool timeTrial = gm.gameKind == GAME_TIME_TRIAL;

    if (idle) {
        for (int32_t i = 0; i < racerCount; ++i) {
            Ship* ship = racers[i];
            ship->waypointTick = t;
            SpriteGroup* group = flameGroups[i];
            if (group && flamesAllowed && (!timeTrial || i == 0)) {
                // Detached first and put back only for unfinished ships, so flames show on the
                // grid and disappear after the finish.
                group->detach(scene);
                group->shownCount = 0;
                if (!ship->finished) group->attach(scene);
            }
            if (t % 8 == 0) updateEngineSound(i);
        }
        steerMask = 0;
        // startCountdown refuses to act until this is set, so a start needs at least one idle tick
        // first.
        inputEnabled = 1;
    } else {
        for (int32_t i = 0; i < racerCount; ++i) driveRacer(i, t);
    }

    // Ranking waits until the whole field has moved; ranking inside the loop would compare new
    // positions with old ones.
    rankRacers();
    updateCommentary();
    updateHudStatus();
    updateHud();
    updateTurnArrow();
    if (backdropView) backdropView->invalidate();
    if (sceneView) sceneView->invalidate();
}

// Moves one racer through the tick: slowing after the finish, controls, ship contacts, track
// items, pose, then checkpoint rows. A ghost leaves early and only replays its samples.
void RaceScreen::driveRacer(int32_t i, int32_t t) {
    GameManager& gm = gameManager;
    Ship* ship = racers[i];
    Ship* player = racers[0];
    const bool timeTrial = gm.gameKind == GAME_TIME_TRIAL;

    if (ship->finished) {
        // The player loses 3% a tick and halves its speed in about 23 ticks; the others lose 1%
        // and need about 69.
        ship->speed = static_cast<float>(ship->speed * (i == 0 ? 0.97 : 0.99));
        // Rivals still behind the finished player keep moving, without
        // racing past.
        if (i > 0 && player->finished && ship->position.z < player->position.z + 3 * FIXED_ONE) {
            // Applies up to 3 units past the player along z: below a quarter of base top speed the
            // rival is lifted to a quarter, above half it gets throttle -1.
            if (ship->speed < ship->baseMaxSpeed * 0.25f)
                ship->speed = ship->baseMaxSpeed * 0.25f;
            else if (ship->speed > ship->baseMaxSpeed * 0.5f)
                ship->throttle = -1;
        }
    }

    if (ship->isGhost) {
        const int32_t d = t - raceStartTick;
        // When the samples run out, the ghost is left where the last one put it.
        if (started && d >= 0 && ship->ghostCount > d / GHOST_TICKS_PER_SAMPLE) ship->playGhost(d);
        return;
    }
    // Recording and replay divide time by the same constant, so sample n is replayed at the race
    // time at which it was taken.
    if (ship->isAi == 0 && (t - raceStartTick) % GHOST_TICKS_PER_SAMPLE == 0) ship->recordGhostSample();

    // Cleared before the controls run, so a hit found later belongs to this tick.
    ship->hit = HIT_NONE;
    if (finishedCount == racerCount && ship->speed < 0) ship->speed = 0;
    if (t % 4 == 0) updateEngineSound(i);

    SpriteGroup* group = flameGroups[i];
    if (group && gm.trailsOption && (i == 0 || !timeTrial)) {
        if (ship->speed != 0 || i == 0) group->shownCount = 1;
        if (ship->finished && ship->speed < 10.0f) {
            group->detach(scene);
            group->shownCount = 0;
        }
    }

    const bool computer = ship->isAi || i != playerIndex;
    if (computer) {
        if (ship->segment && ship->segment->checkpointNumber > 0)
            ship->aiJitter = static_cast<float>((plat::random() % 5) * 0.05);
        // Reset each tick, otherwise the reduction below would outlast the lead that caused it.
        ship->maxSpeed = ship->baseMaxSpeed;
        // Rivals who lead a slower-shipped player ease off while no track
        // message is up.
        const bool leads = ship->lap > player->lap || (ship->lap == player->lap && segmentIndex(ship) > segmentIndex(player));
        // Racers 1, 2 and 3 drop to 0.78, 0.86 and 0.94 of base top speed. This needs more than
        // 640 ticks, about 20 seconds, since the last message, and a lead of at least one piece.
        if (t - messageTick > 640 && i > 0 && i < 4 && ship->model <= player->model && leads)
            ship->maxSpeed = static_cast<float>((0.7 + 0.08 * i) * ship->baseMaxSpeed);
        ship->controlByAi();
    } else {
        ship->controlByPlayer(penSteering ? penSteering : steerMask, 0, 0, steerTicks, penPadX, penPadY);
        trackMessageStep(ship, t);
        if (boostButton) {
            if (ship->boostTicks > 0) {
                boostButton->setAlpha(static_cast<uint32_t>(ship->boostTicks / 3));
            } else {
                boostButton->setFrame(0);
                boostButton->setAlpha(32);
            }
        }
    }

    if (!timeTrial) {
        // j is the last ship touched, or -1 for none. Only the player's contacts make a sound.
        const int32_t j = collideShips(i);
        if (j > 0 && i == 0) {
            // The crash is louder the more the headings differ: nearly parallel ships are almost
            // silent, a difference of 32768 gives 64, and the cap gives 127.
            const Vec3L d = subL(toLong(racers[j]->forwardVector), toLong(player->forwardVector));
            int64_t v = coarseLength(d);
            if (v > 0xFFFF) v = 0xFFFF;
            gm.playSound(SOUND_CRASH, static_cast<int32_t>(v >> 9));
        }
    }

    // An item replaces whatever the controls left in hit, with the old value kept in lastHit. The
    // factors cancel out: a speed of 100 drops to 80 on a slug bar and returns to 100 on a speed
    // bar.
    if (ship->hitSegmentItem() && ship->segment) {
        ship->lastHit = ship->hit;
        ship->hit = HIT_NONE;
        switch (ship->segment->itemType) {
        case ITEM_SLUG_BAR:
            ship->hit = HIT_SLUG_BAR;
            if (ship->speed > 0) ship->speed = static_cast<float>(ship->speed * 0.8);
            break;
        case ITEM_SPEED_BAR:
            ship->hit = HIT_SPEED_BAR;
            ship->speed = static_cast<float>(ship->speed * 1.25);
            break;
        case ITEM_FUEL:
            ship->hit = HIT_FUEL;
            break;
        default:
            break;
        }
    }
    // Releases the latch once the ship is off the item, so the next bar sounds again.
    if (i == 0 && barSoundLatch == 1 && ship->itemHit == 0) barSoundLatch = 0;
    if (i == 0 && ship->hit != HIT_NONE && !ship->finished) playerHit(ship, t);

    if (computer) {
        ship->updatePoseAi();
    } else {
        ship->updatePosePlayer();
        // update placed the camera before the ships moved; placing it again stops it trailing the
        // player's new pose by a tick. The flash also fades a second step here.
        updateCamera(player);
        fadeFlash();
    }

    if (ship->checkpoints != ship->previousCheckpoints) {
        ++passingRows;
        addPassingRow(i);
        lastPassTick = t;
        if (i == 0) {
            playerPassTick = t;
            // On the tick a lap begins the voice is left out and only the checkpoint sound plays.
            if (t - ship->lapTick > 0) gm.playSound(plat::random() % 3 + SOUND_CHECKPOINT_VOICE, 255);
            gm.playSound(SOUND_CHECKPOINT, 255);
        }
    }
    // The list clears about 3 seconds after the last pass, once it has at least as many rows as
    // racers. After the player's finish it stays up.
    if (t - lastPassTick > 90 && passingRows >= racerCount && !player->finished) {
        clearPassingList();
        for (int32_t k = 0; k < racerCount; ++k) racers[k]->inPassingList = 0;
        passingRows = 0;
    }
}

// Called for racer 0 only, and not after its finish. Walls, obstacles and slug bars set
// lastHitTick, which times the announcer's clean-driving calls; speed bars and fuel leave it
// alone.
void RaceScreen::playerHit(Ship* ship, int32_t t) {
    GameManager& gm = gameManager;
    switch (ship->hit) {
    case HIT_WALL:
        lastHitTick = t;
        ++ship->wallHits;
        startFlash(0xFFFF, 32);
        gm.playSound(SOUND_CRASH, 100);
        break;
    case HIT_OBSTACLE:
        lastHitTick = t;
        startFlash(0xFFFF, 32);
        gm.playSound(SOUND_CRASH, 100);
        break;
    case HIT_SLUG_BAR:
        lastHitTick = t;
        startFlash(0xF800, 64);
        // One sound per contact, however many ticks it lasts.
        if (barSoundLatch == 0) gm.playSound(SOUND_SLUG_BAR, 255);
        barSoundLatch = 1;
        break;
    case HIT_SPEED_BAR:
        startFlash(0x001F, 64);
        if (barSoundLatch == 0) gm.playSound(SOUND_SPEED_BAR, 255);
        barSoundLatch = 1;
        break;
    case HIT_FUEL: {
        startFlash(0x001F, 32);
        gm.playSound(SOUND_FUEL, 255);
        TubeSegment* s = ship->segment;
        GameObject* pickup = s ? s->item : nullptr;
        // Flash and sound come with each fuel hit, but fuel is added only if the pickup is
        // present, was not taken in the last 32 ticks and the ship holds fewer than 7. A full ship
        // leaves the pickup in place.
        if (pickup && pickup->holdTicks == 0 && t - s->pickupTakenTick > 32 && ship->fuel < MOST_FUEL) {
            ++ship->fuel;
            pickup->holdTicks = 100;  // gone for 100 draws
            s->pickupTakenTick = t;
        }
        break;
    }
    default:
        break;
    }
}

void RaceScreen::trackMessageStep(Ship* ship, int32_t t) {
    GameManager& gm = gameManager;
    const TubeSegment* s = ship->segment;
    const int32_t m = s ? s->messageNumber : 0;
    // The number comes from the race file: only the table's entries count.
    if (ship->lap <= ship->laps && m > 0 && m < TRACK_MESSAGE_COUNT && m != lastMessage) {
        showTrackMessage(messageSprite, "", trackMessages[m].line1, 240, smallView ? 170 : 210);
        // Remembering the number stops the message restarting on each tick spent in its piece. The
        // same number shows again only after a different one.
        lastMessage = m;
        messageTick = t;
        if (gm.soundLevel) gm.playSound(SOUND_MESSAGE, 255);
    }
    if (!messageSprite) return;
    // In from the right to the centre, a pause, then out to the left.
    const int32_t d = t - messageTick;
    // For a frame 100 wide, half is 50: x starts at 240, is 155 at tick 8 and heads for 70, which
    // is centred. On the way out it reaches -100, fully off the left edge, at tick 96.
    const int32_t half = messageSprite->frameWidth / 2;
    if (d < 16)
        messageSprite->setPosition(static_cast<int32_t>(240 - (half + 120) * d * 0.0625), KEEP, KEEP);
    else if (d > 80 && d < 100)
        messageSprite->setPosition(static_cast<int32_t>((120 - half) - (d - 80) * (half + 120) * 0.0625), KEEP, KEEP);
}

void RaceScreen::startCountdown() {
    GameManager& gm = gameManager;
    // Only from the grid, once the first grid tick has run: a second press
    // before the start changes nothing.
    if (!onGrid || countdownStart != 0 || !inputEnabled) return;
    const float difficulty = gm.activeCareer().difficulty;
    // Scales the stored value in place, so a second run would apply the difficulty twice; the
    // guard above prevents that. The player's ship is skipped.
    for (int32_t i = 1; i < racerCount; ++i) racers[i]->acceleration *= difficulty;

    if (gm.inGameMusic) {
        // Ordinary tracks cycle through songs 1 to 4: track 4 gets 4, track 5 gets 1 again.
        musicNumber = gm.currentTrack == FINAL_RACE ? 6 : (gm.currentTrack - 1) % 4 + 1;
        gm.playMusic(musicNumber, 255);
        if (gm.soundManager) {
            if (musicNumber == 3) gm.soundManager->setMusicOrder(16);
            gm.soundManager->setMusicVolume(gm.musicVolume);
        }
    } else if (gm.soundManager) {
        gm.soundManager->stopMusic();
    }

    gm.playSound(plat::random() % 3 + SOUND_COUNTDOWN_VOICE, 255);
    // Doubles as the flag that a countdown is running, so it must not be 0.
    countdownStart = gm.tickCounter;
    playEffect(u"sounds\\_speedup2.wav");
    removeGridTable();
    if (hudView)
        countdownSprite = hudView->createSprite(u"gamescreen\\countdown.spr", 120, smallView ? 75 : 105, 5500, 0, 0, 0);
}

// Ends the countdown and restarts the clock at 0. The caller must read tickCounter again
// afterwards, as its own copy is out of date.
void RaceScreen::go() {
    GameManager& gm = gameManager;
    if (countdownSprite && hudView) hudView->removeSprite(countdownSprite);
    countdownSprite = nullptr;
    countdownStart = 0;
    Ship* player = racers[0];
    if (player) {
        player->throttle = 1;
        // Cleared before the loop below, which would otherwise give the player's ship a random top
        // speed too. It also lets driveRacer record the ghost.
        player->isAi = 0;
    }
    for (int32_t i = 0; i < racerCount; ++i) {
        Ship* ship = racers[i];
        if (ship->isAi) {
            // Each rival's top speed is drawn afresh around its ship's.
            ship->drag = static_cast<float>(ship->drag + 0.0005);
            ship->baseMaxSpeed = static_cast<float>(ship->baseMaxSpeed - 9.3);
            // The net change runs from -9.3 to -1.3, so a top speed of 200 ends between 190.7 and
            // 198.7.
            ship->baseMaxSpeed = static_cast<float>(ship->baseMaxSpeed + (plat::random() % 81) * 0.1);
        }
        gm.tickCounter = 0;
        raceStartTick = 0;
        ship->lapTick = 0;
    }
    onGrid = 0;
    // The announcer's marks must restart with the clock. Marks from the old count would lie in the
    // future and hold back its lines.
    lastHitTick = positionChangeTick = cueTick = gm.tickCounter;
    pendingCue = 0;
    prizeTick = 0;
    cuePending = 1;
    gm.saveNeeded = 0;
    // What follows happens once per race; the resets above are repeated if go runs again.
    if (started) return;
    started = 1;
    gm.playSound(plat::random() % 3 + SOUND_START_VOICE, 255);
    gm.playSound(SOUND_START_SIGNAL, 255);
    cockpitView = gm.activeCareer().cockpitView;
    if (gm.trailsOption) {
        for (int32_t i = 0; i < racerCount; ++i) {
            if (!flameGroups[i] || (gm.gameKind == GAME_TIME_TRIAL && i != 0)) continue;
            flameGroups[i]->shownCount = 1;
            flameGroups[i]->attach(scene);
        }
    }
    if (player) {
        // The sample storage is set up before recording is switched on.
        player->allocGhost();
        player->recordingGhost = 1;  // the run is recorded from now on
    }
}

void RaceScreen::rankRacers() {
    const int32_t n = racerCount;
    if (n == 0 || racers[0]->finished) return;  // places freeze at the finish
    int32_t order[MAX_RACERS];
    for (int32_t k = 0; k < n; ++k) {
        const int32_t p = racers[k]->racePosition - 1;
        order[k] = p;
    }
    // The places must name every racer once; anything else starts afresh.
    uint32_t seen = 0;
    // Places 1, 1, 2 fail at the second racer, whose bit is already set, and the order becomes 0,
    // 1, 2. The range is tested before the shift, so no negative shift can happen.
    for (int32_t k = 0; k < n; ++k) {
        if (order[k] < 0 || order[k] >= n || (seen & (1u << order[k]))) {
            for (int32_t m = 0; m < n; ++m) order[m] = m;
            break;
        }
        seen |= 1u << order[k];
    }
    // The swap looks reversed, but comparing each slot with all the others leaves slots 0 to a
    // sorted after pass a, whatever the starting order. With 1 as the best, 2 1 3 becomes 3 1 2,
    // then 1 3 2, then 1 2 3.
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b)
            if (ranksAhead(racers[order[a]], racers[order[b]])) {
                const int32_t swap = order[a];
                order[a] = order[b];
                order[b] = swap;
            }
    for (int32_t k = 0; k < n; ++k) {
        Ship* ship = racers[order[k]];
        // Saved on each ranking, so the two places differ only on the tick of a change, which is
        // what updateCommentary looks for.
        ship->lastRacePosition = ship->racePosition;
        ship->racePosition = k + 1;
    }
    leader = racers[order[0]];
}

// Pushes racer i apart from each ship in contact and returns the last one touched, or -1. A pair
// still in contact can be handled again when the other ship has its turn.
int32_t RaceScreen::collideShips(int32_t i) {
    int32_t last = -1;
    Ship* a = racers[i];
    for (int32_t j = 0; j < racerCount; ++j) {
        if (j == i) continue;
        Ship* b = racers[j];
        Vec3L d = subL(a->position, b->position);
        int64_t m = length64(d);
        if (m >= CONTACT_DISTANCE) continue;
        // The table root reads everything under half a unit as 0, which
        // would leave ships in contact where they are.
        if (m == 0) m = d.length();
        Vec3L u = d;
        // Ships at exactly the same point have no direction between them; u and the push stay
        // zero, and a division by zero is avoided.
        if (m != 0) u.divide(m);
        // Both move by the difference of half the gap and half a unit: they
        // end 1 - 2m apart, each on the other's side.
        const Vec3L push{d.x / 2 - u.x / 2, d.y / 2 - u.y / 2, d.z / 2 - u.z / 2};
        // At a gap of 0.25 each ship moves 0.375 towards and past the other, ending half a unit
        // apart on opposite sides.
        a->position = addL(a->position, push);
        b->position = subL(b->position, push);
        // One contact in four also knocks both rolls by a separate amount from -64 to 63.
        if (plat::random() % 4 == 0) {
            a->roll += plat::random() % 128 - 64;
            b->roll += plat::random() % 128 - 64;
        }
        last = j;
    }
    return last;
}

void RaceScreen::updateRacerDetail(int32_t i) {
    Ship* ship = racers[i];
    Ship* player = racers[0];
    const int64_t d = length64(subL(ship->position, player->position));
    // Level 1 applies beyond 5 units from the player, or at any distance with textureOption set;
    // otherwise level 0.
    ship->forcedLod = gameManager.textureOption || d > 5 * static_cast<int64_t>(FIXED_ONE) ? 1 : 0;
    if (i != 0 || !scene) return;
    // With the camera less than one unit away in cockpit view, the cockpit model takes the place
    // of the player's ship in the scene. The other branch swaps them back as soon as a condition
    // fails.
    if (static_cast<int32_t>(cameraDistance) == 0 && cockpitView == 1 && cockpitShip) {
        scene->removeWithChild(player);
        scene->addWithChild(cockpitShip);
        // Overrides the level chosen above for the player.
        player->forcedLod = 2;
        cockpitShip->forcedLod = 2;
    } else {
        scene->addWithChild(player);
        if (cockpitShip) scene->removeWithChild(cockpitShip);
    }
}
