# Run by cpack on the staged tree before it is packed: adds the copyright
# and the changelog, and compresses the manual page and the changelog as
# Debian's policy asks (gzip -9n: no name or time stamp in the file).
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(docs ${staged}/${CPACK_TRUND_DOCDIR})
file(COPY ${CPACK_TRUND_PACKAGING_DIR}/copyright DESTINATION ${docs})
execute_process(COMMAND gzip -9n -c ${CPACK_TRUND_PACKAGING_DIR}/changelog OUTPUT_FILE ${docs}/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)
file(GLOB pages ${staged}/${CPACK_TRUND_MANDIR}/man*/*.[0-9])
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# The static links of optimised builds are meant (lintian would call them
# an error).
if(CPACK_TRUND_STATIC)
  configure_file(${CPACK_TRUND_PACKAGING_DIR}/lintian-overrides ${staged}/share/lintian/overrides/trund COPYONLY)
endif()
# Without the compiler's and linker's notes, as Debian's own tools strip
# its programs.
file(GLOB programs ${staged}/bin/* ${staged}/libexec/trund/*)
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_TRUND_STRIP} --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# The modes Debian wants, whatever the source files' modes and the umask
# were (an export by git archive has files of mode 0664): directories and
# programs 0755, everything else 0644.
file(GLOB_RECURSE staged_files ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
file(GLOB_RECURSE staged_entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
list(REMOVE_ITEM staged_entries ${staged_files})
list(REMOVE_ITEM staged_files ${programs})
file(CHMOD ${staged_entries} ${programs} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(CHMOD ${staged_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
