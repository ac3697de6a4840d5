# Test programs share one precompiled GoogleTest, and those with Qt one with
# Qt's widgets too: unoptimised, parsing them is most of a test file's
# compile time. A
# precompiled header is only taken by a compile with the same flags, so each
# is made by a program of its own kind (executables are -fPIE, but Qt's users
# are -fPIC). Optimising g++ 12 is left out: with the headers precompiled
# it no longer treats their code as a system header's, and reports
# std::string's own copies as out of bounds; at -O2 parsing is a small part
# of a test's compile time anyway.
set(TEZRA_TEST_PCH ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE MATCHES "Rel")
  set(TEZRA_TEST_PCH OFF)
endif()
add_executable(tezra_test_pch EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/pch/TestPch.cpp)
target_link_libraries(tezra_test_pch PRIVATE GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
target_precompile_headers(tezra_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

if(TEZRA_QT)
  # Not QTest: Qt6::Test defines the test's own folder, which differs per
  # program, and a header made with another definition is not taken.
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(tezra_qt_test_pch EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/pch/TestPch.cpp)
  target_link_libraries(tezra_qt_test_pch PRIVATE Qt6::Widgets
    GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_precompile_headers(tezra_qt_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
    <QApplication> <QWidget> <QTreeView> <QPushButton> <QLineEdit> <QCheckBox> <QComboBox>
    <QMessageBox> <QTimer>)
endif()

# tezra_test(NAME SOURCES files... LIBS targets... [LABEL label]
#            [PG_CASES gtest-filter]):
# a GoogleTest program whose cases each become a CTest test labelled LABEL:
# "unit" unless told, "end-to-end" for the real libraries or programs
# together. A folder of Qt tests sets TEZRA_TEST_LABELS to "qt" first, which
# labels every test of the folder and leaves LABEL empty unless told. The
# cases that PG_CASES matches need the PostgreSQL server of
# suite/koblib/tests/pg/start-server.sh and carry "pg" in place of LABEL.
function(tezra_test name)
  cmake_parse_arguments(T "" "LABEL;PG_CASES" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The programs that drive widgets with QTest take Qt's header. Any other
  # Qt program is built -fPIC, as Qt wants, so the plain one does not fit it.
  if(TEZRA_TEST_PCH AND "Qt6::Test" IN_LIST T_LIBS)
    target_precompile_headers(${name} REUSE_FROM tezra_qt_test_pch)
  elseif(TEZRA_TEST_PCH AND NOT qt IN_LIST TEZRA_TEST_LABELS)
    target_precompile_headers(${name} REUSE_FROM tezra_test_pch)
  endif()
  # A test takes one label of its own (a list would not survive discovery),
  # so a folder's labels are the folder's property.
  set(label unit)
  if(DEFINED TEZRA_TEST_LABELS)
    set(label)
    get_property(folder_labels DIRECTORY PROPERTY LABELS)
    foreach(l IN LISTS TEZRA_TEST_LABELS)
      if(NOT l IN_LIST folder_labels)
        set_property(DIRECTORY APPEND PROPERTY LABELS ${l})
      endif()
    endforeach()
  endif()
  if(T_LABEL)
    set(label ${T_LABEL})
  endif()
  set(options DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  set(properties TIMEOUT 120 ENVIRONMENT "TEZRA_TEST=1")
  if(T_PG_CASES)
    gtest_discover_tests(${name} ${options} TEST_FILTER "-${T_PG_CASES}" PROPERTIES ${properties} LABELS "${label}")
    gtest_discover_tests(${name} ${options} TEST_FILTER "${T_PG_CASES}" PROPERTIES ${properties} LABELS pg)
  else()
    gtest_discover_tests(${name} ${options} PROPERTIES ${properties} LABELS "${label}")
  endif()
endfunction()
