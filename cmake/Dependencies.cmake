# Libraries used across the project. Each platform folder finds its own third-party libraries in
# its deps.cmake; the Debian packages that provide them are listed in scripts/packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
