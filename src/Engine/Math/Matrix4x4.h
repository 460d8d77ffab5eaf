/*
 * Stores a 4x4 float matrix by column and declares the builders, products and inverse that work on
 * it. Callers index it as (row, col) and the operators swap the two, so the storage order stays
 * hidden until data() hands out the raw floats.
 */
#pragma once
#include "Engine/Math/Quaternion.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Math/Vector4.h"

namespace Engine {

// Column-major 4x4 matrix (m[col][row]) so it can go to GL unchanged.
struct Matrix4x4 {
    // Each inner brace is a column. This default is what lets identity() return an empty
    // initialiser.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Scale(Vector3 s);
    static Matrix4x4 Perspective(float fovDeg, float aspect, float nearZ, float farZ);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
    static Matrix4x4 LookAt(Vector3 eye, Vector3 target, Vector3 up);

    // Element (0, 3) is m[3][0], which is index 12 in data().
    float& operator()(int row, int col) { return m[col][row]; }
    float operator()(int row, int col) const { return m[col][row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;
    Vector3 MultiplyPoint(Vector3 p) const;  // with perspective divide
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    Matrix4x4 inverse() const;
    const float* data() const { return &m[0][0]; }
};

}  // namespace Engine
