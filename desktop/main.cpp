// Program body of the desktop program.
#include "desktop/app/UVendrakolith.h"

int main(int argc, char** argv)
{
    return VendrakolithMain(argc, argv);
}
