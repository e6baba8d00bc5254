# The renderer, its fills and spans, and the program that prints a frame's checksum.
set(quillon_render_checksum_sources
  ${CMAKE_SOURCE_DIR}/engine/render3d/renderer.cpp
  ${CMAKE_SOURCE_DIR}/engine/render3d/fill_routines.cpp
  ${CMAKE_SOURCE_DIR}/engine/render3d/span_affine_tint.cpp
  ${CMAKE_SOURCE_DIR}/engine/render3d/span_persp_avx2.cpp
  ${CMAKE_SOURCE_DIR}/engine/render3d/span_persp_plain.cpp
  ${CMAKE_SOURCE_DIR}/engine/render3d/span_persp_sse2.cpp
  ${CMAKE_SOURCE_DIR}/engine/render3d/span_reciprocal.cpp
  ${CMAKE_SOURCE_DIR}/engine/render3d/span_routines.cpp
  ${CMAKE_SOURCE_DIR}/engine/render3d/fixed_math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/o0/render_checksum.cpp
)

# The renderer and its inner loops built without optimisation, into a
# program that prints the checksum of a seeded frame; the test program
# compares it with the same frame drawn by the optimised engine.
add_executable(quillon_render_checksum_O0
  ${quillon_render_checksum_sources})
target_compile_options(quillon_render_checksum_O0 PRIVATE -O0)
target_include_directories(quillon_render_checksum_O0 PRIVATE ${CMAKE_SOURCE_DIR})
quillon_link_program(quillon_render_checksum_O0 quillon_platform_headless)
if(TARGET quillon_tests_render3d)
  add_dependencies(quillon_tests_render3d quillon_render_checksum_O0)
endif()

# The same frame from the plain loops alone, without the vector unit.
add_executable(quillon_render_checksum_scalar
  ${quillon_render_checksum_sources})
target_compile_definitions(quillon_render_checksum_scalar PRIVATE QUILLON_NO_SIMD=1)
target_include_directories(quillon_render_checksum_scalar PRIVATE ${CMAKE_SOURCE_DIR})
quillon_link_program(quillon_render_checksum_scalar quillon_platform_headless)
if(TARGET quillon_tests_render3d)
  add_dependencies(quillon_tests_render3d quillon_render_checksum_scalar)
endif()
