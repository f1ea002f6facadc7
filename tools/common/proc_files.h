// Who has a file open, as /proc shows it: each process's descriptors
// (/proc/PID/fd), what each was opened with (/proc/PID/fdinfo) and its
// name (/proc/PID/comm).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

namespace trund::stand_in {

struct ProcessDescriptor {
  long pid;
  std::string process;     // "/proc/PID"
  std::string descriptor;  // its number, as in /proc/PID/fd
};

// Calls visit for every process (its /proc directory and number) until
// visit answers false.
void for_each_process(const std::function<bool(long pid, const std::string& process)>& visit);

// Calls visit for each descriptor of the process that leads to file,
// until visit answers false. Answers false when the process's descriptors
// cannot be read (it has not ended).
bool for_each_descriptor(long pid, const std::string& process, const struct stat& file,
                         const std::function<bool(const ProcessDescriptor&)>& visit);

// The same over every process.
void for_each_descriptor_of(const struct stat& file, const std::function<bool(const ProcessDescriptor&)>& visit);

// One field of /proc/PID/fdinfo/N ("flags", "ino", ...), as written;
// none when it is not there.
std::optional<std::string> descriptor_field(const ProcessDescriptor& found, const std::string& key);

// What program_name answers when the process shows no name.
inline constexpr const char* unknown_program = "?";
std::string program_name(const std::string& process);

}  // namespace trund::stand_in
