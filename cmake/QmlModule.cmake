# A static QML module made of every .cpp/.h and .qml file of the calling folder.
function(vudar_qml_module target uri)
  file(GLOB_RECURSE cpp CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp *.h)
  file(GLOB_RECURSE qml CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.qml)
  list(FILTER cpp EXCLUDE REGEX "^exports\\.cpp$")
  string(REPLACE "." "/" uri_path "${uri}")
  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI ${uri}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
    QML_FILES ${qml}
    SOURCES ${cpp}
    NO_PLUGIN_OPTIONAL)
  vudar_warnings(${target})
endfunction()
