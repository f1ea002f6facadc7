// command: the stand-in command interpreter. "command "/C COMMAND"" runs
// one command: the built-in del, erase or dir, or a program found by its name.
// No pipes, redirection, variables or batch files; no shell is involved.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "command/command_tail.h"
#include "command/delete_file.h"
#include "command/list_directory.h"
#include "command/program_search.h"
#include "command/run_program.h"
#include "command/search_memory_file.h"
#include "common/dos_name.h"
#include "common/error_line.h"

namespace {

using namespace trund;
using namespace trund::interpreter;

constexpr int failed = 1;

// The interpreter's own messages; a built-in command's carry its name.
void tell(const std::string& message) { stand_in::tell_error("command", message); }

// The interpreter's status after a built-in command, its message told.
int ended(std::string_view command, const BuiltinOutcome& outcome) {
  if (outcome.status != 0) stand_in::tell_error(command, outcome.message);
  return outcome.status;
}

std::string working_directory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

std::string own_directory() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  const std::string path(buffer, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// A name with a drive or a directory is a DOS name and is not searched for.
std::optional<std::string> program_path(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) {
    const auto resolved = stand_in::resolve_dos_name(name);
    const auto* found = std::get_if<stand_in::ResolvedName>(&resolved);
    if (found == nullptr || found->location.kind != host::HostLocation::Kind::entry ||
        !is_runnable(found->location.path)) {
      return std::nullopt;
    }
    return found->location.path;
  }
  const char* path_variable = std::getenv("PATH");
  const std::string working = working_directory();
  const uid_t user = ::geteuid();
  const bool guarded = search_is_guarded(user, working);
  const std::string own = own_directory();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto memory_file = search_memory_file();
  SearchMemory memory = recall_search_memory(memory_file, now);
  const auto search = find_program(
      name,
      search_directories(working, path_variable ? std::optional<std::string_view>(path_variable) : std::nullopt,
                         own),
      [&](const std::string& directory) -> std::optional<std::string> {
        // The bundled archiver's own directory is where it was installed.
        if (!guarded || directory == own) return std::nullopt;
        return guarded_pass_over(directory, working, user);
      },
      memory);
  if (memory.learnt_something()) keep_search_memory(memory_file, memory);
  for (const auto& passed : search.passed_over) tell("passed over " + passed);
  return search.found;
}

}  // namespace

int main(int argc, char** argv) {
  const auto words = argc == 2 ? command_words(argv[1]) : std::nullopt;
  if (!words) {
    tell("usage: command \"/C COMMAND\"");
    return failed;
  }
  if (words->empty()) return 0;
  const std::string& name = words->front();
  const std::vector<std::string> arguments(words->begin() + 1, words->end());
  if (is_delete_command(name)) return ended("del", delete_file(arguments));
  if (is_dir_command(name)) return ended("dir", list_directory(arguments, stdout));
  const auto path = program_path(name);
  if (!path) {
    tell("Bad command or file name");
    return failed;
  }
  tell(run_program(*path, *words));
  return failed;
}
