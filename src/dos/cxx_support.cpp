// What the compiler's code for C++ needs at run time in this build.
#include "dos/runtime_hooks.h"

extern "C" {

// A program of this build ends through DOS (function 4Ch) and never runs
// static destructors: the registration keeps nothing.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

void __cxa_pure_virtual() { dos_program_fault(); }

void abort() { dos_program_fault(); }

}  // extern "C"
