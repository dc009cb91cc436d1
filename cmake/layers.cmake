# One static library a layer of src/. A layer's sources include headers as
# "layer/name.h"; each layer's include root holds only that layer's folder,
# so a layer sees its own headers and those of the layers it links, and an
# include against the direction fails to build.
#
# The linker holds the direction too: beside each layer a small program,
# built with everything else, links every object of the layer with only the
# layers below it and their libraries. A call up into a higher layer, or
# across into a sibling, leaves a symbol undefined and fails the build.

set(OSTREL_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)
set(OSTREL_LAYER_CHECK_MAIN ${CMAKE_BINARY_DIR}/layer_check_main.cpp)
file(CONFIGURE OUTPUT ${OSTREL_LAYER_CHECK_MAIN} CONTENT "int main() { return 0; }\n")

# ostrel_layer(name [lower layers...])
function(ostrel_layer name)
  set(root ${OSTREL_INCLUDE_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(ostrel_${name} STATIC ${sources})
  target_include_directories(ostrel_${name} PUBLIC ${root})
  foreach(lower IN LISTS ARGN)
    target_link_libraries(ostrel_${name} PUBLIC ostrel_${lower})
  endforeach()
  add_executable(ostrel_${name}_links_down ${OSTREL_LAYER_CHECK_MAIN})
  target_link_libraries(ostrel_${name}_links_down PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ostrel_${name}>")
endfunction()
