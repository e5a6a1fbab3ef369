# Cross build for the DS ARM9 (ARM946E-S) with the plain bare-metal GNU
# toolchain: newlib supplies libc and libm, the start-up and linker script
# are our own (platform/nds).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_OBJCOPY arm-none-eabi-objcopy CACHE FILEPATH "objcopy for the ARM binaries")

# No host libraries or headers may leak into the ARM build.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler checks would try to link a hosted program; a static library
# needs no start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# ARM state, soft float: the ARM946E-S has no floating-point unit. Code and
# data sections are kept apart so the linker can drop what is never called.
set(DS_ARM9_FLAGS "-march=armv5te -mtune=arm946e-s -marm -mfloat-abi=soft -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${DS_ARM9_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DS_ARM9_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "${DS_ARM9_FLAGS}")
