/*
 * Hands over to RunDemo, whose result becomes the exit code.
 */
#include "tools/zjdemo/DemoApplication.h"

int main()
{
    return zjdemo::RunDemo();
}
