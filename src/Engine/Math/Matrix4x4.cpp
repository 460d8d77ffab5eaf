/*
 * Builds and applies 4x4 matrices for object transforms and camera projections. Vectors are
 * columns multiplied on the right, so in a * b the effect of b comes first and translation sits in
 * column 3. The builders change only the cells they need and rely on a default-built matrix being
 * the identity. LookAt is composed from TRS and the general inverse.
 */
#include "Engine/Math/Matrix4x4.h"

#include <cmath>

#include "Engine/Math/Mathf.h"

namespace Engine {

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float s = 0;
            // Row of the left matrix times column of the right; this is why a parent's world
            // matrix stands left of the child's local one.
            for (int k = 0; k < 4; ++k) s += (*this)(rr, k) * o(k, c);
            r(rr, c) = s;
        }
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] =
            (*this)(r, 0) * in[0] + (*this)(r, 1) * in[1] + (*this)(r, 2) * in[2] + (*this)(r, 3) * in[3];
    return {out[0], out[1], out[2], out[3]};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 v = (*this) * Vector4{p.x, p.y, p.z, 1};
    // A w next to zero is replaced, so the divisor is never zero.
    float w = std::fabs(v.w) > 1e-12f ? v.w : 1e-12f;
    return {v.x / w, v.y / w, v.z / w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    // The resulting w is dropped, which is right for matrices with bottom row 0, 0, 0, 1, such as
    // those from TRS; projected points need MultiplyPoint.
    Vector4 v = (*this) * Vector4{p.x, p.y, p.z, 1};
    return {v.x, v.y, v.z};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 p) const {
    // With w = 0 column 3 has no effect, so directions are rotated and scaled but not moved.
    Vector4 v = (*this) * Vector4{p.x, p.y, p.z, 0};
    return {v.x, v.y, v.z};
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r;
    // Expands translate * rotate * scale directly, saving two matrix products. The quaternion must
    // have unit length, or the columns pick up extra scale.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Each of the first three columns is a rotated axis times its own scale, so scale applies
    // before rotation. For 90 degrees about y, yy and wy are 0.5: column 0 becomes (0, 0, -1) and
    // column 2 (1, 0, 0), times scale.
    r(0, 0) = (1 - 2 * (yy + zz)) * s.x;
    r(1, 0) = (2 * (xy + wz)) * s.x;
    r(2, 0) = (2 * (xz - wy)) * s.x;
    r(0, 1) = (2 * (xy - wz)) * s.y;
    r(1, 1) = (1 - 2 * (xx + zz)) * s.y;
    r(2, 1) = (2 * (yz + wx)) * s.y;
    r(0, 2) = (2 * (xz + wy)) * s.z;
    r(1, 2) = (2 * (yz - wx)) * s.z;
    r(2, 2) = (1 - 2 * (xx + yy)) * s.z;
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

// Left-handed view space looking down +z (as the track runs along +z), clip z in -1..1.
Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float n, float f) {
    Matrix4x4 r;
    // Cotangent of half the vertical angle: 90 degrees gives 1, and a narrower angle gives more,
    // which magnifies.
    float t = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
    r(0, 0) = t / aspect;
    r(1, 1) = t;
    // These two cells send the near plane to -1 and the far plane to 1 after the divide. With n =
    // 1 and f = 3 they are 2 and -3: z = 1 gives -1 / 1 = -1, z = 3 gives 3 / 3 = 1.
    r(2, 2) = (f + n) / (f - n);
    r(2, 3) = -2.0f * f * n / (f - n);
    // Copies view z into w, so the later divide shrinks things with distance; the next line clears
    // the identity's 1 that would otherwise be added.
    r(3, 2) = 1.0f;
    r(3, 3) = 0.0f;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float l, float rt, float b, float t, float n, float f) {
    Matrix4x4 r;
    // Each axis is scaled to a width of 2, then shifted to centre on 0. For l = 0 and rt = 10, the
    // scale is 0.2 and the offset -1, so x = 10 lands on 1. Opposite bounds must differ, or this
    // divides by zero.
    r(0, 0) = 2.0f / (rt - l);
    r(1, 1) = 2.0f / (t - b);
    r(2, 2) = 2.0f / (f - n);
    r(0, 3) = -(rt + l) / (rt - l);
    r(1, 3) = -(t + b) / (t - b);
    r(2, 3) = -(f + n) / (f - n);
    return r;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 eye, Vector3 target, Vector3 up) {
    Quaternion q = Quaternion::LookRotation(target - eye, up);
    // TRS gives the viewer's pose in the world; its inverse takes world points into view space.
    return TRS(eye, q, Vector3::one()).inverse();
}

Matrix4x4 Matrix4x4::inverse() const {
    const float* a = data();
    float inv[16];
    // Fills inv with the adjugate, the transposed matrix of signed cofactors. Input and output
    // share one layout, so the formula holds whether cells are stored by row or by column.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses four cofactors already computed, expanding the determinant along one line of the
    // matrix.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // A matrix that is nearly singular returns the default one, with no signal to the caller. The
    // limit is on the determinant, so tiny scales reach it too: a uniform scale of 1e-7 has
    // determinant 1e-21.
    if (std::fabs(det) < 1e-20f) return r;
    float* o = &r.m[0][0];
    for (int i = 0; i < 16; ++i) o[i] = inv[i] / det;
    return r;
}

}  // namespace Engine
