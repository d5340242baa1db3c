# Common settings for the project's own targets.
function(qv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Precompiled headers. Parsing the standard library, Qt and the score
# model's headers is most of what compiling one of our files costs, so each
# kind of target reuses one precompiled header, made once by a small host
# library of that kind:
#   core     the model and the engines below the widgets (no Qt widgets)
#   widgets  the libraries with widgets
#   test_core, test_widgets, test_shell   the test programs of those levels
#                                         (GoogleTest included), the last
#                                         with the main form and document form
#   bench    the benchmarks (built with optimisation)
# A header listed here is read by every file of the targets of its kind, so
# only headers that nearly all of them read belong here.
set(QV_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstring> <filesystem>
  <functional> <map> <memory> <optional> <set> <string> <utility> <vector>)
set(QV_PCH_QT_WIDGETS <QApplication> <QCheckBox> <QComboBox> <QDialog>
  <QGridLayout> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit>
  <QMouseEvent> <QPainter> <QPointer> <QPushButton> <QScreen> <QScrollBar>
  <QSpinBox> <QString> <QTimer> <QToolButton> <QVBoxLayout> <QWidget>)
set(QV_PCH_MODEL ${PROJECT_SOURCE_DIR}/model/score.h)
set(QV_PCH_WINDOW ${PROJECT_SOURCE_DIR}/scorewindow/window.h)
set(QV_PCH_SHELL ${PROJECT_SOURCE_DIR}/editor/shell/programmodule.h
  ${PROJECT_SOURCE_DIR}/editor/document/fileeditor.h)

option(QV_PCH "Precompiled headers for the project's libraries, tests and benchmarks" ON)

# qv_pch_host(kind HEADERS ... LIBS ... [OPTIONS ...]): the host library of
# one kind of precompiled header. LIBS give the include folders and
# definitions (imported targets only, so the host waits for nothing).
function(qv_pch_host kind)
  cmake_parse_arguments(PH "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  set(host qv_pch_${kind})
  add_library(${host} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pchhost.cpp)
  qv_target_defaults(${host})
  target_compile_options(${host} PRIVATE -Winvalid-pch ${PH_OPTIONS})
  target_link_libraries(${host} PRIVATE ${PH_LIBS})
  target_precompile_headers(${host} PRIVATE ${PH_HEADERS})
  set_property(GLOBAL PROPERTY QV_PCH_LIBS_${kind} ${PH_LIBS})
endfunction()

# qv_use_pch(target kind): the target reads the precompiled header of kind.
# It takes the host's libraries too: the compiler uses a precompiled header
# only where the same Qt modules are defined as where it was made.
function(qv_use_pch target kind)
  if(QV_PCH AND kind)
    get_property(libs GLOBAL PROPERTY QV_PCH_LIBS_${kind})
    target_link_libraries(${target} PRIVATE ${libs})
    target_precompile_headers(${target} REUSE_FROM qv_pch_${kind})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()

if(QV_PCH)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
  qv_pch_host(core HEADERS ${QV_PCH_STD} ${QV_PCH_MODEL} LIBS Qt6::Gui)
  qv_pch_host(widgets HEADERS ${QV_PCH_STD} ${QV_PCH_QT_WIDGETS} ${QV_PCH_MODEL} ${QV_PCH_WINDOW}
    LIBS Qt6::Widgets)
endif()

# qv_library(name SOURCES ... DEPS ... [PCH kind])
function(qv_library name)
  cmake_parse_arguments(QL "" "PCH" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${QL_SOURCES})
  qv_target_defaults(${name})
  if(QL_DEPS)
    target_link_libraries(${name} PUBLIC ${QL_DEPS})
  endif()
  qv_use_pch(${name} "${QL_PCH}")
endfunction()
