# The tools of the DOSBox tests of running a command: the archiver's test
# double, the vector-table snapshot, the seam's check of load and execute,
# a Ctrl-Break switch, and a key typed later by a resident timer hook.
set(TRUND_DOS_MACHINE_REPORT tests/dos/tools/machine_report.cpp tests/dos/tools/tool_support.cpp)
trund_dos_program(dos_tool_pkzip_double PKZIP DIRECTORY test-tools
                  SOURCES tests/dos/tools/pkzip_double.cpp tests/dos/tools/pkzip_double_tick.S ${TRUND_DOS_MACHINE_REPORT})
trund_dos_program(dos_tool_vecsnap VECSNAP DIRECTORY test-tools
                  SOURCES tests/dos/tools/vecsnap.cpp ${TRUND_DOS_MACHINE_REPORT})
trund_dos_program(dos_tool_execchk EXECCHK DIRECTORY test-tools
                  SOURCES tests/dos/tools/execchk.cpp ${TRUND_DOS_MACHINE_REPORT} LIBRARIES trund_dos_platform)
trund_dos_program(dos_tool_breakset BREAKSET DIRECTORY test-tools
                  SOURCES tests/dos/tools/breakset.cpp tests/dos/tools/tool_support.cpp)
trund_dos_program(dos_tool_keylater KEYLATER DIRECTORY test-tools
                  SOURCES tests/dos/tools/keylater.cpp tests/dos/tools/keylater_tick.S tests/dos/tools/tool_support.cpp)
foreach(tool pkzip_double vecsnap execchk breakset keylater)
  target_include_directories(dos_tool_${tool} PRIVATE tests/dos/tools)
endforeach()
