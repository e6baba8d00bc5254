#include "engine/frame/app.h"

// Replaced by the application frame.
int WinMain(void*) { return 0; }
