// The one source of the library that builds the shared precompiled header (cmake/pch.h).
