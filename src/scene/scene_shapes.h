#pragma once
// Mesh generators for SceneGeometry: a torus, a cylinder with two radii and
// optional caps, and a flat rectangle facing up. Each returns one subset
// with normals, UVs and tangents; front faces wind counter-clockwise seen
// from the side their normal points to. Counts are kept as given (at least
// 3 around), so a caller's "32 rings of 14 segments" is exactly that.
#include "scene_geometry.h"

namespace SceneShapes {

// A ring about the y axis given by its inner and outer radius: major radius
// (inner + outer) / 2, tube radius (outer - inner) / 2. `rings` steps round
// the y axis, `segments` round the tube; 2 * rings * segments triangles.
SceneGeometry::Subset torus(float inner_radius, float outer_radius, int rings, int segments);

// A cylinder along y, centred on the origin (y from -height/2 to +height/2).
// 2 * sides triangles for the side, plus `sides` for each cap.
SceneGeometry::Subset cylinder(float top_radius, float bottom_radius, float height, int sides, bool top_cap = true,
                               bool bottom_cap = true);

// A w x d rectangle in the xz plane facing +y, centred on the origin; uv
// (0, 0) at (-w/2, -d/2) and (1, 1) at (+w/2, +d/2).
SceneGeometry::Subset plane(float w, float d);

// A geometry of one subset, parented to parent (for Model.geometry).
SceneGeometry* make(SceneGeometry::Subset subset, QQuick3DObject* parent);

}  // namespace SceneShapes
