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

set(TRUND_DOS_FLAGS "-m16 -march=i386 -Os -ffreestanding -fno-pic -fno-stack-protector \
-fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections -mpreferred-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${TRUND_DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_CXX_FLAGS_INIT "${TRUND_DOS_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
