# Each module folder owns a CMakeLists.txt that adds its sources to the target of its layer
# with target_sources(). Module folders are picked up here, so adding a module never edits a
# list shared with other modules. Module lists must not add_subdirectory() their children:
# every folder below ROOT that has a CMakeLists.txt is added by this function.
#
#   orvalis_add_module_dirs([ROOT dir])   dir defaults to the current source folder
function(orvalis_add_module_dirs)
    cmake_parse_arguments(ARG "" "ROOT" "" ${ARGN})
    set(root "${CMAKE_CURRENT_SOURCE_DIR}")
    if(ARG_ROOT)
        set(root "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_ROOT}")
    endif()
    file(GLOB_RECURSE module_lists CONFIGURE_DEPENDS LIST_DIRECTORIES false
         "${root}/*/CMakeLists.txt")
    list(SORT module_lists)
    foreach(list_file IN LISTS module_lists)
        get_filename_component(dir "${list_file}" DIRECTORY)
        file(RELATIVE_PATH binary_dir "${PROJECT_SOURCE_DIR}" "${dir}")
        add_subdirectory("${dir}" "${PROJECT_BINARY_DIR}/${binary_dir}")
    endforeach()
endfunction()

# Warnings are errors in everything the project compiles.
function(orvalis_target_defaults target)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL orvalis_track_sources [[${target}]])")
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    # GCC 12 at -O3 reports std::string copies inlined from libstdc++ as overlapping or out of
    # bounds memcpy (known false positives of -Wrestrict, -Warray-bounds and -Wstringop-overflow);
    # they would break release builds only. The last two stay visible as warnings.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict -Wno-error=array-bounds
                                                 -Wno-error=stringop-overflow)
    endif()
endfunction()

# A layer library whose modules have not added sources yet still has to be a valid target.
function(orvalis_ensure_sources target)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/Empty.cpp")
    endif()
endfunction()

# Qt's automatic moc step reruns when a file it read changes, but not when its target gains a
# source, in a module folder of its own or an existing one: it would miss the new file's moc.
# A listing of the target's sources, rewritten only when it changes and read here as a list
# file of the folder that made the target, is among the files the step reads.
function(orvalis_track_sources target)
    get_target_property(sources ${target} SOURCES)
    string(REPLACE ";" "\n#   " listing "${sources}")
    set(file "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.sources.cmake")
    file(CONFIGURE OUTPUT "${file}" CONTENT "# Sources of ${target}:\n#   ${listing}\n" @ONLY)
    include("${file}")
endfunction()
