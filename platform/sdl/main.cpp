// The desktop program's entry: hands over to the frame.
#include "engine/frame/app.h"

int main() { return WinMain(nullptr); }
