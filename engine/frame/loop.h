// The fixed-step loop, run by the frame and keep-front timers.
#pragma once

// Runs the current screen's updates and render ticks that are due, each
// deadline advancing by its period, then shows one frame when any ran.
// A deadline more than 500 ms behind (or 0, unscheduled) restarts one
// period before now, so a stall costs one update, not a burst.
void runFixedStepLoop();
