// Replaced by the game's start-up and exit hooks.
int gameStart() { return 1; }
int gameExit() { return 0; }
