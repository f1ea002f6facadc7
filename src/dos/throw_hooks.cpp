// The C++ headers call these where a hosted library would throw. Without
// exceptions, running out of memory goes to the program's out-of-memory
// answer and every other check to its program-fault answer.
#include "dos/runtime_hooks.h"

namespace std {

[[noreturn]] void __throw_bad_alloc() { dos_out_of_memory(); }
[[noreturn]] void __throw_bad_array_new_length() { dos_out_of_memory(); }
[[noreturn]] void __throw_length_error(const char*) { dos_out_of_memory(); }
[[noreturn]] void __throw_logic_error(const char*) { dos_program_fault(); }
[[noreturn]] void __throw_out_of_range(const char*) { dos_program_fault(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { dos_program_fault(); }
[[noreturn]] void __throw_invalid_argument(const char*) { dos_program_fault(); }
[[noreturn]] void __throw_bad_function_call() { dos_program_fault(); }

}  // namespace std
