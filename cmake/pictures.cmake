# The pictures library is added here.
add_library(pictures INTERFACE)
