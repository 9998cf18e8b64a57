# Run by cpack on the package's files before it packs them: what Debian asks of a package
# besides what `cmake --install` installs. The man pages compressed, the copyright file and
# a changelog in /usr/share/doc/korchid.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*")
if(NOT pages)
  file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/share/man/*")
endif()
if(NOT pages)
  message(FATAL_ERROR "No man pages under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9n "${page}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip ${page} failed")
    endif()
  endif()
endforeach()

list(GET pages 0 page)
string(REGEX REPLACE "/share/man/.*" "" usr "${page}")
set(doc "${usr}/share/doc/korchid")
file(MAKE_DIRECTORY "${doc}")
file(COPY "${KORCHID_DEB_SOURCE_DIR}/install/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
     "korchid (${KORCHID_DEB_VERSION}) unstable; urgency=medium\n\n"
     "  * Version ${KORCHID_DEB_VERSION}, built from the project's own tree.\n\n"
     " -- ${KORCHID_DEB_MAINTAINER}  ${date}\n")
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${doc}/changelog failed")
endif()
