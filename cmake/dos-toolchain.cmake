# Cross build for real-mode MS-DOS: Debian's g++ in its 16-bit mode, a flat
# link and the project's own MZ header (cmake/dos.cmake). The code uses
# 32-bit registers with size prefixes, so TRUND.EXE needs a 386 or later.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TRUND_TARGET_DOS ON)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# Nothing links the way CMake's probes expect: the project's linker script
# makes every program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The code has one 64 KiB segment: -Oz (smallest code) and -mregparm=3 (the
# first three arguments in registers; the assembly routines, which take
# theirs on the stack, say so where they are declared). The stack is kept
# on 4 bytes; -mincoming-stack-boundary=4 keeps GCC from realigning (to 8
# or 16) the frame of every function that keeps a 64-bit value or a larger
# aggregate on the stack: in real mode the 386 checks no alignment and the
# build uses no SSE, so such a value on a 4-byte boundary is only a little
# slower. Not -fconserve-stack: its code is 670 bytes smaller, but the
# archive outcome goes 164 bytes deeper into the stack
# (tests/dos/measure_stack.py).
set(TRUND_DOS_FLAGS "-m16 -march=i386 -Oz -mregparm=3 -ffreestanding -fno-pic \
-fno-stack-protector -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections -mpreferred-stack-boundary=2 \
-mincoming-stack-boundary=4")
# The flags make the calling convention between the compiled code, the
# runtime and the assembly routines, so they are set whole on every
# configure, also in a build tree configured with others before; the build
# type adds no -O level of its own after -Oz.
set(CMAKE_C_FLAGS "${TRUND_DOS_FLAGS}" CACHE STRING "the DOS build's flags" FORCE)
set(CMAKE_CXX_FLAGS "${TRUND_DOS_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics" CACHE STRING
    "the DOS build's flags" FORCE)
set(CMAKE_ASM_FLAGS "-m16" CACHE STRING "the DOS build's flags" FORCE)
set(CMAKE_C_FLAGS_MINSIZEREL "-DNDEBUG" CACHE STRING "-Oz is among the DOS build's flags" FORCE)
set(CMAKE_CXX_FLAGS_MINSIZEREL "-DNDEBUG" CACHE STRING "-Oz is among the DOS build's flags" FORCE)
