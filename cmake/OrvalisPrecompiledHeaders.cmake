# Precompiled headers: the Qt, standard and test headers most sources of a library include, parsed
# once per library instead of once per source. Only headers from outside the project: a project
# header here would rebuild the library whenever it changes. ORVALIS_PCH=OFF builds without
# them, which also shows a source that leans on them for an include it should name itself.
option(ORVALIS_PCH "Precompile the common Qt, standard and test headers" ON)

set(ORVALIS_PCH_STD <algorithm> <array> <cmath> <cstdint> <functional> <limits> <memory> <optional>
    <string> <string_view> <utility> <vector>)
set(ORVALIS_PCH_QTCORE ${ORVALIS_PCH_STD} <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
    <QList> <QObject> <QSet> <QString> <QStringList>)
set(ORVALIS_PCH_WIDGETS ${ORVALIS_PCH_QTCORE} <QColor> <QFontMetricsF> <QHBoxLayout> <QImage> <QLabel>
    <QPainter> <QPainterPath> <QPalette> <QPointer> <QPushButton> <QVBoxLayout> <QWidget>)
set(ORVALIS_PCH_TEST ${ORVALIS_PCH_QTCORE} <gmock/gmock.h> <gtest/gtest.h> <QCoreApplication>
    <QTemporaryDir>)
# Not QtTest's headers: they read a definition that differs per test folder.
set(ORVALIS_PCH_TEST_GUI ${ORVALIS_PCH_WIDGETS} <gmock/gmock.h> <gtest/gtest.h> <QApplication>
    <QCoreApplication> <QTemporaryDir>)

# orvalis_precompile_headers(target STD|QTCORE|WIDGETS|TEST|TEST_GUI)
function(orvalis_precompile_headers target kind)
    if(ORVALIS_PCH AND TARGET ${target})
        target_precompile_headers(${target} PRIVATE ${ORVALIS_PCH_${kind}})
    endif()
endfunction()

# Uses another target's precompiled headers; both must be compiled with the same options.
function(orvalis_reuse_precompiled_headers target from)
    if(ORVALIS_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()

# The compiler cache stores compilations that use a precompiled header only when told that it
# cannot see the definitions and time macros inside it; added to its own setting where missing.
if(ORVALIS_PCH)
    foreach(language C CXX)
        set(launcher "${CMAKE_${language}_COMPILER_LAUNCHER}")
        if(launcher MATCHES "ccache$" AND NOT launcher MATCHES "CCACHE_SLOPPINESS")
            execute_process(COMMAND ${launcher} --get-config sloppiness
                            OUTPUT_VARIABLE sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(NOT sloppiness MATCHES "pch_defines" OR NOT sloppiness MATCHES "time_macros")
                string(REPLACE " " "" sloppiness "${sloppiness},pch_defines,time_macros")
                string(REGEX REPLACE "^," "" sloppiness "${sloppiness}")
                set(CMAKE_${language}_COMPILER_LAUNCHER
                    "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=${sloppiness};${launcher}")
            endif()
        endif()
    endforeach()
endif()
