# Each folder's sources are globbed so that new modules need no edit of a
# shared list; CONFIGURE_DEPENDS makes a new file re-run the configure step.
function(quillon_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Engine, game and platform reference each other (the frame calls the
# game's start hook, the engine calls the platform, the shared platform
# code calls its backend), so they link as one
# group that the linker rescans.
function(quillon_link_program target platform)
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,quillon_game,quillon_engine,${platform},quillon_platform_common>")
endfunction()
