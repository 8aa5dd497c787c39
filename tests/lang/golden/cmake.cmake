cmake_minimum_required(VERSION 3.16)
project(harbour VERSION 1.4 LANGUAGES CXX)

# The timetable library and its tool.
option(HARBOUR_TESTS "Build the tests" ON)
set(CMAKE_CXX_STANDARD 20)

add_library(timetable STATIC src/Timetable.cpp src/Fares.cpp)
target_include_directories(timetable PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
if(HARBOUR_TESTS AND NOT CMAKE_CROSSCOMPILING)
  enable_testing()
  add_test(NAME timetable_test COMMAND timetable_test "--verbose")
endif()
#[[ an older layout
add_subdirectory(old) ]]
