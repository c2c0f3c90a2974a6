// The depth order of a mesh's faces: entries sorted by key, ascending, into exactly the order a
// plain quicksort leaves them in, equal keys included, because the pictures show that order.
// The quicksort: Hoare's partition of lo..hi around the key of the middle entry (lo + hi) / 2 --
// i advances while key[i] < pivot, j retreats while key[j] > pivot, and while i <= j the two
// entries swap and both step -- then lo..j and i..hi sorted the same way. In place; the stack
// grows with log2 of the entry count.
#pragma once

#include <span>

#include "render3d/mesh.h"

void mesh_SortDepths(std::span<MeshOrder> order);
