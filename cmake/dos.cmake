# The DOS build (configured with cmake/dos-toolchain.cmake, see
# scripts/build-dos.sh): TRUND.EXE and the DOS test tools, each linked
# flat by the project's linker script and given the project's MZ header.
enable_language(ASM)

set(TRUND_DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/src/dos/dos.ld)
set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 --gc-sections --no-check-sections -z noexecstack <LINK_FLAGS> -T ${TRUND_DOS_LINKER_SCRIPT} <OBJECTS> -o <TARGET> --start-group <LINK_LIBRARIES> --end-group")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The project's own runtime: start-up code, memory functions, the heap and
# what compiled C++ calls.
add_library(trund_dos_start OBJECT src/dos/start.S)
add_library(trund_dos_runtime STATIC src/dos/memory_functions.cpp src/dos/heap.cpp src/dos/cxx_support.cpp
                                     src/dos/long_division.cpp
                                     src/dos/throw_hooks.cpp)
target_include_directories(trund_dos_runtime PUBLIC src)
# The memory functions must not be compiled into calls to themselves.
set_source_files_properties(src/dos/memory_functions.cpp PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)

# The DOS and BIOS calls.
add_library(trund_dos_calls STATIC src/services/platform/dos/dos_calls.S src/services/platform/dos/dos_exec.S)
target_include_directories(trund_dos_calls PUBLIC src)

# trund_dos_program(TARGET EXE_NAME SOURCES... [LIBRARIES ...]) builds
# ${CMAKE_BINARY_DIR}/<dir of TARGET>/EXE_NAME.EXE beside TARGET.elf.
function(trund_dos_program target exe_name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DIRECTORY" "SOURCES;LIBRARIES")
  add_executable(${target} ${arg_SOURCES} $<TARGET_OBJECTS:trund_dos_start>)
  set_target_properties(${target} PROPERTIES SUFFIX .elf LINK_DEPENDS ${TRUND_DOS_LINKER_SCRIPT}
                                              RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${arg_DIRECTORY})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} trund_dos_calls trund_dos_runtime)
  set(exe ${CMAKE_BINARY_DIR}/${arg_DIRECTORY}/${exe_name}.EXE)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND objcopy -O binary $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.bin
                     COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/mz_image.py $<TARGET_FILE:${target}>
                             $<TARGET_FILE:${target}>.bin ${exe}
                     BYPRODUCTS ${exe}
                     VERBATIM)
endfunction()

# The DOS realisation of the seam.
file(GLOB TRUND_DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS src/services/platform/dos/*.cpp)
add_library(trund_dos_platform STATIC ${TRUND_DOS_PLATFORM_SOURCES} src/services/interrupt_vectors.cpp)
target_link_libraries(trund_dos_platform PUBLIC trund_dos_calls trund_dos_runtime)

# The tools that the DOSBox tests run beside trund.
foreach(tool SCRSAVE KEYSTUFF RTCHECK SEAMCHK MEMHOLD SETMODE CRITERR)
  string(TOLOWER ${tool} source)
  trund_dos_program(dos_tool_${source} ${tool} DIRECTORY test-tools SOURCES tests/dos/tools/${source}.cpp
                                                                            tests/dos/tools/tool_support.cpp)
  target_include_directories(dos_tool_${source} PRIVATE tests/dos/tools)
endforeach()
target_link_libraries(dos_tool_seamchk PRIVATE trund_dos_platform)
target_sources(dos_tool_criterr PRIVATE tests/dos/tools/criterr_hook.S)
include(cmake/dos_program_tools.cmake)


# TRUND.EXE: the same check and services as the Linux build (less the
# host's short names: DOS names are DOS's own), with the DOS realisation of
# the seam.
file(GLOB TRUND_DOS_CORE_SOURCES CONFIGURE_DEPENDS src/check/*.cpp src/services/*.cpp)
list(FILTER TRUND_DOS_CORE_SOURCES EXCLUDE REGEX "/short_names[^/]*$")
add_library(trund_dos_program_objects OBJECT src/dos_main.cpp ${TRUND_DOS_CORE_SOURCES})
target_link_libraries(trund_dos_program_objects PRIVATE trund_dos_platform)
trund_dos_program(trund TRUND SOURCES $<TARGET_OBJECTS:trund_dos_program_objects> LIBRARIES trund_dos_platform)

# STKGAUGE.EXE: TRUND.EXE run on a stack of the size its command tail
# names, with a gauge of the deepest stack use (tests/dos/tools/stack_gauge.cpp).
trund_dos_program(trund_stack_gauge STKGAUGE DIRECTORY test-tools
                  SOURCES $<TARGET_OBJECTS:trund_dos_program_objects> tests/dos/tools/stack_gauge.cpp
                          tests/dos/tools/stack_gauge_entry.S
                  LIBRARIES trund_dos_platform)
target_link_options(trund_stack_gauge PRIVATE --wrap=dos_main --wrap=dos_int21)
