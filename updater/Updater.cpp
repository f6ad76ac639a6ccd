// Entry point of Updater.exe. (Start-up is filled in with the class library.)
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return 0;
}
