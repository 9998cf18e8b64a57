# Cross-compiles for 64-bit ARM Linux with Debian's aarch64-linux-gnu compilers and the arm64
# libraries installed through multiarch (scripts/install-arm64-deps.sh installs both):
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DKORCHID_MODBUILD=build/korchid-modbuild
# scripts/build-arm64.sh does this. The tests and the build's own runs of the programs (the
# man pages) go through qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch: the arm64 libraries sit in /usr/lib/aarch64-linux-gnu beside the machine's own,
# headers in /usr/include and /usr/include/aarch64-linux-gnu. The cross compiler searches
# both; CMake's searches look under lib/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config reads only the arm64 libraries' .pc files (and the architecture-free ones).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The arm64 C library and its loader are in /lib through multiarch, so qemu gets no -L (and
# no QEMU_LD_PREFIX): with -L /usr/aarch64-linux-gnu the cross compiler's own loader (package
# libc6-arm64-cross) would load the multiarch libc.so.6 (libc6:arm64), a different build whose
# private interface with the loader differs, and the first new thread spins forever.
find_program(KORCHID_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KORCHID_QEMU_AARCH64})
# What dpkg-shlibdeps and the package call the architecture.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
