# korchid_program_path(VAR TARGET): the path by which the tests and the build run one of the
# programs. It is the program itself, or, when cross compiling, a two-line script beside the
# build (emulated/TARGET) that runs it under CMAKE_CROSSCOMPILING_EMULATOR (qemu-aarch64 for
# ARM): the tests start programs as a user does, by path, and this machine cannot start an
# ARM program on its own.
function(korchid_program_path var target)
  if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(runner ${CMAKE_BINARY_DIR}/emulated/${target})
  get_property(written GLOBAL PROPERTY korchid_emulated_${target} SET)
  if(NOT written)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" emulator)
    file(GENERATE OUTPUT ${runner}
         CONTENT "#!/bin/sh\nexec \"${emulator}\" \"$<TARGET_FILE:${target}>\" \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL PROPERTY korchid_emulated_${target} TRUE)
  endif()
  set(${var} ${runner} PARENT_SCOPE)
endfunction()
