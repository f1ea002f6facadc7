// What the host tells of a file whose head may be cut in place: the unit
// the file system cuts in, and whether programs may have it open for
// writing right now.
#pragma once

#include <cstdint>
#include <string>

namespace trund::stand_in {

// The unit in which the file system removes a file's head in place: its
// allocation unit (the cluster on ext4 with bigalloc, once a cut there
// has shown it), at least the file's block size.
std::uint64_t cut_unit(int descriptor);

// After the file system refused to cut whole blocks of the file (ext4
// with bigalloc cuts whole clusters): finds its unit on a scratch file in
// directory (the file's), and keeps it for the archivers that come later,
// which then archive up to such a unit. Answers it; 0 when none was found.
std::uint64_t learn_cut_unit(const std::string& directory, int descriptor);

// True unless a read lease could be had within a few tries, 1 ms apart:
// then no program holds the file open for writing (one that opens it for
// a moment per line may).
bool writers_may_hold(int descriptor);

}  // namespace trund::stand_in
