# 32-bit ARM (armhf: ARMv7, hard float) with Debian's cross compiler and the
# armhf multiarch libraries (scripts/cross-test installs both); tests run
# under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(IM_CROSS_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
# GCC notes every std::vector<pair<double, double>> call whose argument
# passing changed in GCC 7.1; all of this build is compiled by one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
