// What the DOS runtime asks of the program it runs: each program of the
// DOS build defines both.
#pragma once

// The heap cannot give the bytes asked for.
[[noreturn]] void dos_out_of_memory();
// A check in the C++ library found the program at fault.
[[noreturn]] void dos_program_fault();
