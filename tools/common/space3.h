// Points and directions of the generated models, in world units, and a
// point as a model file stores it.
#pragma once

#include "tools/common/g3d_writer.h"

namespace space3 {

constexpr double PI = 3.14159265358979323846;

struct P3 {
    double x, y, z;
};
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline P3 cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline g3dwriter::Point filePoint(P3 p) {
    return {g3dwriter::fileUnits(p.x), g3dwriter::fileUnits(p.y), g3dwriter::fileUnits(p.z)};
}

}  // namespace space3
