# The OPL2 chip as its own library; included by every folder that needs it.
if(NOT TARGET opl2)
  add_library(opl2 STATIC
    ${CMAKE_SOURCE_DIR}/platform/opl2.cpp
  )
  target_include_directories(opl2 PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_features(opl2 PUBLIC cxx_std_20)
endif()
