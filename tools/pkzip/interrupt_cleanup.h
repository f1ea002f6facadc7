// What a signal that ends the archiver leaves behind: no temporary
// archive (it is removed) and no unended progress line (it is ended),
// and then the archiver ends by that signal.
#pragma once

#include <string>

namespace trund::pkzip {

// Catches every catchable signal that would end the archiver (TERM, INT,
// HUP, QUIT, PIPE, ALRM, USR1, USR2, XFSZ, VTALRM, PROF, XCPU), except
// one it was started with ignored, which stays ignored.
void clean_up_on_ending_signals();

// Creates a new file, mode 0600, in the open directory, named `stem`
// followed by "." and six random letters or digits (name gets it), with
// O_EXCL and O_NOFOLLOW: never a file or link that was there before. Answers
// its descriptor, open for reading and writing, or -1 with errno. Until
// keep_after_interrupt, a signal removes it before the archiver ends by
// that signal.
int create_temporary_file(int directory, const std::string& stem, std::string& name);
// The temporary file is no longer removed by a signal.
void keep_after_interrupt();

// A progress line is open on standard output (a signal ends it) or not.
void progress_line_open(bool open);

}  // namespace trund::pkzip
