# The keeper of a launch group: a small program beside the main one (launch_keeper_main.cpp),
# built from its own source and the header-only spawn set-up, with nothing of the library.
if(QM_FUZZ)
  return()
endif()
add_executable(quillmar-launch-keeper ${CMAKE_CURRENT_LIST_DIR}/launch_keeper_main.cpp)
target_include_directories(quillmar-launch-keeper PRIVATE ${CMAKE_SOURCE_DIR}/src)
# Whatever links the library (the program, its tests) then finds the keeper beside it.
add_dependencies(quillmar_lib quillmar-launch-keeper)
