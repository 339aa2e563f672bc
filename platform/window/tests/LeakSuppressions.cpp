// The session bus library that SDL's video layer brings in keeps its connection data
// for the life of the process by design (freeing it is a debugging aid SDL leaves off),
// which the leak checker of sanitized builds would otherwise report at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
