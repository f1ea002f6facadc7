/*
 * Each method loads the registers for one INT 21h function. Where DOS can refuse, answer yields
 * either the error or the value that the lambda picks from the registers; current_drive and
 * extended_error have no error to report and use call directly. Names and buffers are passed by
 * address, so they must outlive the call.
 */
#include "services/platform/dos/dos_files.h"

#include <algorithm>

#include "services/platform/dos/dos_answer.h"

namespace trund::dos {

namespace {

using platform::Answer;
using platform::Done;

std::uint32_t address(const void* data) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data)); }

// One call moves at most 65,535 bytes (CX).
std::uint32_t count_of(std::size_t size) { return static_cast<std::uint32_t>(std::min<std::size_t>(size, 0xFFFF)); }

Answer<Done> done(Registers& r) {
  return answer<Done>(r, [](const Registers&) { return Done{}; });
}

}  // namespace

std::uint8_t DosFiles::current_drive() {
  Registers r;
  r.eax = with_ah(0x19);
  call(r);
  // DOS counts drives from 0 here, so 2 gives 'C'.
  return static_cast<std::uint8_t>('A' + r.al());
}

Answer<std::string> DosFiles::current_directory(std::uint8_t drive_letter) {
  // DOS fills at most 64 bytes, the closing NUL included.
  char directory[64] = {};
  Registers r;
  r.eax = with_ah(0x47);
  // This function counts from 1, as 0 would mean the current drive: 'C' gives 3. The letter must
  // be upper case.
  r.edx = static_cast<std::uint8_t>(drive_letter - 'A' + 1);
  r.esi = address(directory);
  return answer<std::string>(r, [&](const Registers&) {
    return std::string(directory, std::find(directory, directory + sizeof directory, '\0'));
  });
}

Answer<platform::Handle> DosFiles::open(const std::string& full_name, std::uint8_t request) {
  Registers r;
  r.eax = with_ah(0x3D, request);
  r.edx = address(full_name.c_str());
  return answer<platform::Handle>(r, [](const Registers& out) { return out.ax(); });
}

Answer<std::size_t> DosFiles::read(platform::Handle handle, std::span<std::uint8_t> buffer) {
  Registers r;
  r.eax = with_ah(0x3F);
  r.ebx = handle;
  r.ecx = count_of(buffer.size());
  r.edx = address(buffer.data());
  return answer<std::size_t>(r, [](const Registers& out) { return std::size_t{out.ax()}; });
}

Answer<std::size_t> DosFiles::write(platform::Handle handle, std::span<const std::uint8_t> bytes) {
  Registers r;
  r.eax = with_ah(0x40);
  r.ebx = handle;
  // An empty span is not a no-op: with CX 0 DOS cuts or extends the file to the current position.
  r.ecx = count_of(bytes.size());
  r.edx = address(bytes.data());
  return answer<std::size_t>(r, [](const Registers& out) { return std::size_t{out.ax()}; });
}

Answer<std::uint64_t> DosFiles::seek(platform::Handle handle, std::int64_t offset, platform::SeekOrigin origin) {
  // The low 32 bits keep a negative offset in two's complement: -1 becomes FFFFh in both CX and
  // DX.
  const auto distance = static_cast<std::uint32_t>(offset);
  Registers r;
  r.eax = with_ah(0x42, static_cast<std::uint8_t>(origin));
  r.ebx = handle;
  r.ecx = distance >> 16;
  r.edx = distance & 0xFFFF;
  return answer<std::uint64_t>(
      r, [](const Registers& out) { return std::uint64_t{out.dx()} << 16 | out.ax(); });
}

Answer<Done> DosFiles::close(platform::Handle handle) {
  Registers r;
  r.eax = with_ah(0x3E);
  r.ebx = handle;
  return done(r);
}

Answer<std::uint16_t> DosFiles::device_information(platform::Handle handle) {
  Registers r;
  r.eax = with_ah(0x44, 0x00);
  r.ebx = handle;
  return answer<std::uint16_t>(r, [](const Registers& out) { return out.dx(); });
}

Answer<Done> DosFiles::set_device_information(platform::Handle handle, std::uint16_t word) {
  Registers r;
  r.eax = with_ah(0x44, 0x01);
  r.ebx = handle;
  r.edx = word & 0x00FF;  // DH must be 0
  return done(r);
}

std::uint16_t DosFiles::extended_error() {
  Registers r;
  // BX must be 0 for this function, as it is in fresh Registers.
  r.eax = with_ah(0x59);
  call(r);
  return r.ax();
}

Answer<Done> DosFiles::reset_disks() {
  // A critical error during the reset is answered "ignore".
  dos_answer_critical_with_ignore(1);
  Registers r;
  r.eax = with_ah(0x0D);
  const Answer<Done> result = done(r);
  // The result is held until here so that the setting ends with the reset, whether that succeeded
  // or failed.
  dos_answer_critical_with_ignore(0);
  return result;
}

}  // namespace trund::dos
