// Names in the archiver's world: the archive's ".ZIP" ending, the entry
// name of a file, and the free variant of an entry name already taken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trund::pkzip {

// The last component of a DOS name: what follows its last "\", "/" or
// drive colon.
std::string_view last_component(std::string_view dos_name);

// The archive name with ".ZIP" appended when its last component has no
// "." in it.
std::string with_zip_extension(std::string_view archive_name);

// name itself when no entry in taken has it (ignoring ASCII case), else
// the first free of STEM~1.EXT, STEM~2.EXT, ... where STEM is the name
// before its last "." and .EXT the rest (empty without a ".").
std::string free_variant(std::string_view name, const std::vector<std::string>& taken);

}  // namespace trund::pkzip
