// The program's entry after the C start-up.
#pragma once

int WinMain(void* instance);
