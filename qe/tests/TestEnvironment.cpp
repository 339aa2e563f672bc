// The file-system tests' private folders, log and folder fixture serve these tests too:
// one copy of that support code, compiled into this test program.
#include "engine/fs/tests/FsTestSupport.cpp"
