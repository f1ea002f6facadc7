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
configure_file(${CPACK_TRUND_PACKAGING_DIR}/lintian-overrides ${staged}/share/lintian/overrides/trund COPYONLY)
