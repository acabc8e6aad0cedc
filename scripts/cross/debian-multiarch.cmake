# What both ARM toolchain files share: Debian's cross compilers are
# <triple>-gcc and <triple>-g++, the target's headers and libraries live in
# /usr/<triple> and in the multiarch folders /usr/include/<triple> and
# /usr/lib/<triple>, and pkg-config must read the target's .pc files only.
set(CMAKE_C_COMPILER ${IM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${IM_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${IM_CROSS_TRIPLE} /usr/lib/${IM_CROSS_TRIPLE})
set(CMAKE_LIBRARY_ARCHITECTURE ${IM_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${IM_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# Programs the build runs (the sample packer) and the tests run under qemu.
find_program(IM_QEMU NAMES qemu-${CMAKE_SYSTEM_PROCESSOR} REQUIRED)
# No -L prefix: the multiarch C library in /usr/lib/<triple> is the one the
# other libraries were built against, and mixing it with the cross
# compiler's copy in /usr/<triple> hangs or crashes every thread start.
set(CMAKE_CROSSCOMPILING_EMULATOR ${IM_QEMU})
