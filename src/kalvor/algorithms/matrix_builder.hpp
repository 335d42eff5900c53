// Native contract of kalvor.algorithms.matrix_builder: a source matrix and one element's offsets
// (translation, rotation, scale) into a new matrix. A caller allocates a transformer once (its
// function and its settings block), calls the function once per matrix with that block, and hands
// the block to freeMatrixTransformer at the end. Nothing here fails; a block that cannot be
// allocated is reported through the unraisable-error hook and comes out null with the plain-copy
// function, which never reads it, and freeMatrixTransformer accepts it.
#pragma once
#include "kalvor/data_structures/list_stubs/rawlist_stub.hpp"
#include "kalvor/math/types.hpp"

namespace kalvor::matrix_builder {

inline constexpr char kModule[] = "kalvor.algorithms.matrix_builder";

using rawlist_stub::RawListStubObject;

// Writes all sixteen elements of target, which must not be source.
using MatrixBuilderFunction = void(void* settings, Matrix4* target, Matrix4* source, Vector3* translation,
                                   Euler3* rotation, Vector3* scale);

// allocateMatrixTransformerFromSingleValues: leaves out the steps that would not change a matrix
// (zero translation, zero angles, unit scale) and builds only the elementary rotations of the
// nonzero angles of an order-0 rotation. The choice holds whatever values the function is later
// called with. The flags are truth values.
using AllocateFromSingleValues = void(MatrixBuilderFunction** outFunction, void** outSettings,
                                      Vector3* translation, int localTranslationAxis, Euler3* rotation,
                                      int localRotationAxis, int localRotationPivot, Vector3* scale,
                                      int localScaleAxis, int localScalePivot);
// allocateMatrixTransformerFromRawListStubs: every step, and the rotation in each element's own
// order. The views are not read.
using AllocateFromRawListStubs = void(MatrixBuilderFunction** outFunction, void** outSettings,
                                      RawListStubObject* translations, int localTranslationAxis,
                                      RawListStubObject* rotations, int localRotationAxis,
                                      int localRotationPivot, RawListStubObject* scales,
                                      int localScaleAxis, int localScalePivot);
// freeMatrixTransformer: releases the block; the function is not used.
using FreeMatrixTransformer = void(MatrixBuilderFunction* function, void* settings);

}  // namespace kalvor::matrix_builder

namespace kv {
KV_C_NAME(kalvor::matrix_builder::MatrixBuilderFunction, "MatrixBuilderFunction");
}  // namespace kv
