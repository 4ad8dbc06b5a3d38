# zov_idl(TARGET IDLFILE): runs zov_idlgen on IDLFILE at build time, writing
# <idlbase>_idl.h and <idlbase>_idl.cpp into the current binary folder; the
# source joins TARGET and the folder joins TARGET's public include path, so
# `#include "<idlbase>_idl.h"` works in TARGET and in whatever links it.
# Several targets of one folder may use the same IDL file: the command that
# makes the files is added once per folder.
#
# An IDL file may import the project's other IDL files by their path from the
# source root (import "ledgrin/station/station.idl"); the generated header then
# includes theirs, so TARGET must link the targets that generate them. The
# generator reports the files it read, which rebuilds the outputs when an
# imported file changes.
function(zov_idl target idl)
  get_filename_component(idl_path "${idl}" ABSOLUTE)
  get_filename_component(idl_base "${idl_path}" NAME_WE)
  set(out_h "${CMAKE_CURRENT_BINARY_DIR}/${idl_base}_idl.h")
  set(out_cpp "${CMAKE_CURRENT_BINARY_DIR}/${idl_base}_idl.cpp")
  set(out_d "${CMAKE_CURRENT_BINARY_DIR}/${idl_base}_idl.d")
  get_property(made DIRECTORY PROPERTY ZOV_IDL_OUTPUTS)
  if(NOT "${out_cpp}" IN_LIST made)
    add_custom_command(
      OUTPUT "${out_h}" "${out_cpp}"
      COMMAND zov_idlgen -I "${CMAKE_SOURCE_DIR}" -M "${out_d}" "${idl_path}" "${out_h}" "${out_cpp}"
      DEPENDS "${idl_path}" zov_idlgen
      DEPFILE "${out_d}"
      COMMENT "Generating ${idl_base}_idl.h and ${idl_base}_idl.cpp from ${idl_base}.idl"
      VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY ZOV_IDL_OUTPUTS "${out_cpp}")
  endif()
  target_sources(${target} PRIVATE "${out_cpp}" "${out_h}")
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()
