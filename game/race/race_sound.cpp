// Race sounds: every racer's engine loop, whose loudness and pitch follow
// its speed, its distance from the camera and its motion against the
// player's; the player's wind and scrape loop; and the announcer, who
// keeps one queued line at a time besides the lap calls.
#include "engine/foundation/sound_manager.h"
#include "engine/render3d/renderer.h"
#include "game/core/game_manager.h"
#include "game/race/race_screen.h"
#include "game/world/ship.h"
#include "platform/os.h"

namespace {

// Lap calls have a channel of their own, so one can sound without using the slot or the channel of
// a queued line.
constexpr int32_t CHANNEL_LAP_CALL = 37;
constexpr int32_t CHANNEL_COMMENTARY = 39;
constexpr int32_t CUP_RACE = 24;
// The ship whose engine is held a little quieter.
constexpr int32_t LOUD_SHIP = 6;

// Sound list entries of the announcer.
constexpr int32_t CALL_LAP = 74;           // three variants
constexpr int32_t CALL_LAST_STRETCH = 72;
constexpr int32_t CALL_CUP_OPENING = 71;
constexpr int32_t CALL_CUP_OPENING_ALT = 43;  // two variants
constexpr int32_t CALL_CUP_FRONT_RUNNER = 70;
constexpr int32_t CALL_CUP_TAKES_LEAD = 63;   // two variants
constexpr int32_t CALL_CUP_LONG_LEAD = 62;
constexpr int32_t CALL_CUP_CLEAN_LEAD = 61;
constexpr int32_t CALL_CUP_CLEAN_SECOND = 60;

// A line not said within this many ticks may be replaced by any other.
constexpr int32_t CUE_HOLD = 90;
constexpr int32_t CUE_DELAY = 20;
constexpr int32_t CUE_LIFE = 61;

Vec3L forwardL(const Ship* s) { return {s->forwardVector.x, s->forwardVector.y, s->forwardVector.z}; }

}  // namespace

// Run on every 4th tick for a driven racer and every 8th while the race idles. Volume and pitch
// start from the speed ratio r * s, then distance, finish and heading adjust them.
void RaceScreen::updateEngineSound(int32_t i) {
    GameManager& gm = gameManager;
    // With this option on, only racer 0 has an engine loop; silenceEngines relies on the same
    // rule.
    if (gm.dopplerOption && i > 0) return;
    if (i < 0 || i >= racerCount || i >= MAX_RACERS || !racers[i]) return;
    SoundManager* sound = gm.soundManager;
    Ship* ship = racers[i];
    if (paused) {
        if (sound) {
            sound->setChannelVolume(RACE_ENGINE_CHANNEL + i, 0);
            // The wind loop sits on the channel just after the last engine and is handled during
            // racer 0's turn.
            if (i == 0) sound->setChannelVolume(RACE_ENGINE_CHANNEL + racerCount, 0);
        }
        return;
    }
    const float s = ship->boostSpeed + ship->speed;
    // A ship without a top speed counts as standing still.
    const float r = ship->baseMaxSpeed != 0 ? 1.0f / ship->baseMaxSpeed : 0.0f;
    // Standing still gives volume 40 and pitch 4000; base top speed gives 70 and 39000. Boost can
    // push both higher.
    const double loud = static_cast<double>(r * s) * 30.0 + 40.0;
    int32_t v = truncToInt(loud < 256.0 ? loud : 256.0);
    int32_t f = truncToInt(static_cast<double>(r * s) * 35000.0 + 4000.0);

    Vec3L d = subL(ship->position, renderer ? renderer->position : Vec3L{0, 0, 0});
    const int64_t distance = length64(d);
    // Volume 70 at 4 units (262144) becomes 70 * 131072 / 262144 = 35. At distance 0 the division
    // is skipped and the clamp below limits the volume.
    if (distance != 0) {
        // Twice the volume over the distance in units.
        v = static_cast<int32_t>((static_cast<int64_t>(v) << 17) / distance);
        d.divide(distance);
    }
    // This replaces the distance-based volume. The result is at most 20 and anything lower is cut
    // to 0 below, so a finished ship is heard only while it still does its base top speed.
    if (ship->finished) {
        const double quiet = static_cast<double>(r * s) * 20.0;
        v = truncToInt(quiet < 20.0 ? quiet : 20.0);
    }
    if (v < 20) v = 0;
    if (v > 100) v = 100;
    if (gm.currentShip == LOUD_SHIP && v > 90) v = 90;

    // Doppler: the pitch rises for a racer coming at the camera.
    const Ship* player = racers[0];
    // Headings are compared, not speeds. For the player the difference is zero, so its own engine
    // gets no shift.
    Vec3L w = subL(forwardL(ship), player ? forwardL(player) : Vec3L{0, 0, 0});
    const int64_t wl = length64(w);
    if (wl != 0) w.divide(wl);
    // d points from the camera to the ship, so a relative heading back towards the camera makes
    // the dot product negative and raises the pitch, by up to about 6000.
    f -= static_cast<int32_t>((w.dot(d) * 6000) >> 16);
    if (f < 4000) f = 4000;

    // Stored before the sound checks, so the values stay current with the sound off.
    if (i < 6) engineVolumes[i] = v;
    if (gm.soundLevel == 0 || !sound) return;
    if (i == 0) {
        // A wallRatio of 0 gives 30 and 1 gives 180, then scaled by speed: 0.5 at half speed gives
        // 105 * 0.5, cut to 52.
        const float scrape = static_cast<float>(truncToInt(static_cast<double>(ship->wallRatio) * 150.0 + 30.0));
        const float windF = ship->baseMaxSpeed != 0 ? scrape / ship->baseMaxSpeed * ship->speed : 0.0f;
        int32_t wind = truncToInt(windF);
        wind = wind < 0 ? 0 : wind > 180 ? 180 : wind;
        sound->setChannelVolume(RACE_ENGINE_CHANNEL + racerCount, wind);
        sound->setChannelFrequency(RACE_ENGINE_CHANNEL + racerCount, (f + 4000) / 2);
    }
    sound->setChannelVolume(RACE_ENGINE_CHANNEL + i, v);
    // A silent channel keeps its old pitch, since nobody would hear the change.
    if (v != 0) sound->setChannelFrequency(RACE_ENGINE_CHANNEL + i, f);
}

void RaceScreen::silenceEngines() {
    GameManager& gm = gameManager;
    SoundManager* sound = gm.soundManager;
    if (!sound) return;
    if (gm.dopplerOption) {
        sound->setChannelVolume(RACE_ENGINE_CHANNEL, 0);
    } else if (gm.soundLevel != 0) {
        for (int32_t i = 0; i < racerCount; ++i) sound->setChannelVolume(RACE_ENGINE_CHANNEL + i, 0);
    }
    sound->setChannelVolume(RACE_ENGINE_CHANNEL + racerCount, 0);
}

// There is one slot. A priority line takes it at once; an ordinary one is dropped while a recent
// line still holds it. After the player's finish nothing is queued.
void RaceScreen::queueCue(int32_t sound, int32_t priority) {
    const Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (player && player->finished) return;
    const int32_t t = gameManager.tickCounter;
    if (!priority && pendingCue != 0 && t - cueTick < CUE_HOLD) return;
    pendingCue = sound;
    cueTick = t;
}

// Must run after rankRacers, because it compares this tick's place with the last one. The tests go
// in order and each queued line returns, so a tick queues one line at most.
void RaceScreen::updateCommentary() {
    GameManager& gm = gameManager;
    const int32_t t = gm.tickCounter;
    Ship* p = racerCount > 0 ? racers[0] : nullptr;
    // Lets the clean-driving call repeat. After a hit at tick 0 it comes at 900; at 1801 the mark
    // moves to 1201, so the next comes at 2101.
    if (t - lastHitTick > 1800) lastHitTick = t - 600;
    if (!p || p->finished || onGrid) return;
    const int32_t place = p->racePosition;
    const bool cup = gm.currentTrack == CUP_RACE;

    // The equality test fires on a single tick, about a second into the second and later laps, and
    // picks entry 74, 75 or 76.
    if (t == p->lapTick + 30 && p->lap > 1 && lapCount >= p->lap) {
        gm.playSound(plat::random() % 3 + CALL_LAP, 256, CHANNEL_LAP_CALL, 0);
        return;
    }
    const TubeSegment* seg = p->segment;
    if (closingSegmentIndex != 0 && seg && seg->index >= closingSegmentIndex - 10 &&
        seg->index <= closingSegmentIndex - 5 && p->lap >= p->laps) {
        closingSegmentIndex = 0;  // said once a race
        queueCue(CALL_LAST_STRETCH, 0);
        return;
    }
    if (cup && t == p->lapTick + 60 && p->lap == 1) {
        if (plat::random() % 2 != 0)
            queueCue(plat::random() % 2 + CALL_CUP_OPENING_ALT, 1);
        else
            queueCue(CALL_CUP_OPENING, 1);
        return;
    }
    if (cup) {
        if (t == p->lapTick + 240 && p->lap == 1 && place < 3) {
            queueCue(CALL_CUP_FRONT_RUNNER, 0);
            return;
        }
        if (place == 1 && place < p->lastRacePosition && t - positionChangeTick > 120 && t - p->lapTick > 180 &&
            seg && seg->routeMark != 0) {
            queueCue(plat::random() % 2 + CALL_CUP_TAKES_LEAD, 1);
            return;
        }
    }
    // Taken before positionChangeTick is updated below, so it measures how long the previous place
    // had been held.
    const int32_t d = t - positionChangeTick;
    if (cup) {
        if (d == 1800 && place == 1) {
            queueCue(CALL_CUP_LONG_LEAD, 0);
            return;
        }
        if (t == lastHitTick + 900 && (place == 1 || place == 2)) {
            queueCue(place == 1 ? CALL_CUP_CLEAN_LEAD : CALL_CUP_CLEAN_SECOND, 0);
            return;
        }
    }
    if ((d == 300 || d == 750) && place == 5) return;
    if (place == 2 && d > 300 && leader && length64(subL(leader->position, p->position)) < 0x50000 &&
        t - lastHitTick >= 300)
        return;
    if (place != p->lastRacePosition) positionChangeTick = t;
    if (pendingCue != 0) {
        // Spoken on exactly the 20th tick after queueing, hence once. With commentary off the line
        // stays silent, but its slot still empties at tick 61.
        if (t == cueTick + CUE_DELAY && gm.commentaryOn) gm.playSound(pendingCue, 256, CHANNEL_COMMENTARY, 0);
        if (t >= cueTick + CUE_LIFE) pendingCue = 0;
    }
}
