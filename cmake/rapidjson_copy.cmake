# Debian's RapidJSON 1.1.0 has two faults that its later code mends, and that
# only clang sees: GenericStringRef::operator= assigns to const members (clang
# refuses to compile it, even unused), and Stack::Reserve adds to a null
# pointer before the first push (undefined behaviour, which clang's
# UndefinedBehaviorSanitizer reports). The build reads a copy of the installed
# headers with those two lines mended; nothing is edited under /usr, and a
# RapidJSON that has mended them is copied as it is.
# Sets RAPIDJSON_BUILD_INCLUDE_DIR.
set(rapidjson_src "")
foreach(dir ${RAPIDJSON_INCLUDE_DIRS})
  if(EXISTS "${dir}/rapidjson/document.h")
    set(rapidjson_src "${dir}/rapidjson")
    break()
  endif()
endforeach()
if(NOT rapidjson_src)
  message(FATAL_ERROR "rapidjson/document.h not found in ${RAPIDJSON_INCLUDE_DIRS}")
endif()
set(RAPIDJSON_BUILD_INCLUDE_DIR ${CMAKE_BINARY_DIR}/rapidjson-include)

# Each mend: the header, the line as 1.1.0 has it, the line as it is mended.
set(rapidjson_mended_headers document.h internal/stack.h)
set(rapidjson_broken_document.h
    "GenericStringRef& operator=(const GenericStringRef& rhs) { s = rhs.s; length = rhs.length; }")
set(rapidjson_fixed_document.h "GenericStringRef& operator=(const GenericStringRef& rhs) = delete;")
set(rapidjson_broken_internal/stack.h
    "if (RAPIDJSON_UNLIKELY(stackTop_ + sizeof(T) * count > stackEnd_))")
set(rapidjson_fixed_internal/stack.h
    "if (RAPIDJSON_UNLIKELY(static_cast<std::ptrdiff_t>(sizeof(T) * count) > (stackEnd_ - stackTop_)))")

file(GLOB_RECURSE rapidjson_headers RELATIVE ${rapidjson_src} CONFIGURE_DEPENDS ${rapidjson_src}/*.h)
list(REMOVE_ITEM rapidjson_headers ${rapidjson_mended_headers})
foreach(h ${rapidjson_headers})
  configure_file(${rapidjson_src}/${h} ${RAPIDJSON_BUILD_INCLUDE_DIR}/rapidjson/${h} COPYONLY)
endforeach()

foreach(h ${rapidjson_mended_headers})
  file(READ ${rapidjson_src}/${h} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rapidjson_src}/${h})
  string(REPLACE "${rapidjson_broken_${h}}" "${rapidjson_fixed_${h}}" text "${text}")
  # Written only when it changes, so that nothing is rebuilt at each configure.
  set(new ${CMAKE_BINARY_DIR}/rapidjson-mended.h.new)
  file(WRITE ${new} "${text}")
  file(COPY_FILE ${new} ${RAPIDJSON_BUILD_INCLUDE_DIR}/rapidjson/${h} ONLY_IF_DIFFERENT)
  file(REMOVE ${new})
endforeach()
