# Keeps the build's install manifest (the list of what the last `cmake --install` put in
# place) through a cpack run, whose own install into its staging folder would overwrite it.
# Included twice by cpack: as the project's configuration file before its install (the
# manifest is put aside) and as a pre-build script after it (it is put back).
set(kept "${CPACK_QUILLFEN_MANIFEST}.kept-by-cpack")
set(none "${CPACK_QUILLFEN_MANIFEST}.none-before-cpack")
if(NOT CPACK_QUILLFEN_MANIFEST_PUT_ASIDE)
  set(CPACK_QUILLFEN_MANIFEST_PUT_ASIDE ON)
  file(REMOVE "${kept}" "${none}")
  if(EXISTS "${CPACK_QUILLFEN_MANIFEST}")
    file(COPY_FILE "${CPACK_QUILLFEN_MANIFEST}" "${kept}")
  else()
    file(TOUCH "${none}")
  endif()
elseif(EXISTS "${kept}")
  file(RENAME "${kept}" "${CPACK_QUILLFEN_MANIFEST}")
elseif(EXISTS "${none}")
  file(REMOVE "${CPACK_QUILLFEN_MANIFEST}" "${none}")
endif()
