# Content pipeline: every data file of the game folder is made here by the tools in tools/.
#
#   veska_archive_member(NAME <member> FILE <path> [DEPENDS <files or targets>...])
#       adds one member to the data archive VeskaDemo.Dat; <path> is usually the OUTPUT of a
#       custom command that a content tool runs.
#   veska_game_file(FILE <path> DEST <relative path in the game folder> [DEPENDS ...])
#       copies a generated file into the game folder.
#   veska_game_target(<target>)
#       adds a target whose commands write files straight into the game folder (many files from
#       one tool run) to the game folder's build.
#   VESKA_ARCHIVE_TARGET
#       the target that makes the data archive; a tool that reads the built archive (the movie
#       maker renders from it) depends on it and on the file ${VESKA_GAME_DIR}/VeskaDemo.Dat.
#   veska_finish_game_folder()
#       called once, after every member is registered: writes the archive manifest and the
#       target `game_data` that builds the whole game folder.

set(VESKA_GAME_DIR "${CMAKE_BINARY_DIR}/game" CACHE INTERNAL "")
set(VESKA_CONTENT_DIR "${CMAKE_BINARY_DIR}/content" CACHE INTERNAL "")
file(MAKE_DIRECTORY "${VESKA_GAME_DIR}" "${VESKA_CONTENT_DIR}")

define_property(GLOBAL PROPERTY VESKA_ARCHIVE_MEMBERS BRIEF_DOCS "name=path" FULL_DOCS "archive members")
define_property(GLOBAL PROPERTY VESKA_ARCHIVE_DEPENDS BRIEF_DOCS "deps" FULL_DOCS "archive member deps")
define_property(GLOBAL PROPERTY VESKA_GAME_FILES BRIEF_DOCS "files" FULL_DOCS "game folder files")
define_property(GLOBAL PROPERTY VESKA_GAME_FILE_TARGETS BRIEF_DOCS "targets" FULL_DOCS "game folder file targets")

function(veska_archive_member)
  cmake_parse_arguments(M "" "NAME;FILE" "DEPENDS" ${ARGN})
  string(LENGTH "${M_NAME}" len)
  if(len EQUAL 0 OR len GREATER 12)
    message(FATAL_ERROR "archive member name '${M_NAME}' must have 1 to 12 characters")
  endif()
  get_property(members GLOBAL PROPERTY VESKA_ARCHIVE_MEMBERS)
  foreach(m IN LISTS members)
    string(REGEX REPLACE "=.*" "" existing "${m}")
    if(existing STREQUAL M_NAME)
      message(FATAL_ERROR "archive member '${M_NAME}' registered twice")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VESKA_ARCHIVE_MEMBERS "${M_NAME}=${M_FILE}")
  # A custom command's output is only given a build rule when a target of its own directory
  # consumes it; this target does, so the archive (made in the top directory) can depend on it.
  string(MAKE_C_IDENTIFIER "content_member_${M_NAME}" member_target)
  add_custom_target(${member_target} DEPENDS "${M_FILE}" ${M_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY VESKA_ARCHIVE_DEPENDS "${M_FILE}" ${member_target})
endfunction()

function(veska_game_file)
  cmake_parse_arguments(G "" "FILE;DEST" "DEPENDS" ${ARGN})
  set(out "${VESKA_GAME_DIR}/${G_DEST}")
  get_filename_component(outdir "${out}" DIRECTORY)
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${G_FILE}" "${out}"
    DEPENDS "${G_FILE}" ${G_DEPENDS}
    COMMENT "game folder: ${G_DEST}" VERBATIM)
  string(MAKE_C_IDENTIFIER "game_file_${G_DEST}" file_target)
  add_custom_target(${file_target} DEPENDS "${out}")
  set_property(GLOBAL APPEND PROPERTY VESKA_GAME_FILES "${out}")
  set_property(GLOBAL APPEND PROPERTY VESKA_GAME_FILE_TARGETS ${file_target})
endfunction()

set(VESKA_ARCHIVE_TARGET game_archive CACHE INTERNAL "")

function(veska_game_target target)
  set_property(GLOBAL APPEND PROPERTY VESKA_GAME_FILE_TARGETS ${target})
endfunction()

function(veska_finish_game_folder)
  get_property(members GLOBAL PROPERTY VESKA_ARCHIVE_MEMBERS)
  get_property(deps GLOBAL PROPERTY VESKA_ARCHIVE_DEPENDS)
  get_property(files GLOBAL PROPERTY VESKA_GAME_FILES)
  get_property(file_targets GLOBAL PROPERTY VESKA_GAME_FILE_TARGETS)
  set(manifest_text "")
  foreach(m IN LISTS members)
    string(REGEX REPLACE "=.*" "" name "${m}")
    string(REGEX REPLACE "^[^=]*=" "" path "${m}")
    string(APPEND manifest_text "${name} ${path}\n")
  endforeach()
  set(manifest "${VESKA_CONTENT_DIR}/archive.manifest")
  file(GENERATE OUTPUT "${manifest}" CONTENT "${manifest_text}")
  set(archive "${VESKA_GAME_DIR}/VeskaDemo.Dat")
  add_custom_command(OUTPUT "${archive}"
    COMMAND mkarchive "${manifest}" "${archive}"
    DEPENDS mkarchive "${manifest}" ${deps}
    COMMENT "data archive VeskaDemo.Dat" VERBATIM)
  add_custom_target(${VESKA_ARCHIVE_TARGET} DEPENDS "${archive}")
  add_custom_target(game_data ALL DEPENDS "${archive}" ${files})
  add_dependencies(game_data ${VESKA_ARCHIVE_TARGET})
  if(file_targets)
    add_dependencies(game_data ${file_targets})
  endif()
endfunction()
