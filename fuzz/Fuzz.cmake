# Fuzz targets, built only by scripts/fuzz: it passes this file as
# CMAKE_PROJECT_INCLUDE, and once the top-level directory has made every
# target, each fuzz/<Name>_fuzz.cpp becomes an executable <Name>_fuzz linked
# with libFuzzer; a target named Pack* links the packer's library too.
function(tess_add_fuzz_targets)
  file(GLOB sources ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE tessarine_core)
    if(name MATCHES "^Pack")
      target_link_libraries(${name} PRIVATE tessarine_pack)
    endif()
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tess_add_fuzz_targets)
