# zov_server_module(TARGET): an in-process server library. Its own symbols stay
# hidden so that two servers loaded into one process never share the frame's
# counters or tables; only the exports marked for the outside are visible.
function(zov_server_module target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined -Wl,--exclude-libs,ALL)
endfunction()
