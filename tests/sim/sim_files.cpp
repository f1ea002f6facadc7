/*
 * Simulates DOS file calls on drives, directories, files and devices held in memory. The set-up
 * methods normalise full names into one spelling, and open looks them up in that form and hands
 * out a handle that the later calls use. A test can script refusals by name or by handle. Failures
 * pass through refused, which also remembers the code that extended_error reports, and several
 * calls are recorded for the test to inspect.
 */
#include "sim/sim_files.h"

#include <algorithm>

namespace trund::sim {

namespace {

namespace dos_error = platform::dos_error;
constexpr std::uint16_t null_device_bit = 0x0004;

// The full name with "/" as "\" and without empty components: its drive
// ("C:") and its components.
struct SplitName {
  std::uint8_t letter = 0;
  std::vector<std::string> components;
};

// No answer when the second character is not a colon. "C:" and "C:\" both give the letter with no
// components, which callers take as the root. Letter case is kept, so names have to match exactly.
std::optional<SplitName> split(const std::string& full_name) {
  if (full_name.size() < 2 || full_name[1] != ':') return std::nullopt;
  SplitName name{static_cast<std::uint8_t>(full_name[0]), {}};
  std::string component;
  // Runs one step past the last character so that the final component is stored too; the test for
  // the end comes first and keeps the index in range. "C:/A//B.TXT" gives "A" and "B.TXT".
  for (std::size_t i = 2; i <= full_name.size(); ++i) {
    if (i == full_name.size() || full_name[i] == '\\' || full_name[i] == '/') {
      if (!component.empty()) name.components.push_back(component);
      component.clear();
    } else {
      component.push_back(full_name[i]);
    }
  }
  return name;
}

// Joins the first `count` components: WORK and A with a count of 1 give "C:\WORK". A count of 0
// gives "C:" without a backslash.
std::string joined(std::uint8_t letter, const std::vector<std::string>& components, std::size_t count) {
  std::string path{static_cast<char>(letter), ':'};
  for (std::size_t i = 0; i < count; ++i) path += "\\" + components[i];
  return path;
}

}  // namespace

SimFiles::SimFiles() {
  add_drive('C');
  add_device("NUL", platform::device_bits::character_device | null_device_bit);
  add_device("CON", console_device);
}

// A drive that is already there keeps its current directory; a new one starts with an empty
// string, the root.
void SimFiles::add_drive(std::uint8_t letter) { drives_.try_emplace(letter); }

void SimFiles::set_current_directory(std::uint8_t letter, std::string directory) {
  // The directory comes without drive or leading backslash, so "WORK" on C is added as "C:\WORK".
  // This has to happen before the string is moved away in the next step.
  add_directory(std::string{static_cast<char>(letter), ':', '\\'} + directory);
  drives_[letter] = std::move(directory);
}

void SimFiles::add_directory(const std::string& full_name) {
  const std::optional<SplitName> name = split(full_name);
  if (!name) return;
  add_drive(name->letter);
  // Adds each directory on the way as well, since open checks them one by one: "C:\A\B" enters
  // "C:\A" and "C:\A\B". A bare drive name adds the drive alone.
  for (std::size_t count = 1; count <= name->components.size(); ++count) {
    directories_.insert(joined(name->letter, name->components, count));
  }
}

void SimFiles::add_file(const std::string& full_name, std::string bytes) {
  const std::optional<SplitName> name = split(full_name);
  if (!name || name->components.empty()) return;
  std::vector<std::string> above = name->components;
  above.pop_back();
  // For a file in the root this passes just "C:", which adds the drive and no directory. Adding a
  // file under an existing name replaces its bytes.
  add_directory(joined(name->letter, above, above.size()));
  files_[joined(name->letter, name->components, name->components.size())] = std::move(bytes);
}

void SimFiles::add_device(const std::string& name, std::uint16_t information, std::string input) {
  // Adding a device again replaces it whole. The name has to be bare, without drive or extension,
  // because open compares it with the part before the dot.
  devices_[name] = Device{information, std::move(input)};
}

void SimFiles::refuse(Call call, const std::string& full_name, Refusal refusal) {
  // The name is stored as given, not normalised, so it has to be spelled just as it will be passed
  // to open. A later refusal for the same call and name replaces the earlier one.
  name_refusals_.insert_or_assign({call, full_name}, refusal);
}

void SimFiles::refuse_handle(Call call, platform::Handle handle, Refusal refusal) {
  handle_refusals_.insert_or_assign({call, handle}, refusal);
}

std::optional<platform::Handle> SimFiles::handle_of(const std::string& full_name) const {
  std::optional<platform::Handle> found;
  for (const auto& [handle, file] : handles_) {
    // When the same name is open more than once, the last match in the map's order wins.
    if (file.name == full_name) found = handle;
  }
  return found;
}

std::optional<Refusal> SimFiles::scripted(Call call, platform::Handle handle) const {
  // A refusal for the handle goes before one for the name, and it works for handles that were
  // never opened, such as standard input. The name is the one given to open.
  if (const auto found = handle_refusals_.find({call, handle}); found != handle_refusals_.end()) {
    return found->second;
  }
  const auto file = handles_.find(handle);
  if (file == handles_.end()) return std::nullopt;
  if (const auto found = name_refusals_.find({call, file->second.name}); found != name_refusals_.end()) {
    return found->second;
  }
  return std::nullopt;
}

// Turns a refusal into the answer type of the calling method and records its code. A critical
// error is kept as the base plus its own code, the form in which DOS reports it as an extended
// error.
template <typename T>
platform::Answer<T> SimFiles::refused(const Refusal& refusal) {
  if (const auto* error = std::get_if<platform::DosError>(&refusal)) {
    last_error_ = error->code;
    return *error;
  }
  const auto critical = std::get<platform::CriticalError>(refusal);
  last_error_ = static_cast<std::uint16_t>(dos_error::critical_error_base + critical.code());
  return critical;
}

platform::Answer<std::string> SimFiles::current_directory(std::uint8_t drive_letter) {
  const auto found = drives_.find(drive_letter);
  if (found == drives_.end() || unreadable_current_directories.contains(drive_letter)) {
    return refused<std::string>(platform::DosError{dos_error::invalid_drive});
  }
  return found->second;
}

platform::Answer<platform::Handle> SimFiles::open(const std::string& full_name, std::uint8_t request) {
  // Recorded before any check, so refused opens appear in both lists as well.
  opened_names.push_back(full_name);
  open_requests.push_back(request);
  // Comes before the look at the disk, so a name can be refused whether or not it exists.
  if (const auto found = name_refusals_.find({Call::open, full_name}); found != name_refusals_.end()) {
    return refused<platform::Handle>(found->second);
  }
  const std::optional<SplitName> name = split(full_name);
  if (!name || !drives_.contains(name->letter)) return refused<platform::Handle>(platform::DosError{dos_error::path_not_found});
  const std::size_t depth = name->components.size();
  // Stops short of the last component, which may be a file or a device: for "C:\A\B.TXT" it checks
  // "C:\A" alone.
  for (std::size_t count = 1; count < depth; ++count) {
    if (!directories_.contains(joined(name->letter, name->components, count))) {
      return refused<platform::Handle>(platform::DosError{dos_error::path_not_found});
    }
  }
  OpenFile file{full_name, joined(name->letter, name->components, depth)};
  // The root and directories cannot be opened as files. The test for depth 0 also has to stand
  // before the last component is taken, which an empty list does not have.
  if (depth == 0 || directories_.contains(file.target)) {
    return refused<platform::Handle>(platform::DosError{dos_error::access_denied});
  }
  const std::string& last = name->components.back();
  // As in DOS, a device name counts in any existing directory and with any extension:
  // "C:\WORK\NUL.TXT" opens NUL. It is tried before the files, so it hides a file of that name.
  const std::string base = last.substr(0, last.find('.'));
  if (devices_.contains(base)) {
    file.target = base;
    file.device = true;
  } else if (!files_.contains(file.target)) {
    return refused<platform::Handle>(platform::DosError{dos_error::file_not_found});
  }
  // Numbers go up and are not given out again after a close, so a stale handle stays invalid
  // instead of reaching another file.
  const platform::Handle handle = next_handle_++;
  handles_.emplace(handle, std::move(file));
  return handle;
}

platform::Answer<std::size_t> SimFiles::read(platform::Handle handle, std::span<std::uint8_t> buffer) {
  reads.push_back({handle, buffer.size()});
  if (const auto refusal = scripted(Call::read, handle)) return refused<std::size_t>(*refusal);
  // The first half picks the bytes and the start for standard input, a device or a file; the
  // second copies and moves the matching position on.
  const std::string* bytes = nullptr;
  std::size_t start = 0;
  if (handle == platform::standard_input) {
    bytes = &stdin_bytes;
    start = stdin_position_;
  } else if (const auto found = handles_.find(handle); found != handles_.end()) {
    OpenFile& file = found->second;
    if (file.device) {
      Device& device = devices_.at(file.target);
      bytes = &device.input;
      start = device.position;
    } else {
      bytes = &files_.at(file.target);
      // A seek may have gone past the end. Without the limit, the subtraction for the count would
      // wrap round to a huge number; with it, the read gives 0 bytes.
      start = static_cast<std::size_t>(std::min<std::uint64_t>(file.position, bytes->size()));
    }
  } else {
    return refused<std::size_t>(platform::DosError{dos_error::invalid_handle});
  }
  // Near the end the read is short and still succeeds: 11 bytes, start 8 and room for 5 give 3.
  const std::size_t count = std::min(buffer.size(), bytes->size() - start);
  std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(start), count, buffer.begin());
  if (handle == platform::standard_input) {
    stdin_position_ += count;
  } else if (OpenFile& file = handles_.at(handle); file.device) {
    // The position belongs to the device and not to the handle, so two handles on one device share
    // its input.
    devices_.at(file.target).position += count;
  } else {
    file.position = start + count;
  }
  return count;
}

platform::Answer<std::size_t> SimFiles::write(platform::Handle handle, std::span<const std::uint8_t> bytes) {
  if (handle != platform::standard_output) {
    // Handles from open can be read but not written; they answer access denied, and unknown ones
    // invalid handle.
    return refused<std::size_t>(platform::DosError{handles_.contains(handle) ? dos_error::access_denied : dos_error::invalid_handle});
  }
  stdout_bytes.append(bytes.begin(), bytes.end());
  return bytes.size();
}

platform::Answer<std::uint64_t> SimFiles::seek(platform::Handle handle, std::int64_t offset,
                                               platform::SeekOrigin origin) {
  if (const auto refusal = scripted(Call::seek, handle)) return refused<std::uint64_t>(*refusal);
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return refused<std::uint64_t>(platform::DosError{dos_error::invalid_handle});
  OpenFile& file = found->second;
  if (file.device) return std::uint64_t{0};
  const auto size = static_cast<std::int64_t>(files_.at(file.target).size());
  const std::int64_t base = origin == platform::SeekOrigin::start     ? 0
                            : origin == platform::SeekOrigin::current ? static_cast<std::int64_t>(file.position)
                                                                      : size;
  // In an 11-byte file, -3 from the end gives 8, while -12 is refused and leaves the position as
  // it was. Going past the end is allowed and does not lengthen the file.
  if (base + offset < 0) return refused<std::uint64_t>(platform::DosError{dos_error::invalid_function});
  file.position = static_cast<std::uint64_t>(base + offset);
  return file.position;
}

platform::Answer<platform::Done> SimFiles::close(platform::Handle handle) {
  // A scripted refusal leaves the handle open and out of closed_handles.
  if (const auto refusal = scripted(Call::close, handle)) return refused<platform::Done>(*refusal);
  if (handles_.erase(handle) == 0) return refused<platform::Done>(platform::DosError{dos_error::invalid_handle});
  closed_handles.push_back(handle);
  return platform::Done{};
}

platform::Answer<std::uint16_t> SimFiles::device_information(platform::Handle handle) {
  if (const auto refusal = scripted(Call::device_information, handle)) return refused<std::uint16_t>(*refusal);
  if (handle == platform::standard_input) return stdin_device;
  if (handle == platform::standard_output) return stdout_device;
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return refused<std::uint16_t>(platform::DosError{dos_error::invalid_handle});
  // Disk files answer 0 whatever their drive.
  if (!found->second.device) return std::uint16_t{0};
  return devices_.at(found->second.target).information;
}

platform::Answer<platform::Done> SimFiles::set_device_information(platform::Handle handle, std::uint16_t word) {
  // Recorded even when refused. The word is not stored in the device, so device_information goes
  // on giving the one it was added with.
  device_information_sets.emplace_back(handle, word);
  if (const auto refusal = scripted(Call::set_device_information, handle)) {
    return refused<platform::Done>(*refusal);
  }
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return refused<platform::Done>(platform::DosError{dos_error::invalid_handle});
  if (!found->second.device) return refused<platform::Done>(platform::DosError{dos_error::invalid_function});
  return platform::Done{};
}

// A scripted value wins. Otherwise the last refusal stands, since successful calls do not clear
// it.
std::uint16_t SimFiles::extended_error() { return scripted_extended_error.value_or(last_error_); }

platform::Answer<platform::Done> SimFiles::reset_disks() {
  // Refused resets are counted too, and the refusal stays in force until the test removes it.
  ++disk_resets;
  if (reset_refusal) return refused<platform::Done>(*reset_refusal);
  return platform::Done{};
}

}  // namespace trund::sim
