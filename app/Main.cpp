// The process's entry: hands over to WinMain.
#include "app/WinMain.h"

int main(int argc, char** argv)
{
    return WinMain(argc, argv);
}
